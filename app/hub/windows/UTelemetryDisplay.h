#pragma once

#include "hub/model/TelemetryMenu.h"
#include "link/protocol/FrameSubscriptions.h"

#include <QDialog>

#include <array>

class QDial;
class QFrame;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QTimer;

namespace platform { class TVrMatrix; }

// "Telemetrie Menü": the WayBoard's telemetry menus operated from the PC. The
// exchange itself (requests, records, table, state) is hub::TelemetryMenuExchange;
// this window shows its pages, offers the soft keys and the value editor that
// each menu chooses, and runs the timer that polls the board while shown.
class TFTelemetryDisplay : public QDialog {
    Q_OBJECT
public:
    explicit TFTelemetryDisplay(QWidget *parent = nullptr);
    ~TFTelemetryDisplay() override;

    // Sends through `link` and takes its 'N' rows from the WayBoard; the rows
    // are emptied again when the window goes.
    void AttachLink(boardlink::FrameLink *link);

    hub::TelemetryMenuExchange Menu;

    // Controls
    QFrame *PDisplay = nullptr;
    QLabel *LTitle = nullptr;
    platform::TVrMatrix *LCD_Zeile1 = nullptr, *LCD_Zeile2 = nullptr, *LCD_Zeile3 = nullptr,
                       *LCD_Zeile4 = nullptr, *LCD_Zeile5 = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr, *Button4 = nullptr, *Button5 = nullptr;
    QPushButton *Button6 = nullptr;   // "<"
    QPushButton *Button7 = nullptr;   // ">"
    QGroupBox *EditLabel = nullptr;
    QDial *VrWheel = nullptr;
    QLabel *LValue = nullptr;
    QSpinBox *SpinEdit = nullptr;
    QSlider *Trackbar = nullptr;
    QPushButton *BSend = nullptr;
    QPlainTextEdit *MMenuLabels = nullptr;   // hidden log of the exchange
    QPushButton *BGetMenu = nullptr;         // hidden
    QSpinBox *EMenuIndex = nullptr;          // hidden
    QTimer *Timer1 = nullptr;
    bool WheelSpringBack = false;            // the wheel returns to its middle when released

    std::array<platform::TVrMatrix *, hub::kMenuLines> Lines() const;

signals:
    // A request of the exchange on its way to the WayBoard ('n').
    void MenuRequest(const QByteArray &payload);

public:
    std::array<QPushButton *, hub::kMenuSoftKeys> SoftKeys() const;

    // Frame rows ('N' from the WayBoard, payload after the sub-type byte)
    void HandleMenuCount(boardlink::FramePayload p);
    void HandleMenuInfo(boardlink::FramePayload p);
    void HandleMenuDisplay(boardlink::FramePayload p);   // also while hidden
    void SendMenuKeys();

    // Handlers
    void FormPaint();   // the first one starts the dialogue
    void FormShow();
    void FormHide();
    void Timer1Timer();
    void BGetMenuClick();
    void SoftKeyClick(int key);   // Button1Click..Button5Click: key 0..4
    void Button6Click();
    void Button7Click();
    void SpinEditChange(int value);
    void TrackbarChange(int value);
    void VrWheelChange(int value);
    void VrWheelMouseUp();
    void BSendClick();

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    void buildForm();
    void setUpEditor(const hub::TelemetryMenuExchange::PageUpdate &u);
    // A change of one editor: the others and the label follow; without a
    // "Send" button the value goes out at once.
    void editorChanged(int value, QObject *source);

    boardlink::FrameLink *m_link = nullptr;
    boardlink::FrameSubscriptions m_handlers;
    bool m_firstPaint = true;
};

extern TFTelemetryDisplay *FTelemetryDisplay;
