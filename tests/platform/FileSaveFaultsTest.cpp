// Every writer of the program against the failures of a real disk: full
// (nothing free, 4 KB free), and write, fsync, close and rename that fail.
// The writer must say no with the system's reason, keep the old file byte
// for byte and leave no temporary file behind.
#include "platform/FileSave.h"
#include "platform/IniFile.h"
#include "platform/SettingsFormat.h"
#include "hub/model/LiveData.h"
#include "missions/model/MissionFiles.h"
#include "platform/widgets/FormStorage.h"
#include "../support/AsOrdinaryUser.h"
#include "../support/PrivateUserFolders.h"
#include "../support/ScriptedDialogs.h"
#include "../support/WriteFaultInjection.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A mission of some 18 KB (6 KB as CSV): more than the 4 KB left on the "full disk".
missions::MissionPoints largeMission()
{
    missions::MissionPoints m(60);
    for (int i = 0; i < int(m.size()); ++i)
        m[i].cells = {QString::number(i + 1), "5", "20", "30", "0", "10", "15.5", "-2", "30", "121", "P",
                      QString::number(52.5 + i * 1e-4, 'f', 7), "13.4012345"};
    return m;
}

// The folder as the file descriptors name it.
void arm(const QTemporaryDir &dir, WriteFault fault, long long freeBytes)
{
    ArmWriteFault(QFile::encodeName(QFileInfo(dir.path()).canonicalFilePath()).constData(), fault, freeBytes);
}

struct Fault {
    const char *name;
    WriteFault kind;
    long long freeBytes;
    const char *reason;
};
// By name: the test's listed name stays the same from one build to the next.
void PrintTo(const Fault &f, std::ostream *os) { *os << f.name; }

const Fault kFaults[] = {
    {"DiskFullNothingFree", WriteFaultDiskFull, 0, "No space left on device"},
    {"DiskFull4KFree", WriteFaultDiskFull, 4096, "No space left on device"},
    {"WriteFails", WriteFaultWrite, 0, "Input/output error"},
    {"FsyncFails", WriteFaultFsync, 0, "Input/output error"},
    {"CloseFails", WriteFaultClose, 0, "Input/output error"},
    {"RenameFails", WriteFaultRename, 0, "Input/output error"},
};

// One writer: writes its content over the file at `path`; false with the
// reason in `why` when it did not.
struct Writer {
    const char *name;
    std::function<bool(const QString &path, QString &why)> save;
};
void PrintTo(const Writer &w, std::ostream *os) { *os << w.name; }

const Writer kWriters[] = {
    {"FileSave",
     [](const QString &path, QString &why) { return platform::SaveFileWhole(path, QByteArray(9000, 'n'), &why); }},
    {"FileSaveInPieces",   // as a download arrives
     [](const QString &path, QString &why) {
         platform::FileSave save(path);
         bool ok = save.Open();
         for (int i = 0; i < 9; ++i)
             ok = save.Write(QByteArray(1000, char('a' + i))) && ok;
         ok = ok && save.Commit();
         why = save.ErrorString();
         return ok;
     }},
    {"IniFile",
     [](const QString &path, QString &why) {
         platform::TIniFile ini(path);
         ini.BeginUpdate();
         for (int i = 0; i < 300; ++i)
             ini.WriteString(QStringLiteral("Values"), QStringLiteral("Key%1").arg(i), QStringLiteral("new value %1").arg(i));
         const bool ok = ini.EndUpdate();
         why = ini.LastWriteError();
         return ok;
     }},
    {"Wpl",
     [](const QString &path, QString &why) { return missions::WriteWpl(path, largeMission(), QString(), &why); }},
    {"Csv",
     [](const QString &path, QString &why) { return missions::WriteCsv(path, largeMission(), &why); }},
    {"LabelCache",
     [](const QString &path, QString &why) {
         QStringList names;
         for (int i = 0; i < hub::kAnalogCount; ++i)
             names << QStringLiteral("Analog name %1 ").arg(i).leftJustified(300, 'x');
         return hub::SaveLabelFile(path, names, &why);
     }},
};

class FileSaveFaults : public ::testing::TestWithParam<std::tuple<Writer, Fault>> {
protected:
    void TearDown() override { DisarmWriteFault(); }
    QTemporaryDir dir;
};

