#include "UWBParam.h"

#include "platform/InitSteps.h"

TFWBParam *FWBParam = nullptr;

TFWBParam::TFWBParam(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FWBParam");
    platform::ShowInitStep(4, "WB Params");
}
