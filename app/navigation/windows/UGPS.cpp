#include "UGPS.h"

#include "platform/InitSteps.h"

TFGPS *FGPS = nullptr;

TFGPS::TFGPS(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FGPS");
    platform::ShowInitStep(4, "GPS");
}