TEST_P(FileSaveFaults, FailsWithTheReasonAndKeepsTheOldFile)
{
    const auto &[writer, fault] = GetParam();
    const QString path = dir.filePath(QStringLiteral("old.file"));
    const QByteArray old = "[Values]\r\nKey0=old\r\n; the old file, to be kept whole\r\n";
    writeFile(path, old);

    arm(dir, fault.kind, fault.freeBytes);
    QString why;
    const bool saved = writer.save(path, why);
    DisarmWriteFault();

    EXPECT_FALSE(saved);
    EXPECT_EQ(why, QLatin1String(fault.reason));
    EXPECT_EQ(readFile(path), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("old.file")});
}

INSTANTIATE_TEST_SUITE_P(Writers, FileSaveFaults, ::testing::Combine(::testing::ValuesIn(kWriters), ::testing::ValuesIn(kFaults)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// Without a fault each writer replaces the old file whole, keeps its mode and
// leaves nothing else behind.
TEST(FileSave, ReplacesWholeAndKeepsTheMode)
{
    for (const Writer &writer : kWriters) {
        SCOPED_TRACE(writer.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.file"));
        writeFile(path, "old");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        const QFile::Permissions mode = QFile::permissions(path);
        QString why;
        EXPECT_TRUE(writer.save(path, why)) << why.toStdString();
        EXPECT_GT(readFile(path).size(), 1000);
        EXPECT_EQ(QFile::permissions(path), mode);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);
    }
}

// Why the writers do not rely on QSaveFile: with a write under its buffer
// failing at the end, commit() answers true and puts a cut file in place.
// Should a later Qt mend this, this test says the helper may go back to it.
TEST(FileSave, QtsSaveFileCommitsACutFileOnAFullDisk)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.file"));
    writeFile(path, "old");
    arm(dir, WriteFaultDiskFull, 4096);
    QSaveFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(QByteArray(8000, 'n')), 8000);
    const bool committed = f.commit();
    DisarmWriteFault();
    EXPECT_TRUE(committed);
    EXPECT_EQ(f.error(), QFileDevice::WriteError);
    EXPECT_EQ(readFile(path).size(), 4096);
}

// A Cancel that comes before the new file takes the old one's place, also
// while the sync runs (seconds on a slow card), keeps the old file byte for
// byte, leaves no new file and is reported as a cancel, not a failure.
TEST(FileSave, ACancelBeforeTheNewFileTakesItsPlaceKeepsTheOldFile)
{
    for (const bool duringSync : {false, true}) {
        SCOPED_TRACE(duringSync ? "during the sync" : "before the commit");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.file"));
        writeAll(path, "old");
        platform::FileSave save(path);
        ASSERT_TRUE(save.Open() && save.Write(QByteArray(100000, 'n')));
        std::atomic<bool> cancel{!duringSync};
        arm(dir, WriteFaultSlowFsync, 0);
        std::thread pilot([&] {
            // Pressed while the sync waits on the card.
            const QDeadlineTimer deadline(10000);
            while (duringSync && SlowFsyncsWaiting() == 0 && !deadline.hasExpired())
                std::this_thread::yield();
            cancel = true;
            ReleaseSlowFsync();
        });
        const bool committed = save.Commit(&cancel);
        pilot.join();
        DisarmWriteFault();
        EXPECT_FALSE(committed);
        EXPECT_TRUE(save.Cancelled());
        EXPECT_TRUE(save.ErrorString().isEmpty()) << save.ErrorString().toStdString();
        EXPECT_EQ(readAll(path), "old");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("old.file")});
    }
}

namespace {

// A save in a process of its own: its new file beside `target` opened and
// partly written, then the process waits to be killed. -1 when it failed.
pid_t startWriter(const QString &target)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        platform::FileSave save(target);
        const char ok = save.Open() && save.Write(QByteArray(5000, 'h')) ? '1' : '0';
        if (::write(fds[1], &ok, 1) != 1)
            ::_exit(1);
        for (;;)
            ::pause();
    }
    ::close(fds[1]);
    char ok = '0';
    const bool heard = child > 0 && ::read(fds[0], &ok, 1) == 1;
    ::close(fds[0]);
    if (child > 0 && (!heard || ok != '1')) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        return -1;
    }
    return child;
}

