#include "QtDialogs.h"

#include "platform/DataPath.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <vector>

namespace platform {
namespace {

QMessageBox::Icon toQt(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Error: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

// The window a box belongs to: its owner while that is on the screen, else
// the window the pilot works in.
QWidget *BoxParent(QWidget *owner)
{
    return owner && owner->isVisible() ? owner->window() : QApplication::activeWindow();
}

// Qt sizes a box for its title in the box's own font and a little room; the
// window manager draws the title in its own, often bold, font beside its
// buttons and cuts what does not fit ("INFO… TION").
void RoomForTitle(QMessageBox &box)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid || box.windowTitle().isEmpty())
        return;
    QFont bold = box.font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    // The icon and three buttons beside the title, each about a line high.
    const int wide = fm.horizontalAdvance(box.windowTitle()) + 6 * fm.height();
    grid->addItem(new QSpacerItem(wide, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

class QtDialogs : public DialogProvider {
public:
    int MessageBox(QWidget *owner, const ShownMessage &msg) override
    {
        QMessageBox box(toQt(msg.icon), msg.caption, msg.text, QMessageBox::NoButton, BoxParent(owner));
        struct B { QMessageBox::StandardButton qt; int id; };
        std::vector<B> buttons;
        switch (msg.buttons & ~MB_HELP) {
        case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
        case MB_ABORTRETRYIGNORE: buttons = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}}; break;
        case MB_YESNOCANCEL: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}}; break;
        case MB_SAVEDISCARDCANCEL: buttons = {{QMessageBox::Save, IDYES}, {QMessageBox::Discard, IDNO}, {QMessageBox::Cancel, IDCANCEL}}; break;
        case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
        case MB_RETRYCANCEL: buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
        default: buttons = {{QMessageBox::Ok, IDOK}}; break;
        }
        if (msg.buttons & MB_HELP)
            buttons.push_back({QMessageBox::Help, IDHELP});
        for (const B &b : buttons)
            box.addButton(b.qt);
        RoomForTitle(box);
        // Precise: a coarse timer may end a longer box up to 5 % early.
        if (msg.autoCloseMs > 0)
            QTimer::singleShot(msg.autoCloseMs, Qt::PreciseTimer, &box, [&box] { box.done(QMessageBox::Ok); });
        const int r = box.exec();
        for (const B &b : buttons)
            if (r == b.qt)
                return b.id;
        return msg.buttons == MB_OK ? IDOK : IDCANCEL;
    }
    QString OpenFileName(QWidget *owner, const QString &caption, const QString &dir, const QString &filter) override
    {
        const ModalLoop dialog("a file dialog");
        return QFileDialog::getOpenFileName(BoxParent(owner), caption, dir, filter);
    }
    QString SaveFileName(QWidget *owner, const QString &caption, const QString &dir, const QString &filter,
                         const QString &defaultSuffix) override
    {
        // Qt's own dialog: it adds the suffix before it asks about replacing
        // a file. A desktop's dialog asks about the name as typed, and the
        // file replaced would be another one.
        const ModalLoop running("a file dialog");
        QFileDialog d(BoxParent(owner), caption, dir, filter);
        d.setOption(QFileDialog::DontUseNativeDialog);
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setFileMode(QFileDialog::AnyFile);
        d.setDefaultSuffix(defaultSuffix);
        if (d.exec() != QDialog::Accepted)
            return QString();
        return d.selectedFiles().value(0);
    }
    bool OpenUrl(const QString &url) override
    {
        return QDesktopServices::openUrl(QUrl::fromUserInput(url));
    }
};

QtDialogs g_qt;
} // namespace

void InstallQtDialogs() { SetDefaultDialogProvider(&g_qt); }

} // namespace platform
