// Run with read_fault_injection preloaded (see CMakeLists.txt).
#include "platform/IniFile.h"

#include "../support/ReadFaultInjection.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using platform::TIniFile;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

} // namespace

// A file the reader could not read whole is refused by both readers, with
// the system's reason, wherever the read failed; a save leaves it byte for
// byte as it was. Taken as the file's end, a failure after the second line
// would have a save keep "[Keep] Important=1 [S] K=new" and lose the rest.
TEST(IniReadFault, AFileNotReadWholeIsRefusedAndNeverWritten)
{
    ReadFaults faults;
    ASSERT_TRUE(faults.Loaded()) << "run with LD_PRELOAD=libread_fault_injection.so";
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    const QByteArray text = "[Keep]\r\nImportant=1\r\nOther=2\r\n[S]\r\nK=old\r\n[Tail]\r\nMore=3\r\n";
    const long long secondLineEnd = text.indexOf("Other");
    enum Where { AtOpen, AfterBytes, ModeWriteOnly };
    struct Case {
        const char *name;
        Where where;
        long long bytes; // AfterBytes: read before the failure
        int error;
    };
    const std::vector<Case> cases = {
        {"read error at a line's start", AfterBytes, secondLineEnd, EIO},
        {"read error within a line", AfterBytes, secondLineEnd + 3, EIO},
        {"read error at the first byte", AfterBytes, 0, EIO},
        {"read error at open", AtOpen, 0, EIO},
        {"no permission (mode 0200)", ModeWriteOnly, 0, EACCES},
        {"no file handle left", AtOpen, 0, EMFILE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(text) == text.size());
        }
        const QByteArray mode = QFile::encodeName(path);
        if (c.where == AfterBytes)
            faults.AfterBytes(path, c.bytes, c.error);
        else if (c.where == AtOpen || ::geteuid() == 0) // the mode binds no one running as root
            faults.OnOpen(path, c.error);
        if (c.where == ModeWriteOnly) {
            ASSERT_EQ(::chmod(mode.constData(), 0200), 0);
        }
        std::optional<TIniFile> whole(std::in_place, path);
        const TIniFile some(path, {"S", "Tail"});
        faults.Clear();
        const QString reason = QString::fromLocal8Bit(std::strerror(c.error));
        for (const TIniFile *ini : {static_cast<const TIniFile *>(&*whole), &some}) {
            EXPECT_TRUE(ini->Refused());
            EXPECT_EQ(ini->ReadError(), reason);
            EXPECT_FALSE(ini->TooLarge());
            EXPECT_EQ(ini->ReadString("Keep", "Important", "none"), "none");
        }
        whole->WriteString("S", "K", "new");
        EXPECT_FALSE(whole->UpdateFile());
        whole.reset(); // nor when it goes
        ASSERT_EQ(::chmod(mode.constData(), 0600), 0);
        EXPECT_EQ(readAll(path), text);
    }
}

// A file within its limit when its size is checked that grows past it before
// it is read is refused by the bytes counted while reading, in both readers,
// and a save does not write it.
TEST(IniReadFault, AFileThatGrowsPastItsLimitWhileReadIsRefused)
{
    ReadFaults faults;
    ASSERT_TRUE(faults.Loaded()) << "run with LD_PRELOAD=libread_fault_injection.so";
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    constexpr qint64 kLimit = 4096;
    QByteArray text = "[General]\nA=1\n";
    text += QByteArray(kLimit - text.size() - 1, ';') + '\n';
    for (const bool bySections : {false, true}) {
        SCOPED_TRACE(bySections ? "some sections" : "the whole file");
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(text) == text.size());
        }
        faults.GrowOnRead(path, 2 * kLimit);
        std::optional<TIniFile> ini;
        if (bySections)
            ini.emplace(path, QStringList{"General", "Absent"}, kLimit);
        else
            ini.emplace(path, TIniFile::Read, kLimit);
        faults.Clear();
        const QByteArray grown = readAll(path);
        ASSERT_EQ(grown.size(), text.size() + 2 * kLimit) << "the file grew after it was opened";
        EXPECT_TRUE(ini->Refused());
        EXPECT_TRUE(ini->TooLarge());
        EXPECT_EQ(ini->ReadInteger("General", "A", 0), 0);
        ini->WriteString("General", "A", "2");
        EXPECT_FALSE(ini->UpdateFile());
        ini.reset();
        EXPECT_EQ(readAll(path), grown);
    }
}
