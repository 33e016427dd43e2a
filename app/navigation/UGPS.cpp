/*
 * Constructs the GPS dialog, reporting init step 4 to any splash screen.
 */
#include "UGPS.h"

#include "link/USplashScreen.h"

TFGPS *FGPS = nullptr;

TFGPS::TFGPS(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FGPS");
    if (FSplashScreen)
        FSplashScreen->ShowInitStep(4, "GPS");
}
