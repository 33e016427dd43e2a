#include "Startup.h"

#include "hub/view3d/View3DBinding.h"
#include "platform/widgets/QtDialogs.h"

#include <QApplication>
#include <QLocale>

#include <exception>

namespace {

// Exceptions that an event handler lets escape are shown, and the program goes on.
class TApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception &e) {
            program::ShowException(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            program::ShowException(QStringLiteral("Unknown error"));
        }
        return false;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    TApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Cubelogic_Downloader");
    QCoreApplication::setApplicationName("Cubelogic_Downloader");
    // Numbers use a point everywhere; the language comes from QLocale::system().
    QLocale::setDefault(QLocale::c());
    platform::InstallQtDialogs();
    // The hub binds the 3D view library beside the program when it is made.
    hub::SetBindView3DAtCreation(true);
    return startup::RunProgram();
}
