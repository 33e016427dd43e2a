/*
 * Builds the simulator dialog and reports its start to any existing splash screen.
 */
#include "USimulator.h"

#include "link/USplashScreen.h"

TFSimulator *FSimulator = nullptr;

TFSimulator::TFSimulator(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FSimulator");
    if (FSplashScreen)
        FSplashScreen->ShowInitStep(4, "Simulator");
}
