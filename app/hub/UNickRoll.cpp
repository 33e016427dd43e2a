/*
 * Names the Nick/Roll dialog and reports step 4 on any splash screen.
 */
#include "UNickRoll.h"

#include "link/USplashScreen.h"

TFNickRoll *FNickRoll = nullptr;

TFNickRoll::TFNickRoll(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FNickRoll");
    if (FSplashScreen)
        FSplashScreen->ShowInitStep(4, "Nick/Roll");
}
