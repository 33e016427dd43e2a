#include "UStatusInfo.h"

TFStatusInfo *FStatusInfo = nullptr;

TFStatusInfo::TFStatusInfo(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FStatusInfo");
}
