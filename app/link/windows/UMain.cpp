/*
 * Builds the main window from code: the terminal above a bar with the port lamp, the port and
 * speed choosers and the command buttons, plus the terminal's pop-up menu and the recent-files
 * menu, all wired to their handlers. The constructor sets up the translator, the port callbacks
 * and the language, taken from the stored file and the command line. Stored settings come back at
 * the first show, and FormPaint then calls FirstShow once when it is set. The chosen port's path
 * lives in ComComboBox1's "Text" property and its list place in its "Tag"; both are written to
 * FormStorage1 on close, or by the destructor when a restore was never saved. BDebugClick opens
 * the chosen port, shows the hub modally and then writes the link's status to the terminal.
 */
#include "UMain.h"

#include "link/protocol/ProgramVersion.h"
#include "platform/TextFormat.h"
#include "platform/widgets/ProgramControl.h"
#include "FormTag.h"
#include "USVToolConfig.h"
#include "UUpdate.h"

#include "common/translation/MultiLang.h"
#include "link/model/LinkNeeds.h"
#include "platform/Cp1252.h"
#include "platform/Delay.h"
#include "platform/Dialogs.h"
#include "platform/FirstUse.h"
#include "platform/PortList.h"
#include "platform/ProgramFolder.h"
#include "platform/widgets/ElidedLabel.h"
#include "platform/widgets/OnScreen.h"
#include "platform/widgets/PortChooser.h"
#include "platform/widgets/SetFromCode.h"
#include "platform/widgets/StandardIcons.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

#include <new>
#include <stdexcept>

TFMain *FMain = nullptr;
// True until the first show or paint runs FormPaint. showEvent restores settings only while it is
// set, so later shows keep the user's changes.
bool StartupPending = true;
// Mirrors the AVR Program Verify tick: AVRVerify1Click and the first show copy it here. It starts
// true to match the item's design tick.
bool AvrVerify = true;
// Set from the port's rate on each speed change. It starts at 57600, the speed list's first entry.
platform::BaudRate SavedBaud = platform::BaudRate::br57600;
const char *const kProductWebAddress = "www.skyvane-copter.de";

namespace {

// How long FormClose waits, after closing the port and stopping the map timer, before the window
// goes.
constexpr int kCloseWaitMs = 1000;
// The port set at construction. RefreshPorts never adds it as a path of the user's own, so it is
// listed only when the system lists it.
const char *const kDefaultPort = "/dev/ttyUSB0";
} // namespace

// The port's reason alone ("No such file or directory") does not say which
// of the user's devices it is about.
QString PortOpenError(const platform::TComPort &port)
{
    // Example: "/dev/ttyUSB1" failing with "No such file or directory" reads "Can't open comport
    // /dev/ttyUSB1: No such file or directory".
    return QStringLiteral("Can't open comport %1: %2").arg(port.Port(), port.ErrorString());
}

namespace {

// Adds an action with an object name; a checkable item starts unticked unless its caller ticks it.
QAction *MenuItem(QMenu *menu, const char *name, const QString &caption, bool checkable = false)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(name);
    a->setCheckable(checkable);
    return a;
}

QAction *Separator(QMenu *menu, const char *name)
{
    QAction *a = menu->addSeparator();
    a->setObjectName(name);
    return a;
}

} // namespace

// The dialog's start: its file when it has one, else its folder.
static QString DialogStart(const TFileDialog &d) { return d.FileName.isEmpty() ? d.InitialDir : d.FileName; }

// A chosen file becomes the dialog's FileName.
static bool Chosen(TFileDialog &d, const QString &name)
{
    // An empty answer means no file was chosen: FileName keeps its old value and the call answers
    // false.
    if (name.isEmpty())
        return false;
    d.FileName = name;
    return true;
}

bool TFileDialog::ExecuteOpen(QWidget *owner)
{
    return Chosen(*this, platform::Dialogs().OpenFileName(owner, Title, DialogStart(*this), platform::QtFileFilter(Filter)));
}

bool TFileDialog::ExecuteSave(QWidget *owner)
{
    // A name typed without an extension gets the dialog's default one.
    QString ext = DefaultExt;
    // Example: DefaultExt "*.cid" becomes "cid" before it is passed to the save dialog.
    ext.remove(QLatin1String("*")).remove(QLatin1Char('.'));
    return Chosen(*this, platform::Dialogs().SaveFileName(owner, Title, DialogStart(*this), platform::QtFileFilter(Filter), ext));
}

bool DailyCheckDue(const QString &checkKeyTranslation, bool checkBoxTicked, double nowDays, double lastCheckDays)
{
    // Due only when the translated key is not "NO", the box is ticked and more than one day has
    // passed. Example: last check 45000.2 and now 45001.3 gives 1.1 > 1.0, so a check is due; now
    // 45001.1 gives 0.9, so it is not.
    return checkKeyTranslation != QLatin1String("NO") && checkBoxTicked && nowDays - lastCheckDays > 1.0;
}

double DateTimeToDays(const QDateTime &dt)
{
    // Local wall-clock time, counted in days from 1899-12-30.
    const QDateTime local = dt.toLocalTime();
    // Whole days from the date plus the fraction of the day: 6:00 adds 21600000 / 86400000 = 0.25.
    return double(QDate(1899, 12, 30).daysTo(local.date())) + local.time().msecsSinceStartOfDay() / 86400000.0;
}