void killWriter(pid_t writer)
{
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
}

QStringList filesOf(const QTemporaryDir &dir)
{
    QStringList files = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    files.sort();
    return files;
}

// The new file a writer left beside the target, by the pid in its name.
QString newFileOf(const QTemporaryDir &dir, pid_t writer)
{
    const QStringList files = filesOf(dir).filter(QStringLiteral(".scope.csv.%1.").arg(writer));
    return files.size() == 1 ? files[0] : QString();
}

} // namespace

// The new file of a save whose program was killed is removed at the next
// save to the same target; the new file of a writer still running, another
// target's, a file its writer's lock still holds and files of other names
// stay.
TEST(FileSave, ANewFileLeftByAKilledWriterGoesAtTheNextSave)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("scope.csv"));
    writeAll(target, "old");
    const pid_t killed = startWriter(target);
    ASSERT_GT(killed, 0);
    killWriter(killed);
    const QString left = newFileOf(dir, killed);
    ASSERT_FALSE(left.isEmpty()) << filesOf(dir).join(' ').toStdString();
    const pid_t running = startWriter(target);
    ASSERT_GT(running, 0);
    const QString stillWritten = newFileOf(dir, running);
    ASSERT_FALSE(stillWritten.isEmpty());
    // Of the same dead writer, but locked (a writer of that pid elsewhere);
    // of another target; of no writer's pid.
    const QString held = QStringLiteral(".scope.csv.%1.held").arg(killed);
    const QStringList others = {held, QStringLiteral(".other.csv.%1.abc").arg(killed), QStringLiteral(".scope.csv.abc"),
                                QStringLiteral("scope.csv.%1.abc").arg(killed)};
    for (const QString &name : others)
        writeAll(dir.filePath(name), "not ours");
    const int lock = ::open(QFile::encodeName(dir.filePath(held)).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);

    QString why;
    EXPECT_TRUE(platform::SaveFileWhole(target, "new", &why)) << why.toStdString();
    QStringList expected = others + QStringList{QStringLiteral("scope.csv"), stillWritten};
    expected.sort();
    EXPECT_EQ(filesOf(dir), expected);
    EXPECT_EQ(readAll(target), "new");

    // Killed in turn: its file goes at the save after.
    killWriter(running);
    ::close(lock);
    EXPECT_TRUE(platform::SaveFileWhole(target, "newer", &why)) << why.toStdString();
    expected.removeOne(stillWritten);
    expected.removeOne(held);
    EXPECT_EQ(filesOf(dir), expected);
}

// Two plans kept in the same second, as two instances ending together
// write them: two files, each whole, none over the other.
TEST(FileSave, KeptPlansOfOneSecondTakeNamesOfTheirOwn)
{
    QTemporaryDir dir;
    const QDateTime when(QDate(2026, 12, 17), QTime(5, 0, 0));
    missions::MissionPoints first = largeMission();
    missions::MissionPoints second = largeMission();
    second.resize(3);
    QString a = missions::KeptPlanPath(dir.path(), when);
    QString b = missions::KeptPlanPath(dir.path(), when);
    ASSERT_EQ(a, b);   // both see the same free name
    ASSERT_TRUE(missions::WriteKeptPlan(a, first, QString()));
    ASSERT_TRUE(missions::WriteKeptPlan(b, second, QString()));
    EXPECT_EQ(QFileInfo(a).fileName(), "Plan_2026-12-17_05-00-00.wpl");
    EXPECT_EQ(QFileInfo(b).fileName(), "Plan_2026-12-17_05-00-00_2.wpl");
    EXPECT_EQ(missions::ReadWpl(a).points.size(), first.size());
    EXPECT_EQ(missions::ReadWpl(b).points.size(), second.size());
    // A name taken by something that is no plan is passed over too.
    QString c = missions::KeptPlanPath(dir.path(), when);
    QFile::link(dir.filePath("nowhere"), dir.filePath("Plan_2026-12-17_05-00-00_3.wpl"));
    ASSERT_TRUE(missions::WriteKeptPlan(c, second, QString()));
    EXPECT_EQ(QFileInfo(c).fileName(), "Plan_2026-12-17_05-00-00_4.wpl");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("nowhere")));
}

