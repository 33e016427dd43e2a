/*
 * Builds a tool window with two tabs: twelve serial channel rows (value field, slider, an optional
 * three-position switch, a source box) and four external-control rows that only a joystick sets. A
 * timer polls up to two joysticks through a JoystickReader that is loaded lazily. Each tick
 * publishes the readings, enables the serial rows while joystick 0 reads, and writes mapped axis
 * values into the rows. Slider changes and check box toggles go into a followed TransferSwitches
 * object, and reads go into followed JoystickReadings. Source choices and switches are stored in
 * one settings section on close and restored once, when the hub restores its switches or when
 * FollowSwitches finds that has already happened.
 */
#include "USerChannel.h"

#include "UJoystick.h"

#include "hub/joystick/JoystickModule.h"
#include "hub/model/BoardVersions.h"

#include "common/translation/MultiLang.h"
#include "platform/Dialogs.h"
#include "platform/FirstUse.h"
#include "platform/InitSteps.h"
#include "platform/widgets/FormStorage.h"
#include "platform/widgets/HelpPages.h"
#include "platform/widgets/KeyPreview.h"
#include "platform/widgets/SetFromCode.h"
#include "platform/widgets/WindowRules.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QShowEvent>
#include <QSlider>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

TFSerChannel *FSerChannel = nullptr;

namespace {
// One settings section holds the switches, the source codes, the dead-zone flag and the window
// placement.
const QString kSerChannelSection = QStringLiteral("SerialChannels");
// Page path handed to OpenHelpPage when the info link is released.
const QString kInfoPage = QStringLiteral("ExternalControl/");
constexpr int kStoredValues = 17;   // "0".."11" serial, "12".."15" external, "16" unused


// Builds the numbered object names, e.g. objName("ECh", 3) gives "ECh3".
QString objName(const char *base, int n) { return QString::fromLatin1(base) + QString::number(n); }

// The three transfer switches' names, their keys in the stored settings too.
const char *const kSwitchNames[3] = {"ChkSerChannelActive", "ChkExtCmdActive", "ChkBoxUseExtCmdInsteadOfRC"};

// The keys named beside each serial row (empty: none).
const char *const kKeyLabels[12] = {"W / S / X", "E / D / C", "R / F / V", "T / G / B",
                                    "U +   J = 0   M -", "I +   K -", "", "", "", "", "", ""};

// Value fields share the sliders' -125..125 range, so a value copied either way is never clamped
// differently; the Tag property holds the row index.
QSpinBox *valueField(QWidget *parent, const QString &name, int tag)
{
    auto *e = new QSpinBox(parent);
    e->setObjectName(name);
    e->setRange(-125, 125);
    e->setProperty("Tag", tag);
    return e;
}

// The disabled highlight is kept as a darker shade of the same colour, so a greyed row still shows
// its fill.
QSlider *valueSlider(QWidget *parent, const QString &name, int tag, const QColor &color)
{
    auto *s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(name);
    s->setRange(-125, 125);
    s->setMinimumWidth(250);
    s->setProperty("Tag", tag);
    QPalette pal = s->palette();
    pal.setColor(QPalette::Highlight, color);
    pal.setColor(QPalette::Disabled, QPalette::Highlight, color.darker(130));
    s->setPalette(pal);
    return s;
}

// A custom context menu policy means a right click emits customContextMenuRequested, which the
// pages connect to the source pop-up instead of the default menu.
QComboBox *sourceBox(QWidget *parent, const QString &name, int tag, const QStringList &items)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    c->setProperty("Tag", tag);
    c->setMinimumWidth(130);
    c->setContextMenuPolicy(Qt::CustomContextMenu);
    QStringList translated;
    for (const QString &i : items)
        translated << ProgramText(i);
    platform::SetComboItems(c, translated);
    platform::SetComboIndex(c, 0);
    return c;
}

// The "..." button opens the same pop-up as a right click on its row's source box.
QToolButton *dotsButton(QWidget *parent, const QString &name, int tag)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(QStringLiteral("..."));
    b->setProperty("Tag", tag);
    b->setContextMenuPolicy(Qt::CustomContextMenu);
    return b;
}
} // namespace

