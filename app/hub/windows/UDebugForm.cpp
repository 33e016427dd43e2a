// The hub window's controls, pages and their connections.
#include "UDebug.h"
#include "ScopeChart.h"
#include "ValueLabel.h"

#include "link/protocol/FrameLink.h"
#include "platform/widgets/ProgramControl.h"

#include "common/translation/MultiLang.h"
#include "platform/Delay.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/widgets/SetFromCode.h"

#include <qcustomplot.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The chart's palette, with the hub's adjustments of its first paint.
QColor paletteColor(int i)
{
    // Sixteen colours in series order. The index wraps modulo 16 for i of zero and up, so series
    // 16 is painted like series 0, and series 17 like series 1.
    static const QColor kPalette[16] = {
        QColor(255, 0, 0), QColor(0, 128, 0), QColor(255, 255, 0), QColor(0, 128, 255),
        QColor(255, 255, 255), QColor(128, 128, 128), QColor(255, 0, 255), QColor(0, 128, 128),
        QColor(0, 0, 128), QColor(160, 32, 32), QColor(0, 255, 0), QColor(128, 128, 0),
        QColor(128, 0, 128), QColor(192, 192, 192), QColor(0, 255, 255), QColor(0, 0, 0)};
    return kPalette[i % 16];
}

} // namespace

// Builds the whole window in one pass. The order matters: Panel1 and PageControl1 must exist
// before the page and button builders run, because those builders parent their widgets to Panel1
// or add tabs to PageControl1.
void TFDebug::buildForm()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);

    // Upper part: analog values, receive indicator, remote display.
    auto *top = new QHBoxLayout;
    buildAnalogPanel(top);
    buildReceiveIndicator(top);
    auto *right = new QVBoxLayout;
    buildRemoteDisplay(right);
    buildWindowButtons(right);
    // Stretch 3 for this column against 2 for the analog panel; the receive indicator has stretch
    // 0 and keeps its fixed size.
    top->addLayout(right, 3);
    root->addLayout(top);

    // The chart with its scroll bar; the lower panel holds everything else.
    buildChart(root);

    // Created before the pages and the side buttons: buildProgramButtons, buildScopeButtons and
    // buildSwitchButtons all make Panel1 the parent of their group boxes.
    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    auto *lower = new QHBoxLayout(Panel1);
    lower->setContentsMargins(0, 0, 0, 0);
    PageControl1 = new QTabWidget(Panel1);
    PageControl1->setObjectName("PageControl1");
    // Every page's tab in view, in any font: the window is as wide as they.
    PageControl1->setUsesScrollButtons(false);
    // The pages take three parts of the lower panel's width and the button columns one.
    lower->addWidget(PageControl1, 3);

    buildStatusPage();
    buildIntervalPage();
    buildScopePage();
    buildMotorTestPage();

    // Buttons in two columns, program and scope beside the boards: one
    // column made the window too tall for a screen 1024 pixels high.
    auto *side = new QHBoxLayout;
    auto *programColumn = new QVBoxLayout;
    buildProgramButtons(programColumn);
    buildScopeButtons(programColumn);
    programColumn->addStretch();
    auto *boardColumn = new QVBoxLayout;
    buildSwitchButtons(boardColumn);
    boardColumn->addStretch();
    side->addLayout(programColumn);
    side->addLayout(boardColumn);
    lower->addLayout(side, 1);
    // Vertical shares of the spare height: top row 0, chart 3, lower panel 2. For example, 500
    // spare pixels give the chart 300 and the panel 200.
    root->addWidget(Panel1, 2);

    // Opens on the Status page, whichever page was added last.
    PageControl1->setCurrentWidget(TabStatusInfo);
    resize(900, 760);
    // The switch buttons, "Settings..." with its menu, "Details...", "SD Card...", "Map".
    connectSwitching();
}

