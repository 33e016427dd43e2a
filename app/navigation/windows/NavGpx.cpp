/*
 * Builds the map window's GPX Log and Logging menus and ties them to the GpxLogger, RawLog and
 * RawLogPlayback it owns. Each GPX action calls the logger, then showStatus and reportFailure, so
 * the label and any write failure follow every step. The logger gets its clock, folder, versions,
 * translation and stop timer through callbacks set in the constructor. The raw log items open and
 * close the file and swap the items' text and enabled state. Playback feeds a chosen log's lines
 * to the link that PlaybackLink returns.
 */
#include "NavGpx.h"

#include "navigation/model/NavNeeds.h"

#include "link/protocol/FrameLink.h"

#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QUrl>

namespace {

QAction *menuItem(QMenu *menu, const char *name, const QString &caption, bool checkable = false, bool checked = false)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(QLatin1String(name));
    a->setCheckable(checkable);
    a->setChecked(checked);
    return a;
}

} // namespace

TNavGpx::TNavGpx(QWidget *window, QMenuBar *bar)
    : QObject(window)
    , m_window(window)
{
    setObjectName("NavGpx");
    buildMenus(bar);
    m_gpx.Clock = [] { return QDateTime::currentDateTime(); };
    m_gpx.LogFolder = [] { return GpxLogFolder(); };
    // Each lambda asks nav::Needs() afresh on every call and does not hold a value taken now.
    m_gpx.VersionText = [] { return nav::Needs().VersionText(); };
    m_gpx.BoardVersion = [] { return nav::Needs().WayBoardVersion(); };
    m_gpx.Tr = [](const QString &text) { return nav::Tr(text); };
    // An enabled timer runs on: a second drop does not put the end off.
    m_gpx.EnableStopTimer = [this] {
        if (!TimerGPXStop->isActive())
            TimerGPXStop->start();
    };
}

QString TNavGpx::GpxLogFolder()
{
    return platform::BesideProgramForWrite(QStringLiteral("GPX_LOG"));
}

void TNavGpx::buildMenus(QMenuBar *bar)
{
    QMenu *gpx = bar->addMenu(QStringLiteral("GPX Log"));
    gpx->setObjectName("GPXLog1Menu");
    // GPXLog1 is the menu's own action, so hiding it hides the whole menu until Setup finds the
    // utility fits.
    GPXLog1 = gpx->menuAction();
    GPXLog1->setObjectName("GPXLog1");
    GPXLog1->setVisible(false);
    // Checked from the start, so Wanted turns true as soon as Setup makes the log available.
    MenuGPXEnabled = menuItem(gpx, "MenuGPXEnabled", QStringLiteral("Logging Enabled"), true, true);
    gpx->addSeparator();
    Start1 = menuItem(gpx, "Start1", QStringLiteral("Start Logging"));
    Stop1 = menuItem(gpx, "Stop1", QStringLiteral("Stop Logging"));
    gpx->addSeparator();
    // LogPoint reads this item at every point, so unchecking it drops the analog values from the
    // next point on.
    MenuLogAnalogDebugvalues =
        menuItem(gpx, "MenuLogAnalogDebugvalues", QStringLiteral("Log AnalogDebug Values"), true, true);
    gpx->addSeparator();
    ViewLogdirectory1 = menuItem(gpx, "ViewLogdirectory1", QStringLiteral("View Log directory..."));
    connect(MenuGPXEnabled, &QAction::triggered, this, [this] { enabledToggled(); });
    connect(Start1, &QAction::triggered, this, [this] { start(); });
    connect(Stop1, &QAction::triggered, this, [this] { stop(); });
    connect(ViewLogdirectory1, &QAction::triggered, this, [this] { viewLogFolder(); });

    // The raw data log: nothing shows these entries.
    QMenu *logging = bar->addMenu(QStringLiteral("Logging"));
    logging->setObjectName("Logging1Menu");
    Logging1 = logging->menuAction();
    Logging1->setObjectName("Logging1");
    Logging1->setVisible(false);
    Startlogging1 = menuItem(logging, "Startlogging1", QStringLiteral("Start logging..."));
    Stoplogging1 = menuItem(logging, "Stoplogging1", QStringLiteral("Stop logging"));
    // No raw log is open yet; startOrStopRawLog and rawLogClosed swap which of the two items is
    // enabled.
    Stoplogging1->setEnabled(false);
    logging->addSeparator();
    Playback1 = menuItem(logging, "Playback1", QStringLiteral("Playback..."));
    // The Data Link items are added only when the bar already holds a menu named Data1; otherwise
    // their pointers stay null, which showPlaybackRunning allows for.
    if (auto *data = bar->findChild<QMenu *>(QStringLiteral("Data1"))) {
        StartRawLog1 = menuItem(data, "StartRawLog1", QStringLiteral("Start Raw Log..."));
        StopRawLog1 = menuItem(data, "StopRawLog1", QStringLiteral("Stop Raw Log"));
        PlaybackRawLog1 = menuItem(data, "PlaybackRawLog1", QStringLiteral("Playback Raw Log..."));
        for (QAction *a : {StartRawLog1, StopRawLog1, PlaybackRawLog1})
            a->setVisible(false);
        connect(StartRawLog1, &QAction::triggered, this, [this] { startOrStopRawLog(); }, Qt::QueuedConnection);
        // As the form has it: this item stops the GPX log.
        connect(StopRawLog1, &QAction::triggered, this, [this] { stop(); });
        connect(PlaybackRawLog1, &QAction::triggered, this, [this] { playBack(); }, Qt::QueuedConnection);
    }
    // Queued: the menu closes before a dialog opens.
    connect(Startlogging1, &QAction::triggered, this, [this] { startOrStopRawLog(); }, Qt::QueuedConnection);
    // Both items call the same toggle, which closes the log when one is open.
    connect(Stoplogging1, &QAction::triggered, this, [this] { startOrStopRawLog(); }, Qt::QueuedConnection);
    connect(Playback1, &QAction::triggered, this, [this] { playBack(); }, Qt::QueuedConnection);
    connect(&m_playback, &nav::RawLogPlayback::Finished, this,
            [this](const QString &path, const QString &error) { playbackEnded(path, error); });

    TimerGPXStop = new QTimer(this);
    TimerGPXStop->setObjectName("TimerGPXStop");
    // Single shot with the logger's stop delay, so one timeout leads to one stopTimerFired.
    TimerGPXStop->setInterval(nav::GpxLogger::kStopDelayMs);
    TimerGPXStop->setSingleShot(true);
    connect(TimerGPXStop, &QTimer::timeout, this, [this] { stopTimerFired(); });
}

