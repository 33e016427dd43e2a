/*
 * A tool window that shows the mission's points in a table over the shared Mission model, with a
 * left column of buttons, a foldable panel of presets, menus and totals. A new point takes the
 * target point from Needs() and its other cells from the preset edits. The model's own signals
 * keep the caption, the totals and the POI tick current, whoever changed the points. FollowState
 * joins the window to a MissionListState so the chosen row, blinking and POI tick follow the map
 * both ways. Loading reads and checks the whole file and asks MayReplacePoints before the list is
 * cleared; presets and placement go to FormStorage1.
 */
#include "UWaypointList.h"

#include "missions/model/FlightEstimate.h"
#include "missions/model/MissionFiles.h"
#include "missions/model/MissionsNeeds.h"
#include "WaypointListParts.h"

#include "common/translation/MultiLang.h"
#include "platform/DataPath.h"
#include "platform/Dialogs.h"
#include "platform/InitSteps.h"
#include "platform/ProgramFolder.h"
#include "platform/TextFormat.h"
#include "platform/widgets/OnScreen.h"

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

TFWaypointList *FWaypointList = nullptr;
// The row whose label blinked on the last tick, 0 for none; Timer1Timer compares it with the
// current row to notice a change.
int LastBlinkRow = 0;

using missions::Tr;
namespace mp = missions;
using missions::CaptionStrip;
using missions::CellDelegate;
using missions::Glyph;
using missions::GlyphIcon;
using missions::kPresetStripWidth;
using missions::PictureButton;
using missions::TypeButton;

namespace {

// Lower bounds only: buildWindow widens each column to its caption, and the two position columns
// to a full position.
constexpr int kColumnWidths[mp::kColumnCount] = {30, 40, 55, 60, 65, 65, 55, 65, 65, 65, 40, 75, 75};
constexpr int kLeftPanelWidth = 50;
// The header's text inset and its section's border.
constexpr int kHeaderPadding = 2 + 1 + 4;
// The list's first place: this far inside the map's lower left corner.
constexpr int kFirstPlaceInset = 10;
// The title bar height assumed by placeAtFirstShow while the window system has not framed the
// window yet.
constexpr int kTitleAllowance = 32;
// With four per row the seven type buttons fall into a row of four and a row of three.
constexpr int kTypeButtonsPerRow = 4;
// The open presets are never narrower than this, however short their texts.
constexpr int kPresetLeastWidth = 362;
// Blinking alternates 500 and 150 ms; 800 ms is only the interval set at construction, before the
// first tick changes it.
constexpr int kBlinkLongMs = 500, kBlinkShortMs = 150, kBlinkFirstMs = 800;
// Timer2 recomputes the totals once a second, besides the model signals.
constexpr int kTotalsMs = 1000;

// The generator's map-overlay values kept in this window's section.
struct StoredDefault {
    const char *name;
    QVariant value;
};
// Defaults that StoredValue gives when a key is missing, looked up by the exact name.
const StoredDefault kGeneratorValues[] = {
    {"GridCenterX", 0},  {"GridCenterY", 0},   {"DrawGrid", true},  {"DrawRadius", true}, {"Radius1", 100},
    {"Radius2", 250},    {"GridWidth", 100},   {"GridHeight", 100}, {"ColorGrid", 8421504}, {"ColorRadius", 12632256},
};

// A preset edit shows its widest value whole ("-3200.0") in the panel's own
// bold font: the edit field's room beside the style's buttons and frame.
void fitWidestValue(QAbstractSpinBox *edit)
{
    // Polished first so the style sheet's bold font and frame apply before anything is measured.
    edit->ensurePolished();
    QStringList ends;
    // Both ends of the range are measured because the negative end can be wider, as "-3200.0"
    // beats "3200.0".
    if (const auto *whole = qobject_cast<QSpinBox *>(edit))
        ends = {QString::number(whole->minimum()), QString::number(whole->maximum())};
    else if (const auto *decimal = qobject_cast<QDoubleSpinBox *>(edit))
        for (double v : {decimal->minimum(), decimal->maximum()})
            ends << QLocale::c().toString(v, 'f', decimal->decimals());
    const QFontMetrics fm(edit->font());
    int text = 0;
    for (const QString &end : ends)
        text = std::max(text, fm.horizontalAdvance(end));
    QStyleOptionSpinBox option;
    option.initFrom(edit);
    // The style is asked for the edit field inside a probe 100 pixels wide, so 100 minus the field
    // is what the buttons and frame take.
    option.rect = QRect(0, 0, 100, edit->sizeHint().height());
    option.subControls = QStyle::SC_All;
    option.buttonSymbols = edit->buttonSymbols();
    option.frame = edit->hasFrame();
    // For example, a field of 70 in the probe leaves 30 for the frame and buttons; a widest text
    // of 40 then gives 30 + 40 + 5 = 75, never less than 46.
    const int field = edit->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField, edit).width();
    // The line edit's margin of 2 px each side, and the cursor's pixel.
    edit->setFixedWidth(std::max(46, 100 - field + text + 2 * 2 + 1));
}

// Returns the message box's answer; the title is always the translated "ERROR".
int showError(QWidget *owner, const QString &text, platform::MsgIcon icon = platform::MsgIcon::Error)
{
    return platform::ShowMessage(owner, text, Tr(QStringLiteral("ERROR")), icon);
}

const QString kLabelColorKey = QStringLiteral("ColorDialog.Color");
constexpr int kDefaultLabelColor = 0xFFFFFF;

} // namespace

// Static, so the label colour can be read without an instance; it comes from the "PointList"
// section and defaults to white when the key is missing.
QColor TFWaypointList::StoredLabelColor()
{
    const platform::TFormStorage storage(QStringLiteral("PointList"));
    return QColor::fromRgb(QRgb(storage.ReadInteger(kLabelColorKey, kDefaultLabelColor)));
}

void TFWaypointList::FollowState(missions::MissionListState &state)
{
    // Following the same state again does nothing, so its signals are not connected twice.
    if (m_state == &state)
        return;
    m_state = &state;
    // Items revealed before this call are shown at once; later reveals arrive through the signal.
    if (state.SaveToSdItemsShown())
        ShowSaveToSdItems();
    connect(&state, &mp::MissionListState::SaveToSdItemsRevealed, this, &TFWaypointList::ShowSaveToSdItems);
    // What the map told it before it was built: a row chosen then lay in an
    // empty mission, and a hidden list is what a new one is.
    followChosenRow(state.ChosenRow());
    followBlinking(state.Blinking());
    // The tick becomes the OR of both sides and is written back, so both agree before the two-way
    // connections below are made.
    ChkPOI->setChecked(ChkPOI->isChecked() || state.PoiTicked());
    state.SetPoiTicked(ChkPOI->isChecked());
    connect(&state, &mp::MissionListState::RowChosen, this, &TFWaypointList::followChosenRow);
    connect(&state, &mp::MissionListState::BlinkingSet, this, &TFWaypointList::followBlinking);
    // QCheckBox emits toggled only when its state changes, so setting the same value back does not
    // start another round.
    connect(&state, &mp::MissionListState::PoiTickedChanged, ChkPOI, &QCheckBox::setChecked);
    connect(ChkPOI, &QCheckBox::toggled, &state, &mp::MissionListState::SetPoiTicked);
    connect(&state, &mp::MissionListState::HideAsked, this, &QWidget::hide);
}

void TFWaypointList::followChosenRow(int row)
{
    // Rows are 1-based, and SetCurrentRow ignores one outside 1..PointCount, so a row chosen while
    // the mission was empty changes nothing.
    if (CurrentRow() != row)
        SetCurrentRow(row);
}

void TFWaypointList::followBlinking(bool on)
{
    if (on)
        Timer1->start();
    else
        Timer1->stop();
}

