// The hub window's longest pause while a scope file job runs: the event loop
// of the shown hub, holding a recording of 32 series (1,200,000 rows unless
// a count is given), is probed every millisecond while "Export (.csv)" writes
// it (click, save dialog and Yes/No box answered at once) and while "Load
// (.csv)" reads the file back, from the click to the result shown. Beside
// them the floor: the same hub's idle event loop over as long a time, in the
// same run. Prints each longest pause, the floor's and their ratio; the goal
// is no pause above 100 ms.
//
//   scope_pause_bench [rows]     (QT_QPA_PLATFORM=offscreen when empty;
//                                 the file is written under TMPDIR)
#include "hub/windows/UDebug.h"
#include "link/protocol/FrameLink.h"

#include "../support/PrivateUserFolders.h"
#include "../support/ScriptedDialogs.h"
#include "LoopPause.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <cstdio>

namespace {

constexpr qint64 kGoalMs = 100;
using bench::LongestPause;
using bench::Pause;

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc >= 2 ? std::atoi(argv[1]) : 1200000;
    QTemporaryDir settings;
    PrivateUserFolders folders(settings.path());
    QTemporaryDir dir;
    platform::ScopedScriptedDialogs dialogs;
    boardlink::FrameLink link;
    TFDebug hub;
    hub.AttachLink(&link);
    hub.show();
    QCoreApplication::processEvents();
    hub.Timer1->stop();   // no port: nothing to poll
    std::array<std::int16_t, hub::ScopeStore::kSeries> values{};
    for (int x = 1; x <= rows; ++x) {
        for (int s = 0; s < hub::ScopeStore::kSeries; ++s)
            values[size_t(s)] = std::int16_t(qint64(x) * (s + 1) * 7919 % 65536 - 32768);
        hub.ScopeData.Append(x, values);
    }
    hub.ScopeSampleIndex = rows + 1;
    for (int i = 0; i < hub::ScopeStore::kSeries; ++i)
        hub.SetSeriesActive(i, true);
    QCoreApplication::processEvents();

    const QString file = dir.filePath(QStringLiteral("scope.csv"));
    dialogs.saveNames.push_back(file);
    dialogs.answers.push_back(platform::IDNO);
    const Pause exported = LongestPause([&] { hub.BExportCSVClick(); }, [&] { return hub.ScopeFileSaving(); }, 0);
    const size_t boxes = dialogs.messages.size();
    const bool written = QFile::exists(file);
    dialogs.openNames.push_back(file);
    const Pause loaded = LongestPause([&] { hub.BLoadCSVClick(); }, [&] { return hub.ScopeFileLoading(); }, 0);
    const bool read = hub.SeriesPointCount(0) == rows;
    const Pause floor = LongestPause([] {}, [] { return false; }, std::max(exported.spanMs, loaded.spanMs));
    if (!written || !read) {
        std::printf("summary: the export or the load failed (%zu boxes at the export's end, %d points read, the last box: %s)\n",
                    boxes, hub.SeriesPointCount(0), dialogs.messages.empty() ? "none" : qPrintable(dialogs.messages.back().text));
        return 1;
    }
    const auto verdict = [](const Pause &p) { return p.longestMs <= kGoalMs ? "met" : "NOT met"; };
    std::printf("scope file jobs, %d rows x %d series, the hub's longest event-loop pause: export %.1f ms over "
                "%lld ms (ratio to floor %.1f; goal <= %lld ms: %s), load %.1f ms over %lld ms (ratio %.1f; goal: %s); "
                "floor (the idle hub) %.1f ms over %lld ms\n",
                rows, hub::ScopeStore::kSeries, exported.longestMs, exported.spanMs,
                exported.longestMs / std::max(0.001, floor.longestMs), kGoalMs, verdict(exported), loaded.longestMs,
                loaded.spanMs, loaded.longestMs / std::max(0.001, floor.longestMs), verdict(loaded), floor.longestMs,
                floor.spanMs);
    return 0;
}
