#include "UFTPServer.h"

#include "platform/InitSteps.h"

TFFTPServer *FFTPServer = nullptr;

TFFTPServer::TFFTPServer(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FFTPServer");
    platform::ShowInitStep(4, "FTP");
}
