// The hub window: life cycle, close and shutdown, the GSM carrier watch and
// what the poll scheduler reads of the window. The form, the frame decoders,
// the remote display, the scope and the motor test are in UDebug*.cpp beside it.
#include "UDebug.h"
#include "platform/widgets/OnScreen.h"
#include "ScopeGraph.h"
#include "ValueLabel.h"

#include "link/protocol/FrameLink.h"
#include "platform/widgets/HelpPages.h"
#include "platform/widgets/ProgramControl.h"

#include "common/translation/MultiLang.h"
#include "platform/DataPath.h"
#include "platform/Delay.h"
#include "platform/Dialogs.h"
#include "platform/TextFormat.h"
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

namespace {

const QString kDisplayTitle = QStringLiteral("--=  Hovra-Tool  =--");

// The main window's "GSM Communication Link Active" item.
void setGsmItem(bool on)
{
    hub::Needs().SetGsmOn(on);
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
    Poll.emplace(Timer1);
    // The tick runs from a queued call, not inside the timer's own event: Qt
    // delivers no timer event inside the handler of the same timer, and the
    // version decoder's wait inside a tick must see the next ticks. A timer
    // event while no tick may start is dropped, as are the ones while a tick
    // is queued, and a tick queued before the timer stopped.
    connect(Timer1, &QTimer::timeout, this, [this] {
        if (m_tickQueued || !Scheduler.MayTick())
            return;
        m_tickQueued = true;
        QMetaObject::invokeMethod(this, [this] {
            m_tickQueued = false;
            if (Timer1->isActive())
                RxSwitch17Click();
        }, Qt::QueuedConnection);
    });
    m_replotTimer = new QTimer(this);
    m_replotTimer->setSingleShot(true);
    m_replotTimer->setInterval(kReplotMs);
    connect(m_replotTimer, &QTimer::timeout, this, [this] { replotNow(); });
    m_csvLoad = new hub::ScopeCsvLoad(this);
    connect(m_csvLoad, &hub::ScopeCsvLoad::Finished, this, [this] { csvLoaded(); });
    m_csvSave = new hub::ScopeCsvSave(this);
    connect(m_csvSave, &hub::ScopeCsvSave::Finished, this, [this] { csvSaved(); });
    Timer2 = new QTimer(this);
    Timer2->setObjectName("Timer2");
    Timer2->setInterval(1000);
    connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
    for (int i = 0; i < 32; ++i) {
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
    if (boardlink::FrameLink *link = hub::Needs().Link())
        AttachLink(link);
    TranslateWindow(this);
    Timer2->start();
}

TFDebug::~TFDebug()
{
    endFileJobs();
    // The end of the program: the 3D libraries release their windows.
    if (m_binding3d) {
        m_view3d = nullptr;
        m_binding3d->Destroy();
    }
    if (FDebug == this)
        FDebug = nullptr;
}

void TFDebug::AttachLink(boardlink::FrameLink *link)
{
    m_link = link;
    // The subscriptions go with this window (m_handlers is a member).
    m_handlers.Attach(link);
    if (!link)
        return;
    using boardlink::FramePayload;
    m_handlers.Subscribe({'D'}, [this](FramePayload p) {
        if (ScopeRunning)
            UpdateScopeAxis();
        ShowDebugData(p);
        replotIfDue();
    });
    m_handlers.Subscribe({'A'}, [this](FramePayload p) {
        if (p.size >= 1)
            ShowAnalogLabel(p[0], p.from(1));
    });
    m_handlers.Subscribe({'C'}, [this](FramePayload p) { Show3DData(p); });
    m_handlers.Subscribe({'H'}, [this](FramePayload p) { ShowDisplayText(p); });
    m_handlers.Subscribe({'V'}, [this](FramePayload p) { ShowVersionInfo(p); });
    m_handlers.Subscribe(boardlink::kEveryRoutedFrame, [this] { State.NoDataTicks = 0; });
}

QString TFDebug::tr_(const QString &text) const { return m_link ? m_link->Tr(text) : text; }

QString TFDebug::mainCaption() const
{
    return hub::Needs().MainCaption().value_or(windowTitle());
}

std::uint8_t TFDebug::lastFrameAddress() const { return m_link ? m_link->LastFrameAddress : 255; }

void TFDebug::sendFrame(char letter, std::uint8_t address, const std::uint8_t *p, unsigned n)
{
    // From the start of the close the shutdown frames are the last ones: a
    // tick or a decoder that runs inside their sends stays quiet.
    if (m_closing)
        return;
    if (m_link)
        m_link->SendFrame(letter, address, n, p);
}

void TFDebug::sendShutdownFrame(char letter, std::uint8_t address, const std::uint8_t *p, unsigned n)
{
    if (m_link)
        m_link->SendFrame(letter, address, n, p);
}

void TFDebug::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous()) {
        FormShow();
        // First shown as wide and high as its contents would like in their
        // font (every page's tab in view); later the pilot's size stands.
        if (!m_sizedToContents) {
            m_sizedToContents = true;
            resize(size().expandedTo(sizeHint()));
        }
        // The rows the first show adds may make the window too large for
        // the screen: placed (and made to scroll) now, before it is mapped.
        platform::KeepOnScreen(this);
    }
}