// Order matters here: the event filter is installed only on the widgets that exist once both pages
// are built, and the first JoyTimerTimer call needs the pages, menus and caps in place.
TFSerChannel::TFSerChannel(QWidget *parent, std::unique_ptr<hub::JoystickReader> reader)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
    , reader_(std::move(reader))
{
    setObjectName("FSerChannel");
    platform::ShowInitStep(4, "SerialChannels");
    setWindowTitle(QStringLiteral("Set Serial Channels"));

    auto *layout = new QVBoxLayout(this);
    auto *menuBar = new QMenuBar(this);
    menuBar->setObjectName("MainMenu1");
    layout->setMenuBar(menuBar);
    QMenu *joy = menuBar->addMenu(QStringLiteral("Joystick"));
    joy->setObjectName("Joystick1");
    Debug1 = joy->addAction(QStringLiteral("Debug..."));
    Debug1->setObjectName("Debug1");
    Usedeadzone1 = joy->addAction(QStringLiteral("Use deadzone"));
    Usedeadzone1->setObjectName("Usedeadzone1");
    Usedeadzone1->setCheckable(true);
    joy->addSeparator();
    Calibrate1 = joy->addAction(QStringLiteral("Setup..."));
    Calibrate1->setObjectName("Calibrate1");
    // Joystick is a QPointer, so it turns null if the monitor is destroyed and a later click
    // builds it again; if Built gives null, nothing is shown.
    connect(Debug1, &QAction::triggered, this, [this] {
        // The monitor is made on its first use (the start connects the two).
        if (!Joystick)
            Joystick = platform::Built(FJoystick);
        if (Joystick)
            Joystick->show();
    });
    // triggered, not toggled: the stored state restored from code sets the flag itself.
    connect(Usedeadzone1, &QAction::triggered, this, [this] { Usedeadzone1Click(); });
    connect(Calibrate1, &QAction::triggered, this, [this] { Calibrate1Click(); });

    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl1");
    // Every page's tab in view, in any font.
    PageControl->setUsesScrollButtons(false);
    layout->addWidget(PageControl);
    PageControl->addTab(buildSerialPage(), QStringLiteral("Serial Channels"));
    PageControl->widget(0)->setObjectName("TSSerialChannels");
    PageControl->addTab(buildExternalPage(), QStringLiteral("External Control"));
    PageControl->widget(1)->setObjectName("TSExternalControl");

    // Fills JoyCaps before any read; the value scaling in readJoysticks uses them. If a device is
    // present, this is also the first point where the reader can load.
    readCaps();
    buildMenus();

    // Key preview: the window sees every key once, before the focused control.
    platform::PreviewKeys(this, [this](QKeyEvent *key) {
        // Only single-character ASCII keys reach FormKeyPress, e.g. 'w' but not an arrow key; the
        // lambda returns false in every case.
        const QString text = key->text();
        if (text.size() == 1 && text[0].unicode() < 128)
            FormKeyPress(text[0].toLatin1());
        return false;
    });
    // Enter in the value fields, the source boxes' keys and clicks, the link.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);

    // Runs after both pages and the menus exist, so every caption built above is present for the
    // translator.
    if (TMultiLang *tr = ProgramTranslator())
        tr->TranslateForm(this);
    PageControl->setCurrentIndex(0);

    // Runs for the program's life, shown or not: the scheduler reads the sliders.
    JoyTimer = new QTimer(this);
    JoyTimer->setObjectName("JoyTimer");
    // 50 ms until a joystick first reads OK; readJoysticks then moves to kReadInterval.
    JoyTimer->setInterval(kFirstInterval);
    connect(JoyTimer, &QTimer::timeout, this, &TFSerChannel::JoyTimerTimer);
    JoyTimer->start();
    // While no joystick is attached the reads pause; a device plugged in
    // (the system's notice on /dev/input, or SDL's device-added event once
    // SDL is loaded) starts them again.
    auto *devices = new hub::InputDeviceWatcher(this);
    // Any device change resets the idle count and restarts the timer if it had stopped.
    connect(devices, &hub::InputDeviceWatcher::Changed, this, &TFSerChannel::resumeReading);
    // A reader passed in is watched here; one loaded later is watched in loadReader.
    if (reader_)
        watchReader();

    const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect();
    // adjustSize comes first, so rect() has the final size before centring on the available screen
    // area.
    adjustSize();
    if (screen.isValid())
        move(screen.center() - rect().center());

    // The sliders and sources as a first read gives them, before the timer's.
    JoyTimerTimer();
}

// The result depends only on device presence; nothing is built or loaded.
bool TFSerChannel::NeededAtStart()
{
    return hub::JoystickDevicePresent();
}

// Reads the switches without building the window; the keys are the same names the check boxes
// carry as object names.
hub::StoredSwitches TFSerChannel::StoredSwitches()
{
    const platform::TFormStorage store(kSerChannelSection);
    hub::StoredSwitches s;
    s.serialActive = store.ReadBool(QLatin1String(kSwitchNames[0]));
    s.externalActive = store.ReadBool(QLatin1String(kSwitchNames[1]));
    s.externalInsteadOfRC = store.ReadBool(QLatin1String(kSwitchNames[2]));
    return s;
}