// The analog values; a click switches between their pages.
void TFDebug::buildAnalogPanel(QHBoxLayout *top)
{
    // The group box is filtered by this window, so its clicks reach the window's event filter and
    // switch between the value pages.
    GroupBox3 = new QGroupBox(QStringLiteral("Analog (click to switch)"), this);
    GroupBox3->setObjectName("GroupBox3");
    GroupBox3->installEventFilter(this);
    auto *g3 = new QVBoxLayout(GroupBox3);
    Panel4 = new QWidget(GroupBox3);
    Panel4->setObjectName("Panel4");
    // Opaque: a new value repaints its label, not the group box behind it.
    Panel4->setAutoFillBackground(true);
    {
        QPalette pal = Panel4->palette();
        pal.setColor(QPalette::Window, Qt::black);
        Panel4->setPalette(pal);
    }
    auto *grid = new QGridLayout(Panel4);
    // No vertical spacing, and small margins, keep the value rows packed tight on the black panel.
    grid->setVerticalSpacing(0);
    grid->setContentsMargins(5, 2, 5, 2);
    g3->addWidget(Panel4);
    top->addWidget(GroupBox3, 2);
}

// The receive indicator, and the address field beneath it.
void TFDebug::buildReceiveIndicator(QHBoxLayout *top)
{
    // An untitled box filtered by this window; clicks on it, and on the label inside it, reach the
    // window's event filter.
    auto *rxd = new QGroupBox(this);
    rxd->setObjectName("RxD");
    rxd->installEventFilter(this);
    // Repainted with every record: drawn from the glyphs of its characters.
    LRxDaten = new hub::ValueLabel(QStringLiteral("?"), rxd, QStringLiteral("|/-\\?"));
    LRxDaten->setObjectName("LRxDaten");
    // As large as its characters need in the font, the box around it too.
    const QSize cell = LRxDaten->sizeHint().expandedTo(QSize(24, 20));
    // Placed by absolute geometry because the box has no layout: 2 pixels from the left and 15
    // down, below the box's frame.
    LRxDaten->setGeometry(2, 15, cell.width(), cell.height());
    LRxDaten->setFixedSize(cell);
    // The box adds 2 pixels on each side, 15 above and 10 below the cell. A 24 by 20 cell gives a
    // box of 28 by 45.
    rxd->setFixedSize(cell.width() + 4, cell.height() + 25);
    LRxDaten->setAutoFillBackground(true);
    // The label fills its whole rectangle itself, so Qt skips erasing behind it on each repaint.
    LRxDaten->setAttribute(Qt::WA_OpaquePaintEvent);
    LRxDaten->installEventFilter(this);
    // Hidden and parented to the window, not to the box; it holds 0 to 26.
    SEAdresse = new QSpinBox(this);
    SEAdresse->setObjectName("SEAdresse");
    SEAdresse->setRange(0, 26);
    SEAdresse->setVisible(false);
    auto *rxCol = new QVBoxLayout;
    rxCol->addWidget(rxd);
    rxCol->addWidget(SEAdresse);
    rxCol->addStretch();
    top->addLayout(rxCol);
}

// The remote display with its keys.
void TFDebug::buildRemoteDisplay(QVBoxLayout *right)
{
    PDisplay = new QWidget(this);
    PDisplay->setObjectName("PDisplay");
    auto *pd = new QVBoxLayout(PDisplay);
    pd->setSpacing(1);
    // The loop takes each member pointer's address so that it assigns the member itself, in line
    // order from top to bottom.
    for (platform::TVrMatrix **line : {&LCD_Zeile1, &LCD_Zeile2, &LCD_Zeile3, &LCD_Zeile4}) {
        *line = new platform::TVrMatrix(PDisplay);
        pd->addWidget(*line);
    }
    LCD_Zeile1->setObjectName("LCD_Zeile1");
    LCD_Zeile2->setObjectName("LCD_Zeile2");
    LCD_Zeile3->setObjectName("LCD_Zeile3");
    LCD_Zeile4->setObjectName("LCD_Zeile4");
    // A placeholder on the third line, padded to twenty characters between its dots, shown until
    // other text is set.
    LCD_Zeile3->SetText(".  not connected   .");
    auto *keys = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        // The key order here is the index passed to BTaste1MouseDown: "<" is 0 and "+" is 3.
        static const char *kKeys[4] = {"<", ">", "-", "+"};
        BTaste[size_t(i)] = new QPushButton(QString::fromLatin1(kKeys[i]), PDisplay);
        BTaste[size_t(i)]->setObjectName(QStringLiteral("BTaste%1").arg(i + 1));
        // Connected to pressed rather than clicked, so the key is reported on the press itself.
        // The index is captured by value, so each button passes its own index.
        connect(BTaste[size_t(i)], &QPushButton::pressed, this, [this, i] { BTaste1MouseDown(i); });
        keys->addWidget(BTaste[size_t(i)]);
    }
    // Created hidden, so it takes no space in the key row until shown.
    ComLed1 = new platform::TLed(PDisplay);
    ComLed1->setObjectName("ComLed1");
    ComLed1->setToolTip(QStringLiteral("GSM connection status"));
    ComLed1->setVisible(false);
    keys->addWidget(ComLed1);
    pd->addLayout(keys);
    right->addWidget(PDisplay);
}