// Maps the speed list's place to the rate and the hub's two minimum intervals in ms. The order
// follows CBBaudrate's items, so index 1 is 256000, not 115200. An unknown index gives 57600 with
// intervals of 0, which CBBaudrateChange takes as "leave the hub's intervals as they are".
TFMain::SpeedEntry TFMain::SpeedForIndex(int index)
{
    using platform::BaudRate;
    switch (index) {
    case 0: return {BaudRate::br57600, 50, 250};
    case 1: return {BaudRate::br256000, 50, 250};
    case 2: return {BaudRate::br115200, 50, 250};
    case 3: return {BaudRate::br38400, 150, 300};
    case 4: return {BaudRate::br19200, 250, 350};
    case 5: return {BaudRate::br9600, 500, 500};
    default: return {BaudRate::br57600, 0, 0};
    }
}

TFMain::TFMain(boardlink::FrameLink &link, boardlink::Bootloader &flash, QWidget *parent)
    : QMainWindow(parent)
    , Link(link)
    , Flash(flash)
{
    // 1. The window and its components.
    setObjectName("FMain");
    setWindowTitle("0");
    MultiLang = new TMultiLang(this);
    // Registered as the program's translator at once, so windows built from here on can use it.
    // The destructor clears the registration after deleting it.
    SetProgramTranslator(MultiLang);
    MultiLang->setObjectName("MultiLang");
    MultiLang->SetLogTextOnly(false);
    MultiLang->SetStrings({"Caption", "Hint", "Lines", "Items", "Text"});
    // The link gets this window as its environment now and loses it in the destructor, since the
    // link outlives the window.
    Link.SetEnvironment(this);
    ComPort1.SetPort(kDefaultPort);
    // Two stop bits by default. ComPort1BeforeOpen sets the count again before each opening,
    // depending on the "/comp_io" switch.
    ComPort1.SetStopBits(2);
    ComPort1.OnBeforeOpen = [this] { ComPort1BeforeOpen(); };
    ComPort1.OnError = [this](int errors) { ComPort1Error(errors); };
    // The lamp follows the port however it was opened or closed (reconnect, bootloader...).
    ComPort1.OnAfterOpen = [this] {
        Link.NotePortOpened();
        UpdateComLed();
    };
    ComPort1.OnAfterClose = [this] { UpdateComLed(); };
    // The lamp also follows the link's watch for a lost port, which changes without the port being
    // opened or closed.
    connect(&Link, &boardlink::FrameLink::PortWatchChanged, this, [this] { UpdateComLed(); });

    buildControls();
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(1000);
    TimerStartDebug = new QTimer(this);
    TimerStartDebug->setObjectName("TimerStartDebug");
    // A 1 ms single shot. The first show starts it last, and its timeout hides this window and
    // opens the hub through BDebugClick.
    TimerStartDebug->setInterval(1);
    TimerStartDebug->setSingleShot(true);
    OpenDialog2.Filter = boardlink::kFirmwareFileFilter;
    OpenDialog2.Title = boardlink::FirmwareDialogTitle();
    SaveDialog1.DefaultExt = "*.cid";
    SaveDialog1.Filter = "Lens Board data file (*.cid)|*.cid";
    SaveDialog1.Title = "Save Lens Board data file...";
    OpenDialog3.DefaultExt = "*.cid";
    OpenDialog3.Filter = "Lens-Board data file (*.cid)|*.cid";
    OpenDialog3.Title = "Load Lens-Board data file...";

    buildMenus();
    connectHandlers();

    // 2. The stored values are read straight from the store (StoredValue).
    // 3. The version.
    VersionText = kProgramVersion;

    // 4. Language from the stored language file.
    const QString s = StoredValue(Languagefile).toString();
    // A stored name that does not start with "Auto" carries the language code at characters 9 and
    // 10; an "Auto..." entry forces no language here.
    if (!s.startsWith(QLatin1String("Auto")))
        MultiLang->SetForceLang(s.mid(9, 2));

    // 5. Command line.
    bool extUpdate = false;
    for (const QString &param : program::Arguments()) {
        // Switches match without regard to case and anywhere in an argument, so "/LANG_de" counts
        // too.
        const QString p = param.toLower();
        if (p.contains(QLatin1String("/debug_lang")))
            MultiLang->SetLogTextOnly(false);
        if (p.contains(QLatin1String("/ext_update")))
            extUpdate = true;
        if (p.contains(QLatin1String("/lang_"))) {
            const QString u = param.toUpper();
            // Only an argument of exactly 8 characters is taken: "/lang_DE" forces "DE", while
            // "/lang_DEU" brings up the error message.
            if (u.size() == 8)
                MultiLang->SetForceLang(u.mid(6, 2));
            else
                platform::ShowMessage(this, "Languagecode has to be 2 characters log. Example: /lang_DE", "ERROR",
                                      platform::MsgIcon::Error, platform::MB_OK);
        }
    }
    // The address field's Tag is 1 with "/ext_update" and 0 otherwise. The first show hides the
    // field and sets it to 0 while the Tag is 0.
    SetTag(SLAdresse, extUpdate ? 1 : 0);

    // 6. Translate the window: the language file opens now.
    MultiLang->TranslateForm(this);

    // 7. The map window, its global set before its constructor runs.
    boardlink::Needs().CreateMapWindow(this);

    // 8. No frame received yet.
    LastFrameAddress = 255;
    // 255 is not one of the named board addresses, so BDebugClick prints "Connected to address
    // 255" until a frame arrives.
    LastLabelAddress = 255;
}