// Following the same object twice returns early, so the Restored connection is never doubled.
void TFSerChannel::FollowSwitches(hub::TransferSwitches &switches)
{
    if (switches_ == &switches)
        return;
    switches_ = &switches;
    // The restore behind this connection runs at most once, because restoreSetup clears
    // restorePending_.
    connect(&switches, &hub::TransferSwitches::Restored, this, &TFSerChannel::RestoreJoystickSetup);
    // The values the first read in the constructor gave.
    publishValues();
    // Built after the hub restored the setup: no joystick was there then (one
    // plugged in since is what built the window), so the serial sources stay unset.
    if (switches.Get().restored)
        restoreSetup(false);
}

// Writes the current reads at once, so the monitor does not wait for the next tick.
void TFSerChannel::WriteReadings(hub::JoystickReadings &readings)
{
    readings_ = &readings;
    publishReadings();
}

// readings_ is a QPointer, so a destroyed readings object turns it null and publishing stops.
void TFSerChannel::publishReadings()
{
    if (!readings_)
        return;
    for (int k = 0; k < 2; ++k)
        readings_->Set(k, {JoyResult[k], JoyInfo[k], JoyCaps[k]});
}

TFSerChannel::~TFSerChannel() = default;

// Tries to load at most once (readerTried_), and only while a device is present; until then
// callers get null and treat both sticks as unplugged.
hub::JoystickReader *TFSerChannel::reader()
{
    // SDL comes with the joystick module, loaded when a joystick is first
    // there (or the window is opened to set one up).
    if (!reader_ && !readerTried_ && hub::JoystickDevicePresent())
        loadReader();
    return reader_.get();
}

// readerTried_ is set before loading, so a failed load is not retried on every tick.
void TFSerChannel::loadReader()
{
    readerTried_ = true;
    QString error;
    reader_ = hub::LoadJoystickReader(&error);
    if (reader_) {
        watchReader();
        return;
    }
    // Said once, after the tick or show that asked for it.
    QTimer::singleShot(0, this, [this, error] {
        platform::ShowMessage(this, ProgramText(QStringLiteral("Joysticks cannot be read:")) + "\n\n" + error,
                              ProgramText(QStringLiteral("WARNING")), platform::MsgIcon::Warning);
    });
}

void TFSerChannel::watchReader()
{
    // A queued invocation makes resumeReading run from this object's event loop, not inside the
    // reader's callback.
    reader_->OnDeviceAdded([this] { QMetaObject::invokeMethod(this, &TFSerChannel::resumeReading, Qt::QueuedConnection); });
}

// Clearing idleTicks_ gives a fresh count of kIdleTicksBeforeWaiting ticks before the timer can
// stop again.
void TFSerChannel::resumeReading()
{
    idleTicks_ = 0;
    if (!JoyTimer->isActive())
        JoyTimer->start();
}

// Without a reader, both results are kJoyUnplugged and the caps stay as they were.
void TFSerChannel::readCaps()
{
    hub::JoystickReader *r = reader();
    for (int k = 0; k < 2; ++k)
        JoyResult[k] = r ? r->GetDevCaps(k, JoyCaps[k]) : hub::kJoyUnplugged;
    publishReadings();
}

// Opening the window loads the reader even with no device present, unlike reader(), and always
// restarts polling.
void TFSerChannel::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!reader_ && !readerTried_)
        loadReader();
    resumeReading();
}

