// The editor's "Easy Setup" page: the settings a beginner needs, each field a
// mirror of one control of the expert pages. Showing the page copies the
// expert values in; editing a field copies it back at once.
#include "USV_Config.h"
#include "FormParts.h"
#include "PageWidgets.h"

#include "settings/model/SettingsNeeds.h"

#include "platform/widgets/SetFromCode.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using settings::Tr;
using settings::form::bar;
using settings::form::formText;
using settings::form::selectedIndex;

namespace {

// Builds the beginner page's widgets, wires their signals and keeps them in step with the expert
// controls, which hold the stored values. TabEasySetupShow pulls each expert value in. Check boxes
// are set under a signal blocker, and fillEasySetupLists prefills the combo lists so that a
// selection maps by index. Edits flow back through copyBack into the expert combo found by name
// with Field, or through setChecked for the boxes. Most fields copy as they change; the carefree
// field copies only when left, through easyFieldLeft. The check box handlers and Label153Click do
// nothing while Model.FillingControls is set.
constexpr int kNameChars = 11;

// The box is editable only for number fields, where a value may be typed; list-only fields take a
// pick. NoInsert keeps a typed value out of the item list, and fitComboToChoices sizes the box to
// at least eight characters.
QComboBox *easyCombo(QWidget *parent, const char *name, bool numberField)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(numberField);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setMaxVisibleItems(13);
    settings::form::fitComboToChoices(c);
    return c;
}

QLabel *label(QWidget *parent, const char *text)
{
    // Captions go through formText, so a CRLF in the caption becomes a line break.
    return new QLabel(formText(text), parent);
}

// A live position bar on the -127..127 scale, shrunk to 90 by 10 pixels so it fits at the end of a
// field row.
QProgressBar *easyBar(QWidget *parent, const char *name)
{
    QProgressBar *b = bar(parent, name, -127, 127, Qt::Horizontal);
    b->setFixedSize(90, 10);
    return b;
}

// A row of a group: caption, field and what stands beside it (a live bar or a note).
QComboBox *fieldRow(QGridLayout *g, int row, const char *caption, const char *name, bool numberField, QWidget *beside)
{
    // The grid was built on its group box, so its parent widget is that group, and every widget of
    // the row is owned by it.
    QWidget *group = g->parentWidget();
    g->addWidget(label(group, caption), row, 0);
    QComboBox *c = easyCombo(group, name, numberField);
    g->addWidget(c, row, 1);
    g->addWidget(beside, row, 2);
    return c;
}

QCheckBox *checkRow(QGridLayout *g, int row, const char *caption, const char *name)
{
    auto *b = new QCheckBox(formText(caption), g->parentWidget());
    b->setObjectName(name);
    // Spans the caption, field and beside columns, so the box text may be wider than the caption
    // column.
    g->addWidget(b, row, 0, 1, 3);
    return b;
}

} // namespace

void TFSV_Config::buildOwnPage(int page, QWidget *w, QVBoxLayout *layout)
{
    // Only the three hand-built pages come here; for any other page number nothing is built.
    if (page == TabEasySetup)
        buildEasySetupPage(w, layout);
    else if (page == TabSheet13)
        buildOutputPage(w, layout);
    else if (page == TabMotorMixer)
        buildMixerPage(w, layout);
}

