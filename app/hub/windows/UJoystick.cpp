/*
 * Shows a joystick's six axes as bars, its twelve buttons as LEDs, and its hat switch as a compass
 * needle. The window does not read the device itself. Follow points it at a readings object
 * written elsewhere. While the window is visible, Timer1 polls every kInterval milliseconds the
 * reading of the joystick picked by the radio buttons. A good reading updates every widget, while
 * an error result changes only the window title. The two painted widgets keep their own values and
 * call update when one is set.
 */
#include "UJoystick.h"

#include "hub/model/JoystickReadings.h"

#include "common/translation/MultiLang.h"
#include "platform/InitSteps.h"
#include "platform/widgets/LedMatrix.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtMath>

// The instance other code reaches.
TFJoystick *FJoystick = nullptr;

TJoyAxisBars::TJoyAxisBars(QWidget *parent) : QWidget(parent) {}

void TJoyAxisBars::SetPosition(int bar, std::uint32_t value)
{
    // Bars outside 0..5 are ignored. An unchanged value causes no repaint, so the 100 ms poll
    // redraws the bars only when the stick moves.
    if (bar >= 0 && bar < 6 && m_pos[bar] != value) {
        m_pos[bar] = value;
        update();
    }
}

void TJoyAxisBars::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    const char *const names[6] = {"X", "Y", "Z", "R", "U", "V"};
    const int labelHeight = fontMetrics().height() + 2;
    // Each bar gets a sixth of the width, inset 4 px on both sides, and leftover pixels on the
    // right stay unused. Example: a width of 180 gives 30 px slots and 22 px bars.
    const int w = width() / 6;
    const int h = height() - labelHeight - 4;
    for (int i = 0; i < 6; ++i) {
        const QRect slot(i * w + 4, 2, w - 8, h);
        p.fillRect(slot, QColor(0, 48, 0));
        // The fraction is capped at 1 and is 0 while no maximum is set, which avoids dividing by
        // zero. Example: maximum 65535 and position 32767 fill about half the bar.
        const double f = m_max ? std::min(1.0, double(m_pos[i]) / double(m_max)) : 0.0;
        const int filled = int(f * slot.height());
        // The fill grows from the bottom. Its top is bottom - filled + 1 because QRect::bottom is
        // the last row inside the slot.
        p.fillRect(QRect(slot.left(), slot.bottom() - filled + 1, slot.width(), filled), QColor(0, 255, 0));
        p.setPen(Qt::white);
        p.drawText(QRect(i * w, h + 4, w, labelHeight), Qt::AlignCenter, QString::fromLatin1(names[i]));
    }
}

TJoyCompass::TJoyCompass(QWidget *parent) : QWidget(parent) {}

void TJoyCompass::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Qt::black);
    const QPointF c = QRectF(rect()).center();
    // The 4 px margin keeps the 2 px pen of the rim inside the widget.
    const double r = std::min(width(), height()) / 2.0 - 4;
    p.setPen(QPen(QColor(0, 160, 0), 2));
    p.drawEllipse(c, r, r);
    // Eight ticks, one every 45 degrees, each 5 px long inward from the rim.
    for (int a = 0; a < 360; a += 45) {
        const double rad = qDegreesToRadians(double(a));
        // x uses sin and y uses -cos because screen y grows downward, so 0 degrees points up and
        // 90 degrees points right.
        p.drawLine(c + QPointF(std::sin(rad), -std::cos(rad)) * (r - 5), c + QPointF(std::sin(rad), -std::cos(rad)) * r);
    }
    if (m_length > 0) {
        // Heading 0 points up, clockwise; the length is scaled to the rose.
        const double rad = qDegreesToRadians(double(m_heading));
        // A length of 30 reaches the rim, and anything longer is capped at the radius. Example:
        // length 15 draws half the radius.
        const double len = std::min(r, r * m_length / 30.0);
        p.setPen(QPen(Qt::yellow, 3));
        p.drawLine(c, c + QPointF(std::sin(rad), -std::cos(rad)) * len);
    }
}

