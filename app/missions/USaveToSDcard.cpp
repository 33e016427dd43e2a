/*
 * Builds the save-to-SD-card dialog and reports its start to any existing splash screen.
 */
#include "USaveToSDcard.h"

#include "link/USplashScreen.h"

TFSaveToSDcard *FSaveToSDcard = nullptr;

TFSaveToSDcard::TFSaveToSDcard(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FSaveToSDcard");
    if (FSplashScreen)
        FSplashScreen->ShowInitStep(4, "SaveToSD");
}
