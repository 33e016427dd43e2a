// The editor's field rules on the widgets: the key filter, the leave rules of
// the value fields (each field's rule is its row in the model's page table),
// the controls that follow other settings and the computed labels.
#include "USV_Config.h"
#include "FormParts.h"

#include "settings/model/EditorPages.h"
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

// Reads a combo's current text through WholeNumber and reports whether it parsed.
bool number(const QComboBox *c, int *v) { return settings::WholeNumber(c->currentText(), v); }

using settings::form::selectedIndex;

// Every field write in this file goes through SetComboText.
void setText(QComboBox *c, const QString &text) { platform::SetComboText(c, text); }
void setNumber(QComboBox *c, int v) { setText(c, QString::number(v)); }

// What a field holds, as the rules read it.
settings::FieldEntry entryOf(const QComboBox *c) { return {c->currentText(), selectedIndex(c)}; }

} // namespace

// Every checkable button in m_widgets reports toggles to onCheckToggled. CBExpertView is then cut
// off from this dialog, which also drops that connection, and is reconnected to BuildTabList only.
// So the disconnect must stay after the loop.
void TFSV_Config::connectRules()
{
    for (auto it = m_widgets.cbegin(); it != m_widgets.cend(); ++it) {
        if (auto *b = qobject_cast<QAbstractButton *>(it.value()); b && b->isCheckable())
            connect(b, &QAbstractButton::toggled, this, [this, b](bool on) { onCheckToggled(b, on); });
    }
    CBExpertView->disconnect(this);
    connect(CBExpertView, &QCheckBox::toggled, this, [this] { BuildTabList(); });

    // Editable combos deliver key presses to their line edit, so the filter is installed on both.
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
        connect(c, &QComboBox::currentTextChanged, this, [this, c] { ValueFieldExit(c); });
    }
    for (const char *n : {"CBUnterSpannung", "CBAutoLandingVoltage", "CBCHVoltage"})
        connect(Field(QLatin1String(n)), &QComboBox::currentTextChanged, this, [this] { CBUnterSpannungChange(); });
    connect(Field("CBHover"), &QComboBox::currentTextChanged, this, [this] { CBHoverChange(); });
    connect(CBReceiver, &QComboBox::currentIndexChanged, this, [this] { CBReceiverChange(); });

    connect(LBTabs, &QListWidget::itemClicked, this, [this] { LBTabsClick(); });
    // Keyboard moves in the list switch pages too; a click on another row can call LBTabsClick
    // twice.
    connect(LBTabs, &QListWidget::currentRowChanged, this, [this] { LBTabsClick(); });
    // Each model action first pulls the widget values so the model works on what is shown.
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
    // Timer1 stops at its first timeout and does nothing else here.
    connect(Timer1, &QTimer::timeout, Timer1, &QTimer::stop);
    // Either label may be missing or not a QLabel, in which case no link is connected.
    if (auto *l = qobject_cast<QLabel *>(W("Label112")))
        connect(l, &QLabel::linkActivated, this, [this] { Label112Click(); });
    if (auto *l = qobject_cast<QLabel *>(W("Label134")))
        connect(l, &QLabel::linkActivated, this, [this] { Label134Click(); });
}

