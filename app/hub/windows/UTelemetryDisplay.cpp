#include "UTelemetryDisplay.h"

TFTelemetryDisplay *FTelemetryDisplay = nullptr;

TFTelemetryDisplay::TFTelemetryDisplay(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FTelemetryDisplay");
}
