// Announcements: texts and sounds per index, once per change, from the
// language folder of the stored language file.
#include "hub/model/Announcements.h"
#include "hub/model/HubNeeds.h"
#include "hub/windows/UHottSpeak.h"

#include "common/translation/MultiLang.h"
#include "platform/ProgramFolder.h"
#include "../support/PrivateUserFolders.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// Test sound player: Play only appends each file path to played, so a test can check which sounds
// were asked for and how often, with no audio output.
struct RecordingPlayer : hub::SoundPlayer {
    QStringList played;
    void Play(const QString &file) override { played << file; }
};

// Fixture giving each test a private temporary folder as the user folders and its "prog" subfolder
// as the program folder. The hub needs are answered from the fixture's own fields.
class Announcements : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every path below is built from the temporary folder, so a failed creation stops the test
        // here.
        ASSERT_TRUE(dir.isValid());
        userFolders.emplace(dir.path());
        programFolder.emplace(dir.filePath("prog"));
        QDir().mkpath(dir.filePath("prog"));
        // The lambdas capture this and read the fields at call time, so assigning stored, showText
        // or speak later in a test changes what the window sees on its next query.
        hub::Needs().StoredLanguageFile = [this] { return stored; };
        hub::Needs().ShowHottSpeech = [this] { return showText; };
        hub::Needs().SpeakTelemetryData = [this] { return speak; };
    }
    void TearDown() override
    {
        // The window goes first, while the program and user folder overrides it was built with
        // still exist; the overrides are then dropped in the reverse order of their creation.
        w.reset();
        programFolder.reset();
        userFolders.reset();
    }
    // A short silent WAV file beside the program.
    QString wav(const QString &relative)
    {
        // Paths are taken under prog/, so "Speech/Default/5.wav" lands in the program folder's
        // Speech tree; mkpath creates any missing subfolders.
        const QString path = dir.filePath("prog/" + relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // 800 zero bytes of 16-bit mono samples at 8000 Hz are 400 samples, that is 50 ms of
        // silence.
        QByteArray data(800, '\0');
        QByteArray h = "RIFF";
        auto le32 = [&h](quint32 v) { for (int i = 0; i < 4; ++i) h.append(char((v >> (8 * i)) & 0xFF)); };
        auto le16 = [&h](quint16 v) { h.append(char(v & 0xFF)); h.append(char(v >> 8)); };
        // The RIFF size counts everything after its own field: 4 bytes for "WAVE", 24 for the fmt
        // chunk, 8 for the data header and the samples, so 36 + 800 = 836.
        le32(36 + quint32(data.size()));
        h += "WAVEfmt ";
        // fmt chunk: size 16, PCM format 1, one channel, 8000 Hz, byte rate 8000 × 2 = 16000,
        // block align 2, 16 bits per sample.
        le32(16); le16(1); le16(1); le32(8000); le32(16000); le16(2); le16(16);
        h += "data";
        le32(quint32(data.size()));
        f.write(h + data);
        return path;
    }
    // Replaces any earlier window, so a test can build a new one after changing the stored
    // language; the tests read AnnouncementSounds right after this, with no Announce call.
    TFHottSpeak &make()
    {
        w = std::make_unique<TFHottSpeak>();
        w->SetSoundPlayer(&player);
        return *w;
    }

    QTemporaryDir dir;
    std::optional<PrivateUserFolders> userFolders;
    std::optional<platform::ScopedProgramFolder> programFolder;
    QString stored = "Language_DE.dat";
    bool showText = true;
    bool speak = true;
    RecordingPlayer player;
    std::unique_ptr<TFHottSpeak> w;
};

// The text table has gaps: 0, 20, 37, 43 to 45 and the tested values from 53 up all give an empty
// string.
TEST(AnnouncementTable, TextsAndGaps)
{
    EXPECT_EQ(hub::AnnouncementText(1), "Error calibration");
    EXPECT_EQ(hub::AnnouncementText(19), "GPS OFF");
    EXPECT_EQ(hub::AnnouncementText(21), "Hovra is on");
    EXPECT_EQ(hub::AnnouncementText(36), "WARNING");
    EXPECT_EQ(hub::AnnouncementText(38), "Hovra OFF.");
    EXPECT_EQ(hub::AnnouncementText(42), "SV Connected");
    EXPECT_EQ(hub::AnnouncementText(46), "CareFree ON");
    EXPECT_EQ(hub::AnnouncementText(52), "Starting...");
    for (int none : {0, 20, 37, 43, 44, 45, 53, 69, 70, 255})
        EXPECT_EQ(hub::AnnouncementText(std::uint8_t(none)), "") << none;
}

