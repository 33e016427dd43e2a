#include "USV_Config.h"

#include "platform/InitSteps.h"

TFSV_Config *FSV_Config = nullptr;

TFSV_Config::TFSV_Config(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FSV_Config");
    platform::ShowInitStep(4, "Settings");
}
