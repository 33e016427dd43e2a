/*
 * A debug console dialog: each '0' frame from the hub's link is parsed into a debug text record
 * and written into a fixed 50×50 terminal, in the colour the record's flags choose. Before each
 * write, holdRepaint turns off the terminal's updates and starts a single-shot timer whose timeout
 * turns them on again, so texts arriving within kRepaintMs are drawn in one pass. The pause button
 * follows the Scroll Lock key, and records that arrive while it is checked are dropped. A global
 * hot key, if either key combination registers, clicks Clear.
 */
#include "UDebugOutput.h"

#include "hub/model/HubNeeds.h"
#include "hub/model/StatusReport.h"

#include "common/translation/MultiLang.h"
#include "platform/Colors.h"
#include "platform/widgets/ComTerminal.h"
#include "platform/widgets/SystemKeys.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

// The destructor resets this only while it still points at the dialog being destroyed.
TFDebugOutput *FDebugOutput = nullptr;

namespace {
// The terminal's grid and the window around it, in client pixels.
constexpr int kRows = 50;
constexpr int kColumns = 50;
constexpr int kClientWidth = 383;
constexpr int kClientHeight = 782;
constexpr int kFontPixels = 12;

// White, and any value not listed in the switch, fall through to white.
QColor colorOf(hub::DebugTextColor c)
{
    switch (c) {
    case hub::DebugTextColor::Yellow: return platform::colors::kYellow;
    case hub::DebugTextColor::LightRed: return platform::colors::kLightRed;
    case hub::DebugTextColor::Lime: return platform::colors::kLime;
    case hub::DebugTextColor::White: break;
    }
    return platform::colors::kWhite;
}
} // namespace

TFDebugOutput::TFDebugOutput(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FDebugOutput");
    setWindowTitle("Debug");
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    PTop = new QWidget(this);
    PTop->setObjectName("PTop");
    auto *top = new QHBoxLayout(PTop);
    top->setContentsMargins(4, 4, 4, 4);
    BPause = new QPushButton(QStringLiteral("SCROLL LOCK"), PTop);
    BPause->setObjectName("BPause");
    BPause->setCheckable(true);
    BPause->setAutoDefault(false);
    BClear = new QPushButton(QStringLiteral("Clear"), PTop);
    BClear->setObjectName("BClear");
    BClear->setAutoDefault(false);
    top->addWidget(BPause);
    top->addWidget(BClear, 1);
    root->addWidget(PTop);

    Console = new platform::TComTerminal(this);
    Console->setObjectName("Console");
    Console->SetSize(kRows, kColumns);
    // The system's fixed-width font keeps the 50 columns aligned; the TypeWriter hint asks for a
    // monospaced fallback.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(kFontPixels);
    Console->setFont(font);
    Console->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    root->addWidget(Console, 1);
    setFixedSize(kClientWidth, kClientHeight);

    connect(BClear, &QPushButton::clicked, this, [this] { BClearClick(); });
    m_repaint = new QTimer(this);
    m_repaint->setSingleShot(true);
    m_repaint->setInterval(kRepaintMs);
    // Drawing again repaints all that changed meanwhile.
    connect(m_repaint, &QTimer::timeout, this, [this] { Console->setUpdatesEnabled(true); });
    m_keyStatus = new platform::KeyLockStatus(this);
    connect(m_keyStatus, &platform::KeyLockStatus::Changed, this, [this] { KeyStatusChange(); });
    m_hotKey = new platform::GlobalHotKey(this);
    connect(m_hotKey, &platform::GlobalHotKey::Activated, this, [this] { BClear->click(); });

    // Only when the hub already has a link; otherwise no texts arrive until AttachLink is called.
    if (boardlink::FrameLink *link = hub::Needs().Link())
        AttachLink(link);
    TranslateWindow(this);
    registerHotKey();
}

TFDebugOutput::~TFDebugOutput()
{
    // The hot key goes with m_hotKey.
    if (FDebugOutput == this)
        FDebugOutput = nullptr;
}

void TFDebugOutput::AttachLink(boardlink::FrameLink *link)
{
    m_handlers.Attach(link);
    // Text from a board brings the console up.
    m_handlers.Subscribe({'0'}, [this](boardlink::FramePayload p, std::uint8_t a) {
        if (!isVisible())
            hub::Needs().ShowDebugConsole();
        AddDebugText(p, a);
    });
}

void TFDebugOutput::registerHotKey()
{
    // Ctrl+Alt+F12 is tried first, Ctrl+Shift+F12 only if it fails; the button names whichever
    // took, and if neither does, HotKeyRegistered stays false and only the button clears.
    if (m_hotKey->Register(platform::HotKeyCtrl | platform::HotKeyAlt, Qt::Key_F12)) {
        BClear->setText(BClear->text() + QStringLiteral(" (Alt+Ctrl+F12)"));
        HotKeyRegistered = true;
    } else if (m_hotKey->Register(platform::HotKeyShift | platform::HotKeyCtrl, Qt::Key_F12)) {
        BClear->setText(BClear->text() + QStringLiteral(" (Shift+Ctrl+F12)"));
        HotKeyRegistered = true;
    }
}

void TFDebugOutput::AddDebugText(boardlink::FramePayload record, std::uint8_t address)
{
    // Paused: the record is lost, not kept for later.
    if (BPause->isChecked())
        return;
    const auto rec = hub::DebugTextRecord::Parse(record);
    if (!rec)
        return;
    holdRepaint();
    // The colour is changed only for non-white records, and is always set back to white after the
    // write, so later text starts white.
    const hub::DebugTextColor color = hub::DebugTextColorOf(rec->flags);
    if (color != hub::DebugTextColor::White)
        Console->SetTextColor(colorOf(color));
    Console->WriteStr(hub::DebugTextLine(address, *rec));
    Console->SetTextColor(colorOf(hub::DebugTextColor::White));
}

void TFDebugOutput::holdRepaint()
{
    // A running timer means updates are already off and come back on its timeout; a hidden console
    // is not held. Example: records at 0, 30 and 80 ms: the first turns updates off, the timer
    // fires at 100 ms, and all three are drawn together.
    if (m_repaint->isActive() || !isVisible())
        return;
    Console->setUpdatesEnabled(false);
    m_repaint->start();
}

void TFDebugOutput::BClearClick() { Console->ClearScreen(); }

void TFDebugOutput::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Only shows the program itself asks for run FormShow, not those the window system reports,
    // such as a restore.
    if (!e->spontaneous())
        FormShow();
}

bool TFDebugOutput::event(QEvent *e)
{
    // The hub runs modally and blocks every other window, the console too;
    // as the modal window's own, the console takes clicks while it runs.
    if (e->type() == QEvent::WindowBlocked) {
        QWindow *modal = QGuiApplication::modalWindow();
        // The parent is set only if a modal window exists, is not this console, and is not already
        // its transient parent.
        if (modal && windowHandle() && modal != windowHandle() && windowHandle()->transientParent() != modal)
            windowHandle()->setTransientParent(modal);
    }
    return QDialog::event(e);
}

void TFDebugOutput::FormShow()
{
    // Runs once: Scroll Lock is read and the window moved to the screen's free top-left corner
    // only on the first show.
    if (m_shown)
        return;
    m_shown = true;
    BPause->setChecked(m_keyStatus->ScrollLock());
    if (QScreen *s = screen())
        move(s->availableGeometry().topLeft());
}

// Keeps the pause button in step with the Scroll Lock key after the first show.
void TFDebugOutput::KeyStatusChange() { BPause->setChecked(m_keyStatus->ScrollLock()); }

#include "moc_UDebugOutput.cpp"
