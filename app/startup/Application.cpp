#include "Application.h"

#include "hub/view3d/View3DBinding.h"
#include "navigation/model/MapLibraryBinding.h"
#include "platform/widgets/ProgramControl.h"
#include "platform/widgets/QtDialogs.h"

#include <QLocale>

#include <exception>

namespace startup {

bool TApplication::notify(QObject *receiver, QEvent *event)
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

void PrepareProgram()
{
    QCoreApplication::setOrganizationName("Cubelogic_Downloader");
    QCoreApplication::setApplicationName("Cubelogic_Downloader");
    // Numbers use a point everywhere; the language comes from QLocale::system().
    QLocale::setDefault(QLocale::c());
    platform::InstallQtDialogs();
    // The hub binds the 3D view library beside the program when it is made.
    hub::SetBindView3DAtCreation(true);
    // So does the map window with the online map library.
    nav::SetBindMapLibraryAtCreation(true);
}

} // namespace startup
