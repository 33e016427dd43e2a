#include "UCameraTool.h"

#include "platform/InitSteps.h"

TFCameraTool *FCameraTool = nullptr;

TFCameraTool::TFCameraTool(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FCameraTool");
    platform::ShowInitStep(4, "CameraTool");
}