void TFDebug::hideEvent(QHideEvent *e)
{
    QDialog::hideEvent(e);
    // Closed, switched to the terminal, hidden at the program's end: the
    // hub is gone, and so are its file jobs. A minimised hub stays.
    if (!e->spontaneous()) {
        ++m_hidden;
        endFileJobs();
    }
}

void TFDebug::changeEvent(QEvent *e)
{
    QDialog::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange && !isMinimized()) {
        showLastValues();
        if (m_replotWhenShown)
            scheduleReplot();
    }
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
            QCPGraph *g = new hub::ScopeGraph(Chart1->xAxis, Chart1->yAxis2, ScopeData, i);
            g->setName(QStringLiteral("Analog%1").arg(i));
            g->setPen(QPen(seriesColor(i)));
            g->setVisible(mask & (1u << i));
            g->setAdaptiveSampling(true);
            auto *value = new hub::ValueLabel(QStringLiteral("??"), Panel4);
            value->setFont(mono);
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            setLabelColor(value, valueColor(i));
            value->setProperty("Tag", i % 16);
            value->installEventFilter(this);
            // A fixed size: a new value repaints the label and lays out nothing.
            value->setFixedSize(95, QFontMetrics(mono).height() + 2);
            // Filled with the panel's black by the label itself: the panel
            // is not drawn behind a new value.
            value->setAutoFillBackground(true);
            value->setAttribute(Qt::WA_OpaquePaintEvent);
            // A title from a file, the board or the user: cut to the
            // panel's width, whole in its tip.
            auto *name = new platform::TElidedLabel(Panel4);
            name->SetWholeText(g->name());
            name->setProperty("Tag", i % 16);
            // Already as UpdateAnalogNameLabels below leaves the names shown.
            setLabelColor(name, !UpperChannelsShown && i < 16 && g->visible() ? kActiveNameColor : kNameColor);
            name->installEventFilter(this);
            AnalogValueLabels[size_t(i)] = value;
            AnalogNameLabels[size_t(i)] = name;
            if (i < 16) {
                grid->addWidget(name, i, 0);
                grid->addWidget(value, i, 1);
            } else {
                value->setVisible(false);
                name->setVisible(false);
            }
            auto *item = new QListWidgetItem(g->name(), ChartListBox1);
            item->setToolTip(g->name());
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
            item->setCheckState(g->visible() ? Qt::Checked : Qt::Unchecked);
        }
        m_fillingList = false;
        Chart1->yAxis2->rescale();
        if (m_link && m_link->Env().PortChoice().isEmpty()) {
            platform::ShowMessage(this, tr_("No valid comport found.\n\nHovra communication disabled !"),
                                  tr_("WARNING"), platform::MsgIcon::Warning);
        } else if (m_link && !m_link->ComPort1.Connected()) {
            hub::Needs().SetTerminalConnected(true);
        }
        hub::Needs().RestoreJoystickSetup();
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
    if (windowTitle() != caption && !caption.isEmpty())
        setWindowTitle(caption);
    if (!BSwitchToGPS->isEnabled() && program::HasSwitch(QStringLiteral("/no_sv")))
        enableGpsSwitch();
}

