#include "UDebugOutput.h"

TFDebugOutput *FDebugOutput = nullptr;

TFDebugOutput::TFDebugOutput(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FDebugOutput");
}