// A kept plan that cannot be written whole leaves no file, and no other
// plan is touched.
TEST(FileSave, AKeptPlanOnAFullDiskLeavesNothing)
{
    QTemporaryDir dir;
    const QDateTime when(QDate(2026, 12, 17), QTime(5, 0, 0));
    QString taken = missions::KeptPlanPath(dir.path(), when);
    writeFile(taken, "another plan");
    for (const Fault &fault : kFaults) {
        SCOPED_TRACE(fault.name);
        QString path = missions::KeptPlanPath(dir.path(), when);
        QString why;
        arm(dir, fault.kind, fault.freeBytes);
        EXPECT_FALSE(missions::WriteKeptPlan(path, largeMission(), QString(), &why));
        DisarmWriteFault();
        EXPECT_EQ(why, QLatin1String(fault.reason));
        EXPECT_EQ(readFile(taken), "another plan");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);
    }
}

// What a save replaces: the file at the end of a chain of links, never a
// file its user may not write, with the old file's owner. Each writer runs
// as a user that is not root (root may write a read-only file), and so does
// a download, which is written beside its place before it takes it.
std::vector<Writer> targetWriters()
{
    std::vector<Writer> writers(std::begin(kWriters), std::end(kWriters));
    writers.push_back({"Download", [](const QString &path, QString &why) {
                           const QString part = path + QStringLiteral(".part");
                           QFile f(part);
                           if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray(9000, 'd')) != 9000 || !f.flush())
                               return false;
                           f.close();
                           const bool ok = platform::ReplaceFileWith(path, part, &why);
                           if (!ok)
                               QFile::remove(part);
                           return ok;
                       }});
    return writers;
}

class FileSaveTarget : public ::testing::Test {
protected:
    // A folder others may write, without the sticky bit: a rename in it
    // may replace anyone's file.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    }
    // Makes the user's own file, or link.
    void giveToUser(const QString &path) const
    {
        ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), user.uid, user.gid), 0);
    }
    QStringList entries() const
    {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    }
    QTemporaryDir dir;
    const OrdinaryUser user = TheOrdinaryUser();
};

TEST_F(FileSaveTarget, ThroughTwoLinksTheFileAtTheEndTakesTheNewText)
{
    for (const Writer &writer : targetWriters()) {
        SCOPED_TRACE(writer.name);
        const QString a = dir.filePath("a.file"), b = dir.filePath("b.file"), c = dir.filePath("c.file");
        writeFile(c, "old");
        ASSERT_EQ(::symlink("b.file", QFile::encodeName(a).constData()), 0);
        ASSERT_EQ(::symlink(QFile::encodeName(c).constData(), QFile::encodeName(b).constData()), 0);
        for (const QString &path : {a, b, c})
            giveToUser(path);

        const PieceResult result = RunAsOrdinaryUser([&](QString &why) { return writer.save(a, why); });
        ASSERT_TRUE(result.ran);
        EXPECT_TRUE(result.ok) << result.why.toStdString();
        EXPECT_EQ(QFileInfo(a).symLinkTarget(), b);
        EXPECT_EQ(QFileInfo(b).symLinkTarget(), c);
        EXPECT_FALSE(QFileInfo(c).isSymLink());
        EXPECT_GT(readFile(c).size(), 1000);
        EXPECT_EQ(entries(), (QStringList{"a.file", "b.file", "c.file"}));
        for (const QString &path : {a, b, c})
            QFile::remove(path);
    }
}

TEST_F(FileSaveTarget, ALoopOfLinksIsRefusedAndStays)
{
    for (const Writer &writer : targetWriters()) {
        SCOPED_TRACE(writer.name);
        const QString a = dir.filePath("a.file"), b = dir.filePath("b.file");
        ASSERT_EQ(::symlink("b.file", QFile::encodeName(a).constData()), 0);
        ASSERT_EQ(::symlink("a.file", QFile::encodeName(b).constData()), 0);
        giveToUser(a);
        giveToUser(b);

        const PieceResult result = RunAsOrdinaryUser([&](QString &why) { return writer.save(a, why); });
        ASSERT_TRUE(result.ran);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.why, QString::fromLocal8Bit(std::strerror(ELOOP)));
        EXPECT_EQ(QFileInfo(a).symLinkTarget(), b);
        EXPECT_EQ(QFileInfo(b).symLinkTarget(), a);
        EXPECT_EQ(entries(), (QStringList{"a.file", "b.file"}));
        QFile::remove(a);
        QFile::remove(b);
    }
}

