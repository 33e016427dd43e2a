// The editor's field rules: the key filter, the leave rules of the value
// fields, the controls that follow other settings and the computed labels.
#include "USV_Config.h"
#include "FormParts.h"

#include "settings/model/SettingsNeeds.h"

#include "platform/widgets/SetFromCode.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>

using settings::Tr;

namespace {

bool number(const QComboBox *c, int *v)
{
    bool ok = false;
    const int x = c->currentText().trimmed().toInt(&ok, 10);
    if (ok)
        *v = x;
    return ok;
}

using settings::form::selectedIndex;

void setNumber(QComboBox *c, int v) { platform::SetComboText(c, QString::number(v)); }

bool isOneOf(const QString &name, std::initializer_list<const char *> names)
{
    return std::any_of(names.begin(), names.end(), [&](const char *n) { return name == QLatin1String(n); });
}

// The highest compass offset that reads back as typed: from 60 on the stored
// byte means "declination off".
constexpr int kCompassOffsetMax = 59;
constexpr int kUnreadable = 247;

} // namespace

void TFSV_Config::connectRules()
{
    for (auto it = m_widgets.cbegin(); it != m_widgets.cend(); ++it) {
        if (auto *b = qobject_cast<QAbstractButton *>(it.value()); b && b->isCheckable())
            connect(b, &QAbstractButton::toggled, this, [this, b](bool on) { onCheckToggled(b, on); });
    }
    CBExpertView->disconnect(this);
    connect(CBExpertView, &QCheckBox::toggled, this, [this] { BuildTabList(); });

    auto filterKeys = [this](QComboBox *c) {
        c->installEventFilter(this);
        if (c->lineEdit())
            c->lineEdit()->installEventFilter(this);
    };
    for (QComboBox *c : m_value)
        filterKeys(c);
    for (QComboBox *c : m_channel)
        filterKeys(c);

    // Change handlers that apply the leave rule.
    for (const char *n : {"CBServoNickRefresh", "CBServo3", "CBServo4", "CBServo3Failsafe", "CBServo4Failsafe",
                          "CBLensBoardModeChannel", "CBLensBoardZoomChannel", "CBPivotBoardYawChannel",
                          "CBPivotBoardOUT1", "CBPivotBoardOUT2", "CBExternalGPS", "CBSingleWPControlChannel",
                          "CBMenuKeyChannel"}) {
        QComboBox *c = Field(QLatin1String(n));
        connect(c, &QComboBox::currentTextChanged, this, [this, c] { CBStick_PExit(c); });
    }
    for (const char *n : {"CBUnterSpannung", "CBAutoLandingVoltage", "CBCHVoltage"})
        connect(Field(QLatin1String(n)), &QComboBox::currentTextChanged, this, [this] { CBUnterSpannungChange(); });
    connect(Field("CBHover"), &QComboBox::currentTextChanged, this, [this] { CBHoverChange(); });
    connect(CBReceiver, &QComboBox::currentIndexChanged, this, [this] { CBReceiverChange(); });

    connect(LBTabs, &QListWidget::itemClicked, this, [this] { LBTabsClick(); });
    connect(LBTabs, &QListWidget::currentRowChanged, this, [this] { LBTabsClick(); });
    connect(SV_ReadParam, &QPushButton::clicked, this, [this] {
        pullFromWidgets();
        Model.SV_ReadParamClick();
    });
    connect(SV_WriteParam, &QPushButton::clicked, this, [this] {
        pullFromWidgets();
        Model.SV_WriteParamClick();
    });
    connect(BParamLoad, &QPushButton::clicked, this, [this] {
        pullFromWidgets();
        Model.BParamLoadClick();
    });
    connect(BParamSave, &QPushButton::clicked, this, [this] {
        pullFromWidgets();
        Model.BParamSaveClick();
    });
    connect(BReset, &QToolButton::clicked, this, [this] { BResetClick(); });
    connect(BHelp, &QPushButton::clicked, this, [this] { BHelpClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { accept(); });
    connect(Timer1, &QTimer::timeout, Timer1, &QTimer::stop);
    if (auto *l = qobject_cast<QLabel *>(W("Label112")))
        connect(l, &QLabel::linkActivated, this, [this] { Label112Click(); });
    if (auto *l = qobject_cast<QLabel *>(W("Label134")))
        connect(l, &QLabel::linkActivated, this, [this] { Label134Click(); });
}

bool TFSV_Config::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        // Value fields take digits, backspace and "-" only; keys without text
        // (arrows, tab) pass.
        const QString t = static_cast<QKeyEvent *>(event)->text();
        if (!t.isEmpty() && t[0].isPrint()) {
            const QChar ch = t[0];
            if (!ch.isDigit() && ch != '-')
                return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        auto *c = qobject_cast<QComboBox *>(watched);
        if (!c && watched->parent())
            c = qobject_cast<QComboBox *>(watched->parent());
        if (c && watched == c) {
            const QString n = c->objectName();
            if (easyFieldLeft(c)) {
                // its own leave rule ran
            } else if (std::find(m_channel.begin(), m_channel.end(), c) != m_channel.end()
                || isOneOf(n, {"CBMotorSafetySwitch", "CBStartLandChannel", "CBLaserAltitudeChannel"}))
                CBChannel1Exit(c);
            else if (!isOneOf(n, {"CB_J16_Bitmask", "CB_J17_Bitmask", "CB_WARN_J16_Bitmask", "CB_WARN_J17_Bitmask",
                                  "CBGPSAngleLimit", "CBFailsafeChannel"}))
                CBStick_PExit(c);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFSV_Config::CBStick_PExit(QComboBox *f)
{
    // 1
    QCoreApplication::processEvents();
    const QString n = f->objectName();
    // 2
    if (f->currentText().isEmpty())
        setNumber(f, 0);
    // 3: one guarded block; an unreadable text anywhere makes the field 247
    bool unreadable = false;
    auto read = [&](int *v) {
        if (number(f, v))
            return true;
        unreadable = true;
        return false;
    };
    auto limitTo = [&](int v) {
        int cur = 0;
        if (number(f, &cur) && cur != v)
            setNumber(f, v);
    };
    do {
        int v = 0;
        if (isOneOf(n, {"CBDescendRange", "CBMaxFlyingRange"})) {
            if (!read(&v))
                break;
            v = std::clamp(v, 0, 2550);
            setNumber(f, v / 10 * 10);
        } else if (n == "CBLandingPulse") {
            if (!read(&v))
                break;
            if (v > 1023)
                v = 1023;
            if (v >= 1 && v <= 759)
                v = 760;
            setNumber(f, v / 4 * 4);
        } else if (n == "CBFailsafeTime") {
            if (!read(&v))
                break;
            limitTo(std::clamp(v, 0, 255));
        } else if (selectedIndex(f) < 0) {
            if (!read(&v))
                break;
            if (v > 247)
                limitTo(247);
        }
        if (n == "CBServoNickRefresh") {
            if (!read(&v))
                break;
            limitTo(std::clamp(v, 2, 8));
        }
        if (n == "CBCompassOffset") {
            if (!read(&v))
                break;
            limitTo(std::clamp(v, -60, kCompassOffsetMax));
        }
        if (n == "CBGyroStability") {
            if (!read(&v))
                break;
            limitTo(std::clamp(v, 1, 16));
        }
        if (isOneOf(n, {"CBServoFilterNick", "CBServoFilterRoll"})) {
            if (!read(&v))
                break;
            limitTo(std::min(v, 25));
        }
        if (isOneOf(n, {"CBStick_P", "CBStick_D"})) {
            if (!read(&v))
                break;
            limitTo(std::min(v, 20));
        }
        if (isOneOf(n, {"CBServo3", "CBServo4"}) && selectedIndex(f) < 0) {
            if (!read(&v))
                break;
            limitTo(std::min(v, 245));
        }
        if (n == "CBNotSchub")
            CBVarioFailsafeClick();
        if (isOneOf(n, {"CBStickNeutralPointEasy", "CBStickNeutralPoint"})) {
            if (!read(&v))
                break;
            v = std::min(v, 160);
            if (v >= 1 && v <= 79)
                v = 80;
            if (v <= 0)
                v = 0;
            limitTo(v);
        }
    } while (false);
    if (unreadable)
        setNumber(f, kUnreadable);
    // 4
    if (isOneOf(n, {"CBUnterSpannung", "CBCHVoltage", "CBAutoLandingVoltage"}))
        CBUnterSpannungChange();
    if (n == "CBHover")
        CBHoverChange();
    // 5
    if (n == "CBServoNickRefresh") {
        int r = 0;
        if (number(f, &r)) {
            const int s4 = selectedIndex(Field("CBServo4"));
            const int s3 = selectedIndex(Field("CBServo3"));
            if (r < 4 && (s4 == 8 || s4 == 9))
                r = 4;
            if (r < 3 && (s3 == 8 || s3 == 9))
                r = 3;
            limitTo(r);
            setEnabled("CBServo5", r >= 5);
            setEnabled("LServo5", r >= 5);
            setEnabled("CBServo4", r >= 4);
            setEnabled("LServo4", r >= 4);
            setEnabled("CBServo3", r >= 3);
            setEnabled("LServo3", r >= 3);
        }
    }
    // 6
    SyncServoOutputs();
}

void TFSV_Config::CBChannel1Exit(QComboBox *f)
{
    if (f->currentText().isEmpty())
        setNumber(f, 0);
    if (selectedIndex(f) >= 0)
        return;
    int v = 0;
    if (!number(f, &v) || v > 12)
        setNumber(f, 12);
}

void TFSV_Config::SyncServoOutputs()
{
    for (int s : {3, 4}) {
        const QByteArray servo = "CBServo" + QByteArray::number(s);
        const int i = selectedIndex(Field(QString::fromLatin1(servo)));
        setChecked(servo + "Out1", i == 8);
        setChecked(servo + "Out2", i == 9);
    }
    if (checked("CBServo4Out1") || checked("CBServo4Out2"))
        setEnabled("CBServo4", false);
    if (checked("CBServo3Out1") || checked("CBServo3Out2"))
        setEnabled("CBServo3", false);
    setEnabled("LServo3", W("CBServo3")->isEnabled());
    setEnabled("LServo4", W("CBServo4")->isEnabled());
}

void TFSV_Config::servoOutClick(int servo, int out)
{
    const QByteArray s = "CBServo" + QByteArray::number(servo);
    const QByteArray mine = s + "Out" + QByteArray::number(out);
    const QByteArray other = s + "Out" + QByteArray::number(3 - out);
    QComboBox *field = Field(QString::fromLatin1(s));
    if (checked(mine)) {
        setChecked(other, false);
        platform::SetComboIndex(field, 7 + out);
        QComboBox *refresh = Field("CBServoNickRefresh");
        int r = 0;
        if (number(refresh, &r) && r < servo)
            setNumber(refresh, servo);
    }
    if (!checked(s + "Out1") && !checked(s + "Out2")) {
        platform::SetComboIndex(field, -1);
        setNumber(field, 0);
    }
    UpdateDependentControls();
}

void TFSV_Config::UpdateDependentControls()
{
    // 1
    setVisible("PLoopingSettings", checked("LoopUp") || checked("LoopDown") || checked("LoopRight") || checked("LoopLeft"));
    // 2
    setChecked("CBGPS1", checked("CBGPS"));
    setChecked("CBGPS2", checked("CBGPS"));
    setChecked("CBRotationrateLimiter2", checked("CBRotationrateLimiter"));
    // 3
    setVisible("PWayBoard1", checked("CBGPS"));
    setVisible("PWayBoard2", checked("CBGPS"));
    // 4
    const bool altitude = checked("CBAltitudeControl");
    setEnabled("CBVarioFailsafe", altitude);
    setEnabled("LVarioFailsafe", altitude);
    if (!altitude)
        setChecked("CBVarioFailsafe", false);
    setVisible("LNotGasProzent", checked("CBVarioFailsafe"));
    // 5
    CBReceiverChange();
    // 6
    setChecked("ChkAltitudeControl", checked("CBAltitudeControl"));
    setVisible("PAltitudeSettings", checked("ChkAltitudeControl"));
    setVisible("PCouping", true);
    // 7
    if (!checked("RGHeightLimitation") && !checked("RGVarioAltitude"))
        setChecked("RGHeightLimitation", true);
    // 8
    const bool vario = checked("RGVarioAltitude");
    if (vario) {
        setChecked("ChkUseSwitchSetpoint", true);
        setEnabled("ChkUseSwitchSetpoint", false);
    } else {
        setEnabled("ChkUseSwitchSetpoint", true);
    }
    for (const char *n : {"LStickNeutralPoint", "CBStickNeutralPoint", "LInfoStickNeutralPoint", "ChkAcousticVario"})
        setEnabled(n, vario);
    // 9
    const bool gainOff = checked("RGHeightLimitation") && checked("ChkUseSwitchSetpoint");
    setEnabled("CBHoeheGain", !gainOff);
    setEnabled("LHeightGain", !gainOff);
    // 10
    int r = 0;
    if (number(Field("CBServoNickRefresh"), &r)) {
        const int s4 = selectedIndex(Field("CBServo4"));
        const int s3 = selectedIndex(Field("CBServo3"));
        if (r <= 3 && (s4 == 8 || s4 == 9))
            r = 4;
        if (r <= 2 && (s3 == 8 || s3 == 9))
            r = 3;
        setEnabled("CBServo5", r > 4);
        setEnabled("LServo5", r > 4);
        setEnabled("CBServo4", r > 3);
        setEnabled("LServo4", r > 3);
        setEnabled("CBServo3", r > 2);
        setEnabled("LServo3", r > 2);
    }
    // 11
    SyncServoOutputs();
}

void TFSV_Config::CBConfigChange()
{
    const bool compass = checked("CBCompass");
    if (checked("CBGPS")) {
        setChecked("CBCompass", true);
        setEnabled("CBCompass", false);
        setChecked("CBHeadingHold", false);
    } else {
        setEnabled("CBCompass", true);
        setChecked("CBCompass", compass);
    }
    setEnabled("CBOrientationFixed", checked("CBCompass"));
    UpdateDependentControls();
}

void TFSV_Config::CBVarioFailsafeClick()
{
    const int limit = checked("CBVarioFailsafe") ? 99 : 255;
    QComboBox *gas = Field("CBNotSchub");
    int v = 0;
    if (number(gas, &v) && v > limit)
        setNumber(gas, limit);
    UpdateDependentControls();
}

void TFSV_Config::CBReceiverChange()
{
    const QString t = CBReceiver->currentText();
    setVisible("ChkSpeakAll", t == Tr("Jeti satellit") || t == Tr("Graupner HoTT"));
}

void TFSV_Config::voltageLabel(const char *field, const char *label, bool disabledText)
{
    auto *l = qobject_cast<QLabel *>(W(QLatin1String(label)));
    if (!l)
        return;
    bool ok = false;
    const double d = Field(QLatin1String(field))->currentText().trimmed().toDouble(&ok);
    const int b = ok ? int(std::trunc(d)) : 0;
    if (disabledText && b == 0) {
        l->setText("Feature\nDISABLED");
        return;
    }
    double v[4];
    if (b >= 50) {
        std::fill(std::begin(v), std::end(v), b / 10.0);
    } else {
        for (int cells = 3; cells <= 6; ++cells)
            v[cells - 3] = b * cells / 10.0;
    }
    l->setText(QString::asprintf("3s = %2.1fV  4s = %2.1fV\n5s = %2.1fV  6s = %2.1fV", v[0], v[1], v[2], v[3]));
}

void TFSV_Config::CBUnterSpannungChange()
{
    voltageLabel("CBUnterSpannung", "LUnderVoltage", false);
    voltageLabel("CBAutoLandingVoltage", "LAutoLandingVoltage", true);
    voltageLabel("CBCHVoltage", "LCHVoltage", true);
}

void TFSV_Config::CBHoverChange()
{
    auto *l = qobject_cast<QLabel *>(W("LHoverValue"));
    int v = 0;
    if (!l || !number(Field("CBHover"), &v))
        return;
    l->setText(v > 0 ? QString::asprintf("%0.1f %%", 100.0 / v + 0.05) : Tr("unlimited"));
}
