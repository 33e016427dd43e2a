/*
 * Shows a tool window where the pilot sets altitude, climb rate, speed and heading, then either
 * sends the aircraft to the map's target point or lands it at its last reported GPS fix, both
 * through Commands. Each slider is paired with the edit below it, and the dial is paired with the
 * heading edit. The slider-to-edit pairing is off until the window is first shown; FormShow then
 * copies every slider position into its edit once. Settings are read in the constructor after the
 * widgets are built, and written in the destructor. The fly-to button stays disabled until the map
 * reports a chosen target point.
 */
#include "UFlyTo.h"

#include "missions/model/MapCompanions.h"

#include "missions/model/MissionsNeeds.h"
#include "NavCommandLook.h"

#include "common/translation/MultiLang.h"
#include "platform/Delay.h"
#include "platform/Dialogs.h"
#include "platform/InitSteps.h"
#include "platform/widgets/FormStorage.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCursor>
#include <QDial>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

TFFlyTo *FFlyTo = nullptr;

using missions::Tr;

namespace {

// Default descent item, checked when the menu is built. It is also the fallback in restoreSettings
// when no tag is stored or the stored tag is out of range.
constexpr int kFirstDescentTag = 8;   // 0.8 m/s
// The sliders' travel and the heading wheel's size in lines of the window's
// text: a larger font makes them larger, never squeezes them.
constexpr int kSliderLines = 8;
constexpr int kWheelLines = 6;

// Zero-padded menu item name: tag 5 gives "N05ms" and tag 12 gives "N12ms". restoreSettings and
// saveSettings use these names as settings keys, so changing the format loses stored ticks.
QString descentItemName(int tag) { return QStringLiteral("N%1ms").arg(tag, 2, 10, QChar('0')); }

int showErrorTranslated(QWidget *owner, const QString &text)
{
    return platform::ShowMessage(owner, Tr(text), Tr(QStringLiteral("ERROR")), platform::MsgIcon::Error);
}

// True only when the user answers Yes; any other reply counts as a refusal.
bool confirmed(QWidget *owner, const QString &text)
{
    return platform::ShowMessage(owner, Tr(text), Tr(QStringLiteral("WARNING")), platform::MsgIcon::Question,
                                 platform::MB_YESNO)
           == platform::IDYES;
}

} // namespace

// Widgets must exist before TranslateWindow can translate them and before restoreSettings can
// overwrite the defaults build gave them. Sliders restored here do not reach their edits yet,
// because pairing is still off.
TFFlyTo::TFFlyTo(QWidget *parent)
    : QDialog(parent)
    , Commands(this)
{
    setObjectName("FFlyTo");
    FormStorage1.BelongTo(this);
    platform::ShowInitStep(4, "FlyTo");
    setWindowTitle(QStringLiteral("Fly To..."));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint);
    build();
    TranslateWindow(this);
    restoreSettings();
}

TFFlyTo::~TFFlyTo()
{
    saveSettings();
}

