#include "UWPGenerator.h"

#include "platform/InitSteps.h"

TFWPGenerator *FWPGenerator = nullptr;

TFWPGenerator::TFWPGenerator(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FWPGenerator");
    platform::ShowInitStep(4, "WP Generator");
}