// FDebug names the window before its constructor has made Poll.
void TFDebug::SetPollRunning(bool on)
{
    if (Poll)
        on ? Poll->Start() : Poll->Stop();
}

void TFDebug::PausePoll(bool paused)
{
    // An exchange that starts while a tick processes events would otherwise
    // hold every later tick back until it ends, a box it shows included.
    if (paused)
        Scheduler.TakeOverRunningTick();
    if (Poll)
        paused ? Poll->Pause() : Poll->Resume();
}

bool TFDebug::PollRunning() const { return Timer1 && Timer1->isActive(); }

void TFDebug::SetMinimumIntervals(int debugMin, int remoteDisplayMin)
{
    REDebugIntervall->setMinimum(debugMin);
    RERemoteDisplayIntervall->setMinimum(remoteDisplayMin);
}

void TFDebug::SetCarrierWatch(bool on)
{
    if (Timer2)
        on ? Timer2->start() : Timer2->stop();
}

std::array<std::uint8_t, 3> TFDebug::LastVersion() const
{
    return {LastVersionInfo[0], LastVersionInfo[1], LastVersionInfo[4]};
}

QStringList TFDebug::AnalogNameTexts() const
{
    QStringList names;
    for (const QLabel *l : AnalogNameLabels)
        names << (l ? l->text() : QString());
    return names;
}

void TFDebug::FormShow()
{
    FormPaint();
    Poll->Start();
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
    // The send processes events: a tick inside it would follow the zero
    // frame with the slider's values and leave the motors running.
    Poll->Stop();
    ChkMotorTest->setChecked(false);
    const std::array<std::uint8_t, hub::kMotorCount> off{};
    sendShutdownFrame('t', 1, off.data(), hub::kMotorCount);
}

void TFDebug::FormClose()
{
    Poll->Stop();
    const std::uint8_t zero = 0;
    sendShutdownFrame('d', 0, &zero, 1);
    Scheduler.ShowNoConnection();
    platform::Delay(100);
    State.VersionKnown = false;
    if (!ReturnToTerminal) {
        hub::Needs().CloseMain();
    }
}

void TFDebug::closeEvent(QCloseEvent *e)
{
    if (m_closing) {
        e->accept();
        return;
    }
    // Exit ends the program: the pilot may keep it running for points no
    // file could hold.
    if (!ReturnToTerminal && !hub::Needs().MayEndProgram()) {
        e->ignore();
        return;
    }
    m_closing = true;
    // Before the close's waits: a file job that ends in them would report
    // to a hub on its way out. An export it ends leaves no file, which the
    // pilot may not know: its box may not have shown yet.
    const QString unwritten = m_csvSave->Running() ? m_csvSave->Path() : QString();
    endFileJobs();
    if (!unwritten.isEmpty())
        platform::ShowMessage(this,
                              platform::FormatText(tr_("The export to %s ended with the hub: the file was not written."),
                                                   {unwritten}),
                              tr_("ERROR"), platform::MsgIcon::Warning);
    FormCloseQuery();
    FormClose();
    e->accept();
    // "Abort" ends the program; the terminal path returns normally.
    done(ReturnToTerminal ? QDialog::Rejected : 3);
}

void TFDebug::reject() { close(); }

void TFDebug::keyPressEvent(QKeyEvent *e)
{
    // Esc stops the motor test where that test takes it (the slider and the
    // motor list); anywhere else it does nothing. A dialog would close on it,
    // and closing the hub ends the program.
    if (e->matches(QKeySequence::Cancel)) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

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
    if (a == boardlink::HelmBoard || a == boardlink::WayBoard)
        hub::Needs().ShowNickRoll(a == boardlink::HelmBoard);
    if (m_binding3d)
        m_binding3d->ShowWindow();
}

void TFDebug::ShowDebugConsole()
{
    hub::Needs().ShowDebugConsole();
}