TFWaypointList::TFWaypointList(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FWaypointList");
    FormStorage1.BelongTo(this);
    platform::ShowInitStep(4, "Waypointlists");
    // Uses the program-wide mission when Needs() has one; otherwise the window owns a mission of
    // its own.
    m_mission = mp::Needs().ProgramMission();
    if (!m_mission)
        m_mission = new mp::Mission(this);
    // The state is parented to the window so it is deleted with it; FollowState may later point
    // m_state at another one.
    m_state = new mp::MissionListState;
    m_state->setParent(this);
    // A tool window on top of the others.
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint);
    // Built before translation, and translated before fitPresetScroll, so the preset widths are
    // measured on the translated texts.
    buildWindow();
    if (TMultiLang *tr = ProgramTranslator())
        tr->TranslateForm(this);
    // The presets as wide as their translated texts.
    fitPresetScroll();
    // Restored after building, because it writes into the edits and the menu item just made.
    restoreSettings();
    UpdateMissionInfo();
    Exchange.Attach(mp::Needs().Link());
}

TFWaypointList::~TFWaypointList()
{
    // Settings are also saved on destruction, not only when the window is hidden.
    saveSettings();
}

// ---------------------------------------------------------------- building

void TFWaypointList::buildWindow()
{
    // Without autoFillBackground the black Window colour would not be painted behind the child
    // widgets.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    QFont small = font();
    small.setPointSize(8);
    setFont(small);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    buildMenus();
    // The menu bar keeps a light look on the black window.
    MainMenu1->setStyleSheet(QStringLiteral("QMenuBar { background: #e0e0e0; color: black; }"
                                            " QMenuBar::item { background: transparent; }"
                                            " QMenuBar::item:selected { background: #b0c4de; }"));
    outer->setMenuBar(MainMenu1);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    outer->addLayout(row, 1);
    row->addWidget(buildLeftPanel());

    WPList = new QTableView(this);
    WPList->setModel(m_mission);
    WPList->setObjectName("WPList");
    WPList->setToolTip(Tr(QStringLiteral("Use F2 to edit, Enter to apply changes")));
    WPList->verticalHeader()->hide();
    WPList->verticalHeader()->setDefaultSectionSize(18);
    WPList->horizontalHeader()->setDefaultSectionSize(75);
    WPList->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    WPList->horizontalHeader()->setHighlightSections(false);
    WPList->horizontalHeader()->setStretchLastSection(true);
    WPList->setSelectionMode(QAbstractItemView::SingleSelection);
    WPList->setShowGrid(true);
    WPList->setWordWrap(false);
    WPList->setTextElideMode(Qt::ElideRight);
    WPList->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                            | QAbstractItemView::DoubleClicked);
    WPList->setStyleSheet(QStringLiteral(
        "QTableView { background: black; color: silver; font-weight: bold; font-size: 8pt; gridline-color: #404040; }"
        "QHeaderView::section { background: navy; color: silver; font-weight: bold; font-size: 8pt; padding-left: 2px;"
        " border: 0px; border-right: 1px solid #404040; }"));
    // gridWidth sums the final column widths, starting from 20, for the minimum window width set
    // at the end.
    int gridWidth = 20;
    // A column is at least as wide as its caption in the header's bold font,
    // and the two position columns as wide as any position, as the cells
    // draw it (bold, with the style's text margin on either side).
    QFont headerFont = font();
    headerFont.setBold(true);
    const QFontMetrics header(headerFont);
    // The cells' text margin on both sides: the focus frame margin plus one, twice, plus one
    // pixel.
    const int cellMargins = 2 * (WPList->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, WPList) + 1) + 1;
    const int positionWidth = header.horizontalAdvance(QStringLiteral("-179.9999999")) + cellMargins;
    for (int c = 0; c < mp::kColumnCount; ++c) {
        const QString caption = m_mission->headerData(c, Qt::Horizontal).toString();
        // For example, a column of base width 55 whose caption measures 70 gets 70 + 7 = 77.
        int width = std::max(kColumnWidths[c], header.horizontalAdvance(caption) + kHeaderPadding);
        if (c == mp::ColLatitude || c == mp::ColLongitude)
            width = std::max(width, positionWidth);
        WPList->setColumnWidth(c, width);
        gridWidth += width;
    }
    auto *delegate = new CellDelegate(WPList);
    // Pressing Enter in a cell editor refreshes the map markers.
    delegate->onEnter = [this] { RefreshMap(); };
    WPList->setItemDelegate(delegate);
    // The filter catches Return, Enter and focus out on the table; see eventFilter.
    WPList->installEventFilter(this);
    connect(m_mission, &mp::Mission::CellEdited, this, &TFWaypointList::WPListSetEditText);
    // What the grid shows follows the mission, whoever changed it.
    connect(m_mission, &mp::Mission::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { tickPoiIn(first + 1, last + 1); });
    connect(m_mission, &mp::Mission::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to) { tickPoiIn(from.row() + 1, to.row() + 1); });
    // The caption counts the points, whoever added or removed them.
    for (auto rowsChanged : {&mp::Mission::rowsInserted, &mp::Mission::rowsRemoved})
        connect(m_mission, rowsChanged, this, &TFWaypointList::UpdateMissionInfo);
    connect(m_mission, &mp::Mission::modelReset, this, &TFWaypointList::UpdateMissionInfo);
    auto *centre = new QVBoxLayout;
    centre->setSpacing(0);
    centre->addWidget(WPList, 1);
    LStatus = new QLabel(this);
    LStatus->setObjectName("LStatus");
    LStatus->setStyleSheet(QStringLiteral("color: yellow; padding-left: 2px;"));
    // A long path is cut at the window's edge (its tip holds it whole), never widens the window.
    LStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    LStatus->hide();
    centre->addWidget(LStatus);
    row->addLayout(centre, 1);
    // On a low list the presets scroll; the grid beside them keeps its rows.
    PEditScroll = new QScrollArea(this);
    PEditScroll->setObjectName("PEditScroll");
    PEditScroll->setFrameShape(QFrame::NoFrame);
    // With no horizontal bar, fitPresetScroll sets a fixed width that leaves room for the vertical
    // bar.
    PEditScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    PEditScroll->setWidgetResizable(true);
    PEditScroll->setWidget(buildPresetPanel());
    // The viewport paints the Base colour where the presets leave it room.
    QPalette scrollPal = pal;
    scrollPal.setColor(QPalette::Base, Qt::black);
    PEditScroll->setPalette(scrollPal);
    // Fitted here before the event filter below exists; the constructor fits again after
    // translation.
    fitPresetScroll();
    // PEdit's layout requests reach eventFilter, which fits the width again.
    PEdit->installEventFilter(this);
    row->addWidget(PEditScroll);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    // Timer1 is not started here; followBlinking starts and stops it.
    Timer1->setInterval(kBlinkFirstMs);
    connect(Timer1, &QTimer::timeout, this, &TFWaypointList::Timer1Timer);
    Timer2 = new QTimer(this);
    Timer2->setObjectName("Timer2");
    Timer2->setInterval(kTotalsMs);
    connect(Timer2, &QTimer::timeout, this, &TFWaypointList::Timer2Timer);
    // Timer2 runs from construction, whether the window is shown or not.
    Timer2->start();
    // The totals follow the list at once, whoever changed it, not only at the tick.
    connect(m_mission, &mp::Mission::modelReset, this, &TFWaypointList::UpdateTotals);
    for (auto rowsChanged : {&mp::Mission::rowsInserted, &mp::Mission::rowsRemoved})
        connect(m_mission, rowsChanged, this, &TFWaypointList::UpdateTotals);
    connect(m_mission, &mp::Mission::dataChanged, this, &TFWaypointList::UpdateTotals);
    // The open dialog runs through the platform's file dialogs; what it owns
    // hangs here, for the developer's "Test" item.
    OD = new QObject(this);
    OD->setObjectName("OD");

    // The table's columns, the left panel, the presets with their scroll bar and 5 pixels; the
    // first size is at least 1007 by 259.
    const int minimum = gridWidth + kLeftPanelWidth + PEditScroll->width() + 5;
    setMinimumWidth(minimum);
    resize(std::max(1007, minimum), 259);
}

