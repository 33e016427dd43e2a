#include "ModalShow.h"

#include "platform/DataPath.h"
#include "platform/Delay.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace platform {
namespace {

// One running modal window and the windows it keeps from input.
struct ModalLevel {
    QPointer<QWidget> window;
    std::vector<QPointer<QWidget>> blocked;
};

// Outermost first; a modal window shown from another one runs inside its loop.
std::vector<ModalLevel *> g_levels;

bool Holds(const std::vector<QPointer<QWidget>> &windows, const QWidget *w)
{
    return std::any_of(windows.begin(), windows.end(), [w](const QPointer<QWidget> &p) { return p == w; });
}

// Menus, tool tips and the like come and go with the input that opened them.
bool IsWorkWindow(const QWidget *w)
{
    switch (w->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::Desktop:
        return false;
    default:
        return true;
    }
}

// The windows opened beside a modal window and still open as it closed (the
// map and its tools beside the hub): shown modally again, it leaves them
// usable as they were, so that nothing the pilot opened is left out of reach.
struct Companions {
    QPointer<QWidget> window;
    std::vector<QPointer<QWidget>> beside;
};
std::vector<Companions> g_companions;

std::vector<QPointer<QWidget>> *CompanionsOf(const QWidget *window)
{
    for (Companions &c : g_companions)
        if (c.window == window)
            return &c.beside;
    return nullptr;
}

void KeepCompanions(QWidget *window, const ModalLevel &level)
{
    g_companions.erase(std::remove_if(g_companions.begin(), g_companions.end(),
                                      [window](const Companions &c) { return !c.window || c.window == window; }),
                       g_companions.end());
    Companions kept{window, {}};
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != window && w->isVisible() && IsWorkWindow(w) && !Holds(level.blocked, w) && !ModalBlocked(w))
            kept.beside.emplace_back(w);
    g_companions.push_back(std::move(kept));
}

// A blocked window takes no input: no click, key, wheel or drop, and no close
// from the window system (the close box, the window manager's keys). What
// the program itself does to it (a close() in code, timers, painting) goes on.
enum class Input { None, Accept, Refuse };

Input InputKind(const QEvent *e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    // Taken as the focus widget's own: no shortcut of the window fires.
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::InputMethod:
        return Input::Accept;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return Input::Refuse;
    case QEvent::Close:
        return e->spontaneous() ? Input::Refuse : Input::None;
    default:
        return Input::None;
    }
}

class InputBlocker : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        const Input kind = InputKind(e);
        if (kind == Input::None || !o->isWidgetType() || !ModalBlocked(static_cast<QWidget *>(o)))
            return false;
        if (kind == Input::Accept)
            e->accept();
        else
            e->ignore();
        // A click into a blocked window brings the modal window forward.
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::NonClientAreaMouseButtonPress) {
            if (QWidget *modal = ActiveModalWindow()) {
                modal->raise();
                modal->activateWindow();
            }
        }
        return true;
    }
};

void InstallBlocker()
{
    static QPointer<InputBlocker> blocker;
    if (blocker || !qApp)
        return;
    blocker = new InputBlocker(qApp);
    qApp->installEventFilter(blocker);
}

} // namespace

bool ModalBlocked(const QWidget *window)
{
    if (!window)
        return false;
    const QWidget *top = window->window();
    for (std::size_t i = 0; i < g_levels.size(); ++i) {
        if (!Holds(g_levels[i]->blocked, top))
            continue;
        // Shown modally itself since then, it takes input while it runs.
        const bool modalSince = std::any_of(g_levels.begin() + std::ptrdiff_t(i) + 1, g_levels.end(),
                                            [top](const ModalLevel *l) { return l->window == top; });
        if (!modalSince)
            return true;
    }
    return false;
}

QWidget *ActiveModalWindow()
{
    for (auto it = g_levels.rbegin(); it != g_levels.rend(); ++it)
        if ((*it)->window && (*it)->window->isVisible())
            return (*it)->window;
    return nullptr;
}

int ShowModal(QWidget *window)
{
    if (!window)
        return 0;
    const ModalLoop running("a window shown modally");
    auto *dialog = qobject_cast<QDialog *>(window);
    if (std::any_of(g_levels.begin(), g_levels.end(), [window](const ModalLevel *l) { return l->window == window; }))
        return dialog ? dialog->result() : 0;
    InstallBlocker();

    ModalLevel level;
    level.window = window;
    const std::vector<QPointer<QWidget>> *companions = CompanionsOf(window);
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != window && w->isVisible() && w->isEnabled() && IsWorkWindow(w) && !ModalBlocked(w)
            && !(companions && Holds(*companions, w)))
            level.blocked.emplace_back(w);
    g_levels.push_back(&level);

    // Qt's own modality would block the windows this one opens.
    if (!window->isVisible() && window->windowModality() != Qt::NonModal)
        window->setWindowModality(Qt::NonModal);
    int result = 0;
    QMetaObject::Connection finished;
    if (dialog) {
        dialog->setResult(0);
        finished = QObject::connect(dialog, &QDialog::finished, [&result](int r) { result = r; });
    }
    const QPointer<QWidget> guard(window);
    window->show();
    window->raise();
    window->activateWindow();
    WaitUntil([&guard] { return !guard || !guard->isVisible(); });

    if (guard)
        KeepCompanions(window, level);
    g_levels.erase(std::find(g_levels.begin(), g_levels.end(), &level));
    QObject::disconnect(finished);
    if (dialog && guard)
        result = dialog->result();
    return result;
}

} // namespace platform