void TFDebug::LHBVersionClick()
{
    if (tr_("CheckForOnlineUpdates") != QLatin1String("NO"))
        platform::OpenHelpPage(QString(), QStringLiteral("firmware.html"), {});
}

void TFDebug::LSBVersionClick()
{
    if (LSBVersion->text().contains(QLatin1String("V1")))
        platform::OpenHelpPage(hub::HelpPathText, QStringLiteral("spinboard_versions.html"),
                               [this](const QString &t) { return tr_(t); });
}

bool TFDebug::eventFilter(QObject *o, QEvent *e)
{
    if (motorTestKeyEvent(o, e))
        return true;
    if (o == ChartListBox1 && e->type() == QEvent::FocusOut) {
        ChartListBox1Exit();
    } else if (o == Chart1 && e->type() == QEvent::Show && m_replotWhenShown) {
        scheduleReplot();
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
            hub::Needs().ShowTelemetry();
        } else if (o->objectName() == QLatin1String("RxD")) {
            hub::Needs().ShowMapModal();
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

void TFDebug::Timer2Timer()
{
    // It reads the line once a second, a box of its own included: the box
    // comes after it, and the watch goes on while it is open.
    const platform::DataPathHandler inHandler("the carrier watch (TFDebug::Timer2Timer)");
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
        // A loss while its box is open adds none.
        platform::ShowMessageLater(this, this, QStringLiteral("GSM communication lost"),
                                   tr_("GSM communication lost !\n\n\rPlease redial to connect again."),
                                   tr_("INFORMATION"), platform::MsgIcon::Information);
    }
}

void TFDebug::RxSwitch17Click()
{
    // A tick processes events; a timer event inside it starts no other tick,
    // except inside the version decoder's wait (the scheduler keeps that rule).
    Scheduler.Tick();
}

void TFDebug::ProcessMessages() { platform::ProcessMessages(); }

int TFDebug::ModalLoopsRunning() const { return platform::ModalLoopsRunning(); }

bool TFDebug::Terminating() const { return platform::Terminating(); }

bool TFDebug::PortChosen() const { return m_link && !m_link->Env().PortChoice().isEmpty(); }

bool TFDebug::GsmOn() const
{
    return hub::Needs().GsmOn();
}

bool TFDebug::GsmLinkMode() const
{
    return hub::Needs().GsmLinkMode();
}

bool TFDebug::MapVisible() const { return hub::Needs().MapVisible(); }

bool TFDebug::PortAt57600() const { return !m_link || m_link->ComPort1.BitsPerSecond() == 57600; }

bool TFDebug::ShowSBInfo() const { return hub::Needs().ShowSBInfo(); }

bool TFDebug::Show3DAlwaysOnTop() const { return hub::Needs().Show3DAlwaysOnTop(); }

int TFDebug::DebugIntervalMs() const { return REDebugIntervall->value(); }

int TFDebug::RemoteDisplayIntervalMs() const { return RERemoteDisplayIntervall->value(); }

int TFDebug::VersionAddress() const { return SEAdresse->value(); }

bool TFDebug::EditorVisible() const { return hub::Needs().EditorVisible(); }

bool TFDebug::ParamSetValid() const { return hub::Needs().ParamSetValid(); }

bool TFDebug::SerChannelActive() const { return hub::Needs().SerChannelActive(); }

bool TFDebug::ExtCmdActive() const { return hub::Needs().ExtCmdActive(); }

bool TFDebug::UseExtCmdInsteadOfRC() const { return hub::Needs().UseExtCmdInsteadOfRC(); }

std::array<std::uint8_t, 12> TFDebug::SerialChannels() const { return hub::Needs().SerialChannels(); }

std::array<std::uint8_t, 4> TFDebug::ExternSliders() const { return hub::Needs().ExternSliders(); }

bool TFDebug::JoystickAssignmentsValid() const { return hub::Needs().JoystickAssignmentsValid(); }

void TFDebug::SetSerialChannelIndicator(bool shown) { SerialChannelIndicator->setVisible(shown); }

#include "moc_UDebug.cpp"