QWidget *TFWaypointList::buildLeftPanel()
{
    auto *panel = new QWidget(this);
    panel->setObjectName("PLeft");
    // The same constant goes into the minimum width, so the two must agree.
    panel->setFixedWidth(kLeftPanelWidth);
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(1, 2, 1, 2);
    grid->setSpacing(1);
    MoveUp = PictureButton(panel, "MoveUp", Glyph::Up, Tr(QStringLiteral("Move waypoint up in list")));
    MoveDown = PictureButton(panel, "MoveDown", Glyph::Down, Tr(QStringLiteral("Move waypoint down in list")));
    AddButton = PictureButton(panel, "AddButton", Glyph::Plus, Tr(QStringLiteral("Add position to list")));
    DeleteButton = PictureButton(panel, "DeleteButton", Glyph::Minus, Tr(QStringLiteral("Delete selected waypoint")));
    BSendToWb = PictureButton(panel, "BSendToWb", Glyph::SendAll, Tr(QStringLiteral("Send ALL waypoints to WayBoard")));
    VrBitmapButton1 = PictureButton(panel, "VrBitmapButton1", Glyph::Send, Tr(QStringLiteral("Send waypoints to WayBoard")));
    BReceiveFromWB = PictureButton(panel, "BReceiveFromWB", Glyph::Receive, Tr(QStringLiteral("Receive Waypoints from WayBoard")));
    BSaveToSD = PictureButton(panel, "BSaveToSD", Glyph::Card, Tr(QStringLiteral("Save Waypoints to SD card")));
    // Shown by ShowSaveToSdItems.
    BSaveToSD->hide();   // until the hub reports a WayBoard that can
    QToolButton *first[] = {MoveUp, MoveDown, AddButton, DeleteButton};
    QToolButton *second[] = {BSendToWb, VrBitmapButton1, BReceiveFromWB, BSaveToSD};
    // Row editing buttons fill column 0 and WayBoard transfers column 1; the stretch of row 4
    // keeps them at the top.
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(first[i], i, 0);
        grid->addWidget(second[i], i, 1);
    }
    grid->setRowStretch(4, 1);

    connect(MoveUp, &QToolButton::clicked, this, &TFWaypointList::MoveUpClick);
    connect(MoveDown, &QToolButton::clicked, this, &TFWaypointList::MoveDownClick);
    connect(AddButton, &QToolButton::clicked, this, &TFWaypointList::AddButtonClick);
    connect(DeleteButton, &QToolButton::clicked, this, &TFWaypointList::DeleteButtonClick);
    connect(BSendToWb, &QToolButton::clicked, this, &TFWaypointList::SendWPListClick);
    connect(VrBitmapButton1, &QToolButton::clicked, this, &TFWaypointList::SendtoWayBoard1Click);
    connect(BReceiveFromWB, &QToolButton::clicked, this, &TFWaypointList::ReceiveWPListClick);
    connect(BSaveToSD, &QToolButton::clicked, this, [] { mp::Needs().SaveToMemoryCard(); });
    return panel;
}

