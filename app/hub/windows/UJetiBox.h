#pragma once

#include "hub/model/JetiScreen.h"

#include "platform/ComDataPacket.h"

#include <QDialog>

#include <cstdint>

class QToolButton;

namespace boardlink { class FrameLink; }
namespace platform { class TVrMatrix; }

// "JetiBox": the PC stands in for a JetiBox terminal while the HelmBoard runs
// in its JetiBox mode. The main window's hand-over binds ComDataJetiPacket to
// the port in place of its own splitter and terminal; every screen is shown
// and answered with the key clicked since the one before (or with no key).
// Closing the window gives the port back.
class TFJetiBox : public QDialog {
    Q_OBJECT
public:
    explicit TFJetiBox(QWidget *parent = nullptr);
    ~TFJetiBox() override;

    // The link whose port the screens arrive on and the answers go to.
    void AttachLink(boardlink::FrameLink *link) { m_link = link; }

    // The window's own packet splitter (start byte 0xFE, stop byte 0xFF); its
    // port is unset except during the emulation.
    platform::TComDataPacket ComDataJetiPacket;
    // The key of the next answer.
    std::uint8_t PendingJetiKey = hub::kJetiKeyNone;

    // Controls
    platform::TVrMatrix *LCD_Zeile1 = nullptr;
    platform::TVrMatrix *LCD_Zeile2 = nullptr;
    QToolButton *BTasteUp = nullptr;
    QToolButton *BTasteDown = nullptr;
    QToolButton *BTasteLeft = nullptr;
    QToolButton *BTasteRight = nullptr;

    // Handlers
    void ComDataJetiPacketPacket(const QByteArray &screen);
    void BTasteUpClick() { PendingJetiKey = hub::kJetiKeyUp; }
    void BTasteRightClick() { PendingJetiKey = hub::kJetiKeyRight; }
    void BTasteLeftClick() { PendingJetiKey = hub::kJetiKeyLeft; }
    void BTasteDownClick() { PendingJetiKey = hub::kJetiKeyDown; }
    void FormShow();
    void FormClose();

    void done(int result) override;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void buildForm();

    boardlink::FrameLink *m_link = nullptr;
};

extern TFJetiBox *FJetiBox;
