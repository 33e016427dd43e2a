// The file requests to the memory card, against the simulated WayBoard.
#include "CardFixture.h"

#include <QElapsedTimer>

#include <cstring>

using namespace missions;
using missionstest::bytes;

namespace {

class MemoryCardPty : public missionstest::CardFixture {
protected:
    // The entries of the board's current folder, "NAME/" for folders.
    QStringList listFolder()
    {
        QStringList names;
        FtpReplyAreaT &r = card().FtpReplyArea;
        EXPECT_TRUE(request(SimpleRequest(FirstEntry)));
        while (r.Entry.Name[0] != 0) {
            names << QString::fromLatin1(r.Entry.Name) + ((r.Entry.Attributes & kFolderAttribute) ? "/" : "");
            if (!request(SimpleRequest(NextEntry)))
                return names << "<no answer>";
        }
        return names;
    }

    // Reads a whole file as the download does: block after block from the offset.
    QByteArray readFile(const QByteArray &path, std::uint8_t level)
    {
        FtpReplyAreaT &r = card().FtpReplyArea;
        request(OpenReadRequest(level, path));
        if (r.Amount == 0)
            return "<not opened>";
        QByteArray data;
        std::uint8_t block = 1;
        while (data.size() < qsizetype(r.FileSize)) {
            if (!request(ReadBlockRequest(block, std::uint32_t(data.size()))) || r.BlockEcho != block)
                return "<no block>";
            std::uint16_t n = r.Amount;
            if (level == 2)
                n = ExpandDictionaryText(card().BlockData(), n, card().FtpDictionary);
            data.append(reinterpret_cast<const char *>(card().BlockData()), n);
            ++block;
        }
        request(SimpleRequest(CloseFile));
        return data;
    }
};

TEST_F(MemoryCardPty, WalksFoldersAndReadsFiles)
{
    simCard().AddFile("/LOGS/BIG.BIN", randomBytes(2000, 7).replace(char(27), 'x'));
    EXPECT_EQ(listFolder(), (QStringList{"LOGS/", "WPL/", "README.TXT"}));
    EXPECT_TRUE(card().FtpFileMode);   // set by the folder entries

    const struct {
        FileFrameSub sub;
        QByteArray name;
        bool done;
        QString folder;
    } steps[] = {
        {ChangeFolder, "LOGS", true, "/LOGS"},
        {ChangeFolder, "NOPE", false, "/LOGS"},
        {ParentFolder, "", true, "/"},
        {ChangeFolder, "\\WPL", true, "/WPL"},
        {ChangeFolder, "\\", true, "/"},
    };
    for (const auto &s : steps) {
        request(s.sub == ParentFolder ? SimpleRequest(ParentFolder) : NameRequest(s.sub, s.name));
        EXPECT_EQ(card().FtpReplyArea.Status != 0, s.done) << s.name.constData();
        request(SimpleRequest(CurrentFolder));
        EXPECT_EQ(card().FtpPwdDir, s.folder) << s.name.constData();
    }

    EXPECT_EQ(readFile("README.TXT", 0), simCard().Files["/README.TXT"]);
    EXPECT_EQ(readFile("\\LOGS\\BIG.BIN", 0), simCard().Files["/LOGS/BIG.BIN"]);
    EXPECT_EQ(readFile("NOPE.TXT", 0), "<not opened>");

    // Compressed: the dictionary first, then every block expands to the card's bytes.
    EXPECT_TRUE(request(SimpleRequest(SendDictionary)));
    EXPECT_EQ(card().FtpDictionary.WordCount, simCard().Words.size());
    EXPECT_EQ(readFile("\\LOGS\\FLIGHT01.GPX", 2), simCard().Files["/LOGS/FLIGHT01.GPX"]);
    EXPECT_EQ(simCard().Requests.back(), bytes({CloseFile, 0, 0}));
}

TEST_F(MemoryCardPty, ErrorsEndTheWaitAndSilenceTimesOut)
{
    const struct {
        bool noCard, motors;
        std::uint8_t code;
    } cases[] = {{true, false, kNoCard}, {false, true, kMotorsRunning}};
    for (const auto &c : cases) {
        simCard().NoCard = c.noCard;
        simCard().MotorsRunning = c.motors;
        card().FtpErrorCode = 0;
        const missionstest::TickCount ticks(card());
        EXPECT_TRUE(request(SimpleRequest(FirstEntry)));
        EXPECT_EQ(card().FtpErrorCode, c.code);
        // Ended by the error, well before the give-up.
        EXPECT_LT(ticks.Count(), missionstest::kGiveUpTicks - 1);
    }
    simCard().NoCard = simCard().MotorsRunning = false;

    // Without an answer the wait gives up at the fifth tick.
    simCard().SilentRequests = {CurrentFolder};
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(request(SimpleRequest(CurrentFolder)));
    // Coarse timers may fire up to 5 % early.
    EXPECT_GE(t.elapsed(), 4 * missionstest::kTestTickMs * 95 / 100);
    simCard().SilentRequests.clear();
    EXPECT_TRUE(request(SimpleRequest(CurrentFolder)));
    EXPECT_EQ(card().FtpPwdDir, "/");

    // A name that does not fit the board's buffer is not sent.
    const std::size_t before = simCard().Requests.size();
    EXPECT_FALSE(request(NameRequest(DeleteFile, QByteArray(kMaxNameBytes + 1, 'A'))));
    EXPECT_EQ(card().FtpReplyArea.Status, 0);
    ASSERT_TRUE(BoardsReadAllWritten(*sim));
    EXPECT_EQ(simCard().Requests.size(), before);
}

// Requests of several owners go out one at a time: with a silent board each
// ends with its own time-out, in the order they were asked, and the next is
// sent only once the one before has ended.
TEST_F(MemoryCardPty, SilentBoardEndsQueuedRequestsInTurn)
{
    simCard().SilentRequests = {FirstEntry, OpenRead, CurrentFolder};
    const QByteArray requests[] = {SimpleRequest(FirstEntry), OpenReadRequest(0, "README.TXT"), SimpleRequest(CurrentFolder)};
    QObject owners[3];
    struct End {
        int owner;
        bool answered;
        std::size_t sent;   // requests the board had seen by then
        qint64 ms;
    };
    std::vector<End> ends;
    QElapsedTimer t;
    t.start();
    const std::size_t before = simCard().Requests.size();
    for (int i = 0; i < 3; ++i)
        card().Single(&owners[i], requests[i], [&, i](bool answered) {
            ends.push_back({i, answered, simCard().Requests.size() - before, t.elapsed()});
        });
    ASSERT_TRUE(waitUntil([&] { return ends.size() == 3; }, 30000));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ends[i].owner, i);
        EXPECT_FALSE(ends[i].answered);
        EXPECT_EQ(ends[i].sent, std::size_t(i + 1)) << "only one request is out at a time";
        if (i > 0) {
            EXPECT_GE(ends[i].ms - ends[i - 1].ms, 4 * missionstest::kTestTickMs * 95 / 100) << "each waits its own time-out";
        }
    }
}

