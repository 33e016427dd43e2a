// The map window's GPX track log and raw data log: the "GPX Log" menu, its
// stop timer and status label, and the hidden raw-log items.
#include "UNav.h"

#include "navigation/model/NavNeeds.h"

#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>

namespace {

// Adds an action with an object name so it can be found by findChild. It is neither checkable nor
// checked unless asked, as with Start1 and Stop1.
QAction *menuItem(QMenu *menu, const char *name, const QString &caption, bool checkable = false, bool checked = false)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(QLatin1String(name));
    a->setCheckable(checkable);
    a->setChecked(checked);
    return a;
}

} // namespace

// The GPX_LOG folder beside the program, for writing. setupLogs creates it when GPX is available,
// and the "View Log directory" item creates it before opening it.
QString TFNav::GpxLogFolder()
{
    return platform::BesideProgramForWrite(QStringLiteral("GPX_LOG"));
}

// Builds the "GPX Log" menu, the hidden "Logging" menu and the GPX stop timer. setupLogs needs
// GPXLog1 and TimerGPXStop, so this must run before it. The raw-log items join "Data1" only if a
// menu of that name already exists in the menu bar when this runs.
void TFNav::buildLogMenus()
{
    QMenu *gpx = menuBar()->addMenu(QStringLiteral("GPX Log"));
    gpx->setObjectName("GPXLog1Menu");
    GPXLog1 = gpx->menuAction();
    GPXLog1->setObjectName("GPXLog1");
    // Stays hidden unless setupLogs finds that the utility library's version fits and GPX is
    // available.
    GPXLog1->setVisible(false);
    MenuGPXEnabled = menuItem(gpx, "MenuGPXEnabled", QStringLiteral("Logging Enabled"), true, true);
    gpx->addSeparator();
    Start1 = menuItem(gpx, "Start1", QStringLiteral("Start Logging"));
    Stop1 = menuItem(gpx, "Stop1", QStringLiteral("Stop Logging"));
    gpx->addSeparator();
    MenuLogAnalogDebugvalues =
        menuItem(gpx, "MenuLogAnalogDebugvalues", QStringLiteral("Log AnalogDebug Values"), true, true);
    gpx->addSeparator();
    ViewLogdirectory1 = menuItem(gpx, "ViewLogdirectory1", QStringLiteral("View Log directory..."));
    connect(MenuGPXEnabled, &QAction::triggered, this, [this] { MenuGPXEnabledClick(); });
    connect(Start1, &QAction::triggered, this, [this] { Start1Click(); });
    connect(Stop1, &QAction::triggered, this, [this] { Stop1Click(); });
    connect(MenuLogAnalogDebugvalues, &QAction::triggered, this, [this] { MenuLogAnalogDebugvaluesClick(); });
    connect(ViewLogdirectory1, &QAction::triggered, this, [this] { ViewLogdirectory1Click(); });

    // The raw data log: nothing shows these entries.
    QMenu *logging = menuBar()->addMenu(QStringLiteral("Logging"));
    logging->setObjectName("Logging1Menu");
    Logging1 = logging->menuAction();
    Logging1->setObjectName("Logging1");
    Logging1->setVisible(false);
    Startlogging1 = menuItem(logging, "Startlogging1", QStringLiteral("Start logging..."));
    Stoplogging1 = menuItem(logging, "Stoplogging1", QStringLiteral("Stop logging"));
    // Disabled until Startlogging1Click opens a file. That handler swaps the enabled states of the
    // start and stop items each time it opens or closes the log.
    Stoplogging1->setEnabled(false);
    logging->addSeparator();
    Playback1 = menuItem(logging, "Playback1", QStringLiteral("Playback..."));
    if (auto *data = menuBar()->findChild<QMenu *>(QStringLiteral("Data1"))) {
        StartRawLog1 = menuItem(data, "StartRawLog1", QStringLiteral("Start Raw Log..."));
        StopRawLog1 = menuItem(data, "StopRawLog1", QStringLiteral("Stop Raw Log"));
        PlaybackRawLog1 = menuItem(data, "PlaybackRawLog1", QStringLiteral("Playback Raw Log..."));
        for (QAction *a : {StartRawLog1, StopRawLog1, PlaybackRawLog1})
            a->setVisible(false);
        connect(StartRawLog1, &QAction::triggered, this, [this] { Startlogging1Click(); }, Qt::QueuedConnection);
        // As the form has it: this item stops the GPX log.
        connect(StopRawLog1, &QAction::triggered, this, [this] { Stop1Click(); });
        connect(PlaybackRawLog1, &QAction::triggered, this, [this] { Playback1Click(); }, Qt::QueuedConnection);
    }
    // Queued: the menu closes before a dialog opens.
    connect(Startlogging1, &QAction::triggered, this, [this] { Startlogging1Click(); }, Qt::QueuedConnection);
    // Startlogging1Click toggles the log: with the raw log open it closes it. So this stop item
    // ends logging through the same handler as the start item.
    connect(Stoplogging1, &QAction::triggered, this, [this] { Startlogging1Click(); }, Qt::QueuedConnection);
    connect(Playback1, &QAction::triggered, this, [this] { Playback1Click(); }, Qt::QueuedConnection);

    TimerGPXStop = new QTimer(this);
    TimerGPXStop->setObjectName("TimerGPXStop");
    // The delay is single-shot: once kStopDelayMs passes after EnableStopTimer started it,
    // TimerGPXStopTimer tells the logger.
    TimerGPXStop->setInterval(nav::GpxLogger::kStopDelayMs);
    TimerGPXStop->setSingleShot(true);
    connect(TimerGPXStop, &QTimer::timeout, this, [this] { TimerGPXStopTimer(); });
}

