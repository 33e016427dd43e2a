/*
 * Builds the settings dialog and reports init step 4 to the splash screen, if one exists.
 */
#include "USV_Config.h"

#include "link/USplashScreen.h"

TFSV_Config *FSV_Config = nullptr;

TFSV_Config::TFSV_Config(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FSV_Config");
    if (FSplashScreen)
        FSplashScreen->ShowInitStep(4, "Settings");
}