QWidget *TFWaypointList::buildPresetPanel()
{
    PEdit = new QWidget(this);
    PEdit->setObjectName("PEdit");
    // A widget a style sheet rule reaches takes the program's palette with
    // the rule's colours: the panel's own black is set here, not inherited.
    PEdit->setStyleSheet(QStringLiteral(
        "QWidget { font-size: 8pt; }"
        "QWidget#PEdit { background: black; }"
        "QLabel { color: white; }"
        "QSpinBox, QDoubleSpinBox, QLineEdit { color: lime; background: black; font-weight: bold;"
        " border: 1px solid gray; }"
        "QToolButton { color: white; background: #202020; border: 1px solid gray; }"
        "QToolButton:pressed { background: #404040; }"));
    auto *outer = new QHBoxLayout(PEdit);
    outer->setContentsMargins(0, 0, 2, 0);
    outer->setSpacing(4);

    auto *stripHolder = new QVBoxLayout;
    stripHolder->setContentsMargins(0, 0, 0, 0);
    auto *strip = new CaptionStrip(Tr(QStringLiteral("Preset...")), PEdit);
    strip->setObjectName("ShowLabel");
    // A click on the strip folds or opens the presets through ShowLabelClick.
    strip->onClick = [this] { ShowLabelClick(); };
    ShowLabel = strip;
    SpeedButton1 = new QToolButton(strip);
    SpeedButton1->setObjectName("SpeedButton1");
    SpeedButton1->setIcon(GlyphIcon(Glyph::Expand));
    // SpeedButton1's enabled state is the fold flag: enabled means folded, as fitPresetScroll
    // reads it, so disabled here means the presets start open.
    SpeedButton1->setEnabled(false);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFWaypointList::ShowLabelClick);
    stripHolder->addWidget(strip, 1);
    outer->addLayout(stripHolder);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(0, 2, 0, 2);
    body->setSpacing(2);
    outer->addLayout(body, 1);

    auto *edits = new QGridLayout;
    edits->setHorizontalSpacing(3);
    edits->setVerticalSpacing(1);
    // Each preset spin box gets its range, default, right alignment, tooltip and a width fitted to
    // its widest end.
    auto spin = [this](const char *name, int lo, int hi, int def, const QString &hint = QString()) {
        auto *e = new QSpinBox(PEdit);
        e->setObjectName(QLatin1String(name));
        e->setRange(lo, hi);
        e->setValue(def);
        e->setAlignment(Qt::AlignRight);
        e->setToolTip(hint);
        fitWidestValue(e);
        return e;
    };
    // These defaults hold only until restoreSettings reads stored values.
    EHaltTime = spin("EHaltTime", 0, 250, 5);
    ERadius = spin("ERadius", 0, 250, 20);
    EEvent = spin("EEvent", 0, 255, 30);
    EAltitude = new QDoubleSpinBox(PEdit);
    EAltitude->setObjectName("EAltitude");
    // Altitude is the one decimal edit, so it is stored apart from storedSpins with ReadFloat and
    // WriteFloat.
    EAltitude->setRange(-3200, 3200);
    EAltitude->setDecimals(1);
    EAltitude->setValue(15);
    EAltitude->setAlignment(Qt::AlignRight);
    EAltitude->setLocale(QLocale::c());
    fitWidestValue(EAltitude);
    EClimbRate = spin("EClimbRate", 0, 255, 0, Tr(QStringLiteral("0 = OFF, 255 = AUTO")));
    // "0=off", as its label says: a default of -100 made every new point look at point 100.
    EHeading = spin("EHeading", -100, 361, 0, Tr(QStringLiteral("Heading or -X for PointX")));
    ESpeed = spin("ESpeed", 0, 255, 30, Tr(QStringLiteral("30 = 3,0m/s or 255=POTI1, 254=POTI2 ...")));
    ECamNick = spin("ECamNick", -120, 121, -120, Tr(QStringLiteral("value or -1 = AUTO to look to POI")));
    EPrefix = new QLineEdit(QStringLiteral("P"), PEdit);
    EPrefix->setObjectName("EPrefix");
    // One letter: the validator takes a single letter or nothing, and the handler below turns it
    // to upper case.
    EPrefix->setMaxLength(1);
    EPrefix->setAlignment(Qt::AlignRight);
    EPrefix->setFixedWidth(46);
    EPrefix->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z]?")), EPrefix));
    connect(EPrefix, &QLineEdit::textEdited, EPrefix, [this](const QString &t) {
        // Only a changed text is set again, and setText does not emit textEdited, so this does not
        // loop.
        if (t != t.toUpper())
            EPrefix->setText(t.toUpper());
    });
    EAutoTrigger = spin("EAutoTrigger", 0, 255, 0, Tr(QStringLiteral("value or -1 = AUTO to look to POI")));

    struct Item {
        QWidget *edit;
        QString label, note;
    };
    // Five rows each, read together by index 0 to 4 in the loop below; a right note is appended to
    // its label after a space.
    const Item left[] = {{EHaltTime, QStringLiteral("DelayTime:[s]"), {}},
                         {ERadius, QStringLiteral("Radius:[m]"), {}},
                         {EEvent, QStringLiteral("WP-Event:"), {}},
                         {EAltitude, QStringLiteral("Altitude [m]"), {}},
                         {EClimbRate, QStringLiteral("Climb rate [0.1m/s]"), {}}};
    const Item right[] = {{EHeading, QStringLiteral("Heading"), QStringLiteral("0=off")},
                          {ESpeed, QStringLiteral("Speed [0.1m/s]:"), {}},
                          {ECamNick, QStringLiteral("CAM-Nick [°]:"), QStringLiteral("121=POI")},
                          {EPrefix, QStringLiteral("WP-Prefix:"), {}},
                          {EAutoTrigger, QStringLiteral("AutoTrigger [m]:"), {}}};
    auto label = [this](const QString &text) {
        auto *l = new QLabel(Tr(text), PEdit);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    for (int i = 0; i < 5; ++i) {
        edits->addWidget(label(left[i].label), i, 0);
        QString r = Tr(right[i].label);
        if (!right[i].note.isEmpty())
            r += QLatin1Char(' ') + Tr(right[i].note);
        auto *rl = new QLabel(r, PEdit);
        rl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Altitude's edit and the right label share one cell that spans two columns, instead of a
        // column each.
        if (left[i].edit == EAltitude) {
            // The altitude's widest value takes the room the short label
            // beside it leaves; the panel keeps its width.
            auto *pair = new QHBoxLayout;
            pair->setSpacing(edits->horizontalSpacing());
            pair->addWidget(EAltitude);
            pair->addWidget(rl, 1);
            edits->addLayout(pair, i, 1, 1, 2);
        } else {
            edits->addWidget(left[i].edit, i, 1);
            edits->addWidget(rl, i, 2);
        }
        edits->addWidget(right[i].edit, i, 3);
    }
    body->addLayout(edits);

    auto *line = new QFrame(PEdit);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: gray;"));
    body->addWidget(line);

    auto *totals = new QGridLayout;
    totals->setVerticalSpacing(0);
    auto yellow = [this](const QString &text) {
        auto *l = new QLabel(text, PEdit);
        l->setStyleSheet(QStringLiteral("color: yellow;"));
        return l;
    };
    totals->addWidget(yellow(Tr(QStringLiteral("Total distance:"))), 0, 0);
    // Placeholders until UpdateTotals first runs.
    LTotalLength = yellow(QStringLiteral("?m"));
    LTotalLength->setObjectName("LTotalLength");
    totals->addWidget(LTotalLength, 0, 1);
    totals->addWidget(yellow(Tr(QStringLiteral("Est. flight time:"))), 1, 0);
    LEstTime = yellow(QStringLiteral("?:??min"));
    LEstTime->setObjectName("LEstTime");
    totals->addWidget(LEstTime, 1, 1);
    totals->setColumnStretch(1, 1);
    body->addLayout(totals);

    // Two rows: seven buttons in one were wider than the panel.
    auto *types = new QGridLayout;
    types->setSpacing(2);
    int placed = 0;
    // Fills row by row, four to a row: the sixth button placed (placed = 5) goes to row 1, column
    // 1.
    auto place = [types, &placed](QToolButton *button) {
        types->addWidget(button, placed / kTypeButtonsPerRow, placed % kTypeButtonsPerRow);
        ++placed;
    };
    const QString add = Tr(QStringLiteral("Add"));
    SBAddWaypoint = TypeButton(PEdit, "SBAddWaypoint", add, Tr(QStringLiteral("Waypoint")));
    SBAddPOI = TypeButton(PEdit, "SBAddPOI", add, Tr(QStringLiteral("POI")));
    SBAddLanding = TypeButton(PEdit, "SBAddLanding", add, Tr(QStringLiteral("Landing")));
    SBAddFailsafe = TypeButton(PEdit, "SBAddFailsafe", add, Tr(QStringLiteral("Failsafe")));
    SBAddFlyzone = TypeButton(PEdit, "SBAddFlyzone", add, Tr(QStringLiteral("FlyZone")));
    RxSpeedButton3 = TypeButton(PEdit, "RxSpeedButton3", Tr(QStringLiteral("More")), QStringLiteral("..."));
    RxSpeedButton5 = TypeButton(PEdit, "RxSpeedButton5", Tr(QStringLiteral("Delete")), Tr(QStringLiteral("Point")));
    const std::pair<QToolButton *, mp::PointType> typed[] = {
        {SBAddWaypoint, mp::PointType::Waypoint}, {SBAddPOI, mp::PointType::POI},
        {SBAddLanding, mp::PointType::Landing},   {SBAddFailsafe, mp::PointType::Failsafe},
        {SBAddFlyzone, mp::PointType::FlyZone}};
    for (const auto &[button, type] : typed) {
        place(button);
        // The type is captured by value; FNoMapRefresh is cleared so the new point refreshes the
        // map.
        connect(button, &QToolButton::clicked, this, [this, type = type] {
            FNoMapRefresh = 0;
            AddPresetPoint(std::uint8_t(type));
        });
    }
    // "More" and "Delete" follow the five types at places 5 and 6, in row 1 columns 1 and 2.
    place(RxSpeedButton3);
    place(RxSpeedButton5);
    // The stretch column after the buttons keeps them packed at the left.
    types->setColumnStretch(kTypeButtonsPerRow, 1);
    connect(RxSpeedButton3, &QToolButton::clicked, this, &TFWaypointList::RxSpeedButton3Click);
    connect(RxSpeedButton5, &QToolButton::clicked, this, &TFWaypointList::DeleteButtonClick);
    body->addLayout(types);

    ChkPOI = new QCheckBox(Tr(QStringLiteral("Use POI")), PEdit);
    ChkPOI->setObjectName("ChkPOI");
    // Hidden, yet still used: tickPoiIn ticks it, FollowState mirrors it, and its toggles refresh
    // the map.
    ChkPOI->hide();
    ChkPOICamNick = new QCheckBox(Tr(QStringLiteral("Camera nick control")), PEdit);
    ChkPOICamNick->setObjectName("ChkPOICamNick");
    ChkPOICamNick->hide();
    connect(ChkPOI, &QCheckBox::toggled, this, &TFWaypointList::ChkPOIClick);
    connect(ChkPOICamNick, &QCheckBox::toggled, this, &TFWaypointList::ChkPOIClick);
    BHomePosition = PictureButton(PEdit, "BHomePosition", Glyph::Home,
                                  Tr(QStringLiteral("Delete waypoints and fly to HomePosition...")));
    // Hidden; when shown its click runs DeleteWayBoard1Click.
    BHomePosition->hide();
    connect(BHomePosition, &QToolButton::clicked, this, &TFWaypointList::DeleteWayBoard1Click);
    body->addStretch(1);
    return PEdit;
}

