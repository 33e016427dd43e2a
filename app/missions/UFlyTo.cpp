/*
 * Builds the fly-to dialog and reports its start to any existing splash screen.
 */
#include "UFlyTo.h"

#include "link/USplashScreen.h"

TFFlyTo *FFlyTo = nullptr;

TFFlyTo::TFFlyTo(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FFlyTo");
    if (FSplashScreen)
        FSplashScreen->ShowInitStep(4, "FlyTo");
}
