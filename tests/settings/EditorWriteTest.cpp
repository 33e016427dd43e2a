// What the editor writes to the simulated HelmBoard: the bytes a set came
// with, nothing before a set is there, one message per write.
#include "EditorOnBoardFixture.h"

#include "hub/windows/RevisionWarning.h"

#include <QPushButton>

using namespace settingstest;

namespace {

constexpr int kGlobalConfig = 14;
constexpr int kGlobalConfig2 = 165;
constexpr int kGlobalConfig3 = 166;

class EditorWrite : public EditorOnBoard {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(EditorOnBoard::SetUp());
        // Real waits: the board's answers come over a real line.
        platform::SetDelayScale(1.0);
    }

    // A set the corrections before a write leave alone: no looping arrow,
    // servo refresh rate 5, descend range off.
    static settings::ParamSet uncorrectedSet(quint32 seed)
    {
        settings::ParamSet s = boardSet(seed);
        s[163] &= 0xF0;
        s[54] = 5;
        s[98] = 0;
        return s;
    }
    // Set n on the board with its flag bytes.
    void putSet(int n, quint32 seed, int config, int config2, int config3)
    {
        settings::ParamSet s = uncorrectedSet(seed);
        s[0] = std::uint8_t(n);
        s[kGlobalConfig] = std::uint8_t(config);
        s[kGlobalConfig2] = std::uint8_t(config2);
        s[kGlobalConfig3] = std::uint8_t(config3);
        sim->Helm.paramSets[std::size_t(n - 1)] = bytesOf(s);
    }
    // Chooses set n (6: "ALL") and presses a button as the user does.
    void press(QPushButton *button, int set)
    {
        w->SE_ParamSet2->setCurrentIndex(set - 1);
        button->click();
    }
    // The last 's' and 'm' the board got.
    QByteArray lastSet() const { return sim->HelmParams.SetWrites.empty() ? QByteArray() : sim->HelmParams.SetWrites.back(); }
    QByteArray lastMixer() const
    {
        return sim->HelmParams.MixerWrites.empty() ? QByteArray() : sim->HelmParams.MixerWrites.back();
    }
    std::size_t writesToBoard() const { return sim->HelmParams.SetWrites.size() + sim->HelmParams.MixerWrites.size(); }
};

// Flag bytes whose click rules would move other bits while a set is shown:
// GPS (ticks the compass, unticks heading hold), altitude control off (unticks
// the vario failsafe), vario altitude (ticks "use switch for setpoint").
struct FlagCase {
    const char *what;
    int first[3];    // bytes 14, 165, 166 of the set read first
    int second[3];   // ... of the set read second and written
};
const FlagCase kFlagCases[] = {
    {"GPS set, then heading hold without compass", {0x29, 0x01, 0x00}, {0x16, 0x01, 0x00}},
    {"all on, then all off", {0xFF, 0xFF, 0xFF}, {0x00, 0x00, 0x00}},
    {"all off, then all on", {0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF}},
    {"vario failsafe without altitude control", {0x21, 0x01, 0x00}, {0x2C, 0x00, 0x04}},
    {"vario altitude without the switch", {0x03, 0x01, 0x00}, {0x01, 0x00, 0x00}},
    {"GPS and heading hold in one set", {0x00, 0x00, 0x00}, {0x24, 0x40, 0x20}},
};

TEST_F(EditorWrite, ReadingTwoSetsAndWritingBackSendsEveryByteAsRead)
{
    const QByteArray mixer = mixerRecord("Quad X", {{64, 0, -64, 64}, {64, 0, 64, -64}, {64, 64, 0, -64}});
    ASSERT_TRUE(openWithBoard(uncorrectedSet(7), mixer));
    for (const FlagCase &c : kFlagCases) {
        SCOPED_TRACE(c.what);
        putSet(3, 30, c.first[0], c.first[1], c.first[2]);
        putSet(4, 40, c.second[0], c.second[1], c.second[2]);
        const QByteArray asRead = sim->Helm.paramSets[3];
        press(w->SV_ReadParam, 3);
        press(w->SV_ReadParam, 4);
        ASSERT_EQ(bytesOf(w->Model.ParamSetBuffer), asRead);
        press(w->SV_WriteParam, 4);
        ASSERT_EQ(lastSet().size(), int(settings::ParamSetBytes));
        for (int i = 0; i < int(settings::ParamSetBytes); ++i)
            EXPECT_EQ(std::uint8_t(lastSet()[i]), std::uint8_t(asRead[i])) << "byte " << i;
        EXPECT_EQ(lastMixer(), mixer);
        EXPECT_TRUE(dialogs.messages.empty()) << shown(dialogs).join('\n').toStdString();
        // Nothing was changed, so nothing is left unwritten.
        EXPECT_TRUE(w->FormCloseQuery());
    }
    // The rules still act on what the user does.
    putSet(4, 40, 0x16, 0x01, 0x00);
    press(w->SV_ReadParam, 4);
    box("CBGPS")->click();
    EXPECT_TRUE(box("CBCompass")->isChecked());
    EXPECT_FALSE(box("CBHeadingHold")->isChecked());
}

