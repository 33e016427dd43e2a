#include "RoutedeskExports.h"

#include "windows/UMain.h"
#include "model/StoredLogin.h"

#include "platform/widgets/ModalShow.h"
#include "platform/widgets/QtDialogs.h"

#include <QApplication>

namespace {
// The path handed back by the latest call, owned by the library.
QString ResultFileName;
const char16_t kEmpty[1] = {0};
} // namespace

extern "C" __attribute__((visibility("default"))) int RoutedeskVersion()
{
    return routedesk_api::InterfaceVersion;
}

extern "C" __attribute__((visibility("default"))) const char16_t *Routedesk_Execute(const char *text)
{
    // A window needs the caller's application object; a second call while the
    // window of the first is shown has nothing to show.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()) || FRoutedesk)
        return kEmpty;
    // The library's own message boxes and file dialogs.
    platform::InstallQtDialogs();
    static routedesk::KeychainSecretStore keychain;
    auto *window = new TFRoutedesk(keychain);
    FRoutedesk = window;
    window->FCaptionText = QString::fromLocal8Bit(text ? text : "");
    platform::ShowModal(window);
    ResultFileName = window->FFileName;
    // Nothing uses the window afterwards; with it goes its clipboard watch.
    FRoutedesk = nullptr;
    delete window;
    return ResultFileName.isEmpty() ? kEmpty : reinterpret_cast<const char16_t *>(ResultFileName.utf16());
}
