// Run with read_fault_injection preloaded (see CMakeLists.txt).
#include "platform/SettingsFormat.h"

#include "../support/ReadFaultInjection.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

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