TEST_F(EditorWrite, ALoadedFileIsWrittenAsItIs)
{
    ASSERT_TRUE(openWithBoard(uncorrectedSet(8), mixerRecord("Hexa", {{64, 64, 0, 64}})));
    const QByteArray boardOnly = bytesOf(w->Model.ParamSetBuffer).mid(138, 25);
    for (const FlagCase &c : kFlagCases) {
        SCOPED_TRACE(c.what);
        settings::ParamSet s = uncorrectedSet(90);
        settings::ParamEditorModel scratch;
        s[kGlobalConfig] = std::uint8_t(c.second[0]);
        s[kGlobalConfig2] = std::uint8_t(c.second[1]);
        s[kGlobalConfig3] = std::uint8_t(c.second[2]);
        scratch.ParamSetBuffer = s;
        const QString file = dir.filePath("flags.svp");
        ASSERT_TRUE(scratch.SaveParamFile(file));

        dialogs.openNames.push_back(file);
        w->BParamLoad->click();
        press(w->SV_WriteParam, 2);
        const QByteArray sent = lastSet();
        ASSERT_EQ(sent.size(), int(settings::ParamSetBytes));
        EXPECT_EQ(sent.mid(2, 136), bytesOf(s).mid(2, 136));
        EXPECT_EQ(sent.mid(163), bytesOf(s).mid(163));
        EXPECT_EQ(sent.mid(138, 25), boardOnly);
        EXPECT_TRUE(dialogs.messages.empty()) << shown(dialogs).join('\n').toStdString();
    }
}

// A file with a value its field cannot hold loads nothing: a Write after
// it sends the set as it was, never 44 for 300, 251 for -5, the default for
// 12.5 or no channel for one past the list; the load itself sends nothing.
TEST_F(EditorWrite, AFileRefusedForAValueLeavesTheSetTheBoardGets)
{
    ASSERT_TRUE(openWithBoard(uncorrectedSet(12), mixerRecord("Quad", {{64, 64, 0, 64}})));
    press(w->SV_WriteParam, 2);
    const QByteArray asBefore = lastSet();
    ASSERT_EQ(asBefore.size(), int(settings::ParamSetBytes));
    const std::pair<QByteArray, const char *> cases[] = {
        {"[Stick]\nNick_Roll-P=300\n", "Nick_Roll-P=300"},
        {"[Stick]\nNick_Roll-D=-5\n", "Nick_Roll-D=-5"},
        {"[Stick]\nGier-P=12.5\n", "Gier-P=12.5"},
        {"[Channels]\nGas=19\n", "Gas=19"},
    };
    for (const auto &[values, key] : cases) {
        SCOPED_TRACE(key);
        const QString file = dir.filePath("wide.svp");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[Setup]\nName=Wide\nIniVersion=5\n" + values);
        f.close();
        dialogs.messages.clear();
        const std::size_t before = writesToBoard();
        dialogs.openNames.push_back(file);
        w->BParamLoad->click();
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_TRUE(dialogs.messages[0].text.contains(QLatin1String(key))) << dialogs.messages[0].text.toStdString();
        EXPECT_EQ(writesToBoard(), before);
        dialogs.messages.clear();
        press(w->SV_WriteParam, 2);
        EXPECT_EQ(lastSet(), asBefore);
        EXPECT_TRUE(dialogs.messages.empty()) << shown(dialogs).join('\n').toStdString();
    }
}

// A set typed into the set box, as the box takes typing, is that set; a
// text that names none writes nothing, never the shown set over all five.
TEST_F(EditorWrite, ATypedSetIsThatSetAndATextNamingNoneWritesNothing)
{
    ASSERT_TRUE(openWithBoard(uncorrectedSet(14), mixerRecord("Quad", {{64, 64, 0, 64}})));
    const struct {
        const char *typed;
        std::vector<int> sets;   // in the order written
    } cases[] = {
        {"3", {3}},
        {" all ", {1, 2, 4, 5, 3}},
        {"", {1, 2, 4, 5, 3}},   // nothing chosen: all five, as ever
        {"9", {}},
        {"33", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        w->SE_ParamSet2->setCurrentIndex(0);
        platform::SetComboText(w->SE_ParamSet2, QString::fromLatin1(c.typed));
        dialogs.messages.clear();
        const std::size_t setsBefore = sim->HelmParams.SetWrites.size(), before = writesToBoard();
        w->SV_WriteParam->click();
        std::vector<int> written;
        for (std::size_t i = setsBefore; i < sim->HelmParams.SetWrites.size(); ++i)
            written.push_back(std::uint8_t(sim->HelmParams.SetWrites[i][0]));
        EXPECT_EQ(written, c.sets);
        if (c.sets.empty()) {
            EXPECT_EQ(writesToBoard(), before) << "no mixer either";
            ASSERT_EQ(dialogs.messages.size(), 1u);
            EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("\"%1\"").arg(QLatin1String(c.typed))))
                << dialogs.messages[0].text.toStdString();
        } else {
            EXPECT_TRUE(dialogs.messages.empty()) << shown(dialogs).join('\n').toStdString();
        }
    }
}