// The terminal, the port lamp and chooser, the speed list and the buttons.
void TFMain::buildControls()
{
    PTerm = new QWidget(this);
    PTerm->setObjectName("PTerm");
    PTerm->setContextMenuPolicy(Qt::CustomContextMenu);
    ComTerminal1 = new platform::TComTerminal(PTerm);
    ComTerminal1->setObjectName("ComTerminal1");
    ComTerminal1->SetComPort(&ComPort1);
    // Typed keys are raw bytes like any other: "RX only", a pending write
    // failure and the reconnect after a failed write apply to them too.
    ComTerminal1->WriteHook = [this](const QByteArray &bytes) { Link.WriteRawBytes(bytes); };
    ComTerminal1->SetSize(25, 90);
    ComTerminal1->setContextMenuPolicy(Qt::CustomContextMenu);
    Panel1 = new QWidget(PTerm);
    Panel1->setObjectName("Panel1");
    // At least its first height; higher where the font needs it.
    Panel1->setMinimumHeight(40);
    Panel1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    ComLed1 = new QToolButton(Panel1);
    ComLed1->setObjectName("ComLed1");
    ComLed1->setToolTip("open & close comport");
    // Its lamp is an icon: as large as the style draws icons, in any font.
    const int lampSide = std::max(22, ComLed1->iconSize().height() + 4);
    ComLed1->setFixedSize(lampSide, lampSide);
    ComComboBox1 = new QComboBox(Panel1);
    ComComboBox1->setObjectName("ComComboBox1");
    ComComboBox1->setEditable(true);
    ComComboBox1->setInsertPolicy(QComboBox::InsertAtBottom);
    ComComboBox1->setMinimumWidth(170);
    // A long device path is cut in the box and whole in its tip.
    platform::HoldComboWidth(ComComboBox1, 16);
    CBBaudrate = new QComboBox(Panel1);
    CBBaudrate->setObjectName("CBBaudrate");
    // The order of these items is the index SpeedForIndex reads; a change here must be made there
    // too.
    CBBaudrate->addItems({"57600 (Default)", "256000", "115200", "38400", "19200", "9600"});
    BDebug = new QPushButton("to  DO-Ruzi...", Panel1);
    BDebug->setObjectName("BDebug");
    BLanguage = new QToolButton(Panel1);
    BLanguage->setObjectName("BLanguage");
    BLanguage->setIcon(platform::StandardIcon(QStyle::SP_FileDialogInfoView, this));
    BLanguage->setToolTip("Change language...");
    BCheckUpdate = new QToolButton(Panel1);
    BCheckUpdate->setObjectName("BCheckUpdate");
    BCheckUpdate->setIcon(platform::StandardIcon(QStyle::SP_BrowserReload, this));
    BCheckUpdate->setToolTip("Online Versions...");
    BReset = new QToolButton(Panel1);
    BReset->setObjectName("BReset");
    BReset->setIcon(platform::StandardIcon(QStyle::SP_MediaSkipBackward, this));
    BReset->setToolTip("Reset Controller...");
    Button2 = new QPushButton("Update Software (serial)...", Panel1);
    Button2->setObjectName("Button2");
    Button2->setToolTip("normal firmware update...");
    QFont bold = Button2->font();
    bold.setBold(true);
    Button2->setFont(bold);
    Button2->setContextMenuPolicy(Qt::CustomContextMenu);
    Button1 = new QPushButton("FLASH Bootloader (ISP)...", Panel1);
    Button1->setObjectName("Button1");
    Button1->setToolTip("Flash bootloader...");
    Button1->hide();
    SLAdresse = new QLabel("Address:", Panel1);
    SLAdresse->setObjectName("SLAdresse");
    SLAdresse->setFont(bold);
    // 0 until the constructor sets it from "/ext_update", after this returns.
    SetTag(SLAdresse, 0);
    SEAdresse = new QSpinBox(Panel1);
    SEAdresse->setObjectName("SEAdresse");
    // Addresses 0 to 26. The first show resets the value to 0 when it hides the field.
    SEAdresse->setRange(0, 26);
    SEAdresse->setToolTip("0 is default");

    auto *bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(4, 2, 4, 2);
    for (QWidget *w : std::initializer_list<QWidget *>{ComLed1, ComComboBox1, CBBaudrate, BDebug, BLanguage,
                                                       BCheckUpdate, BReset, Button2, Button1, SLAdresse, SEAdresse})
        bar->addWidget(w);
    bar->addStretch();
    auto *v = new QVBoxLayout(PTerm);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(ComTerminal1);
    v->addWidget(Panel1);
    setCentralWidget(PTerm);
    // The terminal's normal height. ApplyTerminalSize switches between this 449 and 898 for the
    // big terminal.
    ComTerminal1->setFixedHeight(449);
    resize(769, 521);
}

