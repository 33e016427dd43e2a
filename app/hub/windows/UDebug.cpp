#include "UDebug.h"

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

TFDebug *FDebug = nullptr;

namespace hub {
HubSeams &Seams()
{
    static HubSeams seams;
    return seams;
}
} // namespace hub

namespace {

template <typename F, typename R>
R askSeam(const F &f, R def)
{
    return f ? f() : def;
}

// The chart's palette, with the hub's adjustments of its first paint.
QColor paletteColor(int i)
{
    static const QColor kPalette[16] = {
        QColor(255, 0, 0), QColor(0, 128, 0), QColor(255, 255, 0), QColor(0, 128, 255),
        QColor(255, 255, 255), QColor(128, 128, 128), QColor(255, 0, 255), QColor(0, 128, 128),
        QColor(0, 0, 128), QColor(160, 32, 32), QColor(0, 255, 0), QColor(128, 128, 0),
        QColor(128, 0, 128), QColor(192, 192, 192), QColor(0, 255, 255), QColor(0, 0, 0)};
    return kPalette[i % 16];
}

const QString kDisplayTitle = QStringLiteral("--=  Hovra-Tool  =--");

// The main window's "GSM Communication Link Active" item.
void setGsmItem(bool on)
{
    if (hub::Seams().SetGsmOn)
        hub::Seams().SetGsmOn(on);
}

} // namespace

TFDebug::TFDebug(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FDebug");
    setWindowTitle("Debug");
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(50);
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, [this] { RxSwitch17Click(); });
    m_replotTimer = new QTimer(this);
    m_replotTimer->setSingleShot(true);
    m_replotTimer->setInterval(kReplotMs);
    connect(m_replotTimer, &QTimer::timeout, this, [this] {
        fitValueAxis();
        Chart1->replot(QCustomPlot::rpQueuedReplot);
    });
    Timer2 = new QTimer(this);
    Timer2->setObjectName("Timer2");
    Timer2->setInterval(1000);
    connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
    for (int i = 0; i < 32; ++i) {
        AnalogNameLabels << QStringLiteral("Analog%1").arg(i);
        AnalogValueTexts << QString();
        AnalogNames << QString();
    }
    buildForm();
    // The 3D view library and its debugging variant, beside the program.
    if (hub::BindView3DAtCreation()) {
        m_binding3d = std::make_unique<hub::View3DBinding>();
        m_binding3d->Bind();
        m_view3d = m_binding3d.get();
    }
    FormStorage1.RestorePlacement(this);
    REDebugIntervall->setValue(FormStorage1.ReadInteger("REDebugIntervall", 100));
    RERemoteDisplayIntervall->setValue(FormStorage1.ReadInteger("RERemoteDisplayIntervall", 250));
    SEAdresse->setValue(FormStorage1.ReadInteger("SEAdresse", 0));
    QApplication::setApplicationDisplayName(QString());
    if (hub::Seams().Link)
        AttachLink(hub::Seams().Link());
    TranslateWindow(this);
    Timer2->start();
}

TFDebug::~TFDebug()
{
    // The end of the program: the 3D libraries release their windows.
    if (m_binding3d) {
        m_view3d = nullptr;
        m_binding3d->Destroy();
    }
    if (m_link) {
        // Leave no handler behind that points at this window.
        boardlink::FrameHandlers &h = m_link->Handlers;
        h.ScopeRunning = nullptr;
        h.UpdateScopeAxis = nullptr;
        h.ShowDebugData = nullptr;
        h.ShowAnalogLabel = nullptr;
        h.Show3DData = nullptr;
        h.ShowDisplayText = nullptr;
        h.ShowVersionInfo = nullptr;
        h.ResetNoDataTicks = nullptr;
        h.ShowDebugConsole = nullptr;
    }
    if (FDebug == this)
        FDebug = nullptr;
}

void TFDebug::AttachLink(boardlink::FrameLink *link)
{
    m_link = link;
    if (!link)
        return;
    boardlink::FrameHandlers &h = link->Handlers;
    h.ScopeRunning = [this] { return ScopeRunning; };
    h.UpdateScopeAxis = [this] { UpdateScopeAxis(); };
    h.ShowDebugData = [this](boardlink::FramePayload p) { ShowDebugData(p); };
    h.ShowAnalogLabel = [this](std::uint8_t i, boardlink::FramePayload p) { ShowAnalogLabel(i, p); };
    h.Show3DData = [this](boardlink::FramePayload p) { Show3DData(p); };
    h.ShowDisplayText = [this](boardlink::FramePayload p) { ShowDisplayText(p); };
    h.ShowVersionInfo = [this](boardlink::FramePayload p) { ShowVersionInfo(p); };
    h.ResetNoDataTicks = [this] { State.NoDataTicks = 0; };
    if (!h.ShowDebugConsole)
        h.ShowDebugConsole = [this] { ShowDebugConsole(); };
}