void TFFlyTo::build()
{
    resize(508, 185);

    auto *grid = new QGridLayout(this);
    // All three sliders share one handler, and the slider itself is passed so the handler can find
    // its partner edit.
    auto slider = [this](const char *name, int max, int first) {
        auto *s = new QSlider(Qt::Vertical, this);
        s->setObjectName(name);
        s->setRange(0, max);
        s->setValue(first);
        s->setMinimumHeight(kSliderLines * fontMetrics().height());
        connect(s, &QSlider::valueChanged, this, [this, s] { SliderAltitudeChange(s); });
        return s;
    };
    // With keyboard tracking off, the value changes only when editing ends. That is when
    // EAltitudeExit moves the partner slider, and it is shared by all three edits.
    auto edit = [this](const char *name, double min, double max, int decimals) {
        auto *e = new QDoubleSpinBox(this);
        e->setObjectName(name);
        e->setRange(min, max);
        e->setDecimals(decimals);
        e->setSingleStep(decimals ? 0.1 : 1);
        e->setButtonSymbols(QAbstractSpinBox::NoButtons);
        e->setKeyboardTracking(false);
        // Leaving the edit and Enter in it both end here.
        connect(e, &QDoubleSpinBox::editingFinished, this, [this, e] { EAltitudeExit(e); });
        return e;
    };
    // Slider positions are edit values times scaleOf. The altitude slider 0..100 means 0..100 m.
    // Climb 0..50 and speed 0..100 are tenths, so climb position 15 shows 1.5 m/s.
    SliderAltitude = slider("SliderAltitude", 100, 20);
    SliderClimbRate = slider("SliderClimbRate", 50, 15);
    SliderSpeed = slider("SliderSpeed", 100, 30);
    // The edits reach further than their sliders (up to ±250). Altitude has no decimals, so its
    // scale is 1; the other two have one decimal, so their scale is 10.
    EAltitude = edit("EAltitude", -250, 250, 0);
    EClimbRate = edit("EClimbRate", 0, 250, 1);
    ESpeed = edit("ESpeed", 0, 250, 1);
    const char *captions[] = {"Altitude [m]", "Climb rate [m/s]", "Speed [m/s]"};
    QSlider *sliders[] = {SliderAltitude, SliderClimbRate, SliderSpeed};
    QDoubleSpinBox *edits[] = {EAltitude, EClimbRate, ESpeed};
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(new QLabel(QString::fromLatin1(captions[i]), this), 0, i, Qt::AlignHCenter);
        grid->addWidget(sliders[i], 1, i, Qt::AlignHCenter);
        grid->addWidget(edits[i], 2, i);
    }

    auto *headingBox = new QVBoxLayout;
    headingBox->addWidget(new QLabel(QStringLiteral("360°"), this), 0, Qt::AlignHCenter);
    WheelHeading = new QDial(this);
    WheelHeading->setObjectName("WheelHeading");
    // The dial's 0..360 positions are converted through missions::HeadingFromDial and
    // DialFromHeading, so a dial position is not directly a heading.
    WheelHeading->setRange(0, 360);
    WheelHeading->setWrapping(true);
    WheelHeading->setNotchesVisible(true);
    WheelHeading->setMinimumSize(kWheelLines * fontMetrics().height(), kWheelLines * fontMetrics().height());
    connect(WheelHeading, &QDial::valueChanged, this, &TFFlyTo::WheelHeadingChange);
    headingBox->addWidget(WheelHeading);
    headingBox->addWidget(new QLabel(QStringLiteral("180°"), this), 0, Qt::AlignHCenter);
    grid->addLayout(headingBox, 0, 3, 2, 1);
    auto *headingRow = new QHBoxLayout;
    headingRow->addWidget(new QLabel(QStringLiteral("Heading"), this));
    EHeading = new QSpinBox(this);
    EHeading->setObjectName("EHeading");
    EHeading->setRange(0, 360);
    EHeading->setButtonSymbols(QAbstractSpinBox::NoButtons);
    EHeading->setKeyboardTracking(false);
    connect(EHeading, &QSpinBox::editingFinished, this, &TFFlyTo::EHeadingExit);
    // A step by key or mouse wheel changes the value without leaving the edit.
    connect(EHeading, &QSpinBox::valueChanged, this, &TFFlyTo::EHeadingExit);
    headingRow->addWidget(EHeading);
    grid->addLayout(headingRow, 2, 3);

    auto *right = new QVBoxLayout;
    ChkHeadingEnabled = new QCheckBox(QStringLiteral("Heading enabled"), this);
    ChkHeadingEnabled->setObjectName("ChkHeadingEnabled");
    CBClearWPList = new QCheckBox(QStringLiteral("Clear Waypoints"), this);
    CBClearWPList->setObjectName("CBClearWPList");
    CBClearWPList->setChecked(true);
    connect(ChkHeadingEnabled, &QCheckBox::toggled, this, &TFFlyTo::ChkHeadingEnabledClick);
    connect(CBClearWPList, &QCheckBox::toggled, this, &TFFlyTo::ChkHeadingEnabledClick);
    right->addWidget(ChkHeadingEnabled);
    right->addWidget(CBClearWPList);

    // Builds a wide button with a small arrow button beside it and fills the caller's two
    // pointers. Both buttons sit in one row of the right-hand column.
    auto buttonWithMenu = [this, right](QPushButton *&button, const char *name, const QString &caption, QToolButton *&small,
                                        const char *smallName) {
        auto *row = new QHBoxLayout;
        button = new QPushButton(caption, this);
        button->setObjectName(name);
        small = new QToolButton(this);
        small->setObjectName(smallName);
        small->setArrowType(Qt::DownArrow);
        // Enter in an edit takes its value; it must not send the aircraft anywhere.
        button->setAutoDefault(false);
        row->addWidget(button, 1);
        row->addWidget(small);
        right->addLayout(row);
    };
    buttonWithMenu(BFlyTo, "BFlyTo", QStringLiteral("Fly To..."), SpeedButton2, "SpeedButton2");
    // Enabled by TargetPointChosen once a point is picked on the map.
    BFlyTo->setEnabled(false);
    connect(BFlyTo, &QPushButton::clicked, this, &TFFlyTo::BFlyToClick);
    PopupMenuConfirm = new QMenu(this);
    PopupMenuConfirm->setObjectName("PopupMenuConfirm");
    AskBeforeFlyTo = PopupMenuConfirm->addAction(QStringLiteral("Ask before FlyTo"));
    AskBeforeFlyTo->setObjectName("AskBeforeFlyTo");
    AskBeforeFlyTo->setCheckable(true);
    AskBeforeFlyTo->setChecked(true);
    // The menu ticks the item itself; the handler follows the tick.
    connect(AskBeforeFlyTo, &QAction::triggered, this, &TFFlyTo::AskBeforeFlyToClick);
    // The arrow button opens the confirm menu where the mouse is.
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { PopupMenuConfirm->popup(QCursor::pos()); });

    buttonWithMenu(BAutoLand, "BAutoLand", QStringLiteral("AutoLand..."), SpeedButton1, "SpeedButton1");
    connect(BAutoLand, &QPushButton::clicked, this, &TFFlyTo::BAutoLandClick);
    PopupMenuAutoLand = new QMenu(this);
    PopupMenuAutoLand->setObjectName("PopupMenuAutoLand");
    QMenu *descent = PopupMenuAutoLand->addMenu(QStringLiteral("Descent rate"));
    auto *group = new QActionGroup(this);
    // Builds 11 items with tags 5..15. Tag 8 reads "0.8 m/s" and tag 12 reads "1.2 m/s". The
    // action group keeps one item ticked, and each item's data holds the tag that auto-land sends.
    for (int i = 0; i < int(DescentRates.size()); ++i) {
        const int tag = 5 + i;
        QAction *item = descent->addAction(QStringLiteral("%1.%2 m/s").arg(tag / 10).arg(tag % 10));
        item->setObjectName(descentItemName(tag));
        item->setCheckable(true);
        item->setData(tag);
        item->setActionGroup(group);
        item->setChecked(tag == kFirstDescentTag);
        connect(item, &QAction::triggered, this, [this, item] { N05msClick(item); });
        DescentRates[std::size_t(i)] = item;
    }
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { PopupMenuAutoLand->popup(QCursor::pos()); });
    right->addStretch(1);
    grid->addLayout(right, 0, 4, 3, 1);
    missions::ApplyDarkLook(this);
    // The heading controls start disabled, to match the unticked checkbox.
    ChkHeadingEnabledClick();
}

