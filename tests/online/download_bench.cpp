// Times one download through the online versions window: the first entry of
// the version list at argv[1] (a folder URL ending in '/'). Prints the
// milliseconds of the download alone; scripts/bench_download.sh sets it beside
// curl fetching the same file from the same server. With a second argument,
// the window is shown afterwards and saved as that PNG file instead.

#include "link/online/PasswordStore.h"
#include "link/windows/UUpdate.h"

#include "platform/ProgramFolder.h"
#include "platform/widgets/FormStorage.h"
#include "../support/PrivateUserFolders.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPixmap>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>

namespace {
struct NoStore : online::PasswordStore {
    std::optional<QString> Read(const QString &) override { return std::nullopt; }
    bool Write(const QString &, const QString &) override { return false; }
    bool Available() override { return false; }
};
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString base = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir tmp;
    const platform::ScopedProgramFolder programFolder(tmp.path());
    const PrivateUserFolders userFolders(tmp.path());
    NoStore store;
    platform::TFormStorage s("Update");
    s.WriteString("WebHost", "localhost");
    s.WriteString("VersionListUrl", base + "SV-Versions.txt");
    s.WriteString("FirmwareNoticeUrl", base + "SV-Firmware-Notice.txt");
    s.Flush();
    TFUpdate w(nullptr, &store);
    w.RestoreFormStorage();
    w.BCheckForUpdatesClick();
    QDeadlineTimer deadline(20000);
    while (w.CheckRunning() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (w.LBVersions->count() == 0) {
        std::fprintf(stderr, "no version list\n");
        return 1;
    }
    w.LBVersions->setCurrentRow(0);
    QElapsedTimer t;
    t.start();
    w.BDownloadClick();
    while (w.DownloadRunning())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const qint64 ms = t.elapsed();
    const qint64 size = QFileInfo(TFUpdate::DownloadsFolder() + w.DownloadFileName).size();
    std::printf("%lld %lld\n", static_cast<long long>(ms), static_cast<long long>(size));
    if (argc > 2) {
        w.show();
        QDeadlineTimer shown(1000);
        while (!shown.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        w.grab().save(QString::fromLocal8Bit(argv[2]));
    }
    if (size <= 0)
        std::fprintf(stderr, "%s\n", qPrintable(w.findChild<QObject *>("MText")->property("plainText").toString()));
    return size > 0 ? 0 : 1;
}