// The user's own read-only file, and another user's file the user may read
// only, in a folder the user may write: the rename would be allowed, the
// save is not.
TEST_F(FileSaveTarget, AFileTheUserMayNotWriteIsRefusedWithTheReason)
{
    struct Case {
        const char *name;
        mode_t mode;
        bool usersOwn;
    };
    const Case cases[] = {{"OwnReadOnly", 0444, true}, {"OthersReadable", 0644, false}};
    for (const Writer &writer : targetWriters()) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(writer.name) + " " + c.name);
            if (!c.usersOwn && !user.switched)
                continue;   // another user's file takes root to make
            const QString path = dir.filePath("params.ini");
            writeFile(path, "Gain=1\r\n");
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.mode), 0);
            if (c.usersOwn)
                giveToUser(path);
            struct stat before {};
            ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);

            const PieceResult result = RunAsOrdinaryUser([&](QString &why) { return writer.save(path, why); });
            ASSERT_TRUE(result.ran);
            EXPECT_FALSE(result.ok);
            EXPECT_EQ(result.why, QString::fromLocal8Bit(std::strerror(EACCES)));
            struct stat after {};
            ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
            EXPECT_EQ(readFile(path), "Gain=1\r\n");
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_uid, before.st_uid);
            EXPECT_EQ(entries(), QStringList{"params.ini"});
            QFile::remove(path);
        }
    }
}

// A file whose name is as long as a folder allows, or nearly (a download's
// ".part" still fits), in one-byte and in two-byte characters: the new file
// beside it takes a name that fits too.
TEST_F(FileSaveTarget, AFileOfTheLongestNameIsSaved)
{
    const QString names[] = {QString(255, QLatin1Char('n')), QString(250, QLatin1Char('n')),
                             QString(124, QChar(0x0436)) + QStringLiteral(".wp")};
    for (const Writer &writer : targetWriters()) {
        for (const QString &name : names) {
            if (QFile::encodeName(name + QStringLiteral(".part")).size() > NAME_MAX && std::string(writer.name) == "Download")
                continue;
            SCOPED_TRACE(std::string(writer.name) + " " + std::to_string(QFile::encodeName(name).size()));
            const QString path = dir.filePath(name);
            writeFile(path, "old");
            QString why;
            EXPECT_TRUE(writer.save(path, why)) << why.toStdString();
            EXPECT_GT(readFile(path).size(), 1000);
            EXPECT_EQ(entries(), QStringList{name});
            QFile::remove(path);
        }
    }
}

// An access control list as the system stores it (version 2, then tag,
// permission, id): the owner and `uid` may read and write, the group only
// read, others nothing.
QByteArray accessListFor(uid_t uid)
{
    const auto entry = [](quint16 tag, quint16 perm, quint32 id) {
        QByteArray e(8, 0);
        qToLittleEndian(tag, e.data());
        qToLittleEndian(perm, e.data() + 2);
        qToLittleEndian(id, e.data() + 4);
        return e;
    };
    QByteArray list(4, 0);
    qToLittleEndian(quint32(2), list.data());
    return list + entry(0x01, 6, quint32(-1)) + entry(0x02, 6, quint32(uid)) + entry(0x04, 4, quint32(-1))
           + entry(0x10, 6, quint32(-1)) + entry(0x20, 0, quint32(-1));
}

QByteArray accessListOf(const QString &path)
{
    QByteArray list(256, 0);
    const ssize_t n = ::getxattr(QFile::encodeName(path).constData(), "system.posix_acl_access", list.data(), size_t(list.size()));
    return list.left(qMax<ssize_t>(n, 0));
}