// The terminal's pop-up menu, the button's recent-files menu and its manager.
void TFMain::buildMenus()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    AutoUpdate1 = MenuItem(PopupMenu1, "AutoUpdate1", "Auto Update", true);
    STRxspeedup1 = MenuItem(PopupMenu1, "STRxspeedup1", "Highest Transfer Speed", true);
    AVRVerify1 = MenuItem(PopupMenu1, "AVRVerify1", "AVR Program Verify", true);
    // Ticked by design; the stored value may change it. The global AvrVerify starts true to match.
    AVRVerify1->setChecked(true);
    ExtendedUpdate1 = MenuItem(PopupMenu1, "ExtendedUpdate1", "Extended Update");
    N7 = Separator(PopupMenu1, "N7");
    N7->setVisible(false);
    LimitedDatalink1 = MenuItem(PopupMenu1, "LimitedDatalink1", "Limited Datalink", true);
    N8 = Separator(PopupMenu1, "N8");
    GSMconnecttoSV1 = MenuItem(PopupMenu1, "GSMconnecttoSV1", "GSM Connect To SV (Dial...)");
    GSMHangUp1 = MenuItem(PopupMenu1, "GSMHangUp1", "GSM Disconnect (Hang up)");
    GSMcommunication1 = MenuItem(PopupMenu1, "GSMcommunication1", "GSM Communication Link Active", true);
    // Cannot be clicked: it is ticked and unticked only through SetGsmOn.
    GSMcommunication1->setEnabled(false);
    // The GSM items start hidden. The first show makes them visible when a marker file lies beside
    // the program.
    for (QAction *a : {N8, GSMconnecttoSV1, GSMHangUp1, GSMcommunication1})
        a->setVisible(false);
    N5 = Separator(PopupMenu1, "N5");
    Bigterminalwindow1 = MenuItem(PopupMenu1, "Bigterminalwindow1", "Big Terminal", true);
    AddLineFeed1 = MenuItem(PopupMenu1, "AddLineFeed1", "Add LineFeed", true);
    N1 = Separator(PopupMenu1, "N1");
    Changelanguage1 = MenuItem(PopupMenu1, "Changelanguage1", "Change language...");
    N2 = Separator(PopupMenu1, "N2");
    N2->setVisible(false);
    FLASHBootloaderISP1 = MenuItem(PopupMenu1, "FLASHBootloaderISP1", "FLASH Bootloader (ISP)...");
    FLASHBootloaderISP1->setShortcut(QKeySequence(Qt::Key_F10));
    FLASHBootloaderISP1->setVisible(false);
    N4 = Separator(PopupMenu1, "N4");
    ActivateJetiupdatemode1 = MenuItem(PopupMenu1, "ActivateJetiupdatemode1", "Activate Jeti update mode...");
    JeitBoxemulation1 = MenuItem(PopupMenu1, "JeitBoxemulation1", "JetiBox emulation...");
    N6 = Separator(PopupMenu1, "N6");
    ActivateHoTTupdatemode1 = MenuItem(PopupMenu1, "ActivateHoTTupdatemode1", "Activate HoTT update mode...");
    N3 = Separator(PopupMenu1, "N3");
    ReadLensBoardData = MenuItem(PopupMenu1, "ReadLensBoardData", "Export Lens-Board data to file...");
    WriteLensBoardData = MenuItem(PopupMenu1, "WriteLensBoardData", "Import  Lens-Board data from file...");
    // Shown only while the last frame came from the Lens-Board; PopupMenu1Popup and
    // SetLensBoardItemsVisible switch them.
    ReadLensBoardData->setVisible(false);
    WriteLensBoardData->setVisible(false);

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName("PopupMenu2");
    Lastopenedfiles1 = PopupMenu2->addMenu("Recent files...");
    Lastopenedfiles1->setObjectName("Lastopenedfiles1");
    Lastopenedfiles1->menuAction()->setObjectName("Lastopenedfiles1");
    Lastopenedfiles1->setEnabled(false);
    MRUManager1 = new TMRUManager(this);
    MRUManager1->setObjectName("MRUManager1");
    MRUManager1->SetRecentMenu(Lastopenedfiles1);
    MRUManager1->OnClick = [this](const QString &name) { MRUManager1Click(name); };
}

void TFMain::connectHandlers()
{
    connect(PTerm, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        // The Lens-Board items are set before the menu pops up, here and again in aboutToShow.
        PopupMenu1Popup();
        PopupMenu1->popup(PTerm->mapToGlobal(p));
    });
    connect(ComTerminal1, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        PopupMenu1Popup();
        PopupMenu1->popup(ComTerminal1->mapToGlobal(p));
    });
    connect(Button2, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu2->popup(Button2->mapToGlobal(p)); });
    connect(ComLed1, &QToolButton::clicked, this, [this] { ComLed1Click(); });
    connect(ComComboBox1, &QComboBox::textActivated, this, [this](const QString &text) {
        // A pick (or a typed device path) goes to the port at once.
        ComPort1.SetPort(text.trimmed());
        ComComboBox1Change();
    });
    // Each index change closes an open port, sets the new speed and reopens the port
    // (CBBaudrateChange).
    connect(CBBaudrate, &QComboBox::currentIndexChanged, this, [this] { CBBaudrateChange(); });
    connect(BDebug, &QPushButton::clicked, this, [this] { BDebugClick(); });
    connect(BLanguage, &QToolButton::clicked, this, [this] { Changelanguage1Click(); });
    connect(BCheckUpdate, &QToolButton::clicked, this, [this] { BCheckUpdateClick(); });
    connect(BReset, &QToolButton::clicked, this, [this] { BResetClick(); });
    connect(TimerStartDebug, &QTimer::timeout, this, [this] { TimerStartDebugTimer(); });
    connect(AutoUpdate1, &QAction::triggered, this, [this] { AutoUpdate1Click(); });
    connect(STRxspeedup1, &QAction::triggered, this, [this] { STRxspeedup1Click(); });
    connect(AVRVerify1, &QAction::triggered, this, [this] { AVRVerify1Click(); });
    connect(ExtendedUpdate1, &QAction::triggered, this, [this] { ExtendedUpdate1Click(); });
    connect(LimitedDatalink1, &QAction::triggered, this, [this] { LimitedDatalink1Click(); });
    connect(Bigterminalwindow1, &QAction::triggered, this, [this] { Bigterminalwindow1Click(); });
    connect(AddLineFeed1, &QAction::triggered, this, [this] { AddLineFeed1Click(); });
    connect(Changelanguage1, &QAction::triggered, this, [this] { Changelanguage1Click(); });
    InitFirmwareUpdate();
    InitIsp();
    InitSpecialModes();
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this] { PopupMenu1Popup(); });
    // Cleared here; the constructor sets it from kProgramVersion right after this returns.
    VersionText.clear();
    GsmLinkMode = false;
    // The port list is filled at the first show (RestoreStoredProperties),
    // where the stored choice is applied to it, nothing reads it before; the
    // system lists the ports meanwhile.
    m_portsAtStart = program::SerialPortsSoon();
}

