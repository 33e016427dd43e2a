/*
 * Names the serial channel dialog and reports step 4 on any splash screen present.
 */
#include "USerChannel.h"

#include "link/USplashScreen.h"

TFSerChannel *FSerChannel = nullptr;

TFSerChannel::TFSerChannel(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FSerChannel");
    if (FSplashScreen)
        FSplashScreen->ShowInitStep(4, "SerialChannels");
}