void TFFlyTo::restoreSettings()
{
    const platform::TFormStorage &s = FormStorage1;
    AskBeforeFlyTo->setChecked(s.ReadBool(QStringLiteral("AskBeforeFlyTo.Checked"), true));
    ChkHeadingEnabled->setChecked(s.ReadBool(QStringLiteral("ChkHeadingEnabled.Checked"), false));
    for (QAction *item : DescentRates)
        item->setChecked(s.ReadBool(item->objectName() + QStringLiteral(".Checked"), item->data().toInt() == kFirstDescentTag));
    // The stored tag and the stored ticks are kept separately, so only the tag decides the rate
    // auto-land sends.
    PopupMenuAutoLandTag = s.ReadInteger(QStringLiteral("PopupMenuAutoLand.Tag"), kFirstDescentTag);
    // A stored rate outside the menu's would land at a rate nobody chose.
    if (PopupMenuAutoLandTag < 5 || PopupMenuAutoLandTag > 15)
        PopupMenuAutoLandTag = kFirstDescentTag;
    SliderAltitude->setValue(s.ReadInteger(QStringLiteral("SliderAltitude.Position"), 20));
    SliderClimbRate->setValue(s.ReadInteger(QStringLiteral("SliderClimbRate.Position"), 15));
    SliderSpeed->setValue(s.ReadInteger(QStringLiteral("SliderSpeed.Position"), 30));
    // Unlike the sliders, the dial is already connected to the heading edit, so this also sets
    // EHeading.
    WheelHeading->setValue(s.ReadInteger(QStringLiteral("WheelHeading.Position"), 0));
}