TFMain::~TFMain()
{
    // Saved here only when restored and not saved since: a start that ends
    // before the first show must not overwrite the user's settings with the
    // design values.
    if (m_settingsRestored && !m_settingsSaved)
        SaveStoredProperties();
    // The terminal lets go of the port and the port's callbacks are cleared before the close. This
    // way closing calls no handler of a window that is being destroyed.
    ComTerminal1->SetComPort(nullptr);
    ComPort1.OnBeforeOpen = nullptr;
    ComPort1.OnAfterOpen = nullptr;
    ComPort1.OnAfterClose = nullptr;
    ComPort1.OnError = nullptr;
    // A port with a fault is left alone here, as it is in FormClose.
    if (!Link.PortFault)
        ComPort1.Close();
    // The link and the dialogue outlive this window.
    Flash.SetEnvironment(nullptr);
    Link.SetEnvironment(nullptr);
    // The map window goes with the main window, the translator (and its log) last.
    boardlink::Needs().DestroyMapWindow();
    // Deleted before the registration is cleared. GetText checks MultiLang, so once it is gone it
    // answers with the text itself.
    delete MultiLang;
    MultiLang = nullptr;
    SetProgramTranslator(nullptr);
}

QString TFMain::GetText(const QString &text) const { return MultiLang ? MultiLang->GetText(text) : text; }

QString TFMain::RunningCaption() const { return windowTitle(); }

void TFMain::StoreLastUpdateCheck(double days) { SetStoredValue(LastUpdateCheck, days); }

QString TFMain::StoredLanguage() const { return StoredValue(Languagefile).toString(); }

void TFMain::StoreLanguage(const QString &file) { SetStoredValue(Languagefile, file); }

QStringList TFMain::ListedPorts() const
{
    QStringList ports;
    for (int i = 0; i < ComComboBox1->count(); ++i)
        ports << ComComboBox1->itemText(i);
    return ports;
}

QString TFMain::ChosenPort() const { return ComComboBox1->property("Text").toString(); }

int TFMain::ChosenPortIndex() const { return ComComboBox1->property("Tag").toInt(); }

void TFMain::ChoosePort(const QString &port)
{
    // The path is the choice; the index is kept for older settings.
    ComComboBox1->setProperty("Tag", port.isEmpty() ? -1 : ComComboBox1->findText(port));
    ComComboBox1->setProperty("Text", port);
}

// ---- stored settings ----

QVariant TFMain::StoredValue(int index) const
{
    // Each value has its key and default. The installer version defaults to "0", which differs
    // from kProgramVersion, so a first start shows the terms. The last check defaults to 0 days,
    // so the first daily check is due.
    switch (index) {
    case InstallerVersion: return FormStorage1.ReadString("InstallerVersion", "0");
    case LastUpdateCheck: return FormStorage1.ReadFloat("LastUpdateCheck", 0.0);
    case Languagefile: return FormStorage1.ReadString("Languagefile", QString());
    case AlwaysExtendedSettings: return FormStorage1.ReadBool("AlwaysExtendedSettings", false);
    // Any other index answers an invalid QVariant.
    default: return QVariant();
    }
}

void TFMain::SetStoredValue(int index, const QVariant &value)
{
    // Names are taken by index, so index 0 writes "InstallerVersion". Indexes outside 0 to 3 are
    // ignored, and each write is flushed at once.
    static const char *const names[] = {"InstallerVersion", "LastUpdateCheck", "Languagefile", "AlwaysExtendedSettings"};
    if (index < 0 || index > 3)
        return;
    FormStorage1.SetValue(names[index], value);
    FormStorage1.Flush();
}

void TFMain::RestoreStoredProperties()
{
    // The position comes back; the size is the window's own (the first show
    // and "Big Terminal" set it), so it cannot shrink from start to start.
    const QSize designSize = size();
    // Centred on the screen until the user has placed it.
    platform::CentreOnScreen(this);
    FormStorage1.RestorePlacement(this);
    // Example: with a stored placement of 900×700 and 769×521 before the restore, the window moves
    // to its stored place and then goes back to 769×521.
    resize(designSize);
    ComPort1.SetPort(FormStorage1.ReadString("ComPort1.Port", ComPort1.Port()));
    OpenDialog1.InitialDir = FormStorage1.ReadString("OpenDialog1.InitialDir", OpenDialog1.InitialDir);
    OpenDialog2.InitialDir = FormStorage1.ReadString("OpenDialog2.InitialDir", OpenDialog2.InitialDir);
    AutoUpdate1->setChecked(FormStorage1.ReadBool("AutoUpdate1.Checked", AutoUpdate1->isChecked()));
    STRxspeedup1->setChecked(FormStorage1.ReadBool("STRxspeedup1.Checked", STRxspeedup1->isChecked()));
    AVRVerify1->setChecked(FormStorage1.ReadBool("AVRVerify1.Checked", AVRVerify1->isChecked()));
    Bigterminalwindow1->setChecked(FormStorage1.ReadBool("Bigterminalwindow1.Checked", Bigterminalwindow1->isChecked()));
    AddLineFeed1->setChecked(FormStorage1.ReadBool("AddLineFeed1.Checked", AddLineFeed1->isChecked()));
    // Tags default to 0: the first speed and the first listed port.
    SetTag(CBBaudrate, FormStorage1.ReadInteger("CBBaudrate.Tag", 0));
    SetTag(ComComboBox1, FormStorage1.ReadInteger("ComComboBox1.Tag", 0));
    // The chosen port by path; settings of older versions have only the
    // index, and their port name stands for a choice (-1: none was made).
    QVariant chosen;
    if (FormStorage1.Contains("ComComboBox1.Text"))
        chosen = FormStorage1.ReadString("ComComboBox1.Text");
    else if (FormStorage1.Contains("ComPort1.Port") && Tag(ComComboBox1) >= 0)
        chosen = ComPort1.Port();
    // An invalid QVariant means no choice was made; SaveStoredProperties then writes no
    // "ComComboBox1.Text" key.
    ComComboBox1->setProperty("Text", chosen);
    MRUManager1->LoadFrom(FormStorage1);
    // The list is filled only now, once ComPort1's stored path is known, so a path of the user's
    // own is kept in it.
    RefreshPorts();
    // Marks a restore that has not been saved yet. The destructor saves it when the window never
    // closes normally.
    m_settingsRestored = true;
    m_settingsSaved = false;
}

