#include "USaveToSDcard.h"

#include "platform/InitSteps.h"

TFSaveToSDcard *FSaveToSDcard = nullptr;

TFSaveToSDcard::TFSaveToSDcard(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FSaveToSDcard");
    platform::ShowInitStep(4, "SaveToSD");
}