void TFFlyTo::saveSettings()
{
    platform::TFormStorage &s = FormStorage1;
    s.WriteBool(QStringLiteral("AskBeforeFlyTo.Checked"), AskBeforeFlyTo->isChecked());
    s.WriteBool(QStringLiteral("ChkHeadingEnabled.Checked"), ChkHeadingEnabled->isChecked());
    for (QAction *item : DescentRates)
        s.WriteBool(item->objectName() + QStringLiteral(".Checked"), item->isChecked());
    s.WriteInteger(QStringLiteral("PopupMenuAutoLand.Tag"), PopupMenuAutoLandTag);
    s.WriteInteger(QStringLiteral("SliderAltitude.Position"), SliderAltitude->value());
    s.WriteInteger(QStringLiteral("SliderClimbRate.Position"), SliderClimbRate->value());
    s.WriteInteger(QStringLiteral("SliderSpeed.Position"), SliderSpeed->value());
    s.WriteInteger(QStringLiteral("WheelHeading.Position"), WheelHeading->value());
}

// Returns null before the first show and for any edit not listed. Both handlers do nothing in that
// case.
QSlider *TFFlyTo::partnerSlider(QDoubleSpinBox *edit) const
{
    if (!m_paired)
        return nullptr;
    return edit == EAltitude ? SliderAltitude : edit == EClimbRate ? SliderClimbRate : edit == ESpeed ? SliderSpeed : nullptr;
}

QDoubleSpinBox *TFFlyTo::partnerEdit(QSlider *slider) const
{
    if (!m_paired)
        return nullptr;
    return slider == SliderAltitude ? EAltitude : slider == SliderClimbRate ? EClimbRate : slider == SliderSpeed ? ESpeed : nullptr;
}

// 10 for edits with a decimal place (climb rate, speed) and 1 for altitude.
int TFFlyTo::scaleOf(QDoubleSpinBox *edit) const { return edit->decimals() > 0 ? 10 : 1; }

void TFFlyTo::SliderAltitudeChange(QSlider *slider)
{
    if (QDoubleSpinBox *edit = partnerEdit(slider))
        edit->setValue(double(slider->value()) / scaleOf(edit));
}

// Example: typing 23.4 for speed calls setValue(234), and the slider clamps that to 100. The
// slider's change then writes 10.0 back into the edit, and the last line restores 23.4. A negative
// altitude likewise leaves the slider at 0.
void TFFlyTo::EAltitudeExit(QDoubleSpinBox *edit)
{
    QSlider *slider = partnerSlider(edit);
    if (!slider)
        return;
    // The slider follows as far as it reaches; the typed value stays.
    const double typed = edit->value();
    slider->setValue(int(std::trunc(typed * scaleOf(edit))));
    edit->setValue(typed);
}

void TFFlyTo::WheelHeadingChange() { ShowHeading(missions::HeadingFromDial(WheelHeading->value())); }

void TFFlyTo::EHeadingExit() { ShowHeading(EHeading->value()); }

// The edit and the dial always show the same heading: each change, from the
// pilot's hand or from the code, sets both here.
void TFFlyTo::ShowHeading(int heading)
{
    const QSignalBlocker dial(WheelHeading);
    const QSignalBlocker edit(EHeading);
    EHeading->setValue(heading);
    WheelHeading->setValue(missions::DialFromHeading(EHeading->value()));
}

// The heading can be changed only while "Heading enabled" is ticked.
void TFFlyTo::ChkHeadingEnabledClick()
{
    const bool on = ChkHeadingEnabled->isChecked();
    WheelHeading->setEnabled(on);
    EHeading->setEnabled(on);
}