void TNavGpx::Setup(bool utilityFits, const QString &linkAddress)
{
    // The address is stored even when the log turns out to be unavailable.
    m_gpx.Writer.LinkAddress = linkAddress;
    m_available = utilityFits;
    if (!m_available)
        return;
    GPXLog1->setVisible(true);
    const QString folder = GpxLogFolder();
    // An existing folder is kept as it is; if mkpath fails there is a message, but the menu stays
    // shown.
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        platform::ShowMessage(m_window, nav::Tr(QStringLiteral("Could not create GPX_LOG directory!")),
                              nav::Tr(QStringLiteral("ERROR")), platform::MsgIcon::Error);
    // The label keeps "waiting" until the first point.
    m_gpx.GpxStatusText = nav::Tr(QStringLiteral("stopped"));
}

void TNavGpx::ShowStatusOn(QLabel *label)
{
    LGPXStatus = label;
    // A status said before the label existed is shown now and then dropped, so it is not shown a
    // second time.
    if (m_keptStatus)
        LGPXStatus->setText(*m_keptStatus);
    m_keptStatus.reset();
}

void TNavGpx::showStatus()
{
    // LGPXStatus is a QPointer: once the label is gone it reads null and the status is kept for
    // the next label.
    if (LGPXStatus)
        LGPXStatus->setText(m_gpx.GpxStatusText);
    else
        m_keptStatus = m_gpx.GpxStatusText;
}

void TNavGpx::reportFailure()
{
    const std::optional<nav::GpxLogger::Failure> f = m_gpx.TakeFailure();
    // No failure from the logger means there is nothing to tell.
    if (!f)
        return;
    // Said once the OSD record's handler has returned: the map's live values
    // go on while the box is open, and a further flight that fails meanwhile
    // adds no box.
    platform::ShowMessageLater(this, m_window, QStringLiteral("GPX log"),
                               nav::Tr(QStringLiteral("The GPX log could not be written; the recording has ended.\n%1\n%2"))
                                   .arg(QDir::toNativeSeparators(f->path), f->reason),
                               nav::Tr(QStringLiteral("ERROR")), platform::MsgIcon::Error);
}

bool TNavGpx::Wanted() const
{
    // The menu item alone is not enough: Setup must also have found the utility fits.
    return m_available && MenuGPXEnabled->isChecked();
}

void TNavGpx::LogPoint(nav::GpxPointSource s)
{
    s.logAnalog = MenuLogAnalogDebugvalues->isChecked();
    // The analog names and values are only fetched when the item is checked.
    if (s.logAnalog) {
        s.analogNames = nav::Needs().AnalogNames();
        s.analogValues = nav::Needs().AnalogValues();
    }
    // The point is logged first, so the label shows its outcome and any failure it caused is
    // reported.
    m_gpx.LogGpxPoint(s);
    showStatus();
    reportFailure();
}

void TNavGpx::StopRecording()
{
    // Only a running recording is stopped, so closing the window without one leaves the status as
    // it is.
    if (m_gpx.GpxLogging)
        stop();
    if (m_playback.Running()) {
        m_playback.Stop();
        // Re-enables the playback items that Stop's end would otherwise leave disabled.
        showPlaybackRunning(false);
    }
}

