/*
 * Names the Jeti dialog and reports step 4 on any splash screen.
 */
#include "UJetiBox.h"

#include "link/USplashScreen.h"

TFJetiBox *FJetiBox = nullptr;

TFJetiBox::TFJetiBox(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FJetiBox");
    if (FSplashScreen)
        FSplashScreen->ShowInitStep(4, "Jeti");
}