// The folder is the part after "Language_" or inside "Automatic (...)", with its case kept; per
// the cases, anything other than two plain characters, including path characters or no code at
// all, gives "Default".
TEST(AnnouncementTable, LanguageFolderFromTheStoredFile)
{
    struct Case {
        const char *stored;
        const char *folder;
    } cases[] = {
        {"Language_de.dat", "de"},
        {"Automatic (DE)", "DE"},
        {"Language_FR.dat", "FR"},
        {"", "Default"},
        {"Automatic", "Default"},
        {"Language_../../x.dat", "Default"},
        {"Language_d/.dat", "Default"},
        {"Language_deu.dat", "Default"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hub::SpeechLanguageName(c.stored), c.folder) << c.stored;
}

// LastAnnouncement starts at 255, so the first table index counts as a change. Repeats of the same
// index do nothing until a different index, even 0 with neither text nor sound, is recorded; after
// that, 5 shows and plays a second time.
TEST_F(Announcements, OncePerChangeOfTheIndex)
{
    const QString five = wav("Speech/Default/5.wav");
    TFHottSpeak &h = make();
    EXPECT_EQ(h.LastAnnouncement, 255);
    EXPECT_EQ(h.size(), QSize(314, 38));
    EXPECT_TRUE(h.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(h.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(h.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(h.palette().color(QPalette::Window), QColor(255, 255, 240));
    EXPECT_TRUE(h.LMessage->font().bold());

    h.Announce(5);
    EXPECT_TRUE(h.isVisible());
    EXPECT_EQ(h.LMessage->text(), "Error");
    EXPECT_TRUE(h.Timer1->isActive());
    EXPECT_EQ(h.Timer1->interval(), 1300);
    // Calling the timer's slot directly hides the window without waiting the 1.3 s.
    h.Timer1Timer();
    EXPECT_FALSE(h.isVisible());
    h.Announce(5);
    h.Announce(5);
    EXPECT_FALSE(h.isVisible());
    EXPECT_EQ(player.played, QStringList{five});

    // Index 0 has no text and no file here, so nothing shows, but it still becomes the last index,
    // which makes the next 5 a change.
    h.Announce(0);
    EXPECT_FALSE(h.isVisible());
    h.Announce(5);
    EXPECT_TRUE(h.isVisible());
    EXPECT_EQ(player.played.size(), 2);
}

// Sounds and texts are looked up separately: 20 has a file but no text, so it plays without
// showing the window. 70.wav exists yet is never played, so indexes beyond the sound table are
// ignored even when a file is there.
TEST_F(Announcements, SoundsWithoutTextAndIndexesBeyondTheTable)
{
    const QString twenty = wav("Speech/Default/20.wav");
    const QString sixty = wav("Speech/Default/60.wav");
    wav("Speech/Default/70.wav");
    TFHottSpeak &h = make();
    EXPECT_EQ(h.AnnouncementSounds[20], twenty);
    EXPECT_TRUE(h.AnnouncementSounds[0].isEmpty());
    h.Announce(20);
    EXPECT_FALSE(h.isVisible());
    EXPECT_EQ(h.LMessage->text(), "");
    EXPECT_EQ(player.played, QStringList{twenty});
    h.Announce(60);
    EXPECT_EQ(player.played.last(), sixty);
    h.Announce(61);
    h.Announce(70);
    h.Announce(255);
    EXPECT_EQ(player.played.size(), 2);
    EXPECT_FALSE(h.isVisible());
    // The final Announce(255) leaves 255 recorded, the same value as at the start.
    EXPECT_EQ(h.LastAnnouncement, 255);
}

// For each index the sound comes from the language folder when its file is there, otherwise from
// Default; an unknown or unsafe folder name uses Default throughout.
TEST_F(Announcements, LanguageFolderOrDefault)
{
    const QString defaultOne = wav("Speech/Default/1.wav");
    const QString defaultTwo = wav("Speech/Default/2.wav");
    const QString germanOne = wav("Speech/de/1.wav");
    const QString germanThree = wav("Speech/de/3.WAV");

    stored = "Language_it.dat";   // no folder "it"
    EXPECT_EQ(make().AnnouncementSounds[1], defaultOne);

    // The folder name is "DE" while the files sit in "de", and the German files are still expected
    // to be found.
    stored = "Automatic (DE)";
    TFHottSpeak &h = make();
    EXPECT_EQ(h.AnnouncementSounds[1], germanOne);
    EXPECT_EQ(h.AnnouncementSounds[2], defaultTwo) << "a missing language file falls back to Default";
    EXPECT_EQ(h.AnnouncementSounds[3], germanThree) << "names match without regard to case";
    EXPECT_TRUE(h.AnnouncementSounds[4].isEmpty());

    stored = "Language_../../x.dat";
    EXPECT_EQ(make().AnnouncementSounds[1], defaultOne);

    // No Speech folder at all: nothing is spoken.
    QDir(dir.filePath("prog/Speech")).removeRecursively();
    stored = "Language_de.dat";
    TFHottSpeak &none = make();
    none.Announce(1);
    EXPECT_TRUE(player.played.isEmpty());
    // With no sound found, the text still shows: the two outputs do not depend on each other.
    EXPECT_TRUE(none.isVisible());
}

// Unticked options suppress both outputs, but the index is still recorded, so ticking them again
// does not replay 5; only the change to 6 shows and plays.
TEST_F(Announcements, UntickedItemsStillRecordTheIndex)
{
    wav("Speech/Default/5.wav");
    wav("Speech/Default/6.wav");
    showText = false;
    speak = false;
    TFHottSpeak &h = make();
    h.Announce(5);
    EXPECT_FALSE(h.isVisible());
    EXPECT_TRUE(player.played.isEmpty());
    showText = true;
    speak = true;
    h.Announce(5);
    EXPECT_FALSE(h.isVisible());
    EXPECT_TRUE(player.played.isEmpty());
    h.Announce(6);
    EXPECT_TRUE(h.isVisible());
    EXPECT_EQ(h.LMessage->text(), "Error compass");
    EXPECT_EQ(player.played.size(), 1);
}

// A translation file and a translator forced to DE make the popup text go through translation;
// with a map rectangle given, the popup sits 10 pixels in from the map's bottom-right corner.
TEST_F(Announcements, PopUpInsideTheMapWindowsCornerAndTranslated)
{
    QFile lang(dir.filePath("prog/Language_DE.dat"));
    ASSERT_TRUE(lang.open(QIODevice::WriteOnly));
    lang.write("Error compass = Kompassfehler\n");
    lang.close();
    TMultiLang::Unit unit;
    TMultiLang translator(nullptr, TMultiLang::Build::Program, &unit);
    translator.SetForceLang("DE");
    translator.SetWriteLog(false);
    translator.OpenFiles();
    SetProgramTranslator(&translator);

    hub::Needs().MapGeometry = [] { return QRect(100, 50, 800, 600); };
    TFHottSpeak &h = make();
    h.Announce(6);
    EXPECT_EQ(h.LMessage->text(), "Kompassfehler");
    // 100 + 800 − 314 − 10 = 576 and 50 + 600 − 38 − 10 = 602: the map's right and bottom edges,
    // less the 314×38 popup, less a 10 px margin.
    EXPECT_EQ(h.pos(), QPoint(100 + 800 - 314 - 10, 50 + 600 - 38 - 10));
    // A new text within the 1.3 s replaces the old and restarts the count.
    h.Announce(7);
    // "Error sensor" has no entry in the translation file, so it stays untranslated.
    EXPECT_EQ(h.LMessage->text(), "Error sensor");
    EXPECT_TRUE(h.Timer1->isActive());
    // The installed translator is a local object, so it is cleared before that object goes out of
    // scope.
    SetProgramTranslator(nullptr);
}

} // namespace
