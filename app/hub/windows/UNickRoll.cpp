#include "UNickRoll.h"

#include "platform/InitSteps.h"

TFNickRoll *FNickRoll = nullptr;

TFNickRoll::TFNickRoll(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FNickRoll");
    platform::ShowInitStep(4, "Nick/Roll");
}
