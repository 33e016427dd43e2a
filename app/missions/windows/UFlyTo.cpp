#include "UFlyTo.h"

#include "platform/InitSteps.h"

TFFlyTo *FFlyTo = nullptr;

TFFlyTo::TFFlyTo(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FFlyTo");
    platform::ShowInitStep(4, "FlyTo");
}
