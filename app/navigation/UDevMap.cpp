/*
 * Constructs the device-map dialog, reporting init step 4 to any splash screen.
 */
#include "UDevMap.h"

#include "link/USplashScreen.h"

TFDevMap *FDevMap = nullptr;

TFDevMap::TFDevMap(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FDevMap");
    if (FSplashScreen)
        FSplashScreen->ShowInitStep(4, "DevMap");
}