void TFMain::SaveStoredProperties()
{
    FormStorage1.SavePlacement(this);
    FormStorage1.WriteString("ComPort1.Port", ComPort1.Port());
    FormStorage1.WriteString("OpenDialog1.InitialDir", OpenDialog1.InitialDir);
    FormStorage1.WriteString("OpenDialog2.InitialDir", OpenDialog2.InitialDir);
    FormStorage1.WriteBool("AutoUpdate1.Checked", AutoUpdate1->isChecked());
    FormStorage1.WriteBool("STRxspeedup1.Checked", STRxspeedup1->isChecked());
    FormStorage1.WriteBool("AVRVerify1.Checked", AVRVerify1->isChecked());
    FormStorage1.WriteBool("Bigterminalwindow1.Checked", Bigterminalwindow1->isChecked());
    FormStorage1.WriteBool("AddLineFeed1.Checked", AddLineFeed1->isChecked());
    FormStorage1.WriteInteger("CBBaudrate.Tag", Tag(CBBaudrate));
    FormStorage1.WriteInteger("ComComboBox1.Tag", Tag(ComComboBox1));
    if (ComComboBox1->property("Text").isValid())
        FormStorage1.WriteString("ComComboBox1.Text", ComComboBox1->property("Text").toString());
    MRUManager1->SaveTo(FormStorage1);
    FormStorage1.Flush();
    // Keeps the destructor from saving a second time after closeEvent has saved.
    m_settingsSaved = true;
}

// ---- events ----

void TFMain::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    // Stored values come back only at the first show, before FormPaint clears StartupPending.
    if (StartupPending)
        RestoreStoredProperties();
    FormPaint();
}

void TFMain::paintEvent(QPaintEvent *e)
{
    QMainWindow::paintEvent(e);
    // Every paint calls FormPaint; after the first one it returns at once.
    FormPaint();
}

// The start timer hides this window for the hub 1 ms after the first show.
// Should the window system expose the window before the timer's turn, the
// hub opens then: painting a window that is hidden at once only keeps the
// user waiting for the hub.
bool TFMain::eventFilter(QObject *watched, QEvent *e)
{
    // Reacts only to an expose of this window's own native window while the start timer is still
    // pending. FormPaint installs the filter.
    if (e->type() == QEvent::Expose && watched == windowHandle() && TimerStartDebug->isActive()) {
        TimerStartDebugTimer();
        // The timer's handler hides the window, so the expose is swallowed and the hidden window
        // is not painted. If the hub or a port error showed the window again, the expose goes on.
        return !isVisible();
    }
    return QMainWindow::eventFilter(watched, e);
}

void TFMain::closeEvent(QCloseEvent *e)
{
    // The close is refused while MayEndProgram answers false; the window then stays open.
    if (!boardlink::Needs().MayEndProgram()) {
        e->ignore();
        return;
    }
    FormClose();
    // Saved after FormClose, which has already closed the port and waited its second.
    SaveStoredProperties();
    ClosedForGood = true;
    e->accept();
    program::RequestQuit();
}

void TFMain::FormClose()
{
    // Stops waiting for a lost port before the port is closed.
    Link.StopPortWatch(false);
    if (!Link.PortFault) {
        try {
            // Errors while closing are swallowed, so the window closes anyway.
            ComPort1.Close();
        } catch (...) {
        }
    }
    boardlink::Needs().StopMapTimer();
    // Pending events run first, then the wait of kCloseWaitMs (1000 ms).
    platform::ProcessMessages();
    platform::Delay(kCloseWaitMs);
}

// ---- the first show ----

void TFMain::FormPaint()
{
    // 1.
    if (!StartupPending)
        return;
    // Cleared before anything else, so the shows and paints that the start itself causes do not
    // run it again.
    StartupPending = false;
    platform::ProcessMessages();
    // The filter lets an early expose open the hub (see eventFilter).
    if (QWindow *window = windowHandle())
        window->installEventFilter(this);
    if (FirstShow)
        FirstShow();
}

// ---- commands ----

void TFMain::RefreshPorts()
{
    // Rebuilds the list and keeps the current text. The text stays at its old place if that place
    // still holds it, else it moves to its new place, else it stays as typed.
    const QString typed = ComComboBox1->currentText();
    const int index = ComComboBox1->currentIndex();
    // All of the box's signals are blocked during the rebuild, so clearing and refilling triggers
    // no handler.
    const QSignalBlocker block(ComComboBox1);
    QStringList names = m_portsAtStart.valid() ? m_portsAtStart.get() : program::SerialPorts();
    // A device path of the user's own (a pseudo-terminal, say) stays listed.
    if (!ComPort1.Port().isEmpty() && !names.contains(ComPort1.Port()) && ComPort1.Port() != kDefaultPort)
        names << ComPort1.Port();
    ComComboBox1->clear();
    ComComboBox1->addItems(names);
    if (index >= 0 && index < ComComboBox1->count() && ComComboBox1->itemText(index) == typed)
        ComComboBox1->setCurrentIndex(index);
    else
        ComComboBox1->setCurrentIndex(ComComboBox1->findText(typed));
    // findText gives -1 for a text no longer listed, so the edit text is put back by hand.
    if (ComComboBox1->currentIndex() < 0)
        ComComboBox1->setEditText(typed);
}

