/*
 * Builds the camera tool dialog and reports its start to any existing splash screen.
 */
#include "UCameraTool.h"

#include "link/USplashScreen.h"

TFCameraTool *FCameraTool = nullptr;

TFCameraTool::TFCameraTool(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FCameraTool");
    if (FSplashScreen)
        FSplashScreen->ShowInitStep(4, "CameraTool");
}