void TFNav::setupLogs()
{
    // Every packet text the receiver gets, before its checks.
    m_handlers.Subscribe(boardlink::kEveryPacketText, [this](boardlink::FramePayload p) {
        // fromRawData wraps the payload's bytes without copying them, so the array is valid only
        // while the frame's payload is.
        WriteRawLog(QByteArray::fromRawData(reinterpret_cast<const char *>(p.data), p.size));
    });

    Gpx.Clock = [] { return QDateTime::currentDateTime(); };
    Gpx.LogFolder = [] { return GpxLogFolder(); };
    Gpx.VersionText = [] { return nav::Needs().VersionText(); };
    Gpx.BoardVersion = [] { return nav::Needs().WayBoardVersion(); };
    Gpx.Tr = [](const QString &text) { return nav::Tr(text); };
    // An enabled timer runs on: a second drop does not put the end off.
    Gpx.EnableStopTimer = [this] {
        if (!TimerGPXStop->isActive())
            TimerGPXStop->start();
    };
    // The stored link address for the GPX writer, empty when the settings hold none.
    Gpx.Writer.LinkAddress = FormStorage1.ReadString("GpxLinkAddress", QString());

    GpxAvailable = Utility.VersionFits() && nav::Needs().GpxAvailable();
    // Without GPX the callbacks stay wired, but the menu stays hidden and no folder is made.
    if (!GpxAvailable)
        return;
    GPXLog1->setVisible(true);
    const QString folder = GpxLogFolder();
    // The error shows only when the folder is missing and mkpath also fails. Setup goes on either
    // way.
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        platform::ShowMessage(this, nav::Tr(QStringLiteral("Could not create GPX_LOG directory!")),
                              nav::Tr(QStringLiteral("ERROR")), platform::MsgIcon::Error);
    // The label keeps "waiting" until the first point.
    Gpx.GpxStatusText = nav::Tr(QStringLiteral("stopped"));
}

// Before the controls exist, the text is kept in m_kept so it can be shown once they are made.
void TFNav::showGpxStatus()
{
    if (LGPXStatus)
        LGPXStatus->setText(Gpx.GpxStatusText);
    else
        m_kept.gpxStatus = Gpx.GpxStatusText;
}

void TFNav::reportGpxFailure()
{
    // TakeFailure returns an empty optional when nothing failed. This lets each GPX action below
    // call this function after itself without showing anything on success.
    const std::optional<nav::GpxLogger::Failure> f = Gpx.TakeFailure();
    if (!f)
        return;
    platform::ShowMessage(this,
                          nav::Tr(QStringLiteral("The GPX log could not be written; the recording has ended.\n%1\n%2"))
                              .arg(QDir::toNativeSeparators(f->path), f->reason),
                          f->operation, platform::MsgIcon::Error);
}

void TFNav::StartGpxLog()
{
    Gpx.StartGpxLog();
    reportGpxFailure();
}

