#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QObject;
class QWidget;

// Message boxes and file dialogs behind one small interface, so tests can
// script the user's answers and read back what the program showed.
namespace platform {

enum class MsgIcon { None, Information, Warning, Error, Question };

// Buttons and results keep the classic numeric values (IDOK = 1 ...), which
// windows store as modal results.
enum MsgButtons { MB_OK = 0, MB_OKCANCEL = 1, MB_ABORTRETRYIGNORE = 2, MB_YESNOCANCEL = 3, MB_YESNO = 4, MB_RETRYCANCEL = 5 };
// Save, Discard and Cancel, answered with IDYES, IDNO and IDCANCEL.
constexpr int MB_SAVEDISCARDCANCEL = 0x100;
// Added to the buttons above: a "Help" button too; it closes the box with IDHELP.
constexpr int MB_HELP = 0x4000;
enum MsgResult { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7, IDHELP = 9 };

struct ShownMessage {
    QString text;
    QString caption;
    MsgIcon icon = MsgIcon::None;
    int buttons = MB_OK;
    int autoCloseMs = 0;    // closes itself after so many milliseconds; 0: stays until answered
};

class DialogProvider {
public:
    virtual ~DialogProvider() = default;
    virtual int MessageBox(QWidget *owner, const ShownMessage &msg) = 0;
    // Empty result: cancelled.
    virtual QString OpenFileName(QWidget *owner, const QString &caption, const QString &dir, const QString &filter) = 0;
    // The one save dialog of the program. A name typed without an extension
    // gets `defaultSuffix` ("wpl", no dot) before the dialog asks whether to
    // replace an existing file, so the question names the file that the save
    // replaces; the result is that name, to be used as it stands.
    virtual QString SaveFileName(QWidget *owner, const QString &caption, const QString &dir, const QString &filter,
                                 const QString &defaultSuffix) = 0;
    virtual bool OpenUrl(const QString &url) = 0;
};

DialogProvider &Dialogs();
// Replaces the provider (tests); nullptr restores the default one.
void SetDialogProvider(DialogProvider *provider);
// The provider used while none is set: the windowed dialogs once installed
// (InstallQtDialogs), before that one that answers nothing.
void SetDefaultDialogProvider(DialogProvider *provider);

// The name a save dialog settles on: `name` with `.defaultSuffix` added when
// its file name holds no dot (a folder or an empty name stays as it is).
QString WithDefaultSuffix(const QString &name, const QString &defaultSuffix);

// A classic filter "Text (*.x)|*.x;*.y|..." as Qt writes it: "Text (*.x *.y);;...".
QString QtFileFilter(const QString &classic);

// Shortcuts used all over the program.
int ShowMessage(QWidget *owner, const QString &text, const QString &caption, MsgIcon icon, int buttons = MB_OK);
// A short information that closes itself after `ms` milliseconds.
void ShowTimedMessage(QWidget *owner, const QString &text, const QString &caption, int ms);

// A box asked for inside a handler on a data path (DataPath.h), shown once
// that handler has returned: `show` runs from a queued call and opens the box
// (and does what its answer asks). `cause` names it: while a box of the same
// cause waits or is shown, a further one adds none. Nothing runs once
// `context` is gone (the window that shows it, or an object that lives no
// longer than that window); without a context it always runs. False when a box of the cause waits or is shown.
bool ShowLater(QObject *context, const QString &cause, std::function<void()> show);
// The same for a message box over `owner`.
void ShowMessageLater(QObject *context, QWidget *owner, const QString &cause, const QString &text,
                      const QString &caption, MsgIcon icon);

} // namespace platform
