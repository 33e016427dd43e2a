#pragma once

#include "link/protocol/FrameLink.h"
#include "link/protocol/FrameSubscriptions.h"

#include <QDialog>

#include <cstdint>

class QPushButton;
class QTimer;
class QWidget;

namespace platform {
class TComTerminal;
class GlobalHotKey;
class KeyLockStatus;
} // namespace platform

// The board debug console "Debug": the boards' free debug texts (frames '0'),
// each with the sender's name and in the colour the board chose. Scroll Lock
// or "SCROLL LOCK" freezes it (records that arrive meanwhile are lost);
// "Clear" or a global hot key clears it.
class TFDebugOutput : public QDialog {
    Q_OBJECT
public:
    explicit TFDebugOutput(QWidget *parent = nullptr);
    ~TFDebugOutput() override;

    // Takes the debug texts of this link ('0'), showing itself for them.
    void AttachLink(boardlink::FrameLink *link);

    // Prints one record of `address` (see hub::DebugTextRecord).
    void AddDebugText(boardlink::FramePayload record, std::uint8_t address);
    void BClearClick();
    void FormShow();
    void KeyStatusChange();

    platform::TComTerminal *Console = nullptr;
    QWidget *PTop = nullptr;
    QPushButton *BPause = nullptr;
    QPushButton *BClear = nullptr;
    bool HotKeyRegistered = false;

    // The console is drawn at most once in this time: a board that sends a
    // text with every frame would otherwise have it redrawn for each one.
    static constexpr int kRepaintMs = 100;

protected:
    void showEvent(QShowEvent *e) override;
    bool event(QEvent *e) override;

private:
    void registerHotKey();
    // Texts that arrive close together are drawn together.
    void holdRepaint();

    platform::GlobalHotKey *m_hotKey = nullptr;
    platform::KeyLockStatus *m_keyStatus = nullptr;
    bool m_shown = false;
    QTimer *m_repaint = nullptr;
    boardlink::FrameSubscriptions m_handlers;
};

extern TFDebugOutput *FDebugOutput;
