#include "RoutedeskBinding.h"

#include "platform/DataPath.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"

#include <QFileInfo>
#include <QLibrary>

namespace navigation {
namespace {
constexpr int kMaxFolderBytes = 255;
} // namespace

RoutedeskBinding::RoutedeskBinding() = default;

// The QLibrary object goes, the library stays loaded (unloaded only on request).
RoutedeskBinding::~RoutedeskBinding() = default;

RoutedeskBinding::State RoutedeskBinding::LoadRoutedeskLibrary(QWidget *owner)
{
    if (m_loaded)
        return m_state;
    m_loaded = true;
    const QFileInfo info(platform::ProgramFolder() + QLatin1String(kRoutedeskLibraryFile));
    if (!info.isFile())
        return m_state = State::Missing;
    auto lib = std::make_unique<QLibrary>(info.absoluteFilePath());
    const auto version = lib->load()
        ? reinterpret_cast<routedesk_api::VersionFunc>(lib->resolve(routedesk_api::VersionName))
        : nullptr;
    if (!version) {
        platform::ShowMessage(owner, QStringLiteral("ROUTEDESK.DLL Version not found"), QString(),
                              platform::MsgIcon::None);
        return m_state = State::Refused;
    }
    if (version() != routedesk_api::InterfaceVersion) {
        platform::ShowMessage(owner, QStringLiteral("ROUTEDESK.DLL incomp."), QString(), platform::MsgIcon::None);
        return m_state = State::Refused;
    }
    m_execute = reinterpret_cast<routedesk_api::ExecuteFunc>(lib->resolve(routedesk_api::ExecuteName));
    m_library = std::move(lib);
    return m_state = State::Bound;
}

QByteArray RoutedeskFolderText(const QString &startFolder)
{
    const qsizetype slash = startFolder.lastIndexOf(u'/');
    QByteArray text = startFolder.left(slash + 1).toLocal8Bit();
    if (text.size() > kMaxFolderBytes) {
        // Cut before the character that does not fit whole: a UTF-8
        // continuation byte at the cut belongs to a character begun before it.
        qsizetype cut = kMaxFolderBytes;
        while (cut > 0 && (static_cast<unsigned char>(text.at(cut)) & 0xC0) == 0x80)
            --cut;
        text.truncate(cut);
    }
    return text;
}

QString RoutedeskBinding::Execute(QWidget *owner, const QString &startFolder)
{
    if (m_state != State::Bound)
        return QString();
    if (!m_execute) {
        platform::ShowMessage(owner, QStringLiteral("Error Routedesk execute!"), QString(), platform::MsgIcon::None);
        return QString();
    }
    const QByteArray folder = RoutedeskFolderText(startFolder);
    // The library shows its window modally with a platform layer of its own,
    // whose count of modal loops the program does not see: a poll whose
    // tick took up the click goes on behind the window only when it is
    // counted here.
    const platform::ModalLoop running("the Route Desk window");
    const char16_t *result = m_execute(folder.constData());
    return result ? QString::fromUtf16(result) : QString();
}

} // namespace navigation
