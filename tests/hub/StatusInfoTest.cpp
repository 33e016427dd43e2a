// The status window against the simulated boards: what it asks, how it
// explains an answer, and that it lets go of the version answers when closed.
#include "PassThroughFixture.h"

#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// The status window runs against the pass-through simulator, whose OnFrame hook is set here to
// answer requests with whatever answer holds.
class StatusWindow : public PassThroughFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PassThroughFixture::SetUp());
        makeStatusWindow();
        // Every 'v' is answered with `answer` from `answerFrom`.
        pass->OnFrame = [this](const sim::SimFrame &f) {
            // For other letters, or while answer is empty, the hook returns false and sends
            // nothing.
            if (f.letter != 'v' || answer.isEmpty())
                return false;
            sim->Send('V', answerFrom, answer);
            return true;
        };
    }
    // Showing the window for the target starts the request; the helper then waits up to 3 s for
    // the answer to be taken and returns the memo's lines; the wait's result is not checked, so a
    // missing answer shows up as a mismatch in the lines.
    QStringList ask(std::uint8_t target)
    {
        status->StatusTarget = target;
        status->show();
        waitUntil([&] { return !status->AwaitingVersion; }, 3000);
        const QStringList lines = status->Memo1->toPlainText().split('\n');
        status->hide();
        return lines;
    }
    QByteArray answer;
    std::uint8_t answerFrom = 1;
};

// These are the four lines every explained answer begins with: the request, the version, the two
// error codes and an empty line.
QStringList heading(const char *board, const char *version, const char *codes)
{
    return {QStringLiteral("Requesting status information from %1...").arg(QLatin1String(board)), QLatin1String(version),
            QLatin1String(codes), QString()};
}

TEST_F(StatusWindow, ExplainsTheErrorBitsOfEachBoard)
{
    struct Case {
        std::uint8_t target;
        const char *record;
        QStringList lines;
    };
    // In each record the first two bytes give the version number, the fifth its letter counted
    // from 'a', and the sixth and seventh the error codes, so 02 16 .. .. 03 reads 2.22d; the
    // Way-Board's 0xC0 0x00 and the Spin-Board and NorthBoard codes add no lines after the
    // heading.
    const Case cases[] = {
        {1, "02050b03012108000000",
         heading("Helm-Board", "Version 2.05b", "Errorcodes: 0x21 0x08")
             + QStringList{"- Hardware: Gyro NICK error", "- Hardware: Acc Z error (HelmBoard installed upside down ?)",
                           "- no receiver signal"}},
        {1, "02160b03038080000000",
         heading("Helm-Board", "Version 2.22d", "Errorcodes: 0x80 0x80")
             + QStringList{"- Carefree control error/not possible (compass okay?, Orientation = 0 ?)", "- undefined"}},
        {2, "021e0b0300c000000000", heading("Way-Board", "Version 2.30a", "Errorcodes: 0xC0 0x00")},
        {2, "021e0b03003fff000000",
         heading("Way-Board", "Version 2.30a", "Errorcodes: 0x3F 0xFF")
             + QStringList{"- SPI: no data from Helm-Board", "- no data from NorthBoard",
                           "- Helm-Board software incompatible", "- NorthBoard software incompatible",
                           "- no data from ZUZUR", "- invalid compass value (NorthBoard not calibrated ?)"}},
        {5, "01030b0300ffff000000", heading("Spin-Board", "Version 1.03a", "Errorcodes: 0xFF 0xFF")},
        {3, "01070b0302ff00000000", heading("NorthBoard", "Version 1.07c", "Errorcodes: 0xFF 0x00")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.record);
        answer = QByteArray::fromHex(c.record).left(10);
        answerFrom = c.target;
        EXPECT_EQ(ask(c.target), c.lines);
        // The first seven answer bytes also land in the global StatusRecord.
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(::StatusRecord.data()), 7), answer.left(7));
    }
}

TEST_F(StatusWindow, TargetAboveFiveAsksTheSpinBoard)
{
    // A target above 5 becomes 5 as the window shows, and the request goes out at once.
    status->StatusTarget = 9;
    status->show();
    EXPECT_EQ(status->StatusTarget, 5);
    EXPECT_EQ(status->Memo1->toPlainText(), "Requesting status information from Spin-Board...");
    ASSERT_TRUE(sim->WaitFor('v', 3000));
    EXPECT_EQ(sim->RawLog, QByteArray("#fv@|\r\r\r"));
    // No answer: the first line stays, the window keeps waiting.
    EXPECT_TRUE(status->AwaitingVersion);
}

