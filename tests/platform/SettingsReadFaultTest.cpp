// Run with read_fault_injection preloaded (see CMakeLists.txt).
#include "platform/SettingsFormat.h"

#include "../support/ReadFaultInjection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>

#include <sys/stat.h>

using platform::SettingsFileFormat;
using platform::SyncSettings;

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// A settings file of many keys, as another run of the program left it: the
// settings of this one have not read it yet.
QByteArray writeSettingsFile(const QString &path, int keys)
{
    QByteArray text;
    for (int i = 0; i < keys; ++i) {
        if (i % 10 == 0)
            text += "[Section" + QByteArray::number(i / 10) + "]\n";
        text += "Key" + QByteArray::number(i) + "=value " + QByteArray::number(i) + "\n";
    }
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(text) == text.size());
    return text;
}

} // namespace

// A settings file that fails to read, at its first byte or in its middle, is
// refused: the sync says so with the reason, and the file stays byte for
// byte. Taken as read, the first would have started the program as on its
// first day, the second kept 44 of 203 keys, and either written back only
// those.
TEST(SettingsReadFault, AFailedReadIsRefusedAndTheFileStaysAsItWas)
{
    ReadFaults faults;
    ASSERT_TRUE(faults.Loaded()) << "run with LD_PRELOAD=libread_fault_injection.so";
    QTemporaryDir dir;
    struct Case {
        const char *name;
        double at; // where the read fails, as a part of the file; < 0: at open
    };
    const Case cases[] = {{"read error at the first byte", 0.0}, {"read error in the middle", 0.5}, {"open error", -1}};
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("settings%1.conf").arg(n++));
        const QByteArray before = writeSettingsFile(path, 203);
        if (c.at < 0)
            faults.OnOpen(path, EIO);
        else
            faults.AfterBytes(path, (long long)(before.size() * c.at), EIO);
        QSettings s(path, SettingsFileFormat());
        EXPECT_LT(s.allKeys().size(), 203);
        s.setValue(QStringLiteral("Terms/Accepted"), QStringLiteral("1"));
        QString why;
        EXPECT_FALSE(SyncSettings(s, &why));
        EXPECT_FALSE(why.isEmpty());
        faults.Clear();
        EXPECT_EQ(bytesOf(path), before);
    }
}

// Each file keeps its own read and write failures: a good read of one file
// never lets another that failed be written over.
TEST(SettingsReadFault, AGoodReadOfOneFileLeavesAnothersFailure)
{
    ReadFaults faults;
    ASSERT_TRUE(faults.Loaded()) << "run with LD_PRELOAD=libread_fault_injection.so";
    QTemporaryDir dir;
    const QString failing = dir.filePath(QStringLiteral("program.conf"));
    const QString other = dir.filePath(QStringLiteral("routedesk.conf"));
    const QByteArray before = writeSettingsFile(failing, 30);
    writeSettingsFile(other, 5);
    faults.AfterBytes(failing, before.size() / 2, EIO);
    QSettings a(failing, SettingsFileFormat());
    a.setValue(QStringLiteral("A/B"), 1);
    faults.Clear();
    QSettings b(other, SettingsFileFormat());
    b.setValue(QStringLiteral("C/D"), 2);
    EXPECT_TRUE(SyncSettings(b));
    EXPECT_FALSE(SyncSettings(a));
    EXPECT_EQ(bytesOf(failing), before);
    EXPECT_TRUE(platform::SettingsWriteError(other).isEmpty());
    EXPECT_FALSE(platform::SettingsWriteError(failing).isEmpty());
}

