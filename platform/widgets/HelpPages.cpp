/*
 * Builds help and manual addresses from a base stored in the "Debug" section, falling back to
 * built-in defaults, and opens them in the browser through Dialogs. Both opening paths check
 * IsWebAddress first. OpenWebAddress reports each failure in a message box, while OpenHelpPage
 * just returns false.
 */
#include "HelpPages.h"

#include "FormStorage.h"

#include "platform/Dialogs.h"

#include <QUrl>

namespace platform {

namespace {
const QString kSection = QStringLiteral("Debug");
const QString kKey = QStringLiteral("HelpBaseAddress");
const QString kDefaultBase = QStringLiteral("https://www.hovra.example/");
const QString kManualKey = QStringLiteral("ManualBaseAddress");
const QString kDefaultManual = QStringLiteral("https://www.hovra.example/manual/");
} // namespace

// A fresh TFormStorage per call reads the currently stored value; it is not tied to any window and
// only reads.
QString ManualBaseAddress() { return TFormStorage(kSection).ReadString(kManualKey, kDefaultManual); }

bool OpenWebAddress(QWidget *owner, const QString &address, const TranslateText &translate)
{
    // Messages go through `translate` when one is given; otherwise the English text is shown as it
    // is.
    const auto text = [&](const char *t) { return translate ? translate(QLatin1String(t)) : QString(QLatin1String(t)); };
    if (!IsWebAddress(address)) {
        ShowMessage(owner, text("Only web addresses (http, https) are opened in the browser, not:") + QLatin1Char('\n')
                               + address,
                    text("ERROR"), MsgIcon::Error);
        return false;
    }
    if (!Dialogs().OpenUrl(address)) {
        ShowMessage(owner, text("No web browser could be started to open:") + QLatin1Char('\n') + address,
                    text("ERROR"), MsgIcon::Error);
        return false;
    }
    return true;
}

QString HelpBaseAddress() { return TFormStorage(kSection).ReadString(kKey, kDefaultBase); }

QString HelpPageAddress(const QString &pathKey, const QString &page, const TranslateText &translate)
{
    // No separator is added, so the base must end in '/' and the translated key must bring its own
    // trailing slash, as "help/en/" does.
    return HelpBaseAddress() + (translate ? translate(pathKey) : pathKey) + page;
}

bool IsWebAddress(const QString &address)
{
    const QUrl url(address);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

bool OpenHelpPage(const QString &pathKey, const QString &page, const TranslateText &translate)
{
    const QString address = HelpPageAddress(pathKey, page, translate);
    if (!IsWebAddress(address))
        return false;
    return Dialogs().OpenUrl(address);
}

} // namespace platform
