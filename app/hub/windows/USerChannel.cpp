#include "USerChannel.h"

#include "platform/InitSteps.h"

TFSerChannel *FSerChannel = nullptr;

TFSerChannel::TFSerChannel(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FSerChannel");
    platform::ShowInitStep(4, "SerialChannels");
}