// A read that failed once holds for the run. Another writer changes the
// file meanwhile; at the end Qt reads it again before writing, and that
// read succeeds: the keys this run holds are still its defaults, not the
// file's, and the other writer's file stays as it wrote it.
TEST(SettingsReadFault, AReadThatFailedOnceHoldsWhenAnotherWriterChangesTheFile)
{
    ReadFaults faults;
    ASSERT_TRUE(faults.Loaded()) << "run with LD_PRELOAD=libread_fault_injection.so";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("program.conf"));
    const QByteArray before = writeSettingsFile(path, 40);
    faults.AfterBytes(path, 0, EIO);
    QSettings s(path, SettingsFileFormat());
    faults.Clear();
    EXPECT_FALSE(platform::SettingsReadError(path).isEmpty());
    s.setValue(QStringLiteral("Setup/ComPort1.Port"), QStringLiteral("/dev/ttyS0"));
    const QByteArray second = writeSettingsFile(path, 60);
    ASSERT_NE(second, before);
    QString why;
    EXPECT_FALSE(SyncSettings(s, &why));
    EXPECT_TRUE(why.contains(QStringLiteral("Input/output error"))) << why.toStdString();
    EXPECT_EQ(bytesOf(path), second);
    // Read again, as a fresh opening would: still refused.
    QSettings again(path, SettingsFileFormat());
    again.setValue(QStringLiteral("Setup/Left"), 3);
    EXPECT_FALSE(SyncSettings(again));
    EXPECT_EQ(bytesOf(path), second);
}

// A settings path that is no regular file is refused without being opened:
// a FIFO held the program before any window, waiting for a writer. A file
// the user may not read is refused the same way, and neither is written.
TEST(SettingsReadFault, APathThatIsNoRegularFileIsRefusedUnopened)
{
    QTemporaryDir dir;
    QSettings::setPath(SettingsFileFormat(), QSettings::UserScope, dir.path());
    struct Case {
        const char *name;
        std::function<void(const QString &)> make;
        const char *reason;
    };
    const Case cases[] = {
        {"a FIFO", [](const QString &p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); }, "FIFO"},
        {"a folder", [](const QString &p) { ASSERT_TRUE(QDir().mkpath(p)); }, "Is a directory"},
        {"a link to a FIFO",
         [&dir](const QString &p) {
             const QString fifo = dir.filePath(QStringLiteral("elsewhere.fifo"));
             ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
             ASSERT_TRUE(QFile::link(fifo, p));
         },
         "FIFO"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString app = QStringLiteral("App%1").arg(n++);
        const QString file = platform::UserSettingsFile(QStringLiteral("Org"), app);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
        c.make(file);
        const std::unique_ptr<QSettings> s = platform::OpenUserSettings(QStringLiteral("Org"), app);
        EXPECT_TRUE(platform::SettingsFileFault(file).contains(QLatin1String(c.reason)))
            << platform::SettingsFileFault(file).toStdString();
        s->setValue(QStringLiteral("Setup/Left"), 1);
        EXPECT_EQ(s->value(QStringLiteral("Setup/Left")).toInt(), 1);
        QString why;
        EXPECT_FALSE(SyncSettings(*s, &why));
        EXPECT_TRUE(why.contains(QLatin1String(c.reason))) << why.toStdString();
        const QFileInfo after(file);
        EXPECT_FALSE(after.isFile() && !after.isSymLink());
    }
    // A file that is there names the same place QSettings does.
    const QString file = platform::UserSettingsFile(QStringLiteral("Org"), QStringLiteral("Plain"));
    EXPECT_EQ(file, QSettings(SettingsFileFormat(), QSettings::UserScope, QStringLiteral("Org"), QStringLiteral("Plain"))
                        .fileName());
    const std::unique_ptr<QSettings> s = platform::OpenUserSettings(QStringLiteral("Org"), QStringLiteral("Plain"));
    s->setValue(QStringLiteral("Setup/Left"), 2);
    EXPECT_TRUE(SyncSettings(*s));
    EXPECT_TRUE(platform::SettingsFileFault(file).isEmpty());
    EXPECT_EQ(QSettings(file, SettingsFileFormat()).value(QStringLiteral("Setup/Left")).toInt(), 2);
}