// The buttons to the 3D view, the map and the serial channels.
void TFDebug::buildWindowButtons(QVBoxLayout *right)
{
    GroupBox7 = new QGroupBox(this);
    GroupBox7->setObjectName("GroupBox7");
    auto *g7 = new QHBoxLayout(GroupBox7);
    SerialChannelIndicator = new QLabel(QStringLiteral("SC"), GroupBox7);
    SerialChannelIndicator->setObjectName("SerialChannelIndicator");
    SerialChannelIndicator->setVisible(false);
    B_OpenGL = new QPushButton(QStringLiteral("3D"), GroupBox7);
    B_OpenGL->setObjectName("B_OpenGL");
    BOSD = new QPushButton(QStringLiteral("Map"), GroupBox7);
    BOSD->setObjectName("BOSD");
    BitBtn1 = new QPushButton(QStringLiteral("Serial Channels"), GroupBox7);
    BitBtn1->setObjectName("BitBtn1");
    // Added left to right in this order; the hidden indicator takes no space.
    for (QWidget *w : std::initializer_list<QWidget *>{SerialChannelIndicator, B_OpenGL, BOSD, BitBtn1})
        g7->addWidget(w);
    connect(B_OpenGL, &QPushButton::clicked, this, [this] { B_OpenGLClick(); });
    // Serial Channels opens through hub::Needs() rather than through this window, so its lambda
    // captures nothing.
    connect(BitBtn1, &QPushButton::clicked, this, [] { hub::Needs().ShowSerChannel(); });
    right->addWidget(GroupBox7);
}

// The chart with its scroll bar, and the button back from full screen.
void TFDebug::buildChart(QVBoxLayout *root)
{
    Chart1 = new hub::ScopeChart(this);
    Chart1->setObjectName("Chart1");
    Chart1->setMinimumHeight(160);
    Chart1->setBackground(Qt::black);
    Chart1->axisRect()->setBackground(Qt::black);
    // The initial range of 1 to 200 matches SEAnzahlPunkte's initial value of 200.
    Chart1->xAxis->setRange(1, 200);
    Chart1->xAxis->setBasePen(QPen(Qt::gray));
    Chart1->xAxis->setTickLabelColor(Qt::gray);
    // Values are shown on the right-hand axis only; the left axis is hidden.
    Chart1->yAxis->setVisible(false);
    Chart1->yAxis2->setVisible(true);
    Chart1->yAxis2->setBasePen(QPen(Qt::gray));
    Chart1->yAxis2->setTickLabelColor(Qt::gray);
    Chart1->setCursor(Qt::CrossCursor);
    // No antialiasing for any chart element.
    Chart1->setNotAntialiasedElements(QCP::aeAll);
    // Each line goes to the painter as one polyline: the "fast" hint draws it
    // segment by segment, a painter set-up per segment, and gives thin
    // unsmoothed lines nothing in return.
    Chart1->setPlottingHints(QCP::phCacheLabels);
    // The chart fills all its pixels; the series list stands beside it.
    Chart1->setAttribute(Qt::WA_OpaquePaintEvent);
    Chart1->setAutoAddPlottableToLegend(false);
    // Dragging pans the time axis only.
    Chart1->setInteraction(QCP::iRangeDrag, true);
    Chart1->axisRect()->setRangeDrag(Qt::Horizontal);
    // With dragging set to horizontal only, a drag moves xAxis; yAxis2 is named only as the
    // vertical drag axis.
    Chart1->axisRect()->setRangeDragAxes(Chart1->xAxis, Chart1->yAxis2);
    Chart1->installEventFilter(this);
    root->addWidget(Chart1, 3);
    ChartScrollBar1 = new QScrollBar(Qt::Horizontal, this);
    ChartScrollBar1->setObjectName("ChartScrollBar1");
    // One arrow click moves one point; a click in the trough moves 20.
    ChartScrollBar1->setPageStep(20);
    ChartScrollBar1->setSingleStep(1);
    // The bar's value is the right edge of the view, and the width of the view is kept. For
    // example, a span of 200 and a value of 500 give an axis of 300 to 500. While the bar is
    // disabled its value changes do not move the axis, so code can set it without scrolling the
    // chart.
    connect(ChartScrollBar1, &QScrollBar::valueChanged, this, [this](int v) {
        if (!ChartScrollBar1->isEnabled())
            return;
        const double span = Chart1->xAxis->range().size();
        setAxis(v - span, v);
    });
    root->addWidget(ChartScrollBar1);
    // Hidden until the full-screen view shows it; a click leaves through BFullScreenClick.
    BFullScreen = new QPushButton(QStringLiteral("BACK"), this);
    BFullScreen->setObjectName("BFullScreen");
    BFullScreen->setVisible(false);
    connect(BFullScreen, &QPushButton::clicked, this, [this] { BFullScreenClick(); });
    root->addWidget(BFullScreen);
}

