#include "HelpPages.h"

#include "FormStorage.h"

#include "platform/Dialogs.h"

#include <QUrl>

namespace platform {

namespace {
const QString kSection = QStringLiteral("Debug");
const QString kKey = QStringLiteral("HelpBaseAddress");
const QString kDefaultBase = QStringLiteral("https://www.hovra.example/");
} // namespace

QString HelpBaseAddress() { return TFormStorage(kSection).ReadString(kKey, kDefaultBase); }

QString HelpPageAddress(const QString &pathKey, const QString &page, const TranslateText &translate)
{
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