// Row layout: label, value field, slider, the switch if any, key hint, source box, "..." button.
// Rows 5 and 6 (indexes 4 and 5) get no switch, so VrTrackBar stays null there.
QWidget *TFSerChannel::buildSerialPage()
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    const QStringList serialItems = hub::SerialSourceItems();
    int switchNumber = 1;
    for (int i = 0; i < kRows; ++i) {
        auto *label = new QLabel(QStringLiteral("Ch%1:").arg(i + 1), page);
        label->setObjectName(objName("Label", i + 1));
        grid->addWidget(label, i, 0);
        ECh[i] = valueField(page, objName("ECh", i + 1), i);
        ECh[i]->setToolTip(QStringLiteral("Press ENTER to submit changes"));
        grid->addWidget(ECh[i], i, 1);
        An[i] = valueSlider(page, objName("An", i + 1), i, QColor(0, 160, 0));
        grid->addWidget(An[i], i, 2);
        // Every slider change copies into the field and sends all twelve channels, not only this
        // row.
        connect(An[i], &QSlider::valueChanged, this, [this, i](int v) {
            ECh[i]->setValue(v);
            if (switches_)
                switches_->SetSerialChannels(SerialChannels());
        });
        if (i != 4 && i != 5) {
            // Rows 1-4 have switches 1-4, rows 7-12 switches 8-13.
            auto *sw = new QSlider(Qt::Vertical, page);
            sw->setObjectName(objName("VrTrackBar", switchNumber));
            // After index 3, switchNumber jumps from 4 to 8, so index 6 is named VrTrackBar8.
            switchNumber += (i == 3) ? 4 : 1;
            sw->setRange(-1, 1);
            sw->setFixedHeight(24);
            sw->setProperty("Tag", i);
            VrTrackBar[i] = sw;
            grid->addWidget(sw, i, 3);
            // Positions -1, 0, 1 become -125, 0, 125 in the field; the row's slider follows only
            // on release, through CommitRow.
            connect(sw, &QSlider::valueChanged, this, [this, i](int pos) { ECh[i]->setValue(pos * 125); });
            connect(sw, &QSlider::sliderReleased, this, [this, i] { CommitRow(i); });
        }
        // An empty label string means no label widget, so rows 7-12 have an empty grid cell here.
        if (*kKeyLabels[i]) {
            auto *keys = new QLabel(QString::fromLatin1(kKeyLabels[i]), page);
            keys->setObjectName(objName("LKeys", i + 1));
            grid->addWidget(keys, i, 4);
        }
        CBChannel[i] = sourceBox(page, objName("CBChannel", i + 1), i, serialItems);
        grid->addWidget(CBChannel[i], i, 5);
        SpeedButton[i] = dotsButton(page, objName("SpeedButton", i + 1), i);
        grid->addWidget(SpeedButton[i], i, 6);
        // open records which row asked before popping the menu, and the item handlers read that
        // row when clicked.
        auto open = [this, i](const QPoint &global) { openPopup(PopupMenu, i, false, global); };
        connect(SpeedButton[i], &QToolButton::clicked, this, [this, i, open] {
            open(SpeedButton[i]->mapToGlobal(SpeedButton[i]->rect().center()));
        });
        connect(SpeedButton[i], &QWidget::customContextMenuRequested, this,
                [this, i, open](const QPoint &p) { open(SpeedButton[i]->mapToGlobal(p)); });
        connect(CBChannel[i], &QWidget::customContextMenuRequested, this,
                [this, i, open](const QPoint &p) { open(CBChannel[i]->mapToGlobal(p)); });
    }
    ChkSerChannelActive = new QCheckBox(QStringLiteral("Transfer of serial channels active"), page);
    ChkSerChannelActive->setObjectName(kSwitchNames[0]);
    grid->addWidget(ChkSerChannelActive, kRows, 0, 1, 7);
    // Each toggle is stored at once, so StoredSwitches sees it without the window closing.
    connect(ChkSerChannelActive, &QCheckBox::toggled, this, [this](bool on) {
        platform::TFormStorage(kSerChannelSection).WriteBool(ChkSerChannelActive->objectName(), on);
        if (switches_)
            switches_->SetSerialActive(on);
    });
    return page;
}

