#include "USendPoints.h"

TFSendPoints *FSendPoints = nullptr;

TFSendPoints::TFSendPoints(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FSendPoints");
}