void TFDebug::buildForm()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);

    // Upper part: analog values, receive indicator, remote display.
    auto *top = new QHBoxLayout;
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
    grid->setVerticalSpacing(0);
    grid->setContentsMargins(5, 2, 5, 2);
    g3->addWidget(Panel4);
    top->addWidget(GroupBox3, 2);

    auto *rxd = new QGroupBox(this);
    rxd->setObjectName("RxD");
    rxd->setFixedSize(28, 45);
    rxd->installEventFilter(this);
    LRxDaten = new QLabel(QStringLiteral("?"), rxd);
    LRxDaten->setObjectName("LRxDaten");
    LRxDaten->setGeometry(2, 15, 24, 20);
    LRxDaten->setFixedSize(24, 20);
    LRxDaten->setAutoFillBackground(true);
    LRxDaten->installEventFilter(this);
    SEAdresse = new QSpinBox(this);
    SEAdresse->setObjectName("SEAdresse");
    SEAdresse->setRange(0, 26);
    SEAdresse->setVisible(false);
    auto *rxCol = new QVBoxLayout;
    rxCol->addWidget(rxd);
    rxCol->addWidget(SEAdresse);
    rxCol->addStretch();
    top->addLayout(rxCol);

    auto *right = new QVBoxLayout;
    PDisplay = new QWidget(this);
    PDisplay->setObjectName("PDisplay");
    auto *pd = new QVBoxLayout(PDisplay);
    pd->setSpacing(1);
    for (platform::TVrMatrix **line : {&LCD_Zeile1, &LCD_Zeile2, &LCD_Zeile3, &LCD_Zeile4}) {
        *line = new platform::TVrMatrix(PDisplay);
        pd->addWidget(*line);
    }
    LCD_Zeile1->setObjectName("LCD_Zeile1");
    LCD_Zeile2->setObjectName("LCD_Zeile2");
    LCD_Zeile3->setObjectName("LCD_Zeile3");
    LCD_Zeile4->setObjectName("LCD_Zeile4");
    LCD_Zeile3->SetText(".  not connected   .");
    auto *keys = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        static const char *kKeys[4] = {"<", ">", "-", "+"};
        BTaste[size_t(i)] = new QPushButton(QString::fromLatin1(kKeys[i]), PDisplay);
        BTaste[size_t(i)]->setObjectName(QStringLiteral("BTaste%1").arg(i + 1));
        connect(BTaste[size_t(i)], &QPushButton::pressed, this, [this, i] { BTaste1MouseDown(i); });
        keys->addWidget(BTaste[size_t(i)]);
    }
    ComLed1 = new platform::TLed(PDisplay);
    ComLed1->setObjectName("ComLed1");
    ComLed1->setToolTip(QStringLiteral("GSM connection status"));
    ComLed1->setVisible(false);
    keys->addWidget(ComLed1);
    pd->addLayout(keys);
    right->addWidget(PDisplay);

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
    for (QWidget *w : std::initializer_list<QWidget *>{SerialChannelIndicator, B_OpenGL, BOSD, BitBtn1})
        g7->addWidget(w);
    connect(B_OpenGL, &QPushButton::clicked, this, [this] { B_OpenGLClick(); });
    connect(BOSD, &QPushButton::clicked, this, [] { if (hub::Seams().ShowMap) hub::Seams().ShowMap(); });
    connect(BitBtn1, &QPushButton::clicked, this, [] { if (hub::Seams().ShowSerChannel) hub::Seams().ShowSerChannel(); });
    right->addWidget(GroupBox7);
    top->addLayout(right, 3);
    root->addLayout(top);

    // The chart with its scroll bar; the lower panel holds everything else.
    Chart1 = new QCustomPlot(this);
    Chart1->setObjectName("Chart1");
    Chart1->setMinimumHeight(160);
    Chart1->setBackground(Qt::black);
    Chart1->axisRect()->setBackground(Qt::black);
    Chart1->xAxis->setRange(1, 200);
    Chart1->xAxis->setBasePen(QPen(Qt::gray));
    Chart1->xAxis->setTickLabelColor(Qt::gray);
    Chart1->yAxis->setVisible(false);
    Chart1->yAxis2->setVisible(true);
    Chart1->yAxis2->setBasePen(QPen(Qt::gray));
    Chart1->yAxis2->setTickLabelColor(Qt::gray);
    Chart1->setCursor(Qt::CrossCursor);
    Chart1->setNotAntialiasedElements(QCP::aeAll);
    Chart1->setPlottingHints(QCP::phFastPolylines | QCP::phCacheLabels);
    // The chart fills all its pixels; the series list stands beside it.
    Chart1->setAttribute(Qt::WA_OpaquePaintEvent);
    Chart1->setAutoAddPlottableToLegend(false);
    // Dragging pans the time axis only.
    Chart1->setInteraction(QCP::iRangeDrag, true);
    Chart1->axisRect()->setRangeDrag(Qt::Horizontal);
    Chart1->axisRect()->setRangeDragAxes(Chart1->xAxis, Chart1->yAxis2);
    Chart1->installEventFilter(this);
    root->addWidget(Chart1, 3);
    ChartScrollBar1 = new QScrollBar(Qt::Horizontal, this);
    ChartScrollBar1->setObjectName("ChartScrollBar1");
    ChartScrollBar1->setPageStep(20);
    ChartScrollBar1->setSingleStep(1);
    connect(ChartScrollBar1, &QScrollBar::valueChanged, this, [this](int v) {
        if (!ChartScrollBar1->isEnabled())
            return;
        const double span = Chart1->xAxis->range().size();
        setAxis(v - span, v);
    });
    root->addWidget(ChartScrollBar1);
    BFullScreen = new QPushButton(QStringLiteral("BACK"), this);
    BFullScreen->setObjectName("BFullScreen");
    BFullScreen->setVisible(false);
    connect(BFullScreen, &QPushButton::clicked, this, [this] { BFullScreenClick(); });
    root->addWidget(BFullScreen);

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    auto *lower = new QHBoxLayout(Panel1);
    lower->setContentsMargins(0, 0, 0, 0);
    PageControl1 = new QTabWidget(Panel1);
    PageControl1->setObjectName("PageControl1");
    lower->addWidget(PageControl1, 3);

    // "Status"
    TabStatusInfo = new QWidget;
    TabStatusInfo->setObjectName("TabStatusInfo");
    auto *st = new QGridLayout(TabStatusInfo);
    static const char *kBoards[4] = {"Helm-Board", "Spin-Board", "Way-Board", "Compass"};
    static const int kDetailsTag[4] = {1, 5, 2, 3};
    for (int i = 0; i < 4; ++i) {
        StatusLED[size_t(i)] = new platform::TLed(TabStatusInfo);
        StatusLED[size_t(i)]->setObjectName(QStringLiteral("StatusLED%1").arg(i + 1));
        st->addWidget(StatusLED[size_t(i)], i, 0);
        st->addWidget(new QLabel(QString::fromLatin1(kBoards[i]), TabStatusInfo), i, 1);
        BStatusDetails[size_t(i)] = new QPushButton(QStringLiteral("Details..."), TabStatusInfo);
        BStatusDetails[size_t(i)]->setObjectName(QStringLiteral("BStatusDetails%1").arg(i + 1));
        BStatusDetails[size_t(i)]->setProperty("Tag", kDetailsTag[i]);
        BStatusDetails[size_t(i)]->setVisible(false);
        st->addWidget(BStatusDetails[size_t(i)], i, 3);
    }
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
        img->setStyleSheet("color: red; font-weight: bold;");
        img->setVisible(false);
    }
    st->addWidget(ImgNewHBFirmware, 0, 4);
    st->addWidget(ImgNewWBFirmware, 2, 4);
    PageControl1->addTab(TabStatusInfo, QStringLiteral("Status"));

    // "Interval"
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName("TabSheet1");
    auto *iv = new QGridLayout(TabSheet1);
    REDebugIntervall = new QSpinBox(TabSheet1);
    REDebugIntervall->setObjectName("REDebugIntervall");
    REDebugIntervall->setRange(50, 10000);
    REDebugIntervall->setSingleStep(50);
    REDebugIntervall->setValue(100);
    RERemoteDisplayIntervall = new QSpinBox(TabSheet1);
    RERemoteDisplayIntervall->setObjectName("RERemoteDisplayIntervall");
    RERemoteDisplayIntervall->setRange(250, 10000);
    RERemoteDisplayIntervall->setSingleStep(50);
    RERemoteDisplayIntervall->setValue(250);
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

    // "Scope"
    TabSheet4 = new QWidget;
    TabSheet4->setObjectName("TabSheet4");
    auto *sc = new QGridLayout(TabSheet4);
    SEAnzahlPunkte = new QSpinBox(TabSheet4);
    SEAnzahlPunkte->setObjectName("SEAnzahlPunkte");
    SEAnzahlPunkte->setRange(10, 1000000);
    SEAnzahlPunkte->setValue(200);
    connect(SEAnzahlPunkte, &QSpinBox::valueChanged, this, [this] { SEAnzahlPunkteChange(); });
    sc->addWidget(new QLabel(QStringLiteral("Scope X-Axis:"), TabSheet4), 0, 0);
    sc->addWidget(SEAnzahlPunkte, 0, 1);
    ChartListBox1 = new QListWidget(TabSheet4);
    ChartListBox1->setObjectName("ChartListBox1");
    ChartListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ChartListBox1->setEditTriggers(QAbstractItemView::EditKeyPressed);
    ChartListBox1->installEventFilter(this);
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

    // "Motortest"
    TabSheet10 = new QWidget;
    TabSheet10->setObjectName("TabSheet10");
    auto *mt = new QGridLayout(TabSheet10);
    ChkMotorTest = new QCheckBox(QStringLiteral("Motortest active"), TabSheet10);
    ChkMotorTest->setObjectName("ChkMotorTest");
    ChkMotorTest->installEventFilter(this);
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

    // Buttons: program, scope, board.
    auto *side = new QVBoxLayout;
    GroupBox4 = new QGroupBox(Panel1);
    GroupBox4->setObjectName("GroupBox4");
    auto *g4 = new QVBoxLayout(GroupBox4);
    LVersion = new QLabel(GroupBox4);
    LVersion->setObjectName("LVersion");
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
    BSdCard->setVisible(false);
    for (QWidget *w : std::initializer_list<QWidget *>{LVersion, BitBtn4, BitBtn5, BExportCSV, BLoadCSV, BSdCard})
        g4->addWidget(w);
    connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { BitBtn5Click(); });
    connect(BExportCSV, &QPushButton::clicked, this, [this] { BExportCSVClick(); });
    connect(BLoadCSV, &QPushButton::clicked, this, [this] { BLoadCSVClick(); });
    side->addWidget(GroupBox4);

    GroupBox2 = new QGroupBox(QStringLiteral("Scope"), Panel1);
    GroupBox2->setObjectName("GroupBox2");
    auto *g2 = new QHBoxLayout(GroupBox2);
    BStart = new QPushButton(QStringLiteral("START"), GroupBox2);
    BStart->setObjectName("BStart");
    BStop = new QPushButton(QStringLiteral("STOP"), GroupBox2);
    BStop->setObjectName("BStop");
    g2->addWidget(BStart);
    g2->addWidget(BStop);
    connect(BStart, &QPushButton::clicked, this, [this] { BStartClick(); });
    connect(BStop, &QPushButton::clicked, this, [this] { BStopClick(); });
    side->addWidget(GroupBox2);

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
    side->addStretch();
    lower->addLayout(side, 1);
    root->addWidget(Panel1, 2);

    PageControl1->setCurrentWidget(TabStatusInfo);
    resize(900, 760);
}