// A file with an access control list (a second user may write it, its
// group only read) and a note in an extended attribute: the new text has
// both, and the mode, as the old one had them.
TEST_F(FileSaveTarget, TheAccessListAndAttributesOfTheOldFileStay)
{
    const QByteArray list = accessListFor(user.uid);
    for (const Writer &writer : targetWriters()) {
        SCOPED_TRACE(writer.name);
        const QString path = dir.filePath("shared.file");
        const QByteArray name = QFile::encodeName(path);
        writeFile(path, "old");
        ASSERT_EQ(::chmod(name.constData(), 0640), 0);
        if (::setxattr(name.constData(), "system.posix_acl_access", list.constData(), size_t(list.size()), 0) != 0
            || ::setxattr(name.constData(), "user.note", "kept", 4, 0) != 0)
            GTEST_SKIP() << "no access control lists here: " << std::strerror(errno);
        struct stat before {};
        ASSERT_EQ(::stat(name.constData(), &before), 0);

        QString why;
        EXPECT_TRUE(writer.save(path, why)) << why.toStdString();
        EXPECT_GT(readFile(path).size(), 1000);
        EXPECT_EQ(accessListOf(path).toHex(), list.toHex());
        char note[8] = {};
        EXPECT_EQ(::getxattr(name.constData(), "user.note", note, sizeof note), 4);
        EXPECT_STREQ(note, "kept");
        struct stat now {};
        ASSERT_EQ(::stat(name.constData(), &now), 0);
        EXPECT_EQ(now.st_mode & 07777, before.st_mode & 07777);
        EXPECT_EQ(entries(), QStringList{"shared.file"});
        QFile::remove(path);
    }
}

// A link to a file on another file system (a folder in memory): the file
// there takes the new text, though the new file of a download was made
// beside the link.
TEST_F(FileSaveTarget, ALinkToAnotherFileSystemLeadsTheSaveThere)
{
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/save-XXXXXX"));
    struct stat here {}, there {};
    if (!elsewhere.isValid() || ::stat(QFile::encodeName(dir.path()).constData(), &here) != 0
        || ::stat(QFile::encodeName(elsewhere.path()).constData(), &there) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second file system";
    for (const Writer &writer : targetWriters()) {
        SCOPED_TRACE(writer.name);
        const QString link = dir.filePath("manual.pdf"), file = elsewhere.filePath("manual.pdf");
        writeFile(file, "old");
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);
        ASSERT_TRUE(QFile::link(file, link));
        QString why;
        EXPECT_TRUE(writer.save(link, why)) << why.toStdString();
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), file);
        EXPECT_GT(readFile(file).size(), 1000);
        EXPECT_EQ(QFile::permissions(file), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup);
        EXPECT_EQ(entries(), QStringList{"manual.pdf"});
        EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"manual.pdf"});
        QFile::remove(link);
        QFile::remove(file);
    }
}

