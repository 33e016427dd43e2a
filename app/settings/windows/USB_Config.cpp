#include "USB_Config.h"

#include "platform/InitSteps.h"

TFSB_Config *FSB_Config = nullptr;

TFSB_Config::TFSB_Config(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FSB_Config");
    platform::ShowInitStep(4, "SB Config");
}
