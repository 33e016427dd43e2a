/*
 * Builds the FTP server dialog and reports its start to any existing splash screen.
 */
#include "UFTPServer.h"

#include "link/USplashScreen.h"

TFFTPServer *FFTPServer = nullptr;

TFFTPServer::TFFTPServer(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FFTPServer");
    if (FSplashScreen)
        FSplashScreen->ShowInitStep(4, "FTP");
}