// An owner that goes keeps the card until its request is answered or timed
// out, and that answer reaches nobody: the next owner's request goes out
// only afterwards and gets its own answer.
TEST_F(MemoryCardPty, AnswerOfAnOwnerThatWentReachesNobody)
{
    simCard().HeldRequests = {ReadBlock};
    request(OpenReadRequest(0, "README.TXT"));
    auto gone = std::make_unique<QObject>();
    bool goneCalled = false;
    card().Single(gone.get(), ReadBlockRequest(1, 0), [&](bool) { goneCalled = true; });
    ASSERT_TRUE(waitUntil([&] { return simCard().HeldCount() == 1; }));
    gone.reset();

    // The next owner reads from the second block on; its request waits.
    simCard().HeldRequests.clear();
    QObject next;
    std::optional<bool> nextEnd;
    card().Single(&next, ReadBlockRequest(7, 16), [&](bool answered) {
        nextEnd = answered;
        EXPECT_EQ(card().FtpReplyArea.BlockEcho, 7);
    });
    const std::size_t sent = simCard().Requests.size();
    ASSERT_TRUE(BoardsReadAllWritten(*sim));
    EXPECT_EQ(simCard().Requests.size(), sent) << "sent while the request of the owner that went was out";
    simCard().SendHeld();   // the late answer to block 1
    ASSERT_TRUE(waitUntil([&] { return nextEnd.has_value(); }));
    EXPECT_TRUE(*nextEnd);
    EXPECT_FALSE(goneCalled);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(card().BlockData()), card().FtpReplyArea.Amount),
              simCard().Files["/README.TXT"].mid(16));
}

