#include "UJetiBox.h"

#include "platform/InitSteps.h"

TFJetiBox *FJetiBox = nullptr;

TFJetiBox::TFJetiBox(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FJetiBox");
    platform::ShowInitStep(4, "Jeti");
}