// Fills one GPX point from the last merged OSD record, the aircraft's place in degrees, the flight
// time and waypoint labels, and the motor texts. It then logs the point and shows the status and
// any failure.
void TFNav::LogGpxPoint()
{
    nav::GpxPointSource s;
    s.record = Osd.LastOsd;
    s.lat = AircraftLat;
    s.lon = AircraftLon;
    // Before the first show the labels are what the last record set: the
    // waypoint's name is set only while the window is shown.
    if (LFlytime) {
        s.flightTime = LFlytime->text();
        s.waypointName = LWaypointName->text();
    } else {
        // With no kept record the flight time reads "0:00", and the waypoint name is left empty.
        s.flightTime = m_kept.osd.view ? m_kept.osd.view->flyTimeText : QStringLiteral("0:00");
    }
    // The motor lists are passed by address into the source, not copied into it.
    s.motorCurrents = &Osd.MotorCurrentTexts;
    s.motorTemperatures = &Osd.MotorTemperatureTexts;
    s.logAnalog = MenuLogAnalogDebugvalues->isChecked();
    // Analog names and values are fetched only while "Log AnalogDebug Values" is ticked.
    if (s.logAnalog) {
        s.analogNames = nav::Needs().AnalogNames();
        s.analogValues = nav::Needs().AnalogValues();
    }
    Gpx.LogGpxPoint(s);
    showGpxStatus();
    reportGpxFailure();
}

void TFNav::Start1Click()
{
    Gpx.Start();
    showGpxStatus();
    reportGpxFailure();
}

void TFNav::Stop1Click()
{
    Gpx.Stop();
    showGpxStatus();
    reportGpxFailure();
}

// Runs once the stop delay has passed. The logger handles the end, then the status label and any
// write failure are shown, as after every other GPX action.
void TFNav::TimerGPXStopTimer()
{
    TimerGPXStop->stop();
    Gpx.StopTimerFired();
    showGpxStatus();
    reportGpxFailure();
}

void TFNav::MenuGPXEnabledClick()
{
    // The logger follows the item's new tick state; MenuGPXEnabled starts ticked.
    Gpx.SetEnabled(MenuGPXEnabled->isChecked());
    showGpxStatus();
    reportGpxFailure();
}

void TFNav::ViewLogdirectory1Click()
{
    const QString folder = GpxLogFolder();
    // Creating the folder first lets it open even before any log was written. If opening fails,
    // the message names the folder.
    QDir().mkpath(folder);
    if (!platform::Dialogs().OpenUrl(QUrl::fromLocalFile(folder).toString()))
        platform::ShowMessage(this, nav::Tr(QStringLiteral("Could not open the folder %1")).arg(folder),
                              nav::Tr(QStringLiteral("ERROR")), platform::MsgIcon::Error);
}

void TFNav::Startlogging1Click()
{
    // One handler both stops and starts. An open raw log is closed and the captions reset;
    // otherwise the user is asked for a file name.
    if (RawLogFile.IsOpen()) {
        RawLogFile.Close();
        Startlogging1->setText(nav::Tr(QStringLiteral("Start logging...")));
        Startlogging1->setEnabled(true);
        Stoplogging1->setEnabled(false);
        return;
    }
    QString file = platform::Dialogs().SaveFileName(this, nav::Tr(QStringLiteral("Choose filename for logging")),
                                                    QString(), QStringLiteral("Log files (*.log)"));
    // A cancelled dialog gives an empty name, and nothing changes.
    if (file.isEmpty())
        return;
    // A name without a suffix gets ".log": "flight" becomes "flight.log", while "flight.txt" stays
    // as given.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".log");
    if (!RawLogFile.Open(file)) {
        platform::ShowMessage(this, nav::Tr(QStringLiteral("Could not create %1\n%2")).arg(file, RawLogFile.ErrorText()),
                              nav::Tr(QStringLiteral("ERROR")), platform::MsgIcon::Error);
        return;
    }
    Startlogging1->setText(nav::Tr(QStringLiteral("Logging data...")));
    Startlogging1->setEnabled(false);
    Stoplogging1->setEnabled(true);
}

// Feeds a saved raw log to the link line by line, as if each line had just been received, so the
// frame handlers see it as live data. A cancelled dialog does nothing, and an unreadable file
// shows the reason.
void TFNav::Playback1Click()
{
    const QString file = platform::Dialogs().OpenFileName(this, nav::Tr(QStringLiteral("Choose filename for playback...")),
                                                          QString(), QStringLiteral("Log files (*.log)"));
    if (file.isEmpty())
        return;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        platform::ShowMessage(this, nav::Tr(QStringLiteral("Could not open %1\n%2")).arg(file, in.errorString()),
                              nav::Tr(QStringLiteral("ERROR")), platform::MsgIcon::Error);
        return;
    }
    // With no link there is nothing to feed the lines to. The file closes when `in` leaves scope.
    boardlink::FrameLink *link = m_handlers.Link();
    if (!link)
        return;
    // Each line as a received packet text, in file order.
    nav::RawLogReader reader(&in);
    QByteArray line;
    // The loop ends when the reader's Next returns false.
    while (reader.Next(line))
        link->ComDataPacket1Packet(line);
}
