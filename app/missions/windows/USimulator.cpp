#include "USimulator.h"

#include "platform/InitSteps.h"

TFSimulator *FSimulator = nullptr;

TFSimulator::TFSimulator(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FSimulator");
    platform::ShowInitStep(4, "Simulator");
}
