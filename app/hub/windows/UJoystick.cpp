#include "UJoystick.h"

#include "platform/InitSteps.h"

TFJoystick *FJoystick = nullptr;

TFJoystick::TFJoystick(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FJoystick");
    platform::ShowInitStep(4, "Joystick");
}
