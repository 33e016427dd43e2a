#include "Application.h"

#include "hub/view3d/View3DBinding.h"
#include "navigation/model/MapLibraryBinding.h"
#include "platform/widgets/ProgramControl.h"
#include "platform/widgets/QtDialogs.h"
#include "platform/widgets/WindowRules.h"

#include <QLocale>
#include <QThreadPool>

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
    // The wheel scrolls and turns only a focused control; boxes in front.
    platform::InstallWindowRules();
    // Qt's raster engine hands every fill of more than about a hundred spans
    // to the global thread pool in pieces, a thread woken for each piece. The
    // windows' fills are small (frames, scroll bars, LEDs): the wake-ups cost
    // more than the pieces, and one worker takes them in turn.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    // The hub binds the 3D view library beside the program when it is made.
    hub::SetBindView3DAtCreation(true);
    // So does the map window with the online map library.
    nav::SetBindMapLibraryAtCreation(true);
}

} // namespace startup