// The page "Status".
void TFDebug::buildStatusPage()
{
    TabStatusInfo = new QWidget;
    TabStatusInfo->setObjectName("TabStatusInfo");
    auto *st = new QGridLayout(TabStatusInfo);
    static const char *kBoards[4] = {"Helm-Board", "Spin-Board", "Way-Board", "Compass"};
    // The tag stored on each Details button is not its row index: the Spin-Board row carries 5 and
    // the Compass row carries 3. Read it back through the "Tag" property.
    static const int kDetailsTag[4] = {1, 5, 2, 3};
    for (int i = 0; i < 4; ++i) {
        StatusLED[size_t(i)] = new platform::TLed(TabStatusInfo);
        StatusLED[size_t(i)]->setObjectName(QStringLiteral("StatusLED%1").arg(i + 1));
        // A lamp of its own size: the rows the page stretches must not swell it.
        StatusLED[size_t(i)]->setFixedSize(StatusLED[size_t(i)]->sizeHint());
        // Columns: 0 lamp, 1 board name, 2 version, 3 Details, 4 new-firmware mark.
        st->addWidget(StatusLED[size_t(i)], i, 0, Qt::AlignCenter);
        st->addWidget(new QLabel(QString::fromLatin1(kBoards[i]), TabStatusInfo), i, 1);
        BStatusDetails[size_t(i)] = new QPushButton(QStringLiteral("Details..."), TabStatusInfo);
        BStatusDetails[size_t(i)]->setObjectName(QStringLiteral("BStatusDetails%1").arg(i + 1));
        BStatusDetails[size_t(i)]->setProperty("Tag", kDetailsTag[i]);
        BStatusDetails[size_t(i)]->setVisible(false);
        st->addWidget(BStatusDetails[size_t(i)], i, 3);
    }
    // Version labels are underlined and filtered by this window, so their clicks reach its event
    // filter. Only rows 0 to 2 get one; the Compass row has no version.
    auto versionLabel = [this](const char *name) {
        auto *l = new QLabel(TabStatusInfo);
        l->setObjectName(QString::fromLatin1(name));
        l->setToolTip(QStringLiteral("Click for more information..."));
        QFont f = l->font();
        f.setUnderline(true);
        l->setFont(f);
        l->installEventFilter(this);
        return l;
    };
    LHBVersion = versionLabel("LHBVersion");
    LSBVersion = versionLabel("LSBVersion");
    LWBVersion = versionLabel("LWBVersion");
    st->addWidget(LHBVersion, 0, 2);
    st->addWidget(LSBVersion, 1, 2);
    st->addWidget(LWBVersion, 2, 2);
    ImgNewHBFirmware = new QLabel(QStringLiteral("NEW"), TabStatusInfo);
    ImgNewHBFirmware->setObjectName("ImgNewHBFirmware");
    ImgNewWBFirmware = new QLabel(QStringLiteral("NEW"), TabStatusInfo);
    ImgNewWBFirmware->setObjectName("ImgNewWBFirmware");
    for (QLabel *img : {ImgNewHBFirmware, ImgNewWBFirmware}) {
        img->setToolTip(QStringLiteral("New firmware available !"));
        // Dark red: pure red does not read on the light page.
        img->setStyleSheet("color: #c80000; font-weight: bold;");
        img->setVisible(false);
    }
    // A new-firmware mark exists only for the Helm-Board (row 0) and the Way-Board (row 2).
    st->addWidget(ImgNewHBFirmware, 0, 4);
    st->addWidget(ImgNewWBFirmware, 2, 4);
    PageControl1->addTab(TabStatusInfo, QStringLiteral("Status"));
}