void TFWaypointList::buildMenus()
{
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName("MainMenu1");
    auto item = [this](QMenu *menu, const char *name, const QString &caption) {
        QAction *a = menu->addAction(Tr(caption));
        a->setObjectName(QLatin1String(name));
        return a;
    };
    QMenu *list = MainMenu1->addMenu(Tr(QStringLiteral("Waypoint-List")));
    SendWPList1 = item(list, "SendWPList1", QStringLiteral("Send ALL to WayBoard"));
    SendtoWayBoard1 = item(list, "SendtoWayBoard1", QStringLiteral("Send to WayBoard"));
    ReceiveWPList1 = item(list, "ReceiveWPList1", QStringLiteral("Receive from WayBoard"));
    list->addSeparator();
    SaveToSDcard1 = item(list, "SaveToSDcard1", QStringLiteral("Save To SDcard..."));
    // Kept as a member so it can be shown together with the SD card item.
    TrennerN7 = list->addSeparator();
    TrennerN7->setObjectName("TrennerN7");
    SaveToSDcard1->setVisible(false);
    TrennerN7->setVisible(false);
    LoadfromFile1 = item(list, "LoadfromFile1", QStringLiteral("Load from File"));
    AutoloadMap1 = item(list, "AutoloadMap1", QStringLiteral("Autoload Map from File"));
    // Checkable and checked by default; LoadFromFile reads it to decide whether the mission's map
    // is opened.
    AutoloadMap1->setCheckable(true);
    AutoloadMap1->setChecked(true);
    SaveToFile1 = item(list, "SaveToFile1", QStringLiteral("Save To File"));
    list->addSeparator();
    Export1 = item(list, "Export1", QStringLiteral("Export to CSV..."));
    list->addSeparator();
    Loadastemplate1 = item(list, "Loadastemplate1", QStringLiteral("Load as template"));
    list->addSeparator();
    Deletelocal1 = item(list, "Deletelocal1", QStringLiteral("Delete (local)"));
    DeleteWayBoard1 = item(list, "DeleteWayBoard1", QStringLiteral("Delete (WayBoard)"));
    Deleteboth1 = item(list, "Deleteboth1", QStringLiteral("Delete (both)"));

    QMenu *point = MainMenu1->addMenu(Tr(QStringLiteral("Waypoint")));
    MoveUp1 = item(point, "MoveUp1", QStringLiteral("Move Up"));
    MoveDown1 = item(point, "MoveDown1", QStringLiteral("Move Down"));
    point->addSeparator();
    Add1 = item(point, "Add1", QStringLiteral("Add"));
    AddSVPostoWPlist1 = item(point, "AddSVPostoWPlist1", QStringLiteral("Add SV Pos. to WP list"));
    // F9 adds the aircraft's position through Needs().
    AddSVPostoWPlist1->setShortcut(QKeySequence(Qt::Key_F9));
    Delete1 = item(point, "Delete1", QStringLiteral("Delete"));
    TrennerFlyTo = point->addSeparator();
    TrennerFlyTo->setVisible(false);
    FlyTo1 = item(point, "FlyTo1", QStringLiteral("Fly To..."));
    FlyTo1->setVisible(false);
    point->addSeparator();
    Fontcolor1 = item(point, "Fontcolor1", QStringLiteral("Fontcolor"));

    // A menu-bar item of its own, without a menu: its click runs it.
    Test1 = MainMenu1->addAction(Tr(QStringLiteral("Test")));
    Test1->setObjectName("Test1");

    // Needs() is taken once and captured by the lambdas below.
    auto *n = &mp::Needs();
    connect(SendWPList1, &QAction::triggered, this, &TFWaypointList::SendWPListClick);
    connect(SendtoWayBoard1, &QAction::triggered, this, &TFWaypointList::SendtoWayBoard1Click);
    connect(ReceiveWPList1, &QAction::triggered, this, &TFWaypointList::ReceiveWPListClick);
    connect(SaveToSDcard1, &QAction::triggered, this, [n] { n->SaveToMemoryCard(); });
    connect(LoadfromFile1, &QAction::triggered, this, &TFWaypointList::LoadfromFile1Click);
    connect(AutoloadMap1, &QAction::triggered, this, &TFWaypointList::AutoloadMap1Click);
    connect(SaveToFile1, &QAction::triggered, this, &TFWaypointList::SaveToFile1Click);
    connect(Export1, &QAction::triggered, this, &TFWaypointList::Export1Click);
    connect(Loadastemplate1, &QAction::triggered, this, &TFWaypointList::Loadastemplate1Click);
    connect(Deletelocal1, &QAction::triggered, this, &TFWaypointList::Deletelocal1Click);
    connect(DeleteWayBoard1, &QAction::triggered, this, &TFWaypointList::DeleteWayBoard1Click);
    connect(Deleteboth1, &QAction::triggered, this, &TFWaypointList::Deleteboth1Click);
    connect(MoveUp1, &QAction::triggered, this, &TFWaypointList::MoveUpClick);
    connect(MoveDown1, &QAction::triggered, this, &TFWaypointList::MoveDownClick);
    connect(Add1, &QAction::triggered, this, &TFWaypointList::AddButtonClick);
    connect(AddSVPostoWPlist1, &QAction::triggered, this, [n] { n->AddAircraftPosition(); });
    connect(Delete1, &QAction::triggered, this, &TFWaypointList::DeleteButtonClick);
    connect(FlyTo1, &QAction::triggered, this, &TFWaypointList::FlyTo1Click);
    connect(Fontcolor1, &QAction::triggered, this, &TFWaypointList::Fontcolor1Click);
    connect(Test1, &QAction::triggered, this, &TFWaypointList::Test1Click);
}

// ---------------------------------------------------------------- settings

std::array<QSpinBox *, 8> TFWaypointList::storedSpins() const
{
    // The edits stored under objectName + ".Value", so renaming one loses its stored value;
    // altitude is stored apart as a float.
    return {EClimbRate, EEvent, EHaltTime, EHeading, ERadius, ECamNick, ESpeed, EAutoTrigger};
}

void TFWaypointList::restoreSettings()
{
    // A stored "Width" means a placement was saved before; placeAtFirstShow then keeps it instead
    // of placing over the map.
    m_placementStored = FormStorage1.Contains(QStringLiteral("Width"));
    // Its share of the screen is kept at the first show (placeAtFirstShow).
    FormStorage1.RestorePlacement(this);
    for (QSpinBox *edit : storedSpins())
        edit->setValue(FormStorage1.ReadInteger(edit->objectName() + ".Value", edit->value()));
    EAltitude->setValue(FormStorage1.ReadFloat(QStringLiteral("EAltitude.Value"), EAltitude->value()));
    // The label colour lives in the state, shared with the map's marker labels.
    State().SetLabelColor(StoredLabelColor());
    AutoloadMap1->setChecked(FormStorage1.ReadBool(QStringLiteral("AutoloadMap1.Checked"), true));
}

void TFWaypointList::saveSettings()
{
    // A list never shown has no place of the pilot's to keep.
    if (m_placed)
        FormStorage1.SavePlacement(this);
    // Presets, altitude, label colour without its alpha byte and the autoload tick, then flushed
    // at once.
    for (QSpinBox *edit : storedSpins())
        FormStorage1.WriteInteger(edit->objectName() + ".Value", edit->value());
    FormStorage1.WriteFloat(QStringLiteral("EAltitude.Value"), EAltitude->value());
    FormStorage1.WriteInteger(kLabelColorKey, int(State().LabelColor().rgb() & 0xFFFFFF));
    FormStorage1.WriteBool(QStringLiteral("AutoloadMap1.Checked"), AutoloadMap1->isChecked());
    FormStorage1.Flush();
}

QVariant TFWaypointList::StoredValue(const QString &name) const
{
    // A generator name is read with its default; any other name is read without one.
    for (const StoredDefault &d : kGeneratorValues)
        if (name == QLatin1String(d.name))
            return FormStorage1.Value(name, d.value);
    return FormStorage1.Value(name);
}

// ---------------------------------------------------------------- cells

int TFWaypointList::PointCount() const { return m_mission->Count(); }

QString TFWaypointList::Cell(int row, int column) const
{
    return m_mission->Text(row, column);
}

void TFWaypointList::SetCell(int row, int column, const QString &text)
{
    m_mission->SetText(row, column, text);
}

void TFWaypointList::SetPointPosition(int row, double lat, double lon)
{
    m_mission->SetPosition(row, lat, lon);
}

void TFWaypointList::SetPointType(int row, std::uint8_t type)
{
    m_mission->SetType(row, type);
}

const mp::MissionPoints &TFWaypointList::Points() const
{
    return m_mission->Points();
}

// 1-based; with no current index row() is -1, so 0 means no row.
int TFWaypointList::CurrentRow() const
{
    return WPList->currentIndex().row() + 1;
}

void TFWaypointList::SetCurrentRow(int row)
{
    // Rows outside 1..PointCount are ignored.
    if (row < 1 || row > PointCount())
        return;
    // Keeps the current column, or column 0 when there is none.
    selectCell(row, std::max(0, WPList->currentIndex().column()));
}

void TFWaypointList::selectCell(int row, int column)
{
    // Converts the 1-based row to the model's 0-based index.
    WPList->setCurrentIndex(m_mission->index(row - 1, column));
}