void TFMain::ComComboBox1Change()
{
    // Records the pick as a list place and a trimmed path: the pair SaveStoredProperties writes
    // and ChosenPort and ChosenPortIndex read.
    SetTag(ComComboBox1, ComComboBox1->currentIndex());
    ComComboBox1->setProperty("Text", ComComboBox1->currentText().trimmed());
}

void TFMain::UpdateComLed()
{
    // The port callbacks are set before buildControls makes the lamp; until then there is nothing
    // to light.
    if (!ComLed1)
        return;
    const bool open = ComPort1.Connected();
    // A lost port the link waits for glows amber until it is back or the user closes it.
    const bool watching = !open && Link.WatchingPort();
    // Three states: bright green when open, amber while the link watches a lost port, dark green
    // when closed.
    ComLed1->setStyleSheet(open       ? "background-color: rgb(0,220,0); border-radius: 10px;"
                           : watching ? "background-color: rgb(230,160,0); border-radius: 10px;"
                                      : "background-color: rgb(0,70,0); border-radius: 10px;");
    ComLed1->setProperty("Lit", open);
    ComLed1->setProperty("Watching", watching);
    // While watching, the normal tip is kept in "HintBeforeWatch" and put back afterwards. A valid
    // property marks that the swap was made, so repeated calls never store the watch tip as the
    // normal one.
    const QVariant hint = ComLed1->property("HintBeforeWatch");
    if (watching && !hint.isValid()) {
        ComLed1->setProperty("HintBeforeWatch", ComLed1->toolTip());
        ComLed1->setToolTip(GetText("Connection lost: waiting for the port to come back (click to close it)"));
    } else if (!watching && hint.isValid()) {
        ComLed1->setToolTip(hint.toString());
        ComLed1->setProperty("HintBeforeWatch", QVariant());
    }
}

void TFMain::ComLed1Click()
{
    // The lost port the link waits for: the click closes it for good.
    if (Link.WatchingPort()) {
        // Stops the watch; the port stays closed and the lamp goes dark.
        Link.StopPortWatch();
        UpdateComLed();
        return;
    }
    RefreshPorts();
    // The port takes the box's text before it connects, so a typed path is used even without
    // Enter.
    if (!PortChoice().isEmpty())
        ComPort1.SetPort(PortChoice());
    // The terminal opens or closes the port; SetConnected(true) answers false when the opening
    // fails.
    if (ComPort1.Connected()) {
        ComTerminal1->SetConnected(false);
    } else if (!ComTerminal1->SetConnected(true)) {
        // Reported like any error of a command: the port component's message.
        program::ShowException(PortOpenError(ComPort1));
    }
    UpdateComLed();
}

void TFMain::ComPort1BeforeOpen()
{
    // One stop bit with "/comp_io", two otherwise. BDebugClick reports the one-stop-bit case as
    // the compatible IO mode.
    ComPort1.SetStopBits(program::HasSwitch("/comp_io") ? 1 : 2);
}

void TFMain::ComPort1Error(int errors)
{
    // The error bits are shown as a decimal number, so 5 shows "5"; the port is then closed.
    platform::ShowMessage(this, GetText(QString::asprintf("%i", errors)), GetText("Error Comport"),
                          platform::MsgIcon::Error, platform::MB_OK);
    ComPort1.Close();
}

void TFMain::ComPort1Break()
{
    // Qt reports no break condition; kept for the port layers that do.
    platform::ShowMessage(this, GetText("BREAK"), GetText("Error Comport"), platform::MsgIcon::Error,
                          platform::MB_OK);
}

void TFMain::CBBaudrateChange()
{
    // An open port is closed, gets the new rate and is reopened. A closed port only gets the rate
    // for its next opening.
    const bool wasOpen = ComPort1.Connected();
    SetTag(CBBaudrate, CBBaudrate->currentIndex());
    if (wasOpen)
        ComPort1.Close();
    const SpeedEntry e = SpeedForIndex(CBBaudrate->currentIndex());
    ComPort1.SetBaudRate(e.rate);
    // A debugMin of 0 comes only from an unknown index, and the hub then keeps its intervals.
    // Example: index 3 sets 38400 with 150 and 300 ms.
    if (e.debugMin)
        boardlink::Needs().SetHubMinimumIntervals(e.debugMin, e.remoteDisplayMin);
    // Taken back from the port, so it holds the rate the port actually has.
    SavedBaud = ComPort1.GetBaudRate();
    if (wasOpen && !ComPort1.Open())
        program::ShowException(PortOpenError(ComPort1));
    UpdateComLed();
}

void TFMain::TimerStartDebugTimer()
{
    // Stopped first, so eventFilter, which checks isActive, does not run this again.
    TimerStartDebug->stop();
    hide();
    BDebugClick();
}