TEST_F(MemoryCardPty, HighSpeedSwitchFallsBackWithoutPing)
{
    auto switchSpeed = [&] {
        std::optional<bool> result;
        card().SwitchToHighSpeed([&](bool fast) { result = fast; });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        return result.value_or(false);
    };
    EXPECT_TRUE(switchSpeed());
    EXPECT_TRUE(card().FtpFileMode);
    EXPECT_EQ(link->ComPort1.CustomBaudRate(), MemoryCard::kHighSpeed);
    EXPECT_EQ(link->ComPort1.GetBaudRate(), platform::BaudRate::brCustom);
    EXPECT_TRUE(info.contains("High speed connection!"));
    auto count = [&](int sub) {
        return std::count_if(simCard().Requests.begin(), simCard().Requests.end(),
                             [sub](const QByteArray &r) { return std::uint8_t(r[0]) == sub; });
    };
    EXPECT_EQ(simCard().Requests.front().left(3), bytes({ChangeSpeed, 0x10, 0x27}));
    EXPECT_EQ(count(Ping), 1);

    simCard().SilentRequests = {Ping};
    card().FtpFileMode = false;
    EXPECT_FALSE(switchSpeed());
    EXPECT_EQ(count(Ping), 3);   // the second try only without an answer
    EXPECT_FALSE(card().FtpFileMode);
    EXPECT_EQ(link->ComPort1.CustomBaudRate(), MemoryCard::kDefaultSpeed);
    EXPECT_EQ(link->ComPort1.GetBaudRate(), platform::BaudRate::br57600);
    EXPECT_TRUE(info.contains("Only default speed connection!"));
    EXPECT_TRUE(link->ComPort1.Connected());
}

// Answers straight into the handler: what it keeps of each.
TEST(FileReplies, KeepWhatTheFrameCarries)
{
    MemoryCard card;
    auto feed = [&](const QByteArray &p) {
        card.FtpReplyArea.AnswerArrived = false;
        card.HandleFileReply({reinterpret_cast<const std::uint8_t *>(p.constData()), int(p.size())});
        return card.FtpReplyArea.AnswerArrived;
    };
    // A data length beyond what the frame carried takes only what came.
    EXPECT_TRUE(feed(bytes({ReadBlock, 3, 0xFF, 0xFF, 'a', 'b'})));
    EXPECT_EQ(card.FtpReplyArea.BlockEcho, 3);
    EXPECT_EQ(card.FtpReplyArea.Amount, 2);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(card.BlockData()), 2), "ab");
    // The opened byte is one byte: any value but 0 opens.
    EXPECT_TRUE(feed(bytes({OpenRead, 200, 0x10, 0x27, 0, 0})));
    EXPECT_EQ(card.FtpReplyArea.Amount, 200);
    EXPECT_EQ(card.FtpReplyArea.FileSize, 10000u);
    // More words announced than carried: only the carried ones.
    QByteArray dict = bytes({SendDictionary, 250});
    dict += QByteArray("WORD").leftJustified(16, '\0') + QByteArray(16, 'X');
    EXPECT_TRUE(feed(dict));
    EXPECT_EQ(card.FtpDictionary.WordCount, 2);
    for (int sub : {0, int(CloseFile), int(ChangeSpeed), 99})
        EXPECT_FALSE(feed(bytes({sub, 1, 2, 3}))) << sub;
    EXPECT_TRUE(feed(bytes({ErrorAnswer, kMotorsRunning})));
    EXPECT_EQ(card.FtpErrorCode, kMotorsRunning);
    // An answer with no request waiting (one that came after its wait) still lands.
    EXPECT_TRUE(feed(bytes({CurrentFolder, '/', 'L', 0})));
    EXPECT_EQ(card.FtpPwdDir, "/L");
}

TEST(DictionaryExpansion, Table)
{
    FtpDictionaryT dict;
    dict.WordCount = 2;
    std::memcpy(dict.Words[0], "ab", 3);
    std::memcpy(dict.Words[1], "0123456789ABCDEF", 16);   // 16 bytes, no zero: taken whole
    const struct {
        QByteArray in;
        QByteArray out;
        bool badIndex;
    } cases[] = {
        {bytes({'x', 27, 1, 'y'}), "xaby", false},
        {bytes({27, 2}), "0123456789ABCDEF", false},
        {bytes({'x', 27, 0, 'y'}), "x", true},      // index 0 is 255: outside
        {bytes({'x', 27, 3, 'y'}), "x", true},
        {bytes({'x', 27}), "x", false},              // ESC as the last byte
    };
    for (const auto &c : cases) {
        std::uint8_t buffer[kMaxBlockData] = {};
        std::memcpy(buffer, c.in.constData(), size_t(c.in.size()));
        bool bad = false;
        const std::uint16_t n = ExpandDictionaryText(buffer, std::uint16_t(c.in.size()), dict, [&] { bad = true; });
        EXPECT_EQ(QByteArray(reinterpret_cast<char *>(buffer), n), c.out);
        EXPECT_EQ(bad, c.badIndex);
    }
    // Expansion stops before the word that would pass 4048 bytes.
    std::uint8_t buffer[kMaxBlockData] = {};
    for (int i = 0; i < 600; i += 2) {
        buffer[i] = 27;
        buffer[i + 1] = 2;
    }
    EXPECT_EQ(ExpandDictionaryText(buffer, 600, dict), 4048 / 16 * 16);
}

} // namespace