void TFWaypointList::tickPoiIn(int first, int last)
{
    // Clamped to 1..PointCount; a POI in the range ticks the box, but nothing here ever unticks
    // it.
    for (int row = std::max(first, 1); row <= std::min(last, PointCount()); ++row)
        if (m_mission->Type(row) == std::uint8_t(mp::PointType::POI) && !ChkPOI->isChecked())
            ChkPOI->setChecked(true);
}

void TFWaypointList::appendRow(const mp::MissionPoint &point)
{
    m_mission->Append(point);
}

void TFWaypointList::WPListSetEditText(int, int)
{
    RefreshMap();
}

void TFWaypointList::WPListExit()
{
    RefreshMap();
}

bool TFWaypointList::eventFilter(QObject *watched, QEvent *event)
{
    // Their texts or font changed: the presets take the width they need. The
    // request comes with their layout measured anew; marking it stale here
    // would post the next request, and so on while the window is open.
    if (watched == PEdit && event->type() == QEvent::LayoutRequest)
        fitPresetScroll(false);
    if (watched == WPList) {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                RefreshMap();
        } else if (event->type() == QEvent::FocusOut) {
            WPListExit();
        }
    }
    // Every event still goes on to the base class; none is consumed.
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- operations

void TFWaypointList::AddWaypoint(std::uint8_t type, int heading, double altitude)
{
    // Shown first so the new point is seen.
    if (isHidden())
        show();
    const int n = PointCount();
    // At kMaxPoints a warning is shown and nothing is added.
    if (n >= mp::kMaxPoints) {
        platform::ShowMessage(this, Tr(QStringLiteral("Maximum count of waypoints reached!")), Tr(QStringLiteral("ERROR")),
                              platform::MsgIcon::Warning);
        return;
    }
    if (EEvent->value() > 255)
        EEvent->setValue(255);
    if (EEvent->value() < 0)
        EEvent->setValue(0);
    mp::MissionPoint p;
    // The number cell is the new 1-based row.
    p.cells[mp::ColNr] = QString::number(n + 1);
    // The map's target point, rounded up to E7 and written as text.
    p.cells[mp::ColLatitude] = mp::GeneralText(mp::RoundUpToE7(mp::Needs().TargetPointLat()));
    p.cells[mp::ColLongitude] = mp::GeneralText(mp::RoundUpToE7(mp::Needs().TargetPointLon()));
    p.cells[mp::ColTime] = QString::number(EHaltTime->value());
    p.cells[mp::ColRadius] = QString::number(ERadius->value());
    p.cells[mp::ColAltitude] = mp::ShortestText(altitude);
    p.cells[mp::ColClimbRate] = QString::number(EClimbRate->value());
    p.cells[mp::ColHeading] = QString::number(heading);
    p.cells[mp::ColSpeed] = QString::number(ESpeed->value());
    p.cells[mp::ColCamNick] = QString::number(ECamNick->value());
    p.cells[mp::ColPrefix] = EPrefix->text();
    p.cells[mp::ColAutoTrigger] = QString::number(EAutoTrigger->value());
    p.cells[mp::ColEvent] = QString::number(EEvent->value());
    // Types 2 to 5 are kept as given; any other becomes a Waypoint, so 3 stays 3 and 0 becomes
    // Waypoint.
    p.type = type >= 2 && type <= 5 ? type : std::uint8_t(mp::PointType::Waypoint);
    appendRow(p);
    // The new last row becomes the current one.
    SetCurrentRow(n + 1);
    UpdateMissionInfo();
    // A nonzero FNoMapRefresh skips the refresh.
    if (!FNoMapRefresh)
        RefreshMap();
}

void TFWaypointList::AddPresetPoint(std::uint8_t type)
{
    // A preset point takes the preset heading and altitude; AddWaypoint takes the rest from the
    // edits.
    AddWaypoint(type, EHeading->value(), EAltitude->value());
}

void TFWaypointList::AddButtonClick()
{
    FNoMapRefresh = 0;
    AddPresetPoint(std::uint8_t(mp::PointType::Waypoint));
}

void TFWaypointList::DeleteButtonClick()
{
    const int row = CurrentRow();
    // Removes the current row only when there is one, but the caption and the map are refreshed
    // either way.
    if (PointCount() > 0 && row >= 1)
        m_mission->Remove(row);
    UpdateMissionInfo();
    RefreshMap();
}

void TFWaypointList::DeleteRow(int row)
{
    // Selects the row and deletes through the same path as the button.
    SetCurrentRow(row);
    DeleteButtonClick();
}

void TFWaypointList::MoveUpClick()
{
    const int row = CurrentRow();
    // Row 1, or no row, cannot move up.
    if (row < 2)
        return;
    // The two rows are swapped in the model, then the selection follows the moved point.
    m_mission->Swap(row, row - 1);
    SetCurrentRow(row - 1);
    RefreshMap();
}

void TFWaypointList::MoveDownClick()
{
    const int row = CurrentRow();
    // The last row, or no row, cannot move down.
    if (row < 1 || row >= PointCount())
        return;
    m_mission->Swap(row, row + 1);
    SetCurrentRow(row + 1);
    RefreshMap();
}

void TFWaypointList::UpdateMissionInfo()
{
    const int n = PointCount();
    // For example 3 points give "3 " followed by the translated "waypoints in Mission Plan".
    if (n == 0)
        setWindowTitle(Tr(QStringLiteral("Empty Mission Plan")));
    else if (n == 1)
        setWindowTitle(QStringLiteral("1 ") + Tr(QStringLiteral("waypoint in Mission Plan")));
    else
        setWindowTitle(QString::number(n) + QLatin1Char(' ') + Tr(QStringLiteral("waypoints in Mission Plan")));
}

void TFWaypointList::CountWaypoints(std::uint8_t n)
{
    m_mission->CountWaypointsBefore(n);
}

void TFWaypointList::ClearList()
{
    m_mission->Clear();
    RefreshMap();
}

void TFWaypointList::RefreshMap()
{
    RefreshMapMarkers();
}

// Markers, labels and lines are refreshed through Needs(), then the caption.
void TFWaypointList::RefreshMapMarkers()
{
    // Markers, labels and lines live on the map window.
    mp::Needs().RefreshMapMarkers();
    UpdateMissionInfo();
}

void TFWaypointList::UpdateTotals()
{
    // Distances come from Needs().GetDistance; the tooltip shows what the estimate left out.
    const mp::FlightEstimate e = mp::EstimateFlight(
        Points(), [](double lat1, double lon1, double lat2, double lon2) { return mp::Needs().GetDistance(lat1, lon1, lat2, lon2); });
    LTotalLength->setText(e.LengthText());
    LTotalLength->setToolTip(e.SkippedText());
    LEstTime->setText(e.TimeText());
}

void TFWaypointList::ShowSaveToSdItems()
{
    // Shown only; nothing here hides these items again.
    SaveToSDcard1->setVisible(true);
    TrennerN7->setVisible(true);
    BSaveToSD->setVisible(true);
}

// ---------------------------------------------------------------- handlers

void TFWaypointList::ChkPOIClick()
{
    // The viewport is repainted so the cells follow the POI tick, then the map is refreshed.
    WPList->viewport()->update();
    RefreshMap();
}

void TFWaypointList::AutoloadMap1Click()
{
    // The item ticks itself; the reader looks at it.
}

void TFWaypointList::Deletelocal1Click()
{
    const int answer = platform::ShowMessage(this, Tr(QStringLiteral("Are you sure ?")),
                                             Tr(QStringLiteral("Delete ALL waypoints on map")), platform::MsgIcon::Question,
                                             platform::MB_YESNO);
    // Yes clears the list at once; no save is offered on this path.
    if (answer == platform::IDYES)
        ClearList();
}

void TFWaypointList::Fontcolor1Click()
{
    // The tool window is hidden while the colour dialog runs, then shown again.
    hide();
    QColor chosen;
    {
        const platform::ModalLoop running("a colour dialog");
        chosen = QColorDialog::getColor(State().LabelColor(), nullptr, QString());
    }
    show();
    // A cancelled dialog gives an invalid colour, which leaves the label colour as it was.
    if (chosen.isValid())
        State().SetLabelColor(chosen);
    RefreshMap();
    // Saved at once, not only when the window is hidden.
    saveSettings();
}

