/*
 * Implements the dialog that operates the WayBoard's telemetry menus from the PC. The member Menu
 * owns the exchange and is given callbacks to send 'n' frames, set the poll timer's interval, log
 * to the hidden text box and read the number field. 'N' frames from the WayBoard are routed by
 * their first byte to HandleMenuInfo, HandleMenuDisplay and HandleMenuCount, which forward to
 * Menu. A display update fills the five LCD rows and, for a new menu, rebuilds the soft keys and
 * value editor. The first paint starts the exchange through a queued call, Timer1 polls only while
 * the window is shown, and the spin box, slider and dial are kept in step, sending at once when no
 * Send button is shown.
 */
#include "UTelemetryDisplay.h"

#include "hub/model/HubNeeds.h"

#include "common/translation/MultiLang.h"
#include "platform/widgets/LedMatrix.h"

#include <QDial>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <limits>
#include <memory>

// Cleared by the destructor when it points at this window.
TFTelemetryDisplay *FTelemetryDisplay = nullptr;

namespace {
// The editors' range before a menu's bounds are set.
constexpr int kWideRange = 99999;
} // namespace

// Menu is built before the body runs, so its callbacks dereference Timer1, MMenuLabels and
// SpinEdit, which exist only after buildForm and the timer setup; Menu must not call them earlier.
TFTelemetryDisplay::TFTelemetryDisplay(QWidget *parent)
    : QDialog(parent)
    , Menu({
          .send =
              [this](const QByteArray &payload) {
                  // The request is always emitted as a signal; it reaches the WayBoard only while
                  // a link is attached.
                  emit MenuRequest(payload);
                  if (m_link)
                      m_link->SendFrame('n', boardlink::WayBoard, payload);
              },
          .setInterval = [this](int ms) { Timer1->setInterval(ms); },
          .log = [this](const QString &line) { MMenuLabels->appendPlainText(line); },
          .editorValue = [this] { return SpinEdit->value(); },
      })
{
    setObjectName("FTelemetryDisplay");
    setWindowTitle(QStringLiteral("Telemetrie Menü"));
    buildForm();

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    // Default poll interval; Menu may change it later through its setInterval callback.
    Timer1->setInterval(hub::kMenuPollIntervalMs);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

    if (boardlink::FrameLink *link = hub::Needs().Link())
        AttachLink(link);
    TranslateWindow(this);
}

TFTelemetryDisplay::~TFTelemetryDisplay()
{
    if (FTelemetryDisplay == this)
        FTelemetryDisplay = nullptr;
}

void TFTelemetryDisplay::AttachLink(boardlink::FrameLink *link)
{
    m_link = link;
    m_handlers.Attach(link);
    // With no link nothing is subscribed, so no menu rows reach this window.
    if (!link)
        return;
    // The WayBoard's 'N' by its first byte, each with the bytes after it.
    using boardlink::FramePayload;
    using boardlink::Sender;
    m_handlers.Subscribe({'N', Sender::WayBoard, 0}, [this](FramePayload p) { HandleMenuInfo(p); });
    m_handlers.Subscribe({'N', Sender::WayBoard, 1}, [this](FramePayload p) { HandleMenuDisplay(p); });
    m_handlers.Subscribe({'N', Sender::WayBoard, 2}, [this](FramePayload p) { HandleMenuCount(p); });
}