TFJoystick::TFJoystick(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setObjectName("FJoystick");
    platform::ShowInitStep(4, "Joystick");
    // What the window is, until the monitor says how the joystick is.
    setWindowTitle(QStringLiteral("Joystick"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    auto *layout = new QHBoxLayout(this);
    Axis = new TJoyAxisBars(this);
    Axis->setObjectName("Axis");
    layout->addWidget(Axis, 1);

    auto *middle = new QVBoxLayout;
    auto *grid = new QGridLayout;
    // Four buttons per row in three rows, each number label above its LED. Example: n = 5 goes in
    // grid rows 2 and 3, column 1.
    for (int n = 0; n < 12; ++n) {
        auto *label = new QLabel(QString::number(n + 1), this);
        label->setAlignment(Qt::AlignCenter);
        Buttons[n] = new platform::TLed(this);
        Buttons[n]->setObjectName(QStringLiteral("Button%1").arg(n + 1));
        Buttons[n]->SetColor(QColor(255, 0, 0));
        Buttons[n]->SetOffColor(QColor(64, 0, 0));
        const int row = n / 4, col = n % 4;
        grid->addWidget(label, row * 2, col, Qt::AlignCenter);
        grid->addWidget(Buttons[n], row * 2 + 1, col, Qt::AlignCenter);
    }
    middle->addLayout(grid);
    LButtons = new QLabel(this);
    LButtons->setObjectName("LButtons");
    LButtons->setAlignment(Qt::AlignCenter);
    middle->addWidget(LButtons);
    auto *radios = new QHBoxLayout;
    RBJoy1 = new QRadioButton(QStringLiteral("1"), this);
    RBJoy1->setObjectName("RBJoy1");
    // Joystick 1 is the default. Timer1Timer reads the radio button on every tick, so a switch
    // shows on the next tick.
    RBJoy1->setChecked(true);
    RBJoy2 = new QRadioButton(QStringLiteral("2"), this);
    RBJoy2->setObjectName("RBJoy2");
    radios->addWidget(RBJoy1);
    radios->addWidget(RBJoy2);
    middle->addLayout(radios);
    layout->addLayout(middle);

    auto *right = new QVBoxLayout;
    POV = new TJoyCompass(this);
    POV->setObjectName("POV");
    right->addWidget(POV);
    LPOV = new QLabel(this);
    LPOV->setObjectName("LPOV");
    LPOV->setAlignment(Qt::AlignCenter);
    right->addWidget(LPOV);
    right->addStretch();
    layout->addLayout(right);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(kInterval);
    // The timer is not started here. FormShow starts it on each show.
    connect(Timer1, &QTimer::timeout, this, &TFJoystick::Timer1Timer);

    if (TMultiLang *tr = ProgramTranslator())
        tr->TranslateForm(this);
    resize(430, 170);
}

void TFJoystick::Follow(const hub::JoystickReadings &readings)
{
    readings_ = &readings;
}

void TFJoystick::Timer1Timer()
{
    // Until Follow is called, or after the followed object is gone, the tick does nothing.
    if (!readings_)
        return;
    // Radio button 1 selects reading 0, and anything else selects reading 1.
    const hub::JoystickReadings::Reading &read = readings_->Get(RBJoy1->isChecked() ? 0 : 1);
    const hub::JoyInfo &info = read.info;
    switch (read.result) {
    case hub::kJoyOk: {
        setWindowTitle(ProgramText(QStringLiteral("OK: joystick active")));
        const std::uint32_t pos[6] = {info.dwXpos, info.dwYpos, info.dwZpos, info.dwRpos, info.dwUpos, info.dwVpos};
        for (int i = 0; i < 6; ++i)
            Axis->SetPosition(i, pos[i]);
        LButtons->setText(QString::number(info.dwButtons));
        // Bit n drives LED n+1. Example: dwButtons 5 (binary 101) lights LEDs 1 and 3.
        for (int n = 0; n < 12; ++n)
            Buttons[n]->SetActive((info.dwButtons >> n) & 1u);
        // A centred hat hides the needle and clears the degree label.
        if (info.dwPOV == hub::kPovCentered) {
            POV->SetNeedleLength(0);
            LPOV->clear();
        } else {
            // The value is divided by 100 to give whole degrees. Example: 9000 shows 90° with the
            // needle pointing right.
            POV->SetHeading(int(info.dwPOV / 100));
            LPOV->setText(QString::number(info.dwPOV / 100) + QChar(0xB0));
            POV->SetNeedleLength(30);
        }
        break;
    }
    case hub::kJoyNoDriver: setWindowTitle(ProgramText(QStringLiteral("ERROR: joystick driver is not present"))); break;
    case hub::kJoyInvalidParam: setWindowTitle(ProgramText(QStringLiteral("ERROR: invalid parameter was passed"))); break;
    case hub::kJoyBadId: setWindowTitle(ProgramText(QStringLiteral("ERROR: joystick identifier is invalid"))); break;
    case hub::kJoyUnplugged: setWindowTitle(ProgramText(QStringLiteral("ERROR: joystick is not connected to the system"))); break;
    // Any other result leaves the title as it was.
    default: break;
    }
}

void TFJoystick::FormShow()
{
    Timer1->start();
    // The maximum is read once per show, from reading 0's X range, and is used for all six bars
    // whichever joystick is selected.
    if (readings_)
        Axis->SetMaximum(readings_->Get(0).caps.wXmax);
}

void TFJoystick::FormClose()
{
    Timer1->stop();
}

void TFJoystick::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Every show, spontaneous or not, starts the timer. Starting an active QTimer restarts it.
    FormShow();
}

void TFJoystick::hideEvent(QHideEvent *e)
{
    // Stops polling before the base class handles the hide.
    FormClose();
    QDialog::hideEvent(e);
}

#include "moc_UJoystick.cpp"