// Root saves a file of another user's: the file stays that user's, with its
// group and mode.
TEST_F(FileSaveTarget, TheOldFilesOwnerStaysWhereTheSystemAllows)
{
    if (!user.switched)
        GTEST_SKIP() << "only root may give a file to another user";
    for (const Writer &writer : targetWriters()) {
        SCOPED_TRACE(writer.name);
        const QString path = dir.filePath("theirs.file");
        writeFile(path, "old");
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
        giveToUser(path);
        QString why;
        EXPECT_TRUE(writer.save(path, why)) << why.toStdString();
        struct stat after {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
        EXPECT_EQ(after.st_uid, user.uid);
        EXPECT_EQ(after.st_gid, user.gid);
        EXPECT_EQ(after.st_mode & 07777, 0640u);
        EXPECT_GT(readFile(path).size(), 1000);
        QFile::remove(path);
    }
}

// The settings at the program's end on a disk that fails: the old file
// stays byte for byte, nothing else is left in its folder, and the failure
// is said once, with the file and the reason. The changes are not lost: the
// next write that works takes them.
class SettingsAtEnd : public ::testing::TestWithParam<Fault> {
protected:
    void TearDown() override { DisarmWriteFault(); }
    QTemporaryDir dir;
};

TEST_P(SettingsAtEnd, KeepTheOldFileAndSaySoOnce)
{
    const Fault &fault = GetParam();
    PrivateUserFolders folders(dir.path());
    {
        platform::TFormStorage setup(QStringLiteral("Setup"));
        setup.WriteString(QStringLiteral("InstallerVersion"), QStringLiteral("V2.22a"));
        setup.WriteString(QStringLiteral("Languagefile"), QStringLiteral("Language_DE.dat"));
        platform::TFormStorage update(QStringLiteral("Update"));
        update.WriteBool(QStringLiteral("Daily"), true);
        ASSERT_TRUE(setup.Flush());
    }
    const QString conf = platform::OpenSettingsStore()->fileName();
    const QByteArray old = readFile(conf);
    ASSERT_THAT(old.toStdString(), ::testing::HasSubstr("InstallerVersion=V2.22a"));

    platform::ScopedScriptedDialogs boxes;
    ArmWriteFault(QFile::encodeName(QFileInfo(QFileInfo(conf).path()).canonicalFilePath()).constData(), fault.kind,
                  fault.freeBytes);
    {
        platform::TFormStorage setup(QStringLiteral("Setup"));
        for (int i = 0; i < 400; ++i)
            setup.WriteInteger(QStringLiteral("Placement%1").arg(i), i);
        EXPECT_FALSE(setup.Flush());
    }
    platform::SaveSettingsAtEnd();
    DisarmWriteFault();

    EXPECT_EQ(readFile(conf), old);
    EXPECT_EQ(QDir(QFileInfo(conf).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QFileInfo(conf).fileName()});
    ASSERT_EQ(boxes.messages.size(), 1u);
    EXPECT_THAT(boxes.messages[0].text.toStdString(),
                ::testing::AllOf(::testing::HasSubstr(QDir::toNativeSeparators(conf).toStdString()),
                                 ::testing::HasSubstr(fault.reason)));

    // Room again: the changes kept reach the file with the old keys.
    platform::SaveSettingsAtEnd();
    EXPECT_EQ(boxes.messages.size(), 1u);
    const QByteArray now = readFile(conf);
    EXPECT_THAT(now.toStdString(), ::testing::AllOf(::testing::HasSubstr("InstallerVersion=V2.22a"),
                                                    ::testing::HasSubstr("Daily=true"), ::testing::HasSubstr("Placement399=399")));
}

// A settings path that is no regular file: the start says the settings
// could not be read and will not be saved, with the reason; the run goes on
// with its defaults, and the end says the reason again, not only that the
// file could not be written. The path is never opened (a FIFO held the
// program before its first window) and stays what it was.
TEST(SettingsAtStart, APathThatIsNoFileIsSaidAtTheStartAndAtTheEnd)
{
    struct Case {
        const char *name;
        std::function<void(const QString &)> make;
        const char *reason;
    };
    const Case cases[] = {
        {"a FIFO", [](const QString &p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); },
         "It is a FIFO, not a regular file"},
        {"a folder", [](const QString &p) { ASSERT_TRUE(QDir().mkpath(p)); }, "Is a directory"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        PrivateUserFolders folders(dir.path());
        const QString conf = platform::SettingsFilePath();
        ASSERT_TRUE(conf.startsWith(dir.path()));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(conf).path()));
        c.make(conf);
        platform::ScopedScriptedDialogs boxes;
        platform::TellSettingsFaultAtStart();
        ASSERT_EQ(boxes.messages.size(), 1u);
        EXPECT_THAT(boxes.messages[0].text.toStdString(),
                    ::testing::AllOf(::testing::HasSubstr("could not be read"), ::testing::HasSubstr("will not be saved"),
                                     ::testing::HasSubstr(c.reason), ::testing::HasSubstr(QDir::toNativeSeparators(conf).toStdString())));
        {
            platform::TFormStorage setup(QStringLiteral("Setup"));
            setup.WriteString(QStringLiteral("ComPort1.Port"), QStringLiteral("/dev/ttyS0"));
            EXPECT_EQ(setup.ReadString(QStringLiteral("ComPort1.Port")), QStringLiteral("/dev/ttyS0"));
        }
        platform::SaveSettingsAtEnd();
        ASSERT_EQ(boxes.messages.size(), 2u);
        EXPECT_THAT(boxes.messages[1].text.toStdString(), ::testing::HasSubstr(c.reason));
        const QFileInfo after(conf);
        EXPECT_FALSE(after.isFile());
        EXPECT_EQ(after.exists(), true);
    }
}