void TFTelemetryDisplay::buildForm()
{
    auto *outer = new QVBoxLayout(this);

    PDisplay = new QFrame(this);
    PDisplay->setObjectName("PDisplay");
    PDisplay->setAutoFillBackground(true);
    PDisplay->setStyleSheet(QStringLiteral("QFrame#PDisplay { background: rgb(32, 32, 32); }"));
    auto *display = new QVBoxLayout(PDisplay);
    LTitle = new QLabel(PDisplay);
    LTitle->setObjectName("LTitle");
    LTitle->setAlignment(Qt::AlignCenter);
    LTitle->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    display->addWidget(LTitle);

    auto *linesRow = new QHBoxLayout();
    Button6 = new QPushButton(QStringLiteral("<"), PDisplay);
    Button6->setObjectName("Button6");
    Button7 = new QPushButton(QStringLiteral(">"), PDisplay);
    Button7->setObjectName("Button7");
    for (QPushButton *b : {Button6, Button7})
        b->setFixedWidth(28);
    auto *lines = new QVBoxLayout();
    lines->setSpacing(0);
    // Pointers to the named members let the loop fill them; kMenuLines must not exceed the five
    // entries of this array.
    platform::TVrMatrix **rows[] = {&LCD_Zeile1, &LCD_Zeile2, &LCD_Zeile3, &LCD_Zeile4, &LCD_Zeile5};
    for (int i = 0; i < hub::kMenuLines; ++i) {
        auto *m = new platform::TVrMatrix(PDisplay, hub::kMenuLineChars);
        m->setObjectName(QStringLiteral("LCD_Zeile%1").arg(i + 1));
        m->SetText(QString(hub::kMenuLineChars, QChar(' ')));
        lines->addWidget(m);
        *rows[i] = m;
    }
    // Placeholder on the middle row until the first display update overwrites all rows.
    LCD_Zeile3->SetText(QStringLiteral(".  not connected   ."));
    linesRow->addWidget(Button6);
    linesRow->addLayout(lines);
    linesRow->addWidget(Button7);
    display->addLayout(linesRow);
    outer->addWidget(PDisplay);

    auto *keys = new QHBoxLayout();
    QPushButton **keyButtons[] = {&Button1, &Button2, &Button3, &Button4, &Button5};
    for (int i = 0; i < hub::kMenuSoftKeys; ++i) {
        auto *b = new QPushButton(this);
        b->setObjectName(QStringLiteral("Button%1").arg(i + 1));
        keys->addWidget(b);
        *keyButtons[i] = b;
        // i is captured by value, so each button reports its own key index, 0 for Button1 up to 4
        // for Button5.
        connect(b, &QPushButton::clicked, this, [this, i] { SoftKeyClick(i); });
    }
    outer->addLayout(keys);

    EditLabel = new QGroupBox(this);
    EditLabel->setObjectName("EditLabel");
    auto *editor = new QHBoxLayout(EditLabel);
    VrWheel = new QDial(EditLabel);
    VrWheel->setObjectName("VrWheel");
    VrWheel->setFixedSize(48, 48);
    LValue = new QLabel(QStringLiteral("0"), EditLabel);
    LValue->setObjectName("LValue");
    LValue->setMinimumWidth(48);
    LValue->setAlignment(Qt::AlignCenter);
    SpinEdit = new QSpinBox(EditLabel);
    SpinEdit->setObjectName("SpinEdit");
    // Full int range so that no value is clamped before a menu sets its bounds.
    SpinEdit->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    Trackbar = new QSlider(Qt::Horizontal, EditLabel);
    Trackbar->setObjectName("Trackbar");
    Trackbar->setTickPosition(QSlider::TicksBelow);
    Trackbar->setMinimumWidth(140);
    BSend = new QPushButton(QStringLiteral("Send"), EditLabel);
    BSend->setObjectName("BSend");
    editor->addWidget(VrWheel);
    editor->addWidget(LValue);
    editor->addWidget(SpinEdit);
    editor->addWidget(Trackbar, 1);
    editor->addWidget(BSend);
    // The editor stays hidden until a menu's layout asks for its group.
    EditLabel->hide();
    outer->addWidget(EditLabel);

    MMenuLabels = new QPlainTextEdit(this);
    MMenuLabels->setObjectName("MMenuLabels");
    MMenuLabels->setReadOnly(true);
    MMenuLabels->hide();
    BGetMenu = new QPushButton(QStringLiteral("Get Menu index"), this);
    BGetMenu->setObjectName("BGetMenu");
    BGetMenu->hide();
    EMenuIndex = new QSpinBox(this);
    EMenuIndex->setObjectName("EMenuIndex");
    EMenuIndex->hide();
    outer->addWidget(MMenuLabels);
    outer->addStretch();

    connect(Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
    connect(Button7, &QPushButton::clicked, this, [this] { Button7Click(); });
    connect(BGetMenu, &QPushButton::clicked, this, [this] { BGetMenuClick(); });
    connect(SpinEdit, &QSpinBox::valueChanged, this, [this](int v) { SpinEditChange(v); });
    connect(Trackbar, &QSlider::valueChanged, this, [this](int v) { TrackbarChange(v); });
    connect(VrWheel, &QDial::valueChanged, this, [this](int v) { VrWheelChange(v); });
    connect(VrWheel, &QDial::sliderReleased, this, [this] { VrWheelMouseUp(); });
    connect(BSend, &QPushButton::clicked, this, [this] { BSendClick(); });
}

std::array<platform::TVrMatrix *, hub::kMenuLines> TFTelemetryDisplay::Lines() const
{
    return {LCD_Zeile1, LCD_Zeile2, LCD_Zeile3, LCD_Zeile4, LCD_Zeile5};
}

std::array<QPushButton *, hub::kMenuSoftKeys> TFTelemetryDisplay::SoftKeys() const
{
    return {Button1, Button2, Button3, Button4, Button5};
}

void TFTelemetryDisplay::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Polling runs only between non-spontaneous show and hide events, so minimising does not stop
    // it.
    if (!e->spontaneous())
        FormShow();
}

