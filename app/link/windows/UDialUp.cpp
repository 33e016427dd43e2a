#include "UDialUp.h"

TFDialUp *FDialUp = nullptr;

TFDialUp::TFDialUp(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FDialUp");
}
