#pragma once

#include "navigation/model/GpxLogger.h"
#include "navigation/model/RawLog.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QAction;
class QLabel;
class QMenuBar;
class QTimer;
class QWidget;
namespace boardlink { class FrameLink; }

// The map window's GPX track log (the "GPX Log" menu, its stop timer and the
// status label) and its raw data log (the hidden "Logging" items and those of
// "Data Link").
class TNavGpx : public QObject {
public:
    // Menus go into `bar`; messages open over `window`, which owns this.
    TNavGpx(QWidget *window, QMenuBar *bar);

    // The GPX log exists while the utility library fits: its menu shows and
    // its folder is made. `linkAddress`: the stored address written into tracks.
    void Setup(bool utilityFits, const QString &linkAddress);
    bool Available() const { return m_available; }
    // The folder "GPX_LOG" beside the program.
    static QString GpxLogFolder();

    // The status label, once the window's controls exist: it shows what
    // the log said before.
    void ShowStatusOn(QLabel *label);
    // An accepted OSD record makes a point: the log exists and is enabled.
    bool Wanted() const;
    // The point of that record (the hub's analog values added when asked for).
    void LogPoint(nav::GpxPointSource s);
    // The window closes: a recording ends, and so does a playback.
    void StopRecording();
    // Every packet text the receiver gets, before its checks.
    void WriteRawLog(const QByteArray &text);
    // Where a played-back raw log goes (none: nowhere).
    std::function<boardlink::FrameLink *()> PlaybackLink;

    // The recorder itself (its clock, its file, its state).
    nav::GpxLogger &Logger() { return m_gpx; }
    const nav::GpxLogger &Logger() const { return m_gpx; }

private:
    void buildMenus(QMenuBar *bar);
    void showStatus();
    void reportFailure();
    void start();
    void stop();
    void enabledToggled();
    void stopTimerFired();
    void viewLogFolder();
    void startOrStopRawLog();
    void rawLogClosed();
    void playBack();
    void playbackEnded(const QString &path, const QString &error);
    void showPlaybackRunning(bool running);

    QWidget *m_window;
    QAction *GPXLog1 = nullptr;   // the menu
    QAction *MenuGPXEnabled = nullptr, *Start1 = nullptr, *Stop1 = nullptr;
    QAction *MenuLogAnalogDebugvalues = nullptr, *ViewLogdirectory1 = nullptr;
    QAction *Logging1 = nullptr;  // the menu
    QAction *Startlogging1 = nullptr, *Stoplogging1 = nullptr, *Playback1 = nullptr;
    QAction *StartRawLog1 = nullptr, *StopRawLog1 = nullptr, *PlaybackRawLog1 = nullptr;
    QTimer *TimerGPXStop = nullptr;   // 3000 ms, one shot
    QPointer<QLabel> LGPXStatus;
    // A status said while the label did not exist yet.
    std::optional<QString> m_keptStatus;
    bool m_available = false;
    nav::GpxLogger m_gpx;
    nav::RawLog m_rawLog;
    nav::RawLogPlayback m_playback;
};