QWidget *TFSerChannel::buildExternalPage()
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    const QStringList items = hub::ExternalSourceItems();
    const char *const names[4] = {"GAS:", "YAW:", "NICK:", "ROLL:"};
    for (int j = 0; j < kExternalRows; ++j) {
        auto *label = new QLabel(QString::fromLatin1(names[j]), page);
        label->setObjectName(objName("LExt", j + 1));
        grid->addWidget(label, j, 0);
        ExCh[j] = valueField(page, objName("ExCh", j + 1), j);
        // Field read-only and slider disabled: the only writer is readJoysticks through
        // CommitExternalRow.
        ExCh[j]->setReadOnly(true);
        grid->addWidget(ExCh[j], j, 1);
        ExAn[j] = valueSlider(page, objName("ExAn", j + 1), j, QColor(200, 0, 0));
        ExAn[j]->setEnabled(false);   // only the joystick moves it
        grid->addWidget(ExAn[j], j, 2);
        // Same pattern as the serial rows: all four values are sent on any change.
        connect(ExAn[j], &QSlider::valueChanged, this, [this, j](int v) {
            ExCh[j]->setValue(v);
            if (switches_)
                switches_->SetExternSliders(ExternSliders());
        });
        EXTChannel[j] = sourceBox(page, objName("EXTChannel", j + 1), j, items);
        grid->addWidget(EXTChannel[j], j, 3);
        // The external "..." buttons continue the serial numbering, from SpeedButton13 to
        // SpeedButton16.
        SpeedButtonExt[j] = dotsButton(page, objName("SpeedButton", 13 + j), j);
        grid->addWidget(SpeedButtonExt[j], j, 4);
        auto open = [this, j](const QPoint &global) { openPopup(PopupMenuExtCmd, j, true, global); };
        connect(SpeedButtonExt[j], &QToolButton::clicked, this, [this, j, open] {
            open(SpeedButtonExt[j]->mapToGlobal(SpeedButtonExt[j]->rect().center()));
        });
        connect(SpeedButtonExt[j], &QWidget::customContextMenuRequested, this,
                [this, j, open](const QPoint &p) { open(SpeedButtonExt[j]->mapToGlobal(p)); });
        connect(EXTChannel[j], &QWidget::customContextMenuRequested, this,
                [this, j, open](const QPoint &p) { open(EXTChannel[j]->mapToGlobal(p)); });
    }
    // r counts grid rows below the four value rows, one per item added.
    int r = kExternalRows;
    ChkExtCmdActive = new QCheckBox(QStringLiteral("Transfer of external control active"), page);
    ChkExtCmdActive->setObjectName(kSwitchNames[1]);
    grid->addWidget(ChkExtCmdActive, r++, 0, 1, 5);
    ChkBoxUseExtCmdInsteadOfRC =
        new QCheckBox(QStringLiteral("Use External Control instead of RC - be careful  - use on your OWN risk!"), page);
    ChkBoxUseExtCmdInsteadOfRC->setObjectName(kSwitchNames[2]);
    grid->addWidget(ChkBoxUseExtCmdInsteadOfRC, r++, 0, 1, 5);
    auto *note1 = new QLabel(QStringLiteral("To enable the External Control, you have to set the ExternControl parameter your settings !"), page);
    note1->setObjectName("LNote1");
    grid->addWidget(note1, r++, 0, 1, 5);
    auto *note2 = new QLabel(QStringLiteral("You can switch it on or assign a RC switch."), page);
    note2->setObjectName("LNote2");
    grid->addWidget(note2, r++, 0, 1, 5);
    LInfoLink = new QLabel(QStringLiteral("Click for more information..."), page);
    LInfoLink->setObjectName("LInfoLink");
    LInfoLink->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    LInfoLink->setCursor(Qt::PointingHandCursor);
    grid->addWidget(LInfoLink, r++, 0, 1, 5);
    LJoystickWarning = new QLabel(QStringLiteral("WARNING: You assigned a joystick that is not connected!"), page);
    LJoystickWarning->setObjectName("LJoystickWarning");
    // Dark red: a warning must read on the light page (pure red does not, at 4.5 : 1).
    LJoystickWarning->setStyleSheet(QStringLiteral("color: #c80000; font-weight: bold;"));
    LJoystickWarning->setVisible(false);
    grid->addWidget(LJoystickWarning, r++, 0, 1, 5);
    // Stretch under the last item keeps the rows packed at the top.
    grid->setRowStretch(r, 1);
    // One handler serves both boxes; the box pointer picks the switch setter.
    for (QCheckBox *box : {ChkExtCmdActive, ChkBoxUseExtCmdInsteadOfRC})
        connect(box, &QCheckBox::toggled, this, [this, box](bool on) {
            platform::TFormStorage(kSerChannelSection).WriteBool(box->objectName(), on);
            if (!switches_)
                return;
            if (box == ChkExtCmdActive)
                switches_->SetExternalActive(on);
            else
                switches_->SetExternalInsteadOfRC(on);
        });
    return page;
}

// Serial codes: 0 is the first source item, then four codes per axis in X, Y, Z, R, U, V order, so
// Z-inv is 3 + 4*2 = 11 and the axes fill 1..24, then buttons, then POV. The codes match the
// source box indexes.
void TFSerChannel::buildMenus()
{
    const QStringList items = hub::SerialSourceItems();
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName("PopupMenu");
    // AddChannelSourceItem: translated caption, the code as Tag.
    auto addChannel = [this](QMenu *menu, const QString &caption, int code) {
        QAction *a = menu->addAction(ProgramText(caption));
        a->setData(code);
        connect(a, &QAction::triggered, this, [this, code] { ChannelSourceItemClick(popupRow_, code); });
    };
    // The first source item's caption is reused for code 0.
    addChannel(PopupMenu, items[0], 0);
    QMenu *axes = PopupMenu->addMenu(ProgramText(QStringLiteral("Axes")));
    const char letters[6] = {'X', 'Y', 'Z', 'R', 'U', 'V'};
    for (int g = 0; g < 6; ++g) {
        if (g > 0)
            axes->addSeparator();
        const QString l(QChar::fromLatin1(letters[g]));
        addChannel(axes, l, 1 + 4 * g);
        addChannel(axes, l + "-rel", 2 + 4 * g);
        addChannel(axes, l + "-inv", 3 + 4 * g);
        addChannel(axes, l + "-rel-inv", 4 + 4 * g);
    }
    QMenu *buttons = PopupMenu->addMenu(ProgramText(QStringLiteral("Buttons")));
    for (int c = hub::kFirstButtonSource; c < hub::kFirstPovSource; ++c)
        addChannel(buttons, items[c], c);
    QMenu *pov = PopupMenu->addMenu(ProgramText(QStringLiteral("POV")));
    for (int c = hub::kFirstPovSource; c < hub::kSerialSourceCount; ++c)
        addChannel(pov, items[c], c);

    PopupMenuExtCmd = new QMenu(this);
    PopupMenuExtCmd->setObjectName("PopupMenuExtCmd");
    // External codes are 1 + 8k + 2g for joystick k and axis g, plus one for inverted; e.g.
    // joystick 1, Y-inv gives 2 + 8 + 2 = 12. Only X, Y, Z and R are offered.
    auto addExternal = [this](QMenu *menu, const QString &caption, int code) {
        QAction *a = menu->addAction(ProgramText(caption));
        a->setData(code);
        connect(a, &QAction::triggered, this, [this, code] { ExternalSourceItemClick(popupRow_, code); });
    };
    addExternal(PopupMenuExtCmd, QStringLiteral("no joystick"), 0);
    for (int k = 0; k < 2; ++k) {
        QMenu *sub = PopupMenuExtCmd->addMenu(ProgramText(QStringLiteral("Joystick")) + QString::number(k));
        for (int g = 0; g < 4; ++g) {
            const QString l(QChar::fromLatin1(letters[g]));
            addExternal(sub, l, 1 + 8 * k + 2 * g);
            addExternal(sub, l + "-inv", 2 + 8 * k + 2 * g);
            sub->addSeparator();
        }
    }
}

