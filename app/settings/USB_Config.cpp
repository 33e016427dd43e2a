/*
 * Builds the SB config dialog and reports init step 4 to the splash screen, if one exists.
 */
#include "USB_Config.h"

#include "link/USplashScreen.h"

TFSB_Config *FSB_Config = nullptr;

TFSB_Config::TFSB_Config(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FSB_Config");
    if (FSplashScreen)
        FSplashScreen->ShowInitStep(4, "SB Config");
}