void TNavGpx::start()
{
    m_gpx.Start();
    showStatus();
    reportFailure();
}

void TNavGpx::stop()
{
    m_gpx.Stop();
    showStatus();
    reportFailure();
}

void TNavGpx::stopTimerFired()
{
    TimerGPXStop->stop();
    m_gpx.StopTimerFired();
    showStatus();
    reportFailure();
}

void TNavGpx::enabledToggled()
{
    // Runs after the toggle, so isChecked already gives the new state.
    m_gpx.SetEnabled(MenuGPXEnabled->isChecked());
    showStatus();
    reportFailure();
}

void TNavGpx::viewLogFolder()
{
    const QString folder = GpxLogFolder();
    // Made first so the folder can be opened even before any track was written.
    QDir().mkpath(folder);
    if (!platform::Dialogs().OpenUrl(QUrl::fromLocalFile(folder).toString()))
        platform::ShowMessage(m_window, nav::Tr(QStringLiteral("Could not open the folder %1")).arg(folder),
                              nav::Tr(QStringLiteral("ERROR")), platform::MsgIcon::Error);
}

void TNavGpx::WriteRawLog(const QByteArray &text)
{
    // A successful write needs nothing more.
    if (m_rawLog.WriteRawLog(text))
        return;
    // The items go back to their closed state before the message, which comes later.
    rawLogClosed();
    // Said once the receiver has handed the packet on, not inside it.
    platform::ShowMessageLater(this, m_window, QStringLiteral("raw log"),
                               nav::Tr(QStringLiteral("The raw log could not be written; logging has stopped.\n%1\n%2"))
                                   .arg(QDir::toNativeSeparators(m_rawLog.Path()), m_rawLog.ErrorText()),
                               nav::Tr(QStringLiteral("ERROR")), platform::MsgIcon::Error);
}

void TNavGpx::rawLogClosed()
{
    Startlogging1->setText(nav::Tr(QStringLiteral("Start logging...")));
    Startlogging1->setEnabled(true);
    Stoplogging1->setEnabled(false);
}

void TNavGpx::startOrStopRawLog()
{
    // An open log is closed whichever of the two items called.
    if (m_rawLog.IsOpen()) {
        m_rawLog.Close();
        rawLogClosed();
        return;
    }
    const QString file = platform::Dialogs().SaveFileName(
        m_window, nav::Tr(QStringLiteral("Choose filename for logging")), QString(), QStringLiteral("Log files (*.log)"),
        QStringLiteral("log"));
    // A cancelled dialog gives an empty name and changes nothing.
    if (file.isEmpty())
        return;
    // On failure the items keep their closed state, so Start logging stays enabled.
    if (!m_rawLog.Open(file)) {
        platform::ShowMessage(m_window,
                              nav::Tr(QStringLiteral("Could not create %1\n%2")).arg(file, m_rawLog.ErrorText()),
                              nav::Tr(QStringLiteral("ERROR")), platform::MsgIcon::Error);
        return;
    }
    Startlogging1->setText(nav::Tr(QStringLiteral("Logging data...")));
    Startlogging1->setEnabled(false);
    Stoplogging1->setEnabled(true);
}

void TNavGpx::playBack()
{
    // Another playback is not started while one runs; its items are disabled meanwhile as well.
    if (m_playback.Running())
        return;
    const QString file = platform::Dialogs().OpenFileName(
        m_window, nav::Tr(QStringLiteral("Choose filename for playback...")), QString(),
        QStringLiteral("Log files (*.log)"));
    if (file.isEmpty())
        return;
    // The link is taken once per playback; with no PlaybackLink or a null link, the lines are read
    // and dropped.
    boardlink::FrameLink *link = PlaybackLink ? PlaybackLink() : nullptr;
    // Each line as a received packet text, in file order; a large log is
    // read beside the window, which goes on meanwhile.
    m_playback.Start(file, [link](const QByteArray &line) {
        if (link)
            link->ComDataPacket1Packet(line);
    });
    showPlaybackRunning(true);
}

void TNavGpx::playbackEnded(const QString &path, const QString &error)
{
    // The items come back whether the playback ended well or not; only an error text brings a
    // message.
    showPlaybackRunning(false);
    if (!error.isEmpty())
        // Said once the last packet was handed on, not inside its handling.
        platform::ShowMessageLater(this, m_window, QStringLiteral("playback"),
                                   nav::Tr(QStringLiteral("Could not open %1\n%2")).arg(path, error),
                                   nav::Tr(QStringLiteral("ERROR")), platform::MsgIcon::Error);
}

// One playback at a time: its items wait for its end.
void TNavGpx::showPlaybackRunning(bool running)
{
    // PlaybackRawLog1 is null when the bar had no Data1 menu, hence the check.
    for (QAction *a : {Playback1, PlaybackRawLog1})
        if (a)
            a->setEnabled(!running);
}