void TFSV_Config::buildEasySetupPage(QWidget *page, QVBoxLayout *layout)
{
    auto *columns = new QHBoxLayout;
    auto *left = new QVBoxLayout;

    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(label(page, "Name of configuration:"));
    ENameEasy = new QLineEdit(page);
    ENameEasy->setObjectName("ENameEasy");
    // Eleven characters, the same limit the Configuration page puts on EName, so a name copied
    // between the two is never cut.
    ENameEasy->setMaxLength(kNameChars);
    nameRow->addWidget(ENameEasy);
    nameRow->addStretch(1);
    left->addLayout(nameRow);

    // Altitude.
    auto *altitude = new QGroupBox(page);
    auto *ag = new QGridLayout(altitude);
    ChkAltitudeEasy = checkRow(ag, 0, "Enable Altitude control", "ChkAltitudeEasy");
    // Clicking this label, like clicking LGasWert, reloads the whole page from the expert controls
    // through Label153Click.
    Label153 = label(altitude, "Mode:");
    Label153->setObjectName("Label153");
    LAltitudeMode = new QLabel(altitude);
    LAltitudeMode->setObjectName("LAltitudeMode");
    ag->addWidget(Label153, 1, 0);
    ag->addWidget(LAltitudeMode, 1, 1, 1, 2);
    VrBar_SetpointEasy = easyBar(altitude, "VrBar_SetpointEasy");
    // The setpoint takes only list items. The neutral point is typed, and instead of a bar it has
    // a note of its two special values beside it.
    CBMaxHoeheEasy = fieldRow(ag, 2, "Setpoint:", "CBMaxHoeheEasy", false, VrBar_SetpointEasy);
    CBStickNeutralPointEasy =
        fieldRow(ag, 3, "Stick neutral:\r\npoint", "CBStickNeutralPointEasy", true,
                 new QLabel(formText("0 - automatic") + "\n" + formText("127 - middle position"), altitude));

    auto *gas = new QHBoxLayout;
    gas->addWidget(label(altitude, "GAS:"));
    // The gas stick's live position; VrBarGasClick writes its value plus 127 into the neutral
    // point.
    VrBarGas = bar(altitude, "VrBarGas", -127, 127, Qt::Vertical);
    VrBarGas->setFixedHeight(60);
    gas->addWidget(VrBarGas);
    LGasWert = new QLabel("0", altitude);
    LGasWert->setObjectName("LGasWert");
    LGasWert->setToolTip(Tr("Click to copy value"));
    gas->addWidget(LGasWert);
    SpeedButton1 = new QToolButton(altitude);
    SpeedButton1->setObjectName("SpeedButton1");
    SpeedButton1->setArrowType(Qt::LeftArrow);
    SpeedButton1->setToolTip(Tr("Click to copy value"));
    gas->addWidget(SpeedButton1);
    gas->addStretch(1);
    // Spans the field and beside columns of row 4, under the neutral point that it feeds.
    ag->addLayout(gas, 4, 1, 1, 2);

    VrBar_StartLandEasy = easyBar(altitude, "VrBar_StartLandEasy");
    CBStartLandChannelEasy = fieldRow(ag, 5, "Auto Start/Land Channel:", "CBStartLandChannelEasy", false,
                                      VrBar_StartLandEasy);
    // The empty fourth column takes all spare width, so the captions and fields keep their natural
    // widths at the left.
    ag->setColumnStretch(3, 1);
    left->addWidget(altitude);

    // GPS.
    auto *gps = new QGroupBox(page);
    auto *gg = new QGridLayout(gps);
    CBGPS_Easy = checkRow(gg, 0, "GPS", "CBGPS_Easy");
    VrBar_GPSControlModeEasy = easyBar(gps, "VrBar_GPSControlModeEasy");
    CB_GPS_ModeControlEasy =
        fieldRow(gg, 1, "GPS Mode Control:", "CB_GPS_ModeControlEasy", false, VrBar_GPSControlModeEasy);
    CBShiftablePHEasy = checkRow(gg, 2, "Dynamic PostionHold", "CBShiftablePHEasy");
    // The ComingHome altitude is typed in metres.
    CBCH_AltitudeEasy =
        fieldRow(gg, 3, "ComingHome Altitude:", "CBCH_AltitudeEasy", true, label(gps, "[m]  0 - disabled"));
    gg->setColumnStretch(3, 1);
    left->addWidget(gps);

    // Carefree.
    auto *carefree = new QGroupBox(page);
    auto *cg = new QGridLayout(carefree);
    VrBar_CarefreeControlEasy = easyBar(carefree, "VrBar_CarefreeControlEasy");
    CBOrientationModeControlEasy = fieldRow(cg, 0, "Carefree control:", "CBOrientationModeControlEasy", false,
                                            VrBar_CarefreeControlEasy);
    CBTeachableCFEasy = checkRow(cg, 1, "Teachable Carefree", "CBTeachableCFEasy");
    cg->setColumnStretch(3, 1);
    left->addWidget(carefree);
    left->addStretch(1);

    // The mixer, shown only.
    auto *mixer = new QGroupBox(formText("Mixer-SETUP"), page);
    auto *mg = new QVBoxLayout(mixer);
    EMixerNameEasy = new QLineEdit(mixer);
    EMixerNameEasy->setObjectName("EMixerNameEasy");
    EMixerNameEasy->setMaxLength(kNameChars);
    // Its text is never copied back: the mixer is named on its own page.
    EMixerNameEasy->setReadOnly(true);
    mg->addWidget(EMixerNameEasy);
    ImageMixerEasy = new QLabel(mixer);
    ImageMixerEasy->setObjectName("ImageMixerEasy");
    ImageMixerEasy->setFixedSize(160, 160);
    ImageMixerEasy->setAlignment(Qt::AlignCenter);
    mg->addWidget(ImageMixerEasy, 0, Qt::AlignHCenter);
    // The heading is copied in from CDirection when the page is shown and is never copied back
    // from here.
    CDirectionEasy = new settings::CompassDial(mixer);
    CDirectionEasy->setObjectName("CDirectionEasy");
    mg->addWidget(CDirectionEasy, 0, Qt::AlignHCenter);
    BitBtn2 = new QPushButton(Tr("Load..."), mixer);
    BitBtn2->setObjectName("BitBtn2");
    BitBtn2->setToolTip(Tr("Load mixer setup from file..."));
    // Turned off so the button does not become a default that Return would press.
    BitBtn2->setAutoDefault(false);
    mg->addWidget(BitBtn2);
    mg->addStretch(1);

    columns->addLayout(left, 1);
    columns->addWidget(mixer);
    layout->addLayout(columns, 1);
}