QString TFDebug::tr_(const QString &text) const { return m_link ? m_link->Tr(text) : text; }

QString TFDebug::mainCaption() const
{
    if (hub::Seams().MainCaption)
        return hub::Seams().MainCaption();
    return windowTitle();
}

std::uint8_t TFDebug::lastFrameAddress() const { return m_link ? m_link->LastFrameAddress : 255; }

void TFDebug::sendFrame(char letter, std::uint8_t address, const std::uint8_t *p, unsigned n)
{
    if (m_link)
        m_link->SendFrame(letter, address, n, p);
}

QColor TFDebug::seriesColor(int i) const
{
    if (i % 16 == 15)
        return QColor(128, 128, 192);
    QColor c = paletteColor(i % 16);
    if (c == QColor(0, 0, 128))
        c = QColor(255, 128, 0);
    return c;
}

// ---- life cycle ---------------------------------------------------------

void TFDebug::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous())
        FormShow();
}

void TFDebug::paintEvent(QPaintEvent *e)
{
    QDialog::paintEvent(e);
    FormPaint();
}

void TFDebug::FormPaint()
{
    if (SetUpPending) {
        SetUpPending = false;
        LSBVersion->clear();
        LWBVersion->clear();
        LHBVersion->clear();
        if (tr_("CheckForOnlineUpdates") == QLatin1String("NO"))
            for (QLabel *l : {LSBVersion, LWBVersion, LHBVersion}) {
                QFont f = l->font();
                f.setUnderline(false);
                l->setFont(f);
            }
        if (m_binding3d)
            m_binding3d->FirstPaintCheck(this);
        ScopeSampleIndex = 1;
        const quint32 mask = quint32(FormStorage1.Value("ActiveSeries", 65535).toLongLong());
        auto *grid = static_cast<QGridLayout *>(Panel4->layout());
        QFont mono(QStringLiteral("Courier New"));
        mono.setStyleHint(QFont::TypeWriter);
        mono.setBold(true);
        m_fillingList = true;
        for (int i = 0; i < hub::kAnalogCount; ++i) {
            QCPGraph *g = Chart1->addGraph(Chart1->xAxis, Chart1->yAxis2);
            g->setName(QStringLiteral("Analog%1").arg(i));
            g->setPen(QPen(seriesColor(i)));
            g->setVisible(mask & (1u << i));
            g->setAdaptiveSampling(true);
            auto *value = new QLabel(QStringLiteral("??"), Panel4);
            value->setFont(mono);
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            value->setStyleSheet(QStringLiteral("color: %1;").arg(seriesColor(i).name()));
            value->setProperty("Tag", i % 16);
            value->installEventFilter(this);
            // A fixed size: a new value repaints the label and lays out nothing.
            value->setFixedSize(95, QFontMetrics(mono).height() + 2);
            auto *name = new QLabel(g->name(), Panel4);
            name->setProperty("Tag", i % 16);
            name->setStyleSheet("color: silver;");
            name->installEventFilter(this);
            AnalogValueLabels[size_t(i)] = value;
            NameLabels[size_t(i)] = name;
            if (i < 16) {
                grid->addWidget(name, i, 0);
                grid->addWidget(value, i, 1);
            } else {
                value->setVisible(false);
                name->setVisible(false);
            }
            auto *item = new QListWidgetItem(g->name(), ChartListBox1);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
            item->setCheckState(g->visible() ? Qt::Checked : Qt::Unchecked);
        }
        m_fillingList = false;
        Chart1->yAxis2->rescale();
        if (m_link && m_link->Env().PortChoice().isEmpty()) {
            platform::ShowMessage(this, tr_("No valid comport found.\n\nHovra communication disabled !"),
                                  tr_("WARNING"), platform::MsgIcon::Warning);
        } else if (m_link && !m_link->ComPort1.Connected() && hub::Seams().SetTerminalConnected) {
            hub::Seams().SetTerminalConnected(true);
        }
        if (hub::Seams().RestoreJoystickSetup)
            hub::Seams().RestoreJoystickSetup();
        ScopeReady = true;
        UpdateAnalogNameLabels();
    }
    // Every paint
    QString caption = mainCaption();
    // Runs on every paint: change nothing that is already so.
    if (const QString version = QStringLiteral(" ") + caption; LVersion->text() != version)
        LVersion->setText(version);
    if (GsmOn())
        caption += QStringLiteral(" (GSM Mode) ");
    if (windowTitle() != caption && !caption.isEmpty() && !State.LabelFetchPending)
        setWindowTitle(caption);
    if (!BSwitchToGPS->isEnabled() && program::HasSwitch(QStringLiteral("/no_sv")))
        BSwitchToGPS->setEnabled(true);
}