// popupRow_ holds the row until another pop-up opens; each item acts on whichever row opened its
// menu last.
void TFSerChannel::openPopup(QMenu *menu, int row, bool external, const QPoint &global)
{
    popupRow_ = row;
    popupExternal_ = external;
    menu->popup(global);
}

// A row or code out of range is ignored.
void TFSerChannel::ChannelSourceItemClick(int row, int code)
{
    if (row >= 0 && row < kRows && code >= 0 && code < hub::kSerialSourceCount)
        platform::SetComboIndex(CBChannel[row], code);
}

void TFSerChannel::ExternalSourceItemClick(int row, int code)
{
    if (row >= 0 && row < kExternalRows && code >= 0 && code < hub::kExternalSourceCount)
        platform::SetComboIndex(EXTChannel[row], code);
}

// interpretText takes text typed but not yet committed; setting the slider then fires
// valueChanged, which sends the channels, but only if the value differs.
void TFSerChannel::CommitRow(int row)
{
    ECh[row]->interpretText();
    An[row]->setValue(ECh[row]->value());
}

// No interpretText here: the field is read-only.
void TFSerChannel::CommitExternalRow(int row)
{
    ExAn[row]->setValue(ExCh[row]->value());
}

// Goes through the field first, so an out-of-range value is clamped before it reaches the slider.
void TFSerChannel::writeRow(int row, int value)
{
    ECh[row]->setValue(value);   // the field clamps to -125..125
    CommitRow(row);
}

bool TFSerChannel::eventFilter(QObject *watched, QEvent *event)
{
    auto *w = qobject_cast<QWidget *>(watched);
    // A source box is found by pointer in either array, so its own events and those of its child
    // widgets are told apart.
    const bool isSourceBox = w && (std::find(CBChannel.begin(), CBChannel.end(), w) != CBChannel.end()
                                   || std::find(EXTChannel.begin(), EXTChannel.end(), w) != EXTChannel.end());
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // The match also covers widgets inside the spin box (its line edit), which is where the
        // key press arrives; Enter is consumed after committing.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            for (int i = 0; i < kRows; ++i)
                if (w && (w == ECh[i] || ECh[i]->isAncestorOf(w))) {
                    CommitRow(i);
                    return true;
                }
            for (int j = 0; j < kExternalRows; ++j)
                if (w && (w == ExCh[j] || ExCh[j]->isAncestorOf(w))) {
                    CommitExternalRow(j);
                    return true;
                }
        }
        // Source boxes are set only through their menus; Tab moves on.
        if (isSourceBox && platform::IsTypingToDrop(event))
            return true;
    }
    // A release on the link opens the help page and is consumed.
    if (w == LInfoLink && event->type() == QEvent::MouseButtonRelease) {
        platform::OpenHelpPage(hub::HelpPathText, kInfoPage, ProgramText);
        return true;
    }
    // A double click comes as a press too: it opens no list either.
    if (isSourceBox && (event->type() == QEvent::Wheel
                        || ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
                            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)))
        return true;
    // Every event not handled above goes on as usual.
    return QDialog::eventFilter(watched, event);
}