void TFMain::BDebugClick()
{
    // 1. Open the chosen port.
    if (!PortChoice().isEmpty() && !ComPort1.Connected()) {
        // Opens through the lamp's click, which brings its error message when the opening fails.
        ComLed1Click();
        if (!ComPort1.Connected()) {
            // The error line stands in the terminal; the main window stays in
            // view with it, so the program never runs without a window.
            show();
            raise();
            return;
        }
    }
    // The terminal is marked connected also when the port was already open.
    if (!PortChoice().isEmpty())
        ComTerminal1->SetConnected(true);
    // 2. The hub.
    const int result = boardlink::Needs().ShowHubModal();
    // An abort from the hub leaves the window hidden; any other result shows it again.
    if (result != platform::IDABORT)
        show();
    // 3. - 6. The link's status.
    ComTerminal1->ClearScreen();
    // The speed in bits per second, derived from the port's rate value.
    const int bps = boardlink::BaudRateValue(int(ComPort1.GetBaudRate()));
    QString line;
    // Addresses 1, 2, 3 and 5 have their own translated line, which is then run through FormatText
    // with the speed. Any other address prints its number, 255 while no frame has come.
    switch (LastFrameAddress) {
    case 1: line = GetText("Connected to Helm-Board.\n\r"); break;
    case 2: line = GetText("Connected to Way-Board.\n\r"); break;
    case 3: line = GetText("Connected to NorthBoard.\n\r"); break;
    case 5: line = GetText("Connected to Spin-Board.\n\r"); break;
    default: line = platform::FormatText("Connected to address %d\n\r", {(long long)LastFrameAddress}); break;
    }
    if (LastFrameAddress == 1 || LastFrameAddress == 2 || LastFrameAddress == 3 || LastFrameAddress == 5)
        line = platform::FormatText(line, {(long long)bps});
    TerminalSay(platform::ToCp1252(line), boardlink::kLime);
    TerminalSay(QByteArray("Terminal @") + QByteArray::number(bps) + "\n\r", boardlink::kLime);
    if (ComPort1.StopBits() == 1)
        TerminalSay(platform::ToCp1252(GetText("compatible IO-Mode\n\r")), boardlink::kLime);
}

void TFMain::BResetClick()
{
    SendFrame('R', 0);
    ComTerminal1->ClearScreen();
}

void TFMain::BCheckUpdateClick()
{
    // The online versions window is made on its first use.
    if (!Update)
        platform::Built(FUpdate);
    // The main window is hidden while the modal window runs and shown again afterwards, also when
    // that window could not be built.
    hide();
    if (Update)
        program::ShowModal(Update);
    show();
}

void TFMain::Changelanguage1Click()
{
    // Nothing happens while the tool configuration window does not exist.
    if (ToolConfig)
        program::ShowModal(ToolConfig);
}

// TFMain::MRUManager1Click: with the firmware update in UMainFlash.cpp.

void TFMain::AutoUpdate1Click() { /* the action's tick toggles itself */ }
void TFMain::STRxspeedup1Click() {}

void TFMain::AVRVerify1Click() { AvrVerify = AVRVerify1->isChecked(); }

void TFMain::ExtendedUpdate1Click()
{
    // Only shows the address field and its label; the value stays as it was.
    SLAdresse->show();
    SEAdresse->show();
}

// GsmLinkMode follows the tick.
void TFMain::LimitedDatalink1Click() { GsmLinkMode = LimitedDatalink1->isChecked(); }

void TFMain::ApplyTerminalSize(bool big)
{
    // Big: 60 rows by 300 columns, an 898 px terminal, and a window 973 high at y 16. Normal: 25
    // by 96, 449 px and a 524 high window, moved down to y 16 only when it is above that.
    if (big) {
        ComTerminal1->SetSize(60, 300);
        ComTerminal1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        ComTerminal1->setFixedHeight(898);
        resize(width(), 973);
        move(x(), 16);
    } else {
        ComTerminal1->SetSize(25, 96);
        ComTerminal1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        ComTerminal1->setFixedHeight(449);
        resize(width(), 524);
        if (y() < 16)
            move(x(), 16);
    }
}

void TFMain::Bigterminalwindow1Click() { ApplyTerminalSize(Bigterminalwindow1->isChecked()); }

void TFMain::AddLineFeed1Click() { ComTerminal1->AppendLF = AddLineFeed1->isChecked(); }

void TFMain::PopupMenu1Popup()
{
    // The Lens-Board items show only when the last frame came from the Lens-Board's address.
    const bool lens = LastFrameAddress == boardlink::LensBoard;
    ReadLensBoardData->setVisible(lens);
    WriteLensBoardData->setVisible(lens);
}

// ---- what the link needs ----

QString TFMain::PortChoice() const { return ComComboBox1->currentText().trimmed(); }

void TFMain::TerminalWrite(const QByteArray &text, const QColor &color)
{
    // The colour is set even for empty text, so it carries over to the next write.
    ComTerminal1->SetTextColor(color);
    if (!text.isEmpty())
        ComTerminal1->WriteStr(text);
}

void TFMain::StopAutoUpdateTimer() { Timer1->stop(); }

// False while the GSM item does not exist.
bool TFMain::GsmOn() const { return GSMcommunication1 && GSMcommunication1->isChecked(); }

void TFMain::SetGsmOn(bool on)
{
    if (GSMcommunication1)
        GSMcommunication1->setChecked(on);
}

void TFMain::SetTerminalConnected(bool on)
{
    if (ComTerminal1)
        ComTerminal1->SetConnected(on);
}

void TFMain::AttachTerminalToPort()
{
    if (ComTerminal1)
        ComTerminal1->SetComPort(&ComPort1);
}

void TFMain::SetLensBoardItemsVisible(bool on)
{
    // Each item is skipped while it does not exist.
    for (QAction *item : {ReadLensBoardData, WriteLensBoardData})
        if (item)
            item->setVisible(on);
}

#include "moc_UMain.cpp"