void TFTelemetryDisplay::hideEvent(QHideEvent *e)
{
    QDialog::hideEvent(e);
    if (!e->spontaneous())
        FormHide();
}

void TFTelemetryDisplay::paintEvent(QPaintEvent *e)
{
    QDialog::paintEvent(e);
    // Sending processes events; it must not run inside a paint.
    if (m_firstPaint)
        QMetaObject::invokeMethod(this, [this] { FormPaint(); }, Qt::QueuedConnection);
}

void TFTelemetryDisplay::FormPaint()
{
    // Several paints can queue this call before it runs; the flag lets only the first one start
    // the exchange.
    if (!m_firstPaint)
        return;
    m_firstPaint = false;
    BGetMenuClick();
}

void TFTelemetryDisplay::FormShow() { Timer1->start(); }

void TFTelemetryDisplay::FormHide() { Timer1->stop(); }

void TFTelemetryDisplay::Timer1Timer() { Menu.Tick(); }

void TFTelemetryDisplay::BGetMenuClick() { Menu.Start(); }

void TFTelemetryDisplay::HandleMenuCount(boardlink::FramePayload p) { Menu.HandleMenuCount(p); }

void TFTelemetryDisplay::HandleMenuInfo(boardlink::FramePayload p) { Menu.HandleMenuInfo(p); }

void TFTelemetryDisplay::HandleMenuDisplay(boardlink::FramePayload p)
{
    // Null means the record gave no page to show, and the rows keep their text.
    const auto u = Menu.HandleMenuDisplay(p);
    if (!u)
        return;
    const auto lines = Lines();
    for (int i = 0; i < hub::kMenuLines; ++i)
        lines[size_t(i)]->SetText(u->Page.Lines[size_t(i)]);
    // The editor is rebuilt only for a new menu, so values the user is changing are not reset by
    // each display update.
    if (u->NewMenu)
        setUpEditor(*u);
}