// Keys do nothing while the row's field is disabled, i.e. while joystick 0 drives the serial rows.
// If an Add would give 130, the field clamps it to 125.
void TFSerChannel::FormKeyPress(char key)
{
    const hub::KeyAction act = hub::KeyActionFor(key);
    if (act.kind == hub::KeyAction::None || !ECh[act.row]->isEnabled())
        return;
    int value = ECh[act.row]->value();
    switch (act.kind) {
    case hub::KeyAction::Switch:
        // The switch is set too, but only rows that have one; its valueChanged handler writes the
        // same value the case sets below.
        if (VrTrackBar[act.row])
            VrTrackBar[act.row]->setValue(act.amount);
        value = act.amount * 125;
        break;
    case hub::KeyAction::Add: value += act.amount; break;
    case hub::KeyAction::Zero: value = 0; break;
    case hub::KeyAction::None: break;
    }
    writeRow(act.row, value);
}

// The first source box's enabled state serves as the active flag; SetJoystickActive sets all
// twelve together.
bool TFSerChannel::JoystickActive() const
{
    return CBChannel[0]->isEnabled();
}

// Going inactive resets every source to code 0 and unlocks the fields, sliders and switches; going
// active does the reverse and reloads the caps, so scaling uses the current device.
void TFSerChannel::SetJoystickActive(bool active)
{
    for (int i = 0; i < kRows; ++i) {
        if (!active)
            platform::SetComboIndex(CBChannel[i], 0);
        CBChannel[i]->setEnabled(active);
        ECh[i]->setEnabled(!active);
        An[i]->setEnabled(!active);
        if (VrTrackBar[i])
            VrTrackBar[i]->setEnabled(!active);
    }
    if (active) {
        readCaps();
        setWindowTitle(ProgramText(QStringLiteral("joystick active")));
    } else {
        setWindowTitle(ProgramText(QStringLiteral("no joystick")));
    }
}

bool TFSerChannel::JoystickAssignmentsValid() const
{
    return hub::AssignmentsValid(JoystickReadable, ExternalUsesJoystick);
}

// Ticks count only while neither stick reads; at the first interval, 20 idle ticks stop the timer
// after about one second, and after about two seconds once the interval is 100 ms.
void TFSerChannel::JoyTimerTimer()
{
    readJoysticks();
    if (JoyResult[0] == hub::kJoyOk || JoyResult[1] == hub::kJoyOk) {
        idleTicks_ = 0;
        return;
    }
    // No joystick: no more reads until one is plugged in (resumeReading).
    if (++idleTicks_ >= kIdleTicksBeforeWaiting)
        JoyTimer->stop();
}

// Joystick 1 feeds only external rows; the serial rows depend on joystick 0 alone.
void TFSerChannel::readJoysticks()
{
    hub::JoystickReader *r = reader();
    JoyResult[0] = r ? r->GetPos(0, JoyInfo[0]) : hub::kJoyUnplugged;
    JoyResult[1] = r ? r->GetPos(1, JoyInfo[1]) : hub::kJoyUnplugged;
    publishReadings();
    LJoystickWarning->setVisible(!JoystickAssignmentsValid());

    // A stick counts as used if any external row's code maps to it, whether or not it reads.
    for (int k = 0; k < 2; ++k) {
        bool uses = false;
        for (int j = 0; j < kExternalRows; ++j)
            uses = uses || hub::ExternalSourceJoystick(EXTChannel[j]->currentIndex()) == k;
        ExternalUsesJoystick[k] = uses;
        if (JoyResult[k] != hub::kJoyOk) {
            JoystickReadable[k] = false;
            // Only joystick 0 switches the serial rows.
            if (k == 0 && JoystickActive())
                SetJoystickActive(false);
            continue;
        }
        JoyTimer->setInterval(kReadInterval);
        JoystickReadable[k] = true;
        if (k == 0 && !JoystickActive())
            SetJoystickActive(true);
        for (int j = 0; j < kExternalRows; ++j) {
            const int code = EXTChannel[j]->currentIndex();
            if (hub::ExternalSourceJoystick(code) != k)
                continue;
            // An axis that cannot be scaled leaves the row as it is.
            if (const auto v = hub::ExternalSourceValue(code, JoyInfo[k], JoyCaps[k])) {
                ExCh[j]->setValue(*v);
                CommitExternalRow(j);
            }
        }
    }
    if (switches_)
        switches_->SetJoystickAssignmentsValid(JoystickAssignmentsValid());

    // The serial rows follow joystick 0 only; with it unreadable, they are left to the keys and
    // the mouse.
    if (JoyResult[0] != hub::kJoyOk) {
        if (JoystickActive())
            SetJoystickActive(false);
        return;
    }
    JoyTimer->setInterval(kReadInterval);
    if (!JoystickActive())
        SetJoystickActive(true);
    for (int i = 0; i < kRows; ++i) {
        const int current = ECh[i]->value();
        // The row's current value is passed in with the source; an empty result leaves the row as
        // it is.
        if (const auto v = hub::SerialSourceValue(CBChannel[i]->currentIndex(), JoyInfo[0], JoyCaps[0], current))
            writeRow(i, *v);
    }
}