void TFDebug::FormShow()
{
    FormPaint();
    Timer1->start();
    ReturnToTerminal = false;
    State.NextLabelIndex = 0;
    State.LabelFetchPending = true;
    m_closing = false;
    LCD_Zeile1->SetText(kDisplayTitle);
    LCD_Zeile2->SetText(QString());
    LCD_Zeile4->SetText(QString());
}

void TFDebug::FormCloseQuery()
{
    if (StoreActiveSeries && ScopeReady)
        FormStorage1.SetValue("ActiveSeries", qlonglong(ActiveSeriesMask()));
    FormStorage1.WriteInteger("REDebugIntervall", REDebugIntervall->value());
    FormStorage1.WriteInteger("RERemoteDisplayIntervall", RERemoteDisplayIntervall->value());
    FormStorage1.WriteInteger("SEAdresse", SEAdresse->value());
    FormStorage1.SavePlacement(this);
    FormStorage1.Flush();
    const std::array<std::uint8_t, hub::kMotorCount> off{};
    sendFrame('t', 1, off.data(), hub::kMotorCount);
}

void TFDebug::FormClose()
{
    Timer1->stop();
    const std::uint8_t zero = 0;
    sendFrame('d', 0, &zero, 1);
    Scheduler.ShowNoConnection();
    platform::Delay(100);
    State.VersionKnown = false;
    if (!ReturnToTerminal) {
        if (hub::Seams().CloseMain)
            hub::Seams().CloseMain();
    }
}

void TFDebug::closeEvent(QCloseEvent *e)
{
    if (m_closing) {
        e->accept();
        return;
    }
    m_closing = true;
    FormCloseQuery();
    FormClose();
    e->accept();
    // "Abort" ends the program; the terminal path returns normally.
    done(ReturnToTerminal ? QDialog::Rejected : 3);
}

void TFDebug::reject() { close(); }

void TFDebug::BitBtn4Click()
{
    ReturnToTerminal = true;
    if (m_binding3d)
        m_binding3d->CloseWindow();
    else if (m_view3d && m_view3d->FormExists())
        m_view3d->FormClose();
    close();
}

void TFDebug::BitBtn5Click() { close(); }

void TFDebug::B_OpenGLClick()
{
    // The balance page for the HelmBoard, the stick page for the WayBoard.
    const std::uint8_t a = lastFrameAddress();
    if ((a == boardlink::HelmBoard || a == boardlink::WayBoard) && hub::Seams().ShowNickRoll)
        hub::Seams().ShowNickRoll(a == boardlink::HelmBoard);
    if (m_binding3d)
        m_binding3d->ShowWindow();
}

void TFDebug::ShowDebugConsole()
{
    if (hub::Seams().ShowDebugConsole)
        hub::Seams().ShowDebugConsole();
}

void TFDebug::openHelpPage(const QString &page)
{
    platform::Dialogs().OpenUrl(FormStorage1.ReadString("HelpBaseAddress", QStringLiteral("https://www.hovra.example/"))
                                + page);
}

void TFDebug::LHBVersionClick()
{
    if (tr_("CheckForOnlineUpdates") != QLatin1String("NO"))
        openHelpPage(QStringLiteral("firmware.html"));
}

void TFDebug::LSBVersionClick()
{
    if (LSBVersion->text().contains(QLatin1String("V1")))
        openHelpPage(tr_(hub::HelpPathText) + QStringLiteral("spinboard_versions.html"));
}

void TFDebug::BTaste1MouseDown(int tag)
{
    if (tag < 0 || tag > 3)
        return;
    State.DisplayKeyDown[size_t(tag)] = true;
    Scheduler.DisplayKeyPending = true;
}