void TFTelemetryDisplay::setUpEditor(const hub::TelemetryMenuExchange::PageUpdate &u)
{
    const hub::TelemetryMenuEntry &e = *u.Entry;
    const hub::MenuEditorLayout layout = hub::MenuEditorLayout::For(e);
    const int value = u.Page.Value;
    // Hidden while its controls change, then shown again only if the layout's Group says so.
    EditLabel->hide();
    LTitle->setText(e.Title);
    EditLabel->setTitle(e.Label);
    {
        // Loading a menu's value is no change by the user: nothing is sent.
        const QSignalBlocker b1(SpinEdit), b2(Trackbar), b3(VrWheel);
        // Widening before setValue keeps the old menu's bounds from clamping the new value: with
        // old bounds 0..10 and a new value of 50 in 0..100, setting it directly would give 10 and
        // narrowing would keep 10.
        SpinEdit->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        SpinEdit->setValue(value);
        SpinEdit->setRange(e.Minimum, e.Maximum);
        Trackbar->setTickInterval(layout.TickFrequency);
        // The slider and wheel widen only to plus or minus 99999, so a larger value is clamped
        // there before the menu's bounds apply.
        Trackbar->setRange(-kWideRange, kWideRange);
        Trackbar->setValue(value);
        Trackbar->setRange(e.Minimum, e.Maximum);
        VrWheel->setRange(-kWideRange, kWideRange);
        VrWheel->setValue(value);
        // One past the maximum: a menu of 0..10 gives the wheel 0..11, and editorChanged brings 11
        // back to 10 through the number field.
        VrWheel->setRange(e.Minimum, e.Maximum + 1);
    }
    // The label shows the number field's value because that one has been clamped to the menu's
    // bounds.
    LValue->setText(QString::number(SpinEdit->value()));
    const auto keys = SoftKeys();
    for (int k = 0; k < hub::kMenuSoftKeys; ++k) {
        keys[size_t(k)]->setText(e.Keys[size_t(k)]);
        keys[size_t(k)]->setVisible(layout.KeyShown[size_t(k)]);
    }
    BSend->setVisible(layout.Send);
    Trackbar->setVisible(layout.TrackBar);
    VrWheel->setVisible(layout.Wheel);
    // Read by VrWheelMouseUp when the wheel is released.
    WheelSpringBack = layout.SpringBack;
    SpinEdit->setVisible(layout.NumberField);
    LValue->setVisible(layout.NumberLabel);
    EditLabel->setVisible(layout.Group);
}

void TFTelemetryDisplay::SendMenuKeys() { Menu.SendMenuKeys(); }

void TFTelemetryDisplay::SoftKeyClick(int key) { Menu.PressSoftKey(key); }

void TFTelemetryDisplay::Button6Click() { Menu.PreviousMenu(); }

void TFTelemetryDisplay::Button7Click() { Menu.NextMenu(); }

void TFTelemetryDisplay::editorChanged(int value, QObject *source)
{
    {
        // All follow the number field, whose bounds are the menu's: the
        // wheel reaches one past the maximum and comes back to it.
        const QSignalBlocker b1(SpinEdit), b2(Trackbar), b3(VrWheel);
        // Any other editor's value goes through the number field, which clamps it: the wheel at 11
        // in a 0..10 menu sets the field to 10, and the slider and wheel follow to 10.
        if (source != SpinEdit)
            SpinEdit->setValue(value);
        value = SpinEdit->value();
        Trackbar->setValue(value);
        VrWheel->setValue(value);
    }
    LValue->setText(QString::number(value));
    // A hidden Send button means the menu takes changes immediately: the value is marked changed
    // and sent with the keys.
    if (BSend->isHidden()) {
        Menu.ValueChanged = true;
        SendMenuKeys();
    }
}

void TFTelemetryDisplay::SpinEditChange(int value) { editorChanged(value, SpinEdit); }

void TFTelemetryDisplay::TrackbarChange(int value) { editorChanged(value, Trackbar); }

void TFTelemetryDisplay::VrWheelChange(int value) { editorChanged(value, VrWheel); }

void TFTelemetryDisplay::VrWheelMouseUp()
{
    // This setValue is not blocked, so the returned position passes through editorChanged and can
    // send at once.
    if (WheelSpringBack)
        VrWheel->setValue(hub::SpringBackPosition(VrWheel->minimum(), VrWheel->maximum()));
}

void TFTelemetryDisplay::BSendClick()
{
    // Sends the edited value the same way an immediate-send menu does on each change.
    Menu.ValueChanged = true;
    SendMenuKeys();
}

#include "moc_UTelemetryDisplay.cpp"