void TFWaypointList::Test1Click()
{
    // A developer's look into the open dialog: how many components it owns, then each one's class.
    const QObjectList owned = OD->children();
    platform::ShowMessage(this, QString::number(owned.size()), QString(), platform::MsgIcon::None);
    for (const QObject *component : owned)
        platform::ShowMessage(this, QString::fromLatin1(component->metaObject()->className()), QString(),
                              platform::MsgIcon::None);
}

void TFWaypointList::ShowLabelClick()
{
    // Folded, the strip's button opens the presets again.
    SpeedButton1->setEnabled(!SpeedButton1->isEnabled());
    fitPresetScroll();
}

// The presets as wide as their texts and edits need in their font, or folded
// to the caption strip; beside them room for their scroll bar.
void TFWaypointList::fitPresetScroll(bool remeasure)
{
    PEdit->ensurePolished();
    // The strip holds its caption's line and its button's picture.
    QFont bold = ShowLabel->font();
    bold.setBold(true);
    // The strip is at least kPresetStripWidth, a bold line plus 2 pixels, and the button's icon
    // plus 1.
    const int strip = std::max({kPresetStripWidth, QFontMetrics(bold).height() + 2,
                                SpeedButton1->iconSize().height() + 1});
    ShowLabel->setFixedWidth(strip);
    SpeedButton1->setGeometry(0, 0, strip, strip);
    const bool folded = SpeedButton1->isEnabled();
    // eventFilter passes false, because its layout was just measured.
    if (remeasure)
        PEdit->layout()->invalidate();
    // Folded, only the strip; open, at least 362 or the layout's minimum width, whichever is
    // wider.
    const int width = folded ? strip : std::max(kPresetLeastWidth, PEdit->layout()->minimumSize().width());
    const int bar = PEditScroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, PEditScroll);
    // Fixed widths are set only when they change, so an unchanged fit posts no new layout request.
    if (PEdit->minimumWidth() != width || PEdit->maximumWidth() != width)
        PEdit->setFixedWidth(width);
    if (PEditScroll->minimumWidth() != width + bar || PEditScroll->maximumWidth() != width + bar)
        PEditScroll->setFixedWidth(width + bar);
}

void TFWaypointList::RxSpeedButton3Click()
{
    // The marker menu for the current row, only when there is one.
    if (CurrentRow() >= 1)
        mp::Needs().ShowMarkerMenu(CurrentRow());
}

void TFWaypointList::Timer1Timer()
{
    // The interval alternates 500 and 150 ms; the first tick turns 800 into 500.
    Timer1->setInterval(Timer1->interval() == kBlinkLongMs ? kBlinkShortMs : kBlinkLongMs);
    const int row = CurrentRow();
    if (isHidden() || row < 1)
        return;
    // A new row switches to the short interval so the change shows soon.
    if (row != LastBlinkRow)
        Timer1->setInterval(kBlinkShortMs);
    // The labels that blink are the map's markers' labels.
    mp::Needs().BlinkMarkerLabel(row, row != LastBlinkRow ? LastBlinkRow : 0, State().LabelColor());
    LastBlinkRow = row;
}

void TFWaypointList::Timer2Timer()
{
    UpdateTotals();
}

void TFWaypointList::showEvent(QShowEvent *event)
{
    // Placement runs only at the first show; later shows keep wherever the window is.
    if (!m_placed) {
        m_placed = true;
        placeAtFirstShow();
    }
    QDialog::showEvent(event);
    // Every show repaints the cells and refreshes the map.
    ChkPOIClick();
}

// Once, before the list is first drawn, so it never jumps under the pilot's
// click: where it was left, else over the map's lower left corner (the
// readouts fill the map's top); on the screen either way.
void TFWaypointList::placeAtFirstShow()
{
    const QRect map = mp::Needs().MapGeometry();
    // Before its first show the window system has framed nothing yet: a
    // title bar is allowed for.
    const int frame = std::max(frameGeometry().height() - height(), kTitleAllowance);
    // A size left on a larger screen or at a smaller font leaves the map in
    // view; the list gives way down to what its contents need, as it does
    // with nothing stored, not to the size it is built at.
    if (m_placementStored)
        platform::KeepToolWithinShare(this, minimumSizeHint());
    if (!m_placementStored && map.isValid()) {
        // Two thirds of the map stay free to click on.
        const int third = map.height() / 3 - frame;
        if (height() > third)
            resize(width(), std::max(third, minimumSizeHint().height()));
        // The frame's bottom sits 10 pixels above the map's bottom and its left 10 pixels right of
        // the map's left.
        QRect place(map.left() + kFirstPlaceInset, map.bottom() + 1 - kFirstPlaceInset - (height() + frame),
                    width(), height() + frame);
        // The click that opened the list stays in view: the list goes to the
        // picture's top instead.
        const std::optional<QPoint> click = mp::Needs().MapClickPoint();
        const QRect picture = mp::Needs().MapPictureArea();
        // A frame drawn later grows upwards from the client's place.
        const int frameToCome = frame - (frameGeometry().height() - height());
        if (click && place.contains(*click) && picture.isValid())
            place.moveTop(picture.top() + kFirstPlaceInset + frameToCome);
        move(place.topLeft());
    }
    // Kept on the screen in every case, stored placement or not.
    platform::KeepOnScreen(this);
}

void TFWaypointList::hideEvent(QHideEvent *event)
{
    // Settings are saved at every hide.
    saveSettings();
    QDialog::hideEvent(event);
}

bool TFWaypointList::event(QEvent *event)
{
    // Only the first activation updates the caption.
    if (event->type() == QEvent::WindowActivate && !m_activated) {
        m_activated = true;
        UpdateMissionInfo();
    }
    return QDialog::event(event);
}

// ---------------------------------------------------------------- files

QString TFWaypointList::chooseFile(bool save, const QString &caption, const QString &filter, const QString &suffix)
{
    // Hidden during the file dialog; shown again only when m_showAfterDialog is set.
    hide();
    const QString qtFilter = platform::QtFileFilter(filter);
    const QString folder = State().StartFolder();
    const QString name = save ? platform::Dialogs().SaveFileName(this, caption, folder, qtFilter, suffix)
                              : platform::Dialogs().OpenFileName(this, caption, folder, qtFilter);
    if (m_showAfterDialog)
        show();
    // A cancelled dialog returns the empty name and leaves the start folder unchanged.
    if (name.isEmpty())
        return name;
    State().SetStartFolder(QFileInfo(name).absolutePath());
    return name;
}

// A filter in "label (*.wpl)|*.wpl" form, which chooseFile converts with platform::QtFileFilter.
static QString wplFilter() { return Tr(QStringLiteral("Waypoint-List")) + QStringLiteral(" (*.wpl)|*.wpl"); }

void TFWaypointList::SaveToFile1Click()
{
    SaveMission();
}

bool TFWaypointList::SaveMission()
{
    const QString name = chooseFile(true, QString(), wplFilter(), QStringLiteral("wpl"));
    if (name.isEmpty())
        return false;
    // The old file is replaced only once the new one is whole on the disk;
    // only then is the mission saved.
    QString why;
    // Writes the points with the map file's name; on failure the first cell that cp1252 cannot
    // hold, if any, is selected before the error.
    if (!mp::WriteWpl(name, Points(), State().MapFileName(), &why)) {
        showCellOutsideCp1252();
        showError(this, platform::FormatText(Tr(QStringLiteral("Could not write file (%s)")), {name}) + QLatin1Char('\n') + why);
        return false;
    }
    // Marked saved only after a successful write.
    m_mission->MarkSaved();
    return true;
}

