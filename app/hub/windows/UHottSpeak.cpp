#include "UHottSpeak.h"

TFHottSpeak *FHottSpeak = nullptr;

TFHottSpeak::TFHottSpeak(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FHottSpeak");
}
