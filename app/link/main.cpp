/*
 * Starts the Qt application, shows the main window, publishes it through FMain only while the
 * event loop runs, and marks the platform as terminating once quitting begins.
 */
#include "UMain.h"

#include "platform/Delay.h"

#include <QApplication>
#include <QLocale>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Cubelogic_Downloader");
    QCoreApplication::setApplicationName("Cubelogic_Downloader");
    // Numbers use a point everywhere; the language comes from QLocale::system().
    QLocale::setDefault(QLocale::c());
    TFMain main;
    FMain = &main;
    main.show();
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { platform::SetTerminating(true); });
    const int rc = app.exec();
    // Cleared before the window itself is destroyed at return.
    FMain = nullptr;
    return rc;
}