bool TFDebug::eventFilter(QObject *o, QEvent *e)
{
    if (o == ChkMotorTest) {
        if (e->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(e);
            if (k->key() >= Qt::Key_1 && k->key() <= Qt::Key_8 && !(k->modifiers() & Qt::KeypadModifier)) {
                platform::SetComboIndex(CBMotorAddress, k->key() - Qt::Key_0);
                ChkMotorTest->setChecked(true);
                platform::ProcessMessages();
                return true;
            }
        } else if (e->type() == QEvent::KeyRelease && !static_cast<QKeyEvent *>(e)->isAutoRepeat()) {
            ChkMotorTest->setChecked(false);
            return true;
        }
    } else if ((o == Slider_ALLE || o == CBMotorAddress) && e->type() == QEvent::KeyPress) {
        if (static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape) {
            ChkMotorTest->setChecked(false);
            return true;
        }
    } else if (o == ChartListBox1 && e->type() == QEvent::FocusOut) {
        ChartListBox1Exit();
    } else if (o == Chart1 && e->type() == QEvent::MouseButtonDblClick) {
        Chart1DblClick();
        return true;
    } else if (e->type() == QEvent::MouseButtonPress) {
        auto *m = static_cast<QMouseEvent *>(e);
        auto *label = qobject_cast<QLabel *>(o);
        if (o == LHBVersion || o == LWBVersion) {
            LHBVersionClick();
        } else if (o == LSBVersion) {
            LSBVersionClick();
        } else if (o == LRxDaten) {
            if (hub::Seams().ShowTelemetry)
                hub::Seams().ShowTelemetry();
        } else if (o->objectName() == QLatin1String("RxD")) {
            if (hub::Seams().ShowMapModal)
                hub::Seams().ShowMapModal();
        } else if (o == GroupBox3 || (label && label->parent() == Panel4)) {
            if (m->button() == Qt::RightButton && label)
                LWert1MouseDown(label->property("Tag").toInt(), m->button(), m->modifiers());
            else if (m->button() == Qt::LeftButton)
                GroupBox3Click();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

// ---- GSM carrier watch ------------------------------------------------------

void TFDebug::Timer2Timer()
{
    if (!CarrierStateKnown) {
        LastCarrier = !ComLed1->Active();
        CarrierStateKnown = true;
    }
    bool carrier = false;
    if (m_link && m_link->ComPort1.Connected()) {
        bool ok = false;
        carrier = m_link->ComPort1.CarrierDetect(&ok);
        if (!ok) {
            // No carrier line to read (a pseudo-terminal, a failing device).
            ComLed1->SetActive(false);
            ComLed1->setVisible(false);
            LastCarrier = false;
            return;
        }
        ComLed1->SetActive(carrier);
        if (carrier)
            ComLed1->setVisible(true);
    } else {
        ComLed1->SetActive(false);
    }
    if (carrier != LastCarrier) {
        LastCarrier = carrier;
        GsmLinkChanged(carrier);
    }
    setGsmItem(carrier);
}

void TFDebug::GsmLinkChanged(bool carrier)
{
    if (m_link && m_link->ComPort1.Connected() && GsmOn() && !carrier) {
        setGsmItem(false);
        platform::ShowMessage(this, tr_("GSM communication lost !\n\n\rPlease redial to connect again."),
                              tr_("INFORMATION"), platform::MsgIcon::Information);
    }
}

// ---- poll scheduler ---------------------------------------------------------

void TFDebug::RxSwitch17Click()
{
    // A tick processes events; a timer event inside it does not start another.
    if (m_inTick)
        return;
    m_inTick = true;
    Scheduler.Tick();
    m_inTick = false;
}

void TFDebug::ProcessMessages() { platform::ProcessMessages(); }
bool TFDebug::Terminating() const { return platform::Terminating(); }
bool TFDebug::PortChosen() const { return m_link && !m_link->Env().PortChoice().isEmpty(); }
bool TFDebug::GsmOn() const
{
    return askSeam(hub::Seams().GsmOn, false);
}
bool TFDebug::GsmLinkMode() const
{
    return askSeam(hub::Seams().GsmLinkMode, false);
}
bool TFDebug::MapVisible() const { return askSeam(hub::Seams().MapVisible, false); }
bool TFDebug::PortAt57600() const { return !m_link || m_link->ComPort1.BitsPerSecond() == 57600; }
bool TFDebug::ShowSBInfo() const { return askSeam(hub::Seams().ShowSBInfo, false); }
bool TFDebug::Show3DAlwaysOnTop() const { return askSeam(hub::Seams().Show3DAlwaysOnTop, false); }
int TFDebug::DebugIntervalMs() const { return REDebugIntervall->value(); }
int TFDebug::RemoteDisplayIntervalMs() const { return RERemoteDisplayIntervall->value(); }
int TFDebug::VersionAddress() const { return SEAdresse->value(); }
bool TFDebug::MotorTestOn() const { return ChkMotorTest->isChecked(); }
int TFDebug::MotorIndex() const { return CBMotorAddress->currentIndex(); }
int TFDebug::MotorSlider() const { return Slider_ALLE->value(); }
bool TFDebug::EditorVisible() const { return askSeam(hub::Seams().EditorVisible, false); }
bool TFDebug::ParamSetValid() const { return askSeam(hub::Seams().ParamSetValid, false); }
bool TFDebug::SerChannelActive() const { return askSeam(hub::Seams().SerChannelActive, false); }
bool TFDebug::ExtCmdActive() const { return askSeam(hub::Seams().ExtCmdActive, false); }
bool TFDebug::UseExtCmdInsteadOfRC() const { return askSeam(hub::Seams().UseExtCmdInsteadOfRC, false); }
std::array<std::uint8_t, 12> TFDebug::SerialChannels() const { return askSeam(hub::Seams().SerialChannels, std::array<std::uint8_t, 12>{}); }
std::array<std::uint8_t, 4> TFDebug::ExternSliders() const { return askSeam(hub::Seams().ExternSliders, std::array<std::uint8_t, 4>{}); }
bool TFDebug::JoystickAssignmentsValid() const { return askSeam(hub::Seams().JoystickAssignmentsValid, false); }
void TFDebug::SetSerialChannelIndicator(bool shown) { SerialChannelIndicator->setVisible(shown); }

void TFDebug::SetDisplayLines(const QString &l1, const QString &l2, const QString &l3, const QString &l4)
{
    LCD_Zeile1->SetText(l1);
    LCD_Zeile2->SetText(l2);
    LCD_Zeile3->SetText(l3);
    LCD_Zeile4->SetText(l4);
}

// ---- decoders ---------------------------------------------------------------

void TFDebug::ShowDebugData(boardlink::FramePayload p)
{
    const auto rec = hub::DebugDataRecord::Parse(p);
    if (!rec)
        return;
    for (int i = 0; i < 4; ++i) {
        const hub::Lamp lamp = hub::LampFor(*rec, i);
        platform::TLed *led = StatusLED[size_t(i)];
        led->SetActive(lamp.state != hub::LampState::Off);
        if (lamp.state == hub::LampState::Error)
            led->SetColor(QColor(255, 0, 0));
        else if (lamp.state == hub::LampState::Ok)
            led->SetColor(QColor(0, 255, 0));
        const QString hint = tr_(lamp.hint);
        if (led->toolTip() != hint)
            led->setToolTip(hint);
        BStatusDetails[size_t(i)]->setVisible(lamp.details);
    }
    // The value labels show the page of 16 channels in view.
    const int shownFrom = UpperChannelsShown ? 16 : 0;
    for (int i = 0; i < AnalogCount; ++i) {
        const std::int16_t v = rec->Values[size_t(i)];
        const QString text = QString::number(v);
        if (i >= shownFrom && i < shownFrom + 16)
            if (QLabel *label = AnalogValueLabels[size_t(i - shownFrom)])
                label->setText(text);
        AnalogValueTexts[i] = text;
        if (ScopeReady && ScopeRecording) {
            Chart1->graph(i)->addData(ScopeSampleIndex, v);
            m_valueRange[size_t(i)].Add(v);
        }
    }
    if (ScopeReady && ScopeRecording)
        scheduleReplot();
    LRxDaten->setText(hub::ActivityChar(RxActivityStep++));
    const std::uint8_t a = lastFrameAddress();
    if (m_link && a != m_link->LastLabelAddress) {
        State.LabelFetchPending = true;
        State.NextLabelIndex = 0;
        if (hub::Seams().SetLensBoardItemsVisible)
            hub::Seams().SetLensBoardItemsVisible(a == boardlink::LensBoard);
    }
}

void TFDebug::UpdateScopeAxis()
{
    if (!ScopeReady)
        return;
    if (ScopeRecording)
        ++ScopeSampleIndex;
    const QCPRange r = Chart1->xAxis->range();
    if (ScopeSampleIndex > r.upper) {
        const double max = ScopeSampleIndex - 1;
        const int shown = SEAnzahlPunkte->value();
        setAxis(shown < max ? max - shown : r.lower, max);
    }
}

void TFDebug::setAxis(double min, double max)
{
    Chart1->xAxis->setRange(min, max);
    scheduleReplot();
}

void TFDebug::fitValueAxis()
{
    ValueRange all;
    for (int i = 0; i < Chart1->graphCount() && i < 32; ++i) {
        const ValueRange &r = m_valueRange[size_t(i)];
        if (!r.any || !Chart1->graph(i)->visible())
            continue;
        all.Add(r.min);
        all.Add(r.max);
    }
    if (!all.any)
        return;
    if (all.min == all.max) {
        all.min -= 1;
        all.max += 1;
    }
    Chart1->yAxis2->setRange(all.min, all.max);
}

void TFDebug::scheduleReplot()
{
    // The chart is drawn at most every kReplotMs however fast the data come.
    if (!m_replotTimer->isActive())
        m_replotTimer->start();
}

void TFDebug::ShowAnalogLabel(std::uint8_t index, boardlink::FramePayload namePayload)
{
    if (!ScopeReady)
        return;
    if (index != State.NextLabelIndex || index >= hub::kAnalogCount) {
        if (!NamesMismatchReported) {
            NamesMismatchReported = true;
            if (index == 'I' || index == 'W')
                platform::ShowMessage(this, tr_("Hardware is NOT compatible with Hovra-Tool  - please update..."),
                                      tr_("INFORMATION"), platform::MsgIcon::Information);
        }
        return;
    }
    ++State.NextLabelIndex;
    setWindowTitle(tr_("Getting label") + QStringLiteral(" %1...").arg(index));
    LRxDaten->setText(hub::ActivityChar(RxActivityStep++));
    const QString name = hub::AnalogLabelName(namePayload);
    platform::ProcessMessages();
    SetSeriesTitle(index, tr_(name));
    AnalogNames[index] = name;
    ChartListBox1Exit();
    if (index + 1 == AnalogCount) {
        State.LabelFetchPending = false;
        SaveLabelCache();
        setWindowTitle(mainCaption());
        refreshSeriesList();
        LCD_Zeile3->SetText(hub::BoardLine(lastFrameAddress()));
    }
}

void TFDebug::Show3DData(boardlink::FramePayload p)
{
    const auto rec = hub::AttitudeRecord::Parse(p);
    if (!rec)
        return;
    const hub::Attitude att = hub::AttitudeOf(*rec);
    AttitudeNick = att.Nick;
    AttitudeRoll = att.Roll;
    AttitudeYaw = att.Yaw;
    if (m_view3d && m_view3d->LibraryLoaded()) {
        const auto deg = hub::AttitudeDegrees(*rec);
        m_view3d->SetAttitude(deg[0], deg[1], deg[2]);
    }
    const std::uint8_t a = lastFrameAddress();
    if (a == boardlink::HelmBoard && hub::Seams().ShowBalance) {
        const hub::RasterCell cell = hub::BalanceCell(rec->StickNick, rec->StickRoll);
        hub::Seams().ShowBalance(QStringLiteral("Balance"), rec->StickYaw, cell.row, cell.column, cell.color.rgb());
    } else if (a == boardlink::WayBoard && hub::Seams().ShowSticks) {
        hub::Seams().ShowSticks(rec->StickGas, rec->StickYaw, rec->StickNick, rec->StickRoll);
    }
    if (m_view3d)
        m_view3d->SetDebugValues(rec->DebugValues);
}

void TFDebug::ShowDisplayText(boardlink::FramePayload p)
{
    if (p.size < hub::kDisplayPageSize)
        return;
    // The lines are shown as they come: the matrix has no format characters.
    SetDisplayLines(hub::DisplayLine(p, 0), hub::DisplayLine(p, 1), hub::DisplayLine(p, 2), hub::DisplayLine(p, 3));
}

static QString LabelCachePath(std::uint8_t address, const std::array<std::uint8_t, 10> &key, bool forWrite)
{
    const QString name = hub::LabelCacheFileName(address, key);
    return forWrite ? platform::BesideProgramForWrite(name) : platform::BesideProgramForRead(name);
}

void TFDebug::SaveLabelCache()
{
    const std::uint8_t a = lastFrameAddress();
    if (a > 2)
        return;
    hub::SaveLabelFile(LabelCachePath(a, VersionKey, true), AnalogNames);
}

bool TFDebug::LoadLabelCache()
{
    const std::uint8_t a = lastFrameAddress();
    if (a > 2 || !ScopeReady)
        return false;
    bool loaded = false;
    if (const auto names = hub::LoadLabelFile(LabelCachePath(a, VersionKey, false))) {
        m_link->LastLabelAddress = a;
        for (int i = 0; i < hub::kAnalogCount; ++i) {
            AnalogNames[i] = (*names)[i];
            SetSeriesTitle(i, tr_((*names)[i]));
        }
        setWindowTitle(mainCaption());
        refreshSeriesList();
        LCD_Zeile3->SetText(hub::BoardLine(a));
        ChartListBox1Exit();
        loaded = true;
    }
    if (ShowMapAtStart) {
        ShowMapAtStart = 0;
        BOSD->click();
        if (hub::Seams().BringMapToFront)
            hub::Seams().BringMapToFront();
    }
    return loaded;
}

void TFDebug::ShowVersionInfo(boardlink::FramePayload p)
{
    const auto rec = hub::BoardVersionInfo::Parse(p.data, p.size);
    if (!rec)
        return;
    const hub::BoardVersionInfo v = *rec;
    const std::uint8_t a = lastFrameAddress();
    auto &seams = hub::Seams();
    const auto showInfoTicked = [&] { return askSeam(seams.ShowUpdateInfoTicked, true); };
    LastVersionInfo = v.bytes;
    if (!showInfoTicked())
        ShowUpdateInfoPending = false;
    State.VersionKnown = true;
    platform::ProcessMessages();

    const hub::ProgramVersion own = hub::ParseProgramVersion(hub::kProgramVersion);
    if (seams.CheckNewestVersion && !seams.CheckNewestVersion(QStringLiteral("DO-Ruzi"), own.major, own.minor, own.patch)
        && UpdateOnceFlags[0]) {
        UpdateOnceFlags[0] = false;
        if (ShowUpdateInfoPending && showInfoTicked()) {
            if (platform::ShowMessage(this, tr_("There is a DO-Ruzi update available !\n\nOpen version list ?"),
                                      tr_("INFORMATION"), platform::MsgIcon::Information, platform::MB_YESNO) == platform::IDYES
                && seams.ShowUpdateList)
                seams.ShowUpdateList();
            ShowUpdateInfoPending = false;
        }
    }

    const hub::VersionPlan plan = hub::PlanVersion(a, v, GsmLinkMode());
    if (plan.incompatible) {
        Timer1->stop();
        SetDisplayLines(QStringLiteral("--=  Hovra Tool  =--"), QString(20, ' '), QStringLiteral("   INCOMPATIBLE     "), QString(20, ' '));
        SV_WriteParam->setEnabled(false);
        platform::ShowMessage(this, tr_("Hardware is NOT compatible to Hovra-Tool !\n\n\rPlease update to the lastest Hovra-Tool AND firmware versions.\n\rUpdate functions are still active... !"),
                              tr_("WARNING"), platform::MsgIcon::Error);
    }
    if (plan.settingsEnabled)
        SV_WriteParam->setEnabled(*plan.settingsEnabled);
    const int motorTab = PageControl1->indexOf(TabSheet10);
    PageControl1->setTabVisible(motorTab, plan.motorTabShown);
    if (plan.setVersionKey)
        VersionKey = v.bytes;
    if (plan.sdCardShown)
        BSdCard->setVisible(true);
    if (plan.northBoardShown)
        BSwitchToNorthBoard->setVisible(true);
    if (plan.gpsEnabled)
        BSwitchToGPS->setEnabled(true);
    if (plan.naviEnabled)
        BSwitchToNavi->setEnabled(true);
    if (plan.hb)
        LHBVersion->setText(*plan.hb);
    if (plan.wb)
        LWBVersion->setText(*plan.wb);
    if (plan.sb) {
        LSBVersion->setText(*plan.sb);
        if (plan.spinNoticeDirect || plan.spinNoticeRelayed)
            LSBVersion->setStyleSheet(plan.sbWarned ? "color: red;" : "color: black;");
    }
    const int flag = plan.spinNoticeDirect ? 4 : 5;
    if ((plan.spinNoticeDirect || plan.spinNoticeRelayed) && UpdateOnceFlags[size_t(flag)] && seams.ShowFirmwareNotice
        && seams.ShowFirmwareNotice(QStringLiteral("SB"), v.SpinBoard() / 100, v.SpinBoard() % 100, 0))
        UpdateOnceFlags[size_t(flag)] = false;
    applyNewestCheck(plan.newest, v);
    if (plan.saveToSdShown && seams.ShowSaveToSdItems)
        seams.ShowSaveToSdItems();
    if (plan.followUp) {
        platform::Delay(5000);
        if (platform::Terminating())
            return;
        const std::uint8_t which = plan.followUp->second;
        sendFrame('v', plan.followUp->first, &which, 1);
    }
}

void TFDebug::applyNewestCheck(hub::NewestCheck which, const hub::BoardVersionInfo &v)
{
    if (which == hub::NewestCheck::None)
        return;
    const bool wayBoard = which == hub::NewestCheck::WayBoard;
    const bool newest = !hub::Seams().CheckNewestVersion
                        || hub::Seams().CheckNewestVersion(wayBoard ? QStringLiteral("WayBoard") : QStringLiteral("HelmBoard"),
                                                            v.Major(), v.Minor(), v.Patch());
    QLabel *img = wayBoard ? ImgNewWBFirmware : ImgNewHBFirmware;
    const size_t flag = which == hub::NewestCheck::HelmDirect ? 1 : which == hub::NewestCheck::HelmRelayed ? 2 : 3;
    if (newest) {
        img->setVisible(false);
    } else if (UpdateOnceFlags[flag]) {
        img->setVisible(true);
        UpdateOnceFlags[flag] = false;
        askUpdate();
    }
}

void TFDebug::askUpdate()
{
    if (!ShowUpdateInfoPending || !askSeam(hub::Seams().ShowUpdateInfoTicked, true))
        return;
    if (platform::ShowMessage(this, tr_("Your Hovra is using an old firmware.\nThere is an update available !\n\nOpen version list ?"),
                              tr_("INFORMATION"), platform::MsgIcon::Information, platform::MB_YESNO) == platform::IDYES
        && hub::Seams().ShowUpdateList)
        hub::Seams().ShowUpdateList();
    ShowUpdateInfoPending = false;
}

// ---- scope ------------------------------------------------------------------

QString TFDebug::SeriesTitle(int i) const { return Chart1->graphCount() > i ? Chart1->graph(i)->name() : QString(); }

void TFDebug::SetSeriesTitle(int i, const QString &title)
{
    if (i < 0 || i >= Chart1->graphCount())
        return;
    Chart1->graph(i)->setName(title);
    AnalogNameLabels[i] = title;
    if (QListWidgetItem *item = ChartListBox1->item(i)) {
        m_fillingList = true;
        item->setText(title);
        m_fillingList = false;
    }
}

bool TFDebug::SeriesActive(int i) const { return i >= 0 && i < Chart1->graphCount() && Chart1->graph(i)->visible(); }

void TFDebug::SetSeriesActive(int i, bool on)
{
    if (i < 0 || i >= Chart1->graphCount())
        return;
    Chart1->graph(i)->setVisible(on);
    if (QListWidgetItem *item = ChartListBox1->item(i)) {
        m_fillingList = true;
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        m_fillingList = false;
    }
    scheduleReplot();
}

int TFDebug::SeriesPointCount(int i) const { return i < Chart1->graphCount() ? Chart1->graph(i)->dataCount() : 0; }

double TFDebug::SeriesValue(int i, int point) const
{
    return Chart1->graph(i)->data()->at(point)->value;
}

quint32 TFDebug::ActiveSeriesMask() const
{
    quint32 mask = 0;
    for (int i = 0; i < Chart1->graphCount() && i < 32; ++i)
        if (Chart1->graph(i)->visible())
            mask |= 1u << i;
    return mask;
}

void TFDebug::refreshSeriesList()
{
    m_fillingList = true;
    for (int i = 0; i < Chart1->graphCount() && i < ChartListBox1->count(); ++i) {
        QListWidgetItem *item = ChartListBox1->item(i);
        item->setText(Chart1->graph(i)->name());
        item->setCheckState(Chart1->graph(i)->visible() ? Qt::Checked : Qt::Unchecked);
        item->setHidden(!Chart1->graph(i)->property("inLegend").value<bool>() && Chart1->graph(i)->property("inLegend").isValid());
    }
    m_fillingList = false;
}

void TFDebug::UpdateAnalogNameLabels()
{
    const int first = UpperChannelsShown ? 16 : 0;
    for (int b = first; b < first + 16 && b < Chart1->graphCount(); ++b)
        if (QLabel *l = NameLabels[size_t(b - first)]) {
            // A new style sheet polishes the label again: only on a change.
            const QString sheet = SeriesActive(b) ? QStringLiteral("color: yellow;") : QStringLiteral("color: silver;");
            if (l->styleSheet() != sheet)
                l->setStyleSheet(sheet);
        }
    ChartListBox1->update();
}

void TFDebug::ChartListBox1Exit()
{
    const int first = UpperChannelsShown ? 16 : 0;
    for (int i = 0; i < 16; ++i)
        if (NameLabels[size_t(i)])
            NameLabels[size_t(i)]->setText(SeriesTitle(first + i));
    UpdateAnalogNameLabels();
}

void TFDebug::GroupBox3Click()
{
    UpperChannelsShown = !UpperChannelsShown;
    const int first = UpperChannelsShown ? 16 : 0;
    for (int i = 0; i < 16; ++i) {
        if (NameLabels[size_t(i)])
            NameLabels[size_t(i)]->setText(SeriesTitle(first + i));
        if (AnalogValueLabels[size_t(i)])
            AnalogValueLabels[size_t(i)]->setStyleSheet(QStringLiteral("color: %1;").arg(seriesColor(first + i).name()));
    }
    UpdateAnalogNameLabels();
}

void TFDebug::LWert1MouseDown(int tag, Qt::MouseButton button, Qt::KeyboardModifiers mods)
{
    const int channel = tag + (UpperChannelsShown ? 16 : 0);
    if (button == Qt::RightButton && (mods & Qt::ControlModifier)) {
        for (int i = 0; i < 32; ++i)
            SetSeriesActive(i, false);
    } else if (button == Qt::RightButton && channel >= 0 && channel < 32) {
        SetSeriesActive(channel, !SeriesActive(channel));
    }
    UpdateAnalogNameLabels();
}

void TFDebug::BStartClick()
{
    if (BStart->text() == tr_("START")) {
        ScopeRecording = true;
        if (!StoreActiveSeries) {
            State.NextLabelIndex = 0;
            State.LabelFetchPending = true;
            StoreActiveSeries = true;
        }
        if (ScopeClearOnStart) {
            ScopeSampleIndex = 1;
            for (int i = 0; i < Chart1->graphCount(); ++i) {
                Chart1->graph(i)->data()->clear();
                Chart1->graph(i)->setProperty("inLegend", true);
            }
            m_valueRange.fill({});
            refreshSeriesList();
        }
        const int n = SEAnzahlPunkte->value();
        if (n < ScopeSampleIndex)
            setAxis(ScopeSampleIndex - n, ScopeSampleIndex);
        else
            setAxis(1, n);
        ScopeRunning = true;
        ChartScrollBar1->setEnabled(false);
        ChartScrollBar1->setRange(1, ScopeSampleIndex + 1);
        ChartScrollBar1->setValue(ScopeSampleIndex + 1);
        BStart->setText(tr_("PAUSE"));
    } else {
        ScopeRecording = false;
        BStart->setText(tr_("START"));
        platform::ProcessMessages();
        ScopeRunning = false;
        ChartScrollBar1->setRange(1, ScopeSampleIndex + 1);
        ChartScrollBar1->setValue(ScopeSampleIndex + 1);
        ChartScrollBar1->setEnabled(true);
        ScopeClearOnStart = false;
    }
}

void TFDebug::BStopClick()
{
    ScopeRunning = false;
    ChartScrollBar1->setRange(1, ScopeSampleIndex);
    ChartScrollBar1->setValue(ScopeSampleIndex);
    ChartScrollBar1->setEnabled(true);
    ScopeClearOnStart = true;
    BStart->setText(tr_("START"));
    ScopeRecording = false;
}

void TFDebug::SEAnzahlPunkteChange()
{
    if (ScopeRunning || !Chart1)
        return;
    const int n = SEAnzahlPunkte->value();
    const double max = Chart1->xAxis->range().upper;
    if (n > max)
        setAxis(1, n);
    else
        setAxis(max - n, max);
}

void TFDebug::Chart1DblClick()
{
    const bool full = Panel1->isVisible();
    Panel1->setVisible(!full);
    BFullScreen->setVisible(full);
}

void TFDebug::BFullScreenClick()
{
    Panel1->setVisible(true);
    BFullScreen->setVisible(false);
}

void TFDebug::BExportCSVClick()
{
    if (ScopeSampleIndex < 2) {
        platform::ShowMessage(this, tr_("No data to export."), tr_("ERROR"), platform::MsgIcon::Error);
        return;
    }
    const QString file = platform::Dialogs().SaveFileName(this, QString(), QString(), QStringLiteral("*.csv;;*.*"));
    if (file.isEmpty())
        return;
    const bool onlyActive = platform::ShowMessage(this, tr_("Save only active/visible data ? \nYES: only visible\nNO: all data"),
                                                  tr_("Export CSV..."), platform::MsgIcon::Question, platform::MB_YESNO)
                            == platform::IDYES;
    std::vector<hub::ScopeSeriesData> series;
    for (int i = 0; i < Chart1->graphCount(); ++i) {
        if (onlyActive && !SeriesActive(i))
            continue;
        hub::ScopeSeriesData s;
        s.title = SeriesTitle(i);
        const auto data = Chart1->graph(i)->data();
        s.values.reserve(size_t(data->size()));
        for (auto it = data->constBegin(); it != data->constEnd(); ++it)
            s.values.push_back(it->value);
        series.push_back(std::move(s));
    }
    QFile f(QFileInfo(file).suffix().isEmpty() ? file + QStringLiteral(".csv") : file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(hub::ExportScopeCsv(series)) < 0)
        platform::ShowMessage(this, f.errorString(), tr_("ERROR"), platform::MsgIcon::Error);
}

void TFDebug::BLoadCSVClick()
{
    ScopeSampleIndex = 1;
    const QString file = platform::Dialogs().OpenFileName(this, QString(), QString(), QStringLiteral("*.csv;;*.*"));
    if (file.isEmpty())
        return;
    QFile f(file);
    const hub::ScopeImport im = hub::ImportScopeCsv(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
    if (im.enoughLines) {
        BStopClick();
        StoreActiveSeries = false;
        for (int i = 0; i < Chart1->graphCount(); ++i) {
            QCPGraph *g = Chart1->graph(i);
            g->data()->clear();
            const bool taken = i < im.titles.size();
            g->setProperty("inLegend", taken);
            g->setVisible(taken);
            if (taken)
                SetSeriesTitle(i, im.titles[i]);
        }
        UpdateAnalogNameLabels();
        m_valueRange.fill({});
        for (const auto &pt : im.points) {
            Chart1->graph(pt.series)->addData(pt.x, pt.y);
            m_valueRange[size_t(pt.series)].Add(pt.y);
        }
        ScopeSampleIndex = 1 + im.records;
    }
    setAxis(1, SEAnzahlPunkte->value());
    fitValueAxis();
    ChartScrollBar1->setRange(1, std::max(1, ScopeSampleIndex - 1));
    ChartScrollBar1->setValue(1);
    ChartScrollBar1->setEnabled(true);
    QString report = tr_("%d records loaded.\n%d values skipped.");
    for (int n : {ScopeSampleIndex - 1, im.skipped}) {
        const int at = report.indexOf(QLatin1String("%d"));
        if (at >= 0)
            report.replace(at, 2, QString::number(n));
    }
    platform::ShowMessage(this, report,
                          tr_("INFORMATION"), platform::MsgIcon::Information);
    refreshSeriesList();
    ChartListBox1Exit();
}
