/*
 * Builds the WB parameter dialog and reports init step 4 to the splash screen, if one exists.
 */
#include "UWBParam.h"

#include "link/USplashScreen.h"

TFWBParam *FWBParam = nullptr;

TFWBParam::TFWBParam(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FWBParam");
    if (FSplashScreen)
        FSplashScreen->ShowInitStep(4, "WB Params");
}