TEST_F(EditorWrite, WriteWaitsForASetFromTheBoardOrAFile)
{
    settings::Needs().WarnIncompatibleRevision = [](int boardRevision, int expected) {
        return hub::WarnIncompatibleRevision(nullptr, boardRevision, expected, {});
    };
    // A fresh editor whose board does not answer.
    sim->HelmParams.Q.Silent = true;
    open(link.get());
    ASSERT_TRUE(sim->WaitFor('q', 3000));
    EXPECT_FALSE(w->SV_WriteParam->isEnabled());
    for (int set : {1, 6}) {   // one set and "ALL"
        w->SE_ParamSet2->setCurrentIndex(set - 1);
        w->Model.SV_WriteParamClick();   // also when asked without the button
    }
    EXPECT_EQ(writesToBoard(), 0u);
    EXPECT_TRUE(dialogs.messages.empty()) << shown(dialogs).join('\n').toStdString();

    // A set of another revision is no set to write.
    sim->HelmParams.Q.Silent = false;
    sim->HelmParams.SetRevision = 114;
    w->hide();
    w->show();
    ASSERT_TRUE(waitUntil([this] { return !dialogs.messages.empty(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(w->SV_WriteParam->isEnabled());
    w->Model.SV_WriteParamClick();
    EXPECT_EQ(writesToBoard(), 0u);

    // A parameter file loaded in this showing is.
    settings::ParamEditorModel scratch;
    scratch.ParamSetBuffer = boardSet(9);
    ASSERT_TRUE(scratch.SaveParamFile(dir.filePath("nine.svp")));
    dialogs.openNames.push_back(dir.filePath("nine.svp"));
    w->BParamLoad->click();
    EXPECT_TRUE(w->SV_WriteParam->isEnabled());

    // Shown again, the editor waits for the board's set once more.
    sim->HelmParams.SetRevision = -1;
    sim->HelmParams.Q.DelayMs = 500;
    w->hide();
    w->show();
    EXPECT_FALSE(w->SV_WriteParam->isEnabled());
    ASSERT_TRUE(waitUntil([this] { return w->Model.SetReceivedFlag != 0; }));
    EXPECT_TRUE(w->SV_WriteParam->isEnabled());
}

TEST_F(EditorWrite, AWriteShowsOneMessageAtMost)
{
    ASSERT_TRUE(openWithBoard(uncorrectedSet(10), mixerRecord("Okto", {{64, 64, 0, 64}})));
    platform::SetDelayScale(0.2);   // the timeouts run out sooner
    struct Case {
        const char *what;
        std::function<void()> arrange;
        QString message;
        bool framesSent;
    };
    const QString valueError = QStringLiteral("Fehler in Wert in Feld.                                 \n");
    const Case cases[] = {
        {"the board refuses every mixer", [this] { sim->HelmParams.MixerWrittenByte = 0; },
         "ERROR: Write Error ! (Incompatible?)", true},
        {"no set is confirmed", [this] { sim->HelmParams.S.Silent = true; }, "ERROR: Communication timeout!", true},
        {"every set of ALL is refused", [this] {
             sim->HelmParams.SetWrittenByte = 0;
             w->SE_ParamSet2->setCurrentIndex(5);
         }, "ERROR: Communication timeout!", true},
        {"two fields hold no number", [this] {
             platform::SetComboText(field("CBGyro_P"), "12a");
             platform::SetComboText(field("CBGyro_I"), "x");
         }, "CBGyro_P Index 16: " + valueError, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        sim->HelmParams.MixerWrittenByte = 1;
        sim->HelmParams.SetWrittenByte = 1;
        sim->HelmParams.S.Silent = false;
        w->SE_ParamSet2->setCurrentIndex(0);
        c.arrange();
        dialogs.messages.clear();
        const std::size_t before = writesToBoard();
        w->SV_WriteParam->click();
        EXPECT_EQ(shown(dialogs), QStringList({c.message}));
        EXPECT_EQ(writesToBoard() > before, c.framesSent);
        EXPECT_TRUE(w->SV_WriteParam->isEnabled());
    }
}

} // namespace