bool TFWaypointList::MayReplacePoints(Replacement by, const QString &why)
{
    // Nothing to lose, so nothing is asked.
    if (!m_mission->WouldLoseChanges())
        return true;
    const char *what = "The new map empties";
    // The wording names what would replace the points; NewMap keeps the default.
    switch (by) {
    case Replacement::NewMap: break;
    case Replacement::File: what = "The file replaces"; break;
    case Replacement::WayBoardList: what = "The WayBoard's list replaces"; break;
    case Replacement::Pattern: what = "The generated points replace"; break;
    case Replacement::ProgramEnd: what = "Exit empties"; break;
    }
    const QString question = Tr(QLatin1String(what) + QStringLiteral(" the mission list, whose points are not saved.\n\nSave them first?"));
    const int answer = platform::ShowMessage(this, why.isEmpty() ? question : why + QStringLiteral("\n\n") + question,
                                             Tr(QStringLiteral("Mission Plan")), platform::MsgIcon::Question,
                                             platform::MB_SAVEDISCARDCANCEL);
    // Yes saves first, No discards and proceeds, and any other answer refuses.
    if (answer != platform::IDYES)
        return answer == platform::IDNO;
    // A list closed meanwhile (a new map, a download) stays so.
    const QScopedValueRollback<bool> keep(m_showAfterDialog, isVisible());
    // A cancelled or failed save returns false, so the points stay.
    return SaveMission();
}

bool TFWaypointList::MayEndProgram()
{
    // Once agreed, later calls in the same exit ask nothing.
    if (m_endAgreed || !m_mission->WouldLoseChanges())
        return true;
    QString path, why;
    // First the unsaved points are written to a kept plan; if that works the pilot is told where,
    // and the exit goes ahead.
    if (writeKeptPlan(path, &why)) {
        // A hidden list gives the message no owner.
        platform::ShowMessage(isVisible() ? this : nullptr,
                              platform::FormatText(Tr(QStringLiteral("Unsaved points kept in %s")), {QDir::toNativeSeparators(path)}),
                              Tr(QStringLiteral("Mission Plan")), platform::MsgIcon::Information);
        m_endAgreed = true;
        return true;
    }
    // One question, saying why: a save refused in it leaves the program
    // running with the points, never asking again in the same Exit.
    m_endAgreed = MayReplacePoints(
        Replacement::ProgramEnd,
        platform::FormatText(Tr(QStringLiteral("The points could not be kept in %s:")), {QDir::toNativeSeparators(path)})
            + QLatin1Char('\n') + why);
    return m_endAgreed;
}

void TFWaypointList::Export1Click()
{
    const QString name = chooseFile(true, Tr(QStringLiteral("CSV Export")), QStringLiteral("CSV (*.csv)|*.csv"),
                                    QStringLiteral("csv"));
    // A cancelled dialog exports nothing.
    if (name.isEmpty())
        return;
    QString why;
    // Unlike SaveMission, a written CSV does not mark the mission saved.
    if (!mp::WriteCsv(name, Points(), &why)) {
        showCellOutsideCp1252();
        showError(this, platform::FormatText(Tr(QStringLiteral("Could not write file (%s)")), {name}) + QLatin1Char('\n') + why);
    }
}

void TFWaypointList::showCellOutsideCp1252()
{
    // The cell's point is 0-based, so 1 is added to select its row.
    if (const std::optional<mp::CellPlace> cell = mp::FirstCellOutsideCp1252(Points()))
        selectCell(cell->point + 1, cell->column);
}

void TFWaypointList::LoadfromFile1Click()
{
    // The window's position is kept across the hide and show around the dialog.
    const QPoint at = pos();
    const QString name = chooseFile(false, QString(), wplFilter(), QString());
    move(at);
    if (!name.isEmpty())
        LoadFromFile(name);
}

void TFWaypointList::Loadastemplate1Click()
{
    LoadAsTemplate();
}

void TFWaypointList::finishLoading(const mp::WplContent &content)
{
    // The list holds another file now: a word about the points it held
    // before (where they were kept) no longer applies.
    LStatus->clear();
    LStatus->setToolTip(QString());
    LStatus->hide();
    UpdateMissionInfo();
    RefreshMap();
    ChkPOIClick();
    // The first row is selected after a load that brought points.
    if (PointCount() > 0)
        SetCurrentRow(1);
    platform::ShowMessage(this, mp::WplReadText(content), Tr(QStringLiteral("INFORMATION")), platform::MsgIcon::Information);
}

// A file is read and checked whole before the list changes: one that fails
// leaves the list as it was.
bool TFWaypointList::readableMission(const mp::WplContent &content)
{
    // An incompatible file gets its own message; any other failed status gets the fault text from
    // WplFaultText.
    if (content.status == mp::WplContent::Incompatible) {
        showError(this, Tr(QStringLiteral("Incompatible WPL-File - abort !")));
        return false;
    }
    if (content.status != mp::WplContent::Ok) {
        showError(this, mp::WplFaultText(content));
        return false;
    }
    return true;
}

void TFWaypointList::LoadFromFile(const QString &fileName)
{
    const mp::WplContent content = mp::ReadWpl(fileName);
    // Read and checked before the question, and asked before anything is cleared, so a failure or
    // a refusal leaves the list as it was.
    if (!readableMission(content) || !MayReplacePoints(Replacement::File))
        return;
    ClearList();
    // A loaded mission starts with the POI box ticked.
    ChkPOI->setChecked(true);
    if (AutoloadMap1->isChecked()) {
        // With autoload ticked: the mission's map beside the mission file, otherwise or when it is
        // missing "earth.svz" beside the program, if present.
        bool opened = false;
        if (!content.mapFile.isEmpty()) {
            // Only the file name counts, in the mission file's own folder.
            const QString map = mp::MapFileBeside(fileName, content.mapFile);
            if (!map.isEmpty() && QFileInfo(map).isFile()) {
                mp::Needs().OpenMapFile(map);
                opened = true;
            } else {
                showError(this, platform::FormatText(Tr(QStringLiteral("Could not find mapfile (%s)")), {content.mapFile}),
                          platform::MsgIcon::Warning);
            }
        }
        if (!opened) {
            const QString earth = platform::BesideProgramForRead(QStringLiteral("earth.svz"));
            if (QFileInfo(earth).isFile())
                mp::Needs().OpenMapFile(earth);
        }
    }
    for (std::size_t i = 0; i < content.points.size(); ++i) {
        // Each point is appended and selected in turn; the first one also sets the position
        // captions.
        appendRow(content.points[i]);
        SetCurrentRow(int(i) + 1);
        if (i == 0)
            mp::Needs().SetPositionCaptions(QStringLiteral("Lat: ") + Cell(1, mp::ColLatitude),
                                            QStringLiteral("Lon: ") + Cell(1, mp::ColLongitude));
    }
    // As the file holds it: nothing to save until it changes.
    m_mission->MarkSaved();
    finishLoading(content);
}

void TFWaypointList::LoadAsTemplate()
{
    // A template needs the target point, which arms the generator.
    if (!mp::Needs().GeneratorArmed()) {
        showError(this, Tr(QStringLiteral("Please set target point in map first!")));
        return;
    }
    const QString name = chooseFile(false, QString(), wplFilter(), QString());
    if (name.isEmpty())
        return;
    mp::WplContent content = mp::ReadWpl(name);
    if (!readableMission(content))
        return;
    // Moved before anything is replaced: a template that does not fit on the
    // globe leaves the list as it was.
    const mp::ShiftResult shifted = mp::ShiftMission(content.points, mp::Needs().TargetPointLat(), mp::Needs().TargetPointLon());
    // A failed shift shows its reason and changes nothing.
    if (!shifted.ok()) {
        showError(this, mp::ShiftFaultText(shifted));
        return;
    }
    // Asked only after the shift worked, so a refusal also leaves the list as it was.
    if (!MayReplacePoints(Replacement::File))
        return;
    ClearList();
    ChkPOI->setChecked(true);
    // Unlike LoadFromFile, the shifted points are not marked saved.
    for (std::size_t i = 0; i < content.points.size(); ++i) {
        appendRow(content.points[i]);
        SetCurrentRow(int(i) + 1);
    }
    finishLoading(content);
}

#include "moc_UWaypointList.cpp"