// The page "Interval".
void TFDebug::buildIntervalPage()
{
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName("TabSheet1");
    auto *iv = new QGridLayout(TabSheet1);
    REDebugIntervall = new QSpinBox(TabSheet1);
    REDebugIntervall->setObjectName("REDebugIntervall");
    // Analog data: 50 to 10000 ms in steps of 50, starting at 100. Remote display: 250 to 10000,
    // starting at 250.
    REDebugIntervall->setRange(50, 10000);
    REDebugIntervall->setSingleStep(50);
    REDebugIntervall->setValue(100);
    RERemoteDisplayIntervall = new QSpinBox(TabSheet1);
    RERemoteDisplayIntervall->setObjectName("RERemoteDisplayIntervall");
    RERemoteDisplayIntervall->setRange(250, 10000);
    RERemoteDisplayIntervall->setSingleStep(50);
    RERemoteDisplayIntervall->setValue(250);
    // findChild finds the spin box's inner line edit; if there is none, the box stays typeable.
    for (QSpinBox *sb : {REDebugIntervall, RERemoteDisplayIntervall}) {
        // Changed with the arrows only, not by typing.
        if (auto *edit = sb->findChild<QLineEdit *>())
            edit->setReadOnly(true);
    }
    iv->addWidget(new QLabel(QStringLiteral("Interval (ms)"), TabSheet1), 0, 1);
    iv->addWidget(new QLabel(QStringLiteral("Analog data:"), TabSheet1), 1, 0);
    iv->addWidget(REDebugIntervall, 1, 1);
    iv->addWidget(new QLabel(QStringLiteral("Remote-Display:"), TabSheet1), 2, 0);
    iv->addWidget(RERemoteDisplayIntervall, 2, 1);
    PageControl1->addTab(TabSheet1, QStringLiteral("Interval"));
}

// The page "Scope".
void TFDebug::buildScopePage()
{
    TabSheet4 = new QWidget;
    TabSheet4->setObjectName("TabSheet4");
    auto *sc = new QGridLayout(TabSheet4);
    SEAnzahlPunkte = new QSpinBox(TabSheet4);
    SEAnzahlPunkte->setObjectName("SEAnzahlPunkte");
    // 10 to 1000000 points, starting at 200 to match the chart's initial range. Each change of
    // value calls SEAnzahlPunkteChange.
    SEAnzahlPunkte->setRange(10, 1000000);
    SEAnzahlPunkte->setValue(200);
    connect(SEAnzahlPunkte, &QSpinBox::valueChanged, this, [this] { SEAnzahlPunkteChange(); });
    sc->addWidget(new QLabel(QStringLiteral("Scope X-Axis:"), TabSheet4), 0, 0);
    sc->addWidget(SEAnzahlPunkte, 0, 1);
    ChartListBox1 = new QListWidget(TabSheet4);
    ChartListBox1->setObjectName("ChartListBox1");
    // Several series can be selected at once. Items are renamed in place only when the platform's
    // edit key is pressed.
    ChartListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ChartListBox1->setEditTriggers(QAbstractItemView::EditKeyPressed);
    ChartListBox1->installEventFilter(this);
    // Changes made while m_fillingList is set are ignored, so filling the list does not write back
    // into the series. The list row is used as the series index. The title is written only when it
    // differs, so ticking a box alone renames nothing.
    connect(ChartListBox1, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        if (m_fillingList)
            return;
        const int i = ChartListBox1->row(item);
        SetSeriesActive(i, item->checkState() == Qt::Checked);
        if (item->text() != SeriesTitle(i))
            SetSeriesTitle(i, item->text());
        ChartListBox1Exit();
    });
    sc->addWidget(ChartListBox1, 1, 0, 1, 2);
    PageControl1->addTab(TabSheet4, QStringLiteral("Scope"));
}

