#include "UDevMap.h"

#include "platform/InitSteps.h"

TFDevMap *FDevMap = nullptr;

TFDevMap::TFDevMap(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FDevMap");
    platform::ShowInitStep(4, "DevMap");
}