// A settings file its user may not read, or only read (left by a run with
// sudo, say), is said at the start, with the system's reason.
TEST(SettingsAtStart, AFileTheUserMayNotReadOrWriteIsSaidAtTheStart)
{
    struct Case {
        const char *name;
        QFileDevice::Permissions mode;
        const char *said;
    };
    const Case cases[] = {
        {"not readable", {}, "could not be read"},
        {"read only", QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther, "cannot be saved"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7755)));
        PrivateUserFolders folders(dir.path());
        const QString conf = platform::SettingsFilePath();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(conf).path()));
        {
            QFile f(conf);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("[Setup]\nComPort1.Port=/dev/ttyUSB1\n");
        }
        ASSERT_TRUE(QFile::setPermissions(conf, c.mode));
        const PieceResult result = RunAsOrdinaryUser([&](QString &why) {
            platform::ScopedScriptedDialogs boxes;
            platform::TellSettingsFaultAtStart();
            why = boxes.messages.empty() ? QStringLiteral("no message") : boxes.messages[0].text;
            return boxes.messages.size() == 1 && why.contains(QLatin1String(c.said))
                   && why.contains(QStringLiteral("Permission denied"));
        });
        ASSERT_TRUE(result.ran);
        EXPECT_TRUE(result.ok) << result.why.toStdString();
    }
}

// A settings file with a line Qt cannot read (one edited by hand): the keys
// around the line are read and kept when the file is next written.
TEST(SettingsFile, ALineThatCannotBeReadCostsNoOtherKey)
{
    QTemporaryDir dir;
    PrivateUserFolders folders(dir.path());
    const QString conf = platform::OpenSettingsStore()->fileName();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(conf).path()));
    {
        QFile f(conf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Setup]\nInstallerVersion=V2.22a\nnot a key at all\n[Update]\nDaily=true\n");
    }
    {
        platform::TFormStorage setup(QStringLiteral("Setup"));
        EXPECT_EQ(setup.ReadString(QStringLiteral("InstallerVersion"), QString()), "V2.22a");
        setup.WriteString(QStringLiteral("Languagefile"), QStringLiteral("Language_DE.dat"));
        ASSERT_TRUE(setup.Flush());
    }
    EXPECT_THAT(readFile(conf).toStdString(),
                ::testing::AllOf(::testing::HasSubstr("InstallerVersion=V2.22a"), ::testing::HasSubstr("Daily=true"),
                                 ::testing::HasSubstr("Languagefile=Language_DE.dat")));
}

// The settings file with an access control list: Qt's own save keeps the
// mode, the list stays too.
TEST(SettingsFile, ItsAccessListStays)
{
    QTemporaryDir dir;
    PrivateUserFolders folders(dir.path());
    const QString conf = platform::OpenSettingsStore()->fileName();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(conf).path()));
    writeFile(conf, "[Setup]\nInstallerVersion=V2.22a\n");
    ASSERT_EQ(::chmod(QFile::encodeName(conf).constData(), 0640), 0);
    const QByteArray list = accessListFor(TheOrdinaryUser().uid);
    if (::setxattr(QFile::encodeName(conf).constData(), "system.posix_acl_access", list.constData(), size_t(list.size()), 0) != 0)
        GTEST_SKIP() << "no access control lists here: " << std::strerror(errno);
    {
        platform::TFormStorage setup(QStringLiteral("Setup"));
        setup.WriteString(QStringLiteral("Languagefile"), QStringLiteral("Language_DE.dat"));
        ASSERT_TRUE(setup.Flush()) << platform::SettingsWriteError(conf).toStdString();
    }
    EXPECT_THAT(readFile(conf).toStdString(), ::testing::HasSubstr("Languagefile=Language_DE.dat"));
    EXPECT_EQ(accessListOf(conf).toHex(), list.toHex());
}

// Qt closes the settings file itself and takes no error of that close; the
// text was synced to the disk before, so a failed close cannot cut it.
const Fault kSettingsFaults[] = {kFaults[0], kFaults[1], kFaults[2], kFaults[3], kFaults[5]};

INSTANTIATE_TEST_SUITE_P(Faults, SettingsAtEnd, ::testing::ValuesIn(kSettingsFaults),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