TEST_F(StatusWindow, WrongSenderKeepsItWaitingAndRefreshAsksAgain)
{
    // The answer comes from address 2 while target 1 is asked, so the window reports a wrong
    // sender and keeps waiting; once answerFrom is right, Refresh sends exactly one more 'v'.
    answer = QByteArray::fromHex("02050b03000100000000");
    answerFrom = 2;
    status->StatusTarget = 1;
    status->show();
    ASSERT_TRUE(waitUntil([&] { return status->Memo1->toPlainText().contains("###"); }, 3000));
    EXPECT_EQ(status->Memo1->toPlainText().split('\n').last(),
              "### ERROR: Response from wrong target. No information available.");
    EXPECT_TRUE(status->AwaitingVersion);
    answerFrom = 1;
    const std::size_t before = sim->Received.size();
    status->BRefresh->click();
    ASSERT_TRUE(waitUntil([&] { return !status->AwaitingVersion; }, 3000));
    EXPECT_EQ(framesSince('v', before), 1);
    // The text starts over.
    EXPECT_EQ(status->Memo1->toPlainText().split('\n'),
              heading("Helm-Board", "Version 2.05a", "Errorcodes: 0x01 0x00") + QStringList{"- Hardware: Gyro NICK error"});
}

TEST_F(StatusWindow, ClosedUnansweredTheHubGetsTheNextVersionAnswer)
{
    // While the window waits, a 'V' goes to it and the hub stays without a version; hiding the
    // window clears AwaitingVersion, and the next 'V' then reaches the hub, which shows the
    // version as V2.30a.
    TFDebug &h = makeHub();
    status->StatusTarget = 5;   // nobody answers
    status->show();
    ASSERT_TRUE(sim->WaitFor('v', 3000));
    // While it waits, answers come to the window, not to the hub.
    sim->Send('V', 2, sim->Way.version);
    ASSERT_TRUE(waitUntil([&] { return status->Memo1->toPlainText().contains("###"); }, 3000));
    EXPECT_FALSE(h.State.VersionKnown);
    status->hide();
    EXPECT_FALSE(status->AwaitingVersion);
    sim->Send('V', 2, sim->Way.version);
    ASSERT_TRUE(waitUntil([&] { return h.State.VersionKnown; }, 3000));
    EXPECT_EQ(h.LWBVersion->text(), "V2.30a");
}

TEST_F(StatusWindow, HelpOpensOnlyWebAddresses)
{
    struct Case {
        QString base;        // empty: the default
        QString language;    // translation of the help path
        QString opened;      // empty: nothing opened
    };
    // The opened address is the base, the translated help path and "ErrorCodes/"; only http and
    // https bases with a host open anything.
    const Case cases[] = {
        {"", "", "https://www.hovra.example/help/en/ErrorCodes/"},
        {"http://help.example/", "", "http://help.example/help/en/ErrorCodes/"},
        {"", "help/de/", "https://www.hovra.example/help/de/ErrorCodes/"},
        {"file:///usr/share/doc/", "", ""},
        {"javascript:alert(1)//", "", ""},
        {"ftp://help.example/", "", ""},
        {"https:///", "", ""},
        {"-", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.base.toStdString() + " " + c.language.toStdString());
        platform::TFormStorage debug("Debug");
        // An empty base removes the stored HelpBaseAddress from the "Debug" storage, so the
        // default base applies.
        if (c.base.isEmpty())
            debug.Remove("HelpBaseAddress");
        else
            debug.WriteString("HelpBaseAddress", c.base);
        // The translator replaces only "help/en/", and only when the case gives a language, so the
        // path can change while the base stays.
        link->SetTranslator([&](const QString &t) { return t == "help/en/" && !c.language.isEmpty() ? c.language : t; });
        shown.openedUrls.clear();
        status->BHelp->click();
        EXPECT_EQ(shown.openedUrls, c.opened.isEmpty() ? QStringList() : QStringList{c.opened});
    }
    // The translator captured c by reference, and c ends with the loop, so the translator is
    // cleared before any later call can reach it.
    link->SetTranslator(nullptr);
}

} // namespace