// Only the slider values count, not text typed in a field and not yet committed.
std::array<std::uint8_t, 12> TFSerChannel::SerialChannels() const
{
    std::array<int, 12> v{};
    for (int i = 0; i < kRows; ++i)
        v[i] = An[i]->value();
    return hub::MakeSerialChannelRecord(v);
}

std::array<std::uint8_t, 4> TFSerChannel::ExternSliders() const
{
    std::array<std::uint8_t, 4> r{};
    for (int j = 0; j < kExternalRows; ++j)
        r[j] = std::uint8_t(std::int8_t(ExAn[j]->value()));
    return r;
}

// Dereferences switches_ without a check; FollowSwitches calls it only after setting the pointer.
void TFSerChannel::publishValues()
{
    switches_->SetSerialChannels(SerialChannels());
    switches_->SetExternSliders(ExternSliders());
    switches_->SetJoystickAssignmentsValid(JoystickAssignmentsValid());
}

// Updates joystick 0's flag and stores the state right away.
void TFSerChannel::Usedeadzone1Click()
{
    // SDL applies no driver dead zone: the flag is kept and stored only.
    if (Usedeadzone1->isChecked())
        JoyInfo[0].dwFlags |= hub::kJoyUseDeadzone;
    else
        JoyInfo[0].dwFlags &= ~hub::kJoyUseDeadzone;
    platform::TFormStorage(kSerChannelSection).WriteBool(Usedeadzone1->objectName(), Usedeadzone1->isChecked());
}

void TFSerChannel::Calibrate1Click()
{
    // The desktop's joystick tester, started without a shell; missing, nothing happens.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("jstest-gtk"));
    if (!tool.isEmpty())
        QProcess::startDetached(tool, {});
}

// Serial sources are stored only while joystick 0 reads; otherwise SetJoystickActive(false) has
// reset them to 0, which would overwrite the stored choices. External codes go under keys
// "12".."15".
void TFSerChannel::FormCloseQuery()
{
    platform::TFormStorage store(kSerChannelSection);
    if (JoyResult[0] == hub::kJoyOk)
        for (int i = 0; i < kRows; ++i)
            store.WriteInteger(QString::number(i), CBChannel[i]->currentIndex());
    for (int j = 0; j < kExternalRows; ++j)
        store.WriteInteger(QString::number(12 + j), EXTChannel[j]->currentIndex());
    store.SavePlacement(this);
    store.Flush();
}

void TFSerChannel::closeEvent(QCloseEvent *event)
{
    FormCloseQuery();
    QDialog::closeEvent(event);
}

void TFSerChannel::RestoreJoystickSetup()
{
    // Serial sources are restored only if joystick 0 read OK on the last tick.
    restoreSetup(JoyResult[0] == hub::kJoyOk);
}

// Runs once: a call with joystickThere false still clears restorePending_, so the serial sources
// are not restored later.
void TFSerChannel::restoreSetup(bool joystickThere)
{
    if (!restorePending_)
        return;
    restorePending_ = false;
    const platform::TFormStorage store(kSerChannelSection);
    store.RestoreToolPlacement(this);
    platform::SetChecked(Usedeadzone1, store.ReadBool(Usedeadzone1->objectName()));
    for (QCheckBox *box : {ChkSerChannelActive, ChkExtCmdActive, ChkBoxUseExtCmdInsteadOfRC})
        platform::SetChecked(box, store.ReadBool(box->objectName()));
    if (Usedeadzone1->isChecked())
        JoyInfo[0].dwFlags |= hub::kJoyUseDeadzone;
    else
        JoyInfo[0].dwFlags &= ~hub::kJoyUseDeadzone;
    // A stored code out of range (a damaged file) counts as "no joystick".
    auto code = [&store](int n, int count) {
        const int c = store.ReadInteger(QString::number(n), 0);
        return c >= 0 && c < count ? c : 0;
    };
    for (int j = 0; j < kExternalRows; ++j)
        platform::SetComboIndex(EXTChannel[j], code(12 + j, hub::kExternalSourceCount));
    if (!joystickThere)
        return;
    for (int i = 0; i < kRows; ++i) {
        const int c = code(i, hub::kSerialSourceCount);
        platform::SetComboIndex(CBChannel[i], c);
        // By the menu layout, even codes 2..24 are the "-rel" and "-rel-inv" items, e.g. 2 is
        // X-rel and 8 is Y-rel-inv; such rows start from 0.
        if (c >= 2 && c <= 24 && c % 2 == 0)
            writeRow(i, 0);
    }
}

#include "moc_USerChannel.cpp"