void TFSV_Config::connectEasySetup()
{
    // toggled also fires when a box is set from code. The FillingControls test in the handlers and
    // the signal blocker in showCheck keep page loads from copying values back.
    connect(ChkAltitudeEasy, &QCheckBox::toggled, this, [this] { ChkAltitudeEasyClick(); });
    connect(CBGPS_Easy, &QCheckBox::toggled, this, [this] { CBGPS_EasyClick(); });
    connect(CBShiftablePHEasy, &QCheckBox::toggled, this, [this] { CBShiftablePHEasyClick(); });
    connect(CBTeachableCFEasy, &QCheckBox::toggled, this, [this] { CBTeachableCFEasyClick(); });
    // List fields copy back when their index changes. The typed altitude and neutral-point fields
    // follow currentTextChanged, so every keystroke reaches the expert control. The carefree field
    // has no change link and copies only when left.
    connect(CBMaxHoeheEasy, &QComboBox::currentIndexChanged, this, [this] { CBMaxHoeheEasyChange(); });
    connect(CB_GPS_ModeControlEasy, &QComboBox::currentIndexChanged, this, [this] { CB_GPS_ModeControlEasyChange(); });
    connect(CBStartLandChannelEasy, &QComboBox::currentIndexChanged, this, [this] { CBStartLandChannelEasyChange(); });
    connect(CBCH_AltitudeEasy, &QComboBox::currentTextChanged, this, [this] { CBCH_AltitudeEasyChange(); });
    connect(CBStickNeutralPointEasy, &QComboBox::currentTextChanged, this, [this] { CBStickNeutralPointEasyChange(); });
    // editingFinished fires on Return or when focus leaves, so the name is copied once per edit,
    // not once per key.
    connect(ENameEasy, &QLineEdit::editingFinished, this, [this] { ENameEasyExit(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { VrBarGasClick(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { Model.BloadMixerClick(); });
    // The bar and the arrow button both take the current stick position. The mode label and the
    // gas value label both reload the page.
    settings::OnClick(VrBarGas, [this] { VrBarGasClick(); });
    settings::OnClick(Label153, [this] { Label153Click(); });
    settings::OnClick(LGasWert, [this] { Label153Click(); });
    // The key filter of the value fields, and the leave rules.
    for (QComboBox *c : {CBMaxHoeheEasy, CBStickNeutralPointEasy, CBStartLandChannelEasy, CB_GPS_ModeControlEasy,
                         CBCH_AltitudeEasy, CBOrientationModeControlEasy}) {
        // List-only combos have no line edit, so only the typed fields get the second filter.
        c->installEventFilter(this);
        if (c->lineEdit())
            c->lineEdit()->installEventFilter(this);
    }
}

void TFSV_Config::fillEasySetupLists()
{
    // Same items in the same order as the expert list, so a selection copies by index.
    const std::pair<QComboBox *, const char *> lists[] = {
        {CBMaxHoeheEasy, "CBMaxHoehe"}, {CBStartLandChannelEasy, "CBStartLandChannel"},
        {CB_GPS_ModeControlEasy, "CB_GPS_ModeControl"}, {CBOrientationModeControlEasy, "CBOrientationModeControl"}};
    for (const auto &[easy, expert] : lists) {
        // Field finds the expert combo by object name. The expert list must already be filled when
        // this runs, or the easy list ends up empty.
        const QComboBox *from = Field(QLatin1String(expert));
        QStringList items;
        for (int i = 0; i < from->count(); ++i)
            items << from->itemText(i);
        platform::SetComboItems(easy, items);
        // Starts on the first item; TabEasySetupShow later sets the real selection.
        platform::SetComboIndex(easy, 0);
    }
}

// ---- Expert values into the page ---------------------------------------------

namespace {
// The expert's selection, or its text when that selects nothing.
void showCopy(QComboBox *easy, const QComboBox *expert)
{
    // Example: the expert neutral point shows a typed 100 that matches no item. selectedIndex
    // gives -1, so the easy box selects nothing and then takes the text 100.
    platform::SetComboIndex(easy, selectedIndex(expert));
    if (selectedIndex(easy) < 0)
        platform::SetComboText(easy, expert->currentText());
}

// A display copy: the box's own click handler does not run.
void showCheck(QCheckBox *easy, bool on)
{
    // Blocks toggled only until this function returns, so the check mark changes without
    // ChkAltitudeEasyClick and its kin copying back.
    const QSignalBlocker block(easy);
    easy->setChecked(on);
}
} // namespace

void TFSV_Config::TabEasySetupShow()
{
    ENameEasy->setText(EName->text());
    showCheck(ChkAltitudeEasy, checked("ChkAltitudeControl"));
    showCheck(CBGPS_Easy, checked("CBGPS"));
    showCopy(CB_GPS_ModeControlEasy, Field("CB_GPS_ModeControl"));
    showCheck(CBShiftablePHEasy, checked("CBShiftablePH"));
    showCopy(CBMaxHoeheEasy, Field("CBMaxHoehe"));
    showCopy(CBStickNeutralPointEasy, Field("CBStickNeutralPoint"));
    // Only the text is copied here, because fillEasySetupLists gives this field no list to select
    // by index.
    platform::SetComboText(CBCH_AltitudeEasy, Field("CBCH_Altitude")->currentText());
    showCopy(CBOrientationModeControlEasy, Field("CBOrientationModeControl"));
    showCheck(CBTeachableCFEasy, checked("CBTeachableCF"));
    showCopy(CBStartLandChannelEasy, Field("CBStartLandChannel"));
    EMixerNameEasy->setText(EMixerName->text());
    // The mixer name is also kept on the model, next to the read-only field that shows it.
    Model.EMixerNameEasy = EMixerName->text();
    CDirectionEasy->SetHeading(CDirection->Heading());
    showAltitudeMode();
}

void TFSV_Config::showAltitudeMode()
{
    // Reads the radio button, so the label tells which of the two altitude modes the expert page
    // has selected.
    LAltitudeMode->setText(checked("RGHeightLimitation") ? Tr("Height limitation control")
                                                         : Tr("Vario altitude control"));
}

void TFSV_Config::Label153Click()
{
    // Skipped while the model fills controls, because the expert values are still changing then.
    if (!Model.FillingControls)
        TabEasySetupShow();
}

// ---- The page's fields back into the expert controls -----------------------------

void TFSV_Config::copyBack(QComboBox *easy, const char *expert, bool index, bool leaveRule)
{
    // The leave rule runs first, so the value copied is whatever the rule has left in the easy
    // field.
    if (leaveRule)
        ValueFieldExit(easy);
    QComboBox *to = Field(QLatin1String(expert));
    // The index is set first, then the text. A picked item is selected in the expert list, while a
    // typed value with no matching item leaves the index at -1 and arrives as text. Example:
    // typing 30 over a list whose current item reads 20 gives index -1, then the text 30.
    if (index)
        platform::SetComboIndex(to, selectedIndex(easy));
    platform::SetComboText(to, easy->currentText());
}

void TFSV_Config::ENameEasyExit() { EName->setText(ENameEasy->text()); }

// Handlers that pass true as the last argument run the leave rule at each change. The neutral
// point and the start/land channel copy without it while the user types, and run their rules only
// when the field is left.
void TFSV_Config::CBMaxHoeheEasyChange() { copyBack(CBMaxHoeheEasy, "CBMaxHoehe", true, true); }

void TFSV_Config::CB_GPS_ModeControlEasyChange() { copyBack(CB_GPS_ModeControlEasy, "CB_GPS_ModeControl", true, true); }

void TFSV_Config::CBCH_AltitudeEasyChange() { copyBack(CBCH_AltitudeEasy, "CBCH_Altitude", false, true); }

void TFSV_Config::CBOrientationModeControlEasyExit()
{
    copyBack(CBOrientationModeControlEasy, "CBOrientationModeControl", true, true);
}

void TFSV_Config::CBStickNeutralPointEasyChange() { copyBack(CBStickNeutralPointEasy, "CBStickNeutralPoint", true); }

void TFSV_Config::CBStickNeutralPointEasyExit()
{
    copyBack(CBStickNeutralPointEasy, "CBStickNeutralPoint", true, true);
}

void TFSV_Config::CBStartLandChannelEasyChange() { copyBack(CBStartLandChannelEasy, "CBStartLandChannel", true); }

// Returns whether the field belongs to this page. For the three fields that wait for it, it also
// runs the copy that happens on leaving. False means the field is not one of the page's.
bool TFSV_Config::easyFieldLeft(QComboBox *field)
{
    if (field == CBOrientationModeControlEasy)
        CBOrientationModeControlEasyExit();
    else if (field == CBStickNeutralPointEasy)
        CBStickNeutralPointEasyExit();
    else if (field == CBStartLandChannelEasy)
        CBChannel1Exit(field);
    else
        // The other fields copied themselves as they changed.
        return field == CBMaxHoeheEasy || field == CB_GPS_ModeControlEasy || field == CBCH_AltitudeEasy;
    return true;
}

void TFSV_Config::ChkAltitudeEasyClick()
{
    if (Model.FillingControls)
        return;
    // Each state set here runs that box's own rule, which brings the altitude page along.
    setChecked("ChkAltitudeControl", ChkAltitudeEasy->isChecked());
    // CBAltitudeControl follows ChkAltitudeControl as read back, not the easy box, so it matches
    // whatever state the expert box ended in.
    setChecked("CBAltitudeControl", checked("ChkAltitudeControl"));
    // Switching altitude on or off also resets the altitude page to vario control with switch
    // setpoint and acoustic vario; the mode label is then refreshed from the radio buttons just
    // set.
    setChecked("ChkUseSwitchSetpoint", true);
    setChecked("ChkAcousticVario", true);
    setChecked("RGVarioAltitude", true);
    setChecked("RGHeightLimitation", false);
    showAltitudeMode();
    Action1Execute();
}

void TFSV_Config::CBGPS_EasyClick()
{
    if (Model.FillingControls)
        return;
    setChecked("CBGPS", CBGPS_Easy->isChecked());
    CBConfigChange();
}

void TFSV_Config::CBShiftablePHEasyClick()
{
    if (!Model.FillingControls)
        setChecked("CBShiftablePH", CBShiftablePHEasy->isChecked());
}

void TFSV_Config::CBTeachableCFEasyClick()
{
    if (!Model.FillingControls)
        setChecked("CBTeachableCF", CBTeachableCFEasy->isChecked());
}

void TFSV_Config::VrBarGasClick()
{
    // The gas stick's position, 0..254, as the neutral point.
    platform::SetComboIndex(CBStickNeutralPointEasy, -1);
    platform::SetComboText(CBStickNeutralPointEasy, QString::number(VrBarGas->value() + 127));
    // Copies back through the leave rule at once, as if the field had been left.
    CBStickNeutralPointEasyExit();
}
