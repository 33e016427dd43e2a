/*
 * Builds the WPGenerator dialog and reports its start to any existing splash screen.
 */
#include "UWPGenerator.h"

#include "link/USplashScreen.h"

TFWPGenerator *FWPGenerator = nullptr;

TFWPGenerator::TFWPGenerator(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FWPGenerator");
    if (FSplashScreen)
        FSplashScreen->ShowInitStep(4, "WP Generator");
}