void TFFlyTo::AskBeforeFlyToClick()
{
    // The menu has ticked or unticked the item already.
}

// The chosen item's tag becomes the auto-land descent rate in tenths of m/s, and the item is
// ticked so the menu agrees with it.
void TFFlyTo::N05msClick(QAction *item)
{
    item->setChecked(true);
    PopupMenuAutoLandTag = item->data().toInt();
}

void TFFlyTo::showEvent(QShowEvent *event)
{
    // The base event runs first, then the one-time pairing.
    QDialog::showEvent(event);
    FormShow();
}

// Only the first show does the work: it turns pairing on, pushes each slider's position into its
// edit and aligns the heading edit with the dial. Later shows return at once, so values typed
// beyond a slider's reach survive.
void TFFlyTo::FormShow()
{
    if (m_paired)
        return;
    m_paired = true;
    for (QSlider *s : {SliderAltitude, SliderClimbRate, SliderSpeed})
        SliderAltitudeChange(s);
    WheelHeadingChange();
}

void TFFlyTo::TargetPointChosen() { BFlyTo->setEnabled(true); }

// A repeat call with the same map does nothing, so the click handler is registered once for that
// map.
void TFFlyTo::FollowMap(const missions::MapCompanions &map)
{
    if (m_map == &map)
        return;
    m_map = &map;
    map.EnableOnClick(this, &TFFlyTo::TargetPointChosen);
}

// Shared by the fly-to and auto-land callbacks; it is shown only when the command reports the line
// lost.
void TFFlyTo::lineLostMessage() { showErrorTranslated(this, QString::fromLatin1(missions::kCommandFailedText)); }

void TFFlyTo::BFlyToClick()
{
    // While a command is in progress, further clicks are ignored.
    if (Commands.Busy())
        return;
    // Climb rate and speed travel as one byte of tenths: more than 25.5 m/s
    // would reach the aircraft as some other, smaller value.
    const std::optional<std::uint8_t> climb = missions::RateTenths(EClimbRate->value());
    const std::optional<std::uint8_t> speed = missions::RateTenths(ESpeed->value());
    // The rate check comes before the confirmation, so the user is never asked about a command
    // that would not be sent.
    if (!climb || !speed) {
        showErrorTranslated(this, QStringLiteral("Climb rate and speed must not exceed 25.5 m/s."));
        return;
    }
    if (AskBeforeFlyTo->isChecked() && !confirmed(this, QStringLiteral("Flying to marked GPS position.\n\nAre you sure ?")))
        return;
    // With the heading disabled, 0 is sent; ShowHeading also sets the edit and dial to 0, so
    // target.heading below reads 0.
    if (!ChkHeadingEnabled->isChecked())
        ShowHeading(0);
    missions::FlyToTarget target;
    target.lat = missions::Needs().TargetPointLat();
    target.lon = missions::Needs().TargetPointLon();
    target.altitude = EAltitude->value();
    target.climbRate = *climb;
    target.speed = *speed;
    target.heading = EHeading->value();
    // The waypoint list is cleared according to the "Clear Waypoints" tick.
    Commands.FlyTo(target, CBClearWPList->isChecked(), [this](bool lineLost) {
        if (lineLost)
            lineLostMessage();
    });
}

void TFFlyTo::BAutoLandClick()
{
    // Same busy guard as fly-to.
    if (Commands.Busy())
        return;
    // Only a position the aircraft itself reported in this run is a place to land.
    const std::optional<missions::GeoFix> fix = missions::Needs().LastOsdFix();
    if (!fix) {
        showErrorTranslated(this, QStringLiteral("No GPS position of the aircraft received yet: nowhere to land."));
        return;
    }
    // The "Ask before FlyTo" setting does not apply here: landing always asks.
    if (!confirmed(this, QStringLiteral("Landing at actual GPS position.\n\nAre you sure ?")))
        return;
    // The tag is already in tenths and stays between 5 and 15, so it fits the byte: tag 8 asks for
    // 0.8 m/s.
    Commands.AutoLand(*fix, std::uint8_t(PopupMenuAutoLandTag), [this](bool lineLost) {
        if (lineLost)
            lineLostMessage();
    });
}

#include "moc_UFlyTo.cpp"
