/*
 * Names the joystick dialog and reports step 4 on any splash screen.
 */
#include "UJoystick.h"

#include "link/USplashScreen.h"

TFJoystick *FJoystick = nullptr;

TFJoystick::TFJoystick(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FJoystick");
    if (FSplashScreen)
        FSplashScreen->ShowInitStep(4, "Joystick");
}