// A key press whose first character is printable but is neither a digit nor "-" is swallowed, so
// "a" or "." never reaches the field, while backspace or arrow keys pass. On focus-out the rule
// runs only for the combo's own event, not for its line edit's, so each leave runs it once, and
// not at all when easyFieldLeft claims the field. All other events go on to QDialog.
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
        if (c && watched == c && !easyFieldLeft(c)) {
            switch (settings::FieldRuleOf(c->objectName()).leave) {
            case settings::FieldLeave::ValueRule: ValueFieldExit(c); break;
            case settings::FieldLeave::ChannelRule: CBChannel1Exit(c); break;
            case settings::FieldLeave::None: break;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFSV_Config::ValueFieldExit(QComboBox *f)
{
    // Lets queued events run before the field's text is read.
    QCoreApplication::processEvents();
    const settings::FieldAfterLeave after =
        settings::ApplyFieldRule(settings::FieldRuleOf(f->objectName()), entryOf(f), servoPicks());
    // The text is written back only when the rule changed it.
    if (after.text != f->currentText())
        setText(f, after.text);
    if (after.emergencyGasLimit)
        CBVarioFailsafeClick();
    if (after.voltageLabels)
        CBUnterSpannungChange();
    if (after.hoverLabel)
        CBHoverChange();
    if (after.servoRefresh)
        enableServos(*after.servoRefresh);
    // Runs after every leave, whatever the rule returned.
    SyncServoOutputs();
}

void TFSV_Config::CBChannel1Exit(QComboBox *f)
{
    const QString text = settings::ApplyChannelRule(entryOf(f));
    if (text != f->currentText())
        setText(f, text);
}

settings::ServoPicks TFSV_Config::servoPicks() const
{
    // Selected item indexes of the servo 3 and servo 4 fields, as the rules read them.
    return {selectedIndex(Field("CBServo3")), selectedIndex(Field("CBServo4"))};
}

void TFSV_Config::enableServos(int refreshRate)
{
    // Field and label of servos 3, 4 and 5 are enabled together, as ServoUsable decides for this
    // refresh rate.
    for (int servo : {3, 4, 5}) {
        const bool usable = settings::ServoUsable(servo, refreshRate);
        setEnabled(("CBServo" + QByteArray::number(servo)).constData(), usable);
        setEnabled(("LServo" + QByteArray::number(servo)).constData(), usable);
    }
}

void TFSV_Config::SyncServoOutputs()
{
    for (int s : {3, 4}) {
        const QByteArray servo = "CBServo" + QByteArray::number(s);
        const int i = selectedIndex(Field(QString::fromLatin1(servo)));
        // Item 8 means output 1 and item 9 means output 2. A servo with either box checked gets
        // its field disabled below; nothing here re-enables it.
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
    // 3 - out gives the other output: 1 becomes 2, and 2 becomes 1.
    const QByteArray other = s + "Out" + QByteArray::number(3 - out);
    QComboBox *field = Field(QString::fromLatin1(s));
    if (checked(mine)) {
        setChecked(other, false);
        platform::SetComboIndex(field, out == 1 ? settings::kServoOut1Item : settings::kServoOut2Item);
        QComboBox *refresh = Field("CBServoNickRefresh");
        // If the refresh field holds a number, it is raised to what RefreshRateForOutputs
        // requires, and written only when that differs.
        if (int r = 0; number(refresh, &r)) {
            if (const int raised = settings::RefreshRateForOutputs(r, servo == 3, servo == 4); raised != r)
                setNumber(refresh, raised);
        }
    }
    // With neither output box left checked, the servo field gets no selection and the text "0".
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
    // While a set is shown the states stay as it brought them; the rules
    // below only lock or free the controls then.
    const bool filling = Model.FillingControls != 0;
    const bool altitude = checked("CBAltitudeControl");
    setEnabled("CBVarioFailsafe", altitude);
    setEnabled("LVarioFailsafe", altitude);
    if (!altitude && !filling)
        setChecked("CBVarioFailsafe", false);
    setVisible("LNotGasProzent", checked("CBVarioFailsafe"));
    // 5
    CBReceiverChange();
    // 6
    setChecked("ChkAltitudeControl", checked("CBAltitudeControl"));
    setVisible("PAltitudeSettings", checked("ChkAltitudeControl"));
    setVisible("PCouping", true);
    // 7
    if (!checked("RGHeightLimitation") && !checked("RGVarioAltitude") && !filling)
        setChecked("RGHeightLimitation", true);
    // 8
    const bool vario = checked("RGVarioAltitude");
    if (vario) {
        if (!filling)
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
    if (int r = 0; number(Field("CBServoNickRefresh"), &r))
        enableServos(settings::RefreshRateForOutputs(r, servoPicks()));
    // 11
    SyncServoOutputs();
}

// The compass state is read before any change. With GPS on, the compass is forced on and heading
// hold off (except during a fill), and the compass box is locked; with GPS off it is freed. The
// fixed-orientation box follows the compass either way.
void TFSV_Config::CBConfigChange()
{
    const bool compass = checked("CBCompass");
    const bool filling = Model.FillingControls != 0;
    if (checked("CBGPS")) {
        if (!filling) {
            setChecked("CBCompass", true);
            setChecked("CBHeadingHold", false);
        }
        setEnabled("CBCompass", false);
    } else {
        setEnabled("CBCompass", true);
        if (!filling)
            setChecked("CBCompass", compass);
    }
    setEnabled("CBOrientationFixed", checked("CBCompass"));
    UpdateDependentControls();
}

void TFSV_Config::CBVarioFailsafeClick()
{
    // Emergency gas is only lowered to the limit, never raised; a field that holds no number is
    // left alone.
    const int limit = settings::EmergencyGasLimit(checked("CBVarioFailsafe"));
    QComboBox *gas = Field("CBNotSchub");
    int v = 0;
    if (number(gas, &v) && v > limit)
        setNumber(gas, limit);
    UpdateDependentControls();
}

void TFSV_Config::CBReceiverChange()
{
    const QString t = CBReceiver->currentText();
    // Compares the shown text with the translated receiver names, so it depends on the current
    // language.
    setVisible("ChkSpeakAll", t == Tr("Jeti satellit") || t == Tr("Graupner HoTT"));
}

// The field's text is read as a decimal and truncated toward zero, and unparsable text counts as
// 0. A value of 50 or more is shown as a whole-pack voltage for every cell count; below that it is
// a per-cell value times 3 to 6. E.g. 33 gives 9.9, 13.2, 16.5 and 19.8 V, and 105 gives 10.5 V
// four times.
void TFSV_Config::voltageLabel(const char *field, const char *label, bool disabledText)
{
    auto *l = qobject_cast<QLabel *>(W(QLatin1String(label)));
    if (!l)
        return;
    bool ok = false;
    const double d = Field(QLatin1String(field))->currentText().trimmed().toDouble(&ok);
    const int b = ok ? int(std::trunc(d)) : 0;
    // Only labels that allow it show DISABLED for 0; the under-voltage label shows zero volts
    // instead.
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
    // 100 / v plus 0.05 is printed with one decimal, so v = 3 shows "33.4 %". Zero or negative
    // shows "unlimited", and a field that holds no number leaves the label unchanged.
    l->setText(v > 0 ? QString::asprintf("%0.1f %%", 100.0 / v + 0.05) : Tr("unlimited"));
}
