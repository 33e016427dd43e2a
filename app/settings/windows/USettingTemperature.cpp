#include "USettingTemperature.h"

TFSettingTemperature *FSettingTemperature = nullptr;

TFSettingTemperature::TFSettingTemperature(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FSettingTemperature");
}
