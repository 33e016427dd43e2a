/*
 * Routes every message box and file dialog through one replaceable DialogProvider. Dialogs() uses
 * the provider set by SetDialogProvider when there is one, otherwise the default, which starts as
 * UnattendedDialogs and falls back to it whenever nullptr is given. ShowMessage and
 * ShowTimedMessage pack their arguments into a ShownMessage and hold a ModalLoop for the whole
 * call, so a box opened inside a data-path handler is reported and ModalLoopsRunning counts it
 * while it is open. ShowLater defers a box to a queued call on the application and records its
 * cause until that call has run.
 */
#include "Dialogs.h"

#include "DataPath.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <cstdio>

namespace platform {
namespace {

// Until the program installs its windowed dialogs (or a test its script),
// nobody can answer: the text goes to standard error and the answer is the
// cautious one (Cancel / No, no file, no page opened).
class UnattendedDialogs : public DialogProvider {
public:
    int MessageBox(QWidget *, const ShownMessage &msg) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(msg.caption), qPrintable(msg.text));
        // Only plain MB_YESNO and MB_OK get their own answers. Every other value, including
        // MB_YESNOCANCEL, MB_SAVEDISCARDCANCEL (0x100) and MB_YESNO with MB_HELP (0x4004), answers
        // IDCANCEL.
        switch (msg.buttons) {
        case MB_YESNO: return IDNO;
        case MB_OK: return IDOK;
        default: return IDCANCEL;
        }
    }
    QString OpenFileName(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString SaveFileName(QWidget *, const QString &, const QString &, const QString &, const QString &) override
    {
        return {};
    }
    bool OpenUrl(const QString &) override { return false; }
};

UnattendedDialogs g_unattended;
// The causes whose box waits for its queued call or is shown.
QSet<QString> g_causesShown;
DialogProvider *g_default = &g_unattended;
DialogProvider *g_provider = nullptr;

} // namespace

QString WithDefaultSuffix(const QString &name, const QString &defaultSuffix)
{
    const QFileInfo info(name);
    // Only the last path element is checked for a dot. With suffix "txt", "a.b/log" becomes
    // "a.b/log.txt", while "log.old" and an existing folder are left as they are.
    if (name.isEmpty() || defaultSuffix.isEmpty() || info.fileName().contains(QLatin1Char('.')) || info.isDir())
        return name;
    return name + QLatin1Char('.') + defaultSuffix;
}

QString QtFileFilter(const QString &classic)
{
    const QStringList parts = classic.split('|');
    QStringList out;
    // Parts are taken as description and pattern pairs, and an odd last part is dropped. For
    // example, "Text|*.x;*.y" gives "Text (*.x *.y)".
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
    return out.join(";;");
}

DialogProvider &Dialogs() { return g_provider ? *g_provider : *g_default; }
void SetDefaultDialogProvider(DialogProvider *provider) { g_default = provider ? provider : &g_unattended; }
void SetDialogProvider(DialogProvider *provider) { g_provider = provider; }

int ShowMessage(QWidget *owner, const QString &text, const QString &caption, MsgIcon icon, int buttons)
{
    const ModalLoop box("a message box");
    ShownMessage m;
    m.text = text;
    m.caption = caption;
    m.icon = icon;
    m.buttons = buttons;
    return Dialogs().MessageBox(owner, m);
}

void ShowTimedMessage(QWidget *owner, const QString &text, const QString &caption, int ms)
{
    const ModalLoop box("a message box");
    ShownMessage m;
    m.text = text;
    m.caption = caption;
    m.icon = MsgIcon::Information;
    m.autoCloseMs = ms > 0 ? ms : 0;
    Dialogs().MessageBox(owner, m);
}

bool ShowLater(QObject *context, const QString &cause, std::function<void()> show)
{
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application there is no event loop to queue to, so the call refuses just as it
    // does for a cause that is already waiting.
    if (!app || g_causesShown.contains(cause))
        return false;
    g_causesShown.insert(cause);
    QMetaObject::invokeMethod(
        app,
        [alive = QPointer<QObject>(context), bound = context != nullptr, cause, show = std::move(show)] {
            if (alive || !bound)
                show();
            // The cause is removed only after show returns, so a request with the same cause is
            // refused while its box is still open. It is removed even when the context is gone.
            g_causesShown.remove(cause);
        },
        Qt::QueuedConnection);
    return true;
}

void ShowMessageLater(QObject *context, QWidget *owner, const QString &cause, const QString &text,
                      const QString &caption, MsgIcon icon)
{
    ShowLater(context, cause, [owner, text, caption, icon] { ShowMessage(owner, text, caption, icon); });
}

} // namespace platform