// The page "Motortest".
void TFDebug::buildMotorTestPage()
{
    TabSheet10 = new QWidget;
    TabSheet10->setObjectName("TabSheet10");
    auto *mt = new QGridLayout(TabSheet10);
    ChkMotorTest = new QCheckBox(QStringLiteral("Motortest active"), TabSheet10);
    ChkMotorTest->setObjectName("ChkMotorTest");
    ChkMotorTest->installEventFilter(this);
    // The slider runs from 0 to 255, and the label beside it follows its value.
    Slider_ALLE = new QSlider(Qt::Horizontal, TabSheet10);
    Slider_ALLE->setObjectName("Slider_ALLE");
    Slider_ALLE->setRange(0, 255);
    Slider_ALLE->installEventFilter(this);
    LMotAlle = new QLabel(QStringLiteral("0"), TabSheet10);
    LMotAlle->setObjectName("LMotAlle");
    connect(Slider_ALLE, &QSlider::valueChanged, this, [this](int v) { LMotAlle->setText(QString::number(v)); });
    CBMotorAddress = new QComboBox(TabSheet10);
    CBMotorAddress->setObjectName("CBMotorAddress");
    CBMotorAddress->installEventFilter(this);
    // Item order: index 0 is "0 - Stop", indices 1 to 16 are the motors, and 17 is "Run ALL". A
    // digit key n therefore selects index n, which is motor n.
    QStringList motors{QStringLiteral("0 - Stop")};
    for (int m = 1; m <= 16; ++m)
        motors << QString::number(m);
    motors << QStringLiteral("Run ALL");
    platform::SetComboItems(CBMotorAddress, motors);
    platform::SetComboIndex(CBMotorAddress, 0);
    mt->addWidget(ChkMotorTest, 0, 0, 1, 3);
    mt->addWidget(new QLabel(QStringLiteral("Address:"), TabSheet10), 1, 0);
    mt->addWidget(CBMotorAddress, 1, 1);
    mt->addWidget(Slider_ALLE, 2, 0, 1, 2);
    mt->addWidget(LMotAlle, 2, 2);
    PageControl1->addTab(TabSheet10, QStringLiteral("Motortest"));
}

// The program's buttons: firmware update, exit, scope files, memory card.
void TFDebug::buildProgramButtons(QVBoxLayout *side)
{
    GroupBox4 = new QGroupBox(Panel1);
    GroupBox4->setObjectName("GroupBox4");
    auto *g4 = new QVBoxLayout(GroupBox4);
    LVersion = new QLabel(GroupBox4);
    LVersion->setObjectName("LVersion");
    // A doubled ampersand shows one "&" in the button text; a single one would mark a mnemonic.
    BitBtn4 = new QPushButton(QStringLiteral("Firmware update && Terminal..."), GroupBox4);
    BitBtn4->setObjectName("BitBtn4");
    BitBtn5 = new QPushButton(QStringLiteral("Exit"), GroupBox4);
    BitBtn5->setObjectName("BitBtn5");
    BExportCSV = new QPushButton(QStringLiteral("Export (.csv)"), GroupBox4);
    BExportCSV->setObjectName("BExportCSV");
    BLoadCSV = new QPushButton(QStringLiteral("Load (.csv)"), GroupBox4);
    BLoadCSV->setObjectName("BLoadCSV");
    BSdCard = new QPushButton(QStringLiteral("SD Card..."), GroupBox4);
    BSdCard->setObjectName("BSdCard");
    // Hidden here; no click handler is connected to it in this function.
    BSdCard->setVisible(false);
    for (QWidget *w : std::initializer_list<QWidget *>{LVersion, BitBtn4, BitBtn5, BExportCSV, BLoadCSV, BSdCard})
        g4->addWidget(w);
    connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { BitBtn5Click(); });
    connect(BExportCSV, &QPushButton::clicked, this, [this] { BExportCSVClick(); });
    connect(BLoadCSV, &QPushButton::clicked, this, [this] { BLoadCSVClick(); });
    side->addWidget(GroupBox4);
}

// The scope's start and stop.
void TFDebug::buildScopeButtons(QVBoxLayout *side)
{
    GroupBox2 = new QGroupBox(QStringLiteral("Scope"), Panel1);
    GroupBox2->setObjectName("GroupBox2");
    auto *g2 = new QHBoxLayout(GroupBox2);
    BStart = new QPushButton(QStringLiteral("START"), GroupBox2);
    BStart->setObjectName("BStart");
    BStop = new QPushButton(QStringLiteral("STOP"), GroupBox2);
    BStop->setObjectName("BStop");
    g2->addWidget(BStart);
    g2->addWidget(BStop);
    // Each button calls its handler; neither one changes the other's state here.
    connect(BStart, &QPushButton::clicked, this, [this] { BStartClick(); });
    connect(BStop, &QPushButton::clicked, this, [this] { BStopClick(); });
    side->addWidget(GroupBox2);
}

// "Settings..." and the switches to the boards behind the WayBoard.
void TFDebug::buildSwitchButtons(QVBoxLayout *side)
{
    GroupBox6 = new QGroupBox(QStringLiteral("Hovra"), Panel1);
    GroupBox6->setObjectName("GroupBox6");
    auto *g6 = new QVBoxLayout(GroupBox6);
    SV_WriteParam = new QPushButton(QStringLiteral("Settings..."), GroupBox6);
    SV_WriteParam->setObjectName("SV_WriteParam");
    SV_WriteParam->setToolTip(QStringLiteral("Helm-Board Parameter"));
    auto *lSwitch = new QLabel(QStringLiteral("Switch to (only from WayBoard)"), GroupBox6);
    lSwitch->setObjectName("LSwitchTo");
    BSwitchToNavi = new QPushButton(QStringLiteral("-> WayBoard"), GroupBox6);
    BSwitchToNavi->setObjectName("BSwitchToNavi");
    // The WayBoard and ZUZUR switches start disabled and NorthBoard starts hidden. None of these
    // buttons is connected in this function.
    BSwitchToNavi->setEnabled(false);
    BSwitchToHB = new QPushButton(QStringLiteral("-> HelmBoard"), GroupBox6);
    BSwitchToHB->setObjectName("BSwitchToHB");
    BSwitchToNorthBoard = new QPushButton(QStringLiteral("-> NorthBoard"), GroupBox6);
    BSwitchToNorthBoard->setObjectName("BSwitchToNorthBoard");
    BSwitchToNorthBoard->setVisible(false);
    BSwitchToGPS = new QPushButton(QStringLiteral("-> ZUZUR"), GroupBox6);
    BSwitchToGPS->setObjectName("BSwitchToGPS");
    BSwitchToGPS->setEnabled(false);
    for (QWidget *w : std::initializer_list<QWidget *>{SV_WriteParam, lSwitch, BSwitchToNavi, BSwitchToHB, BSwitchToNorthBoard, BSwitchToGPS})
        g6->addWidget(w);
    side->addWidget(GroupBox6);
}

// A value's digits in its series' colour, lightened until they read on the
// panel's black.
QColor TFDebug::valueColor(int i) const { return platform::colors::ReadableOnBlack(seriesColor(i)); }

// Palette entry 15 is black, which would vanish on the black chart, so it becomes a light
// blue-grey. Navy becomes orange. For example, series 8 comes out orange, and series 31 comes out
// as (128, 128, 192).
QColor TFDebug::seriesColor(int i) const
{
    if (i % 16 == 15)
        return QColor(128, 128, 192);
    QColor c = paletteColor(i % 16);
    if (c == QColor(0, 0, 128))
        c = QColor(255, 128, 0);
    return c;
}
