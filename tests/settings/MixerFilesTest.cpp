// Mixer files (".svm") and the mixer picture.
#include "SettingsFixture.h"

#include "platform/Cp1252.h"
#include "platform/ProgramFolder.h"
#include "../support/PrivateUserFolders.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <optional>
#include <utility>

using namespace settingstest;

namespace {

// Fixture that works in a temporary root. The root holds a "program" folder that
// ScopedProgramFolder makes the program folder, plus private user folders. Beeps, sum checks and
// picture changes from the view are counted.
class MixerFiles : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        ASSERT_TRUE(root.isValid());
        // The program folder must exist before the scoped folders point into it.
        ASSERT_TRUE(QDir(root.path()).mkpath("program"));
        userFolders.emplace(root.path());
        programFolder.emplace(root.filePath("program"));
        model->View.Beep = [this] { ++beeps; };
        model->View.CheckMixerSums = [this] { ++sumChecks; };
        model->View.MixerPictureChanged = [this] { ++pictureChanges; };
    }
    void TearDown() override
    {
        // The scoped folders are released in the reverse order of SetUp, before the base teardown
        // runs.
        programFolder.reset();
        userFolders.reset();
        ModelTest::TearDown();
    }
    QString file(const QString &name) const { return root.filePath("program/" + name); }
    void write(const QString &name, const QByteArray &text) const
    {
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // A 4x3 BMP in one colour lets a test tell which file became the picture by reading pixel (0,
    // 0).
    void picture(const QString &name, const QColor &colour) const
    {
        QImage img(4, 3, QImage::Format_RGB32);
        img.fill(colour);
        ASSERT_TRUE(img.save(file(name), "BMP"));
    }
    // The file name is queued for the open dialog. The result is true when the load showed no
    // message.
    bool load(const QString &name)
    {
        dialogs.openNames.push_back(file(name));
        const std::size_t before = dialogs.messages.size();
        model->BloadMixerClick();
        return dialogs.messages.size() == before;
    }
    void fillGrid(int seed)
    {
        for (int i = 0; i < settings::ParamEditorModel::kMixerEditCount; ++i)
            model->MixerEdits[std::size_t(i)] = ((i * 37 + seed) % 251) - 125;
    }

    QTemporaryDir root;   // the program folder, the user's folders, and what lies beside them
    std::optional<PrivateUserFolders> userFolders;
    std::optional<platform::ScopedProgramFolder> programFolder;
    int beeps = 0, sumChecks = 0, pictureChanges = 0;
};

TEST_F(MixerFiles, ASavedMixerLoadsBackEvenWhenNoneWasReceivedBefore)
{
    ASSERT_EQ(model->MixerBuffer[0], 0);   // nothing received or loaded yet
    fillGrid(3);
    model->EMixerName = "Hexa-X with a long name";
    const auto grid = model->MixerEdits;
    // Given without an extension, the name is saved as hexa.svm.
    dialogs.saveNames.push_back(file("hexa"));
    model->BsaveMixerClick();
    ASSERT_TRUE(QFile::exists(file("hexa.svm")));

    model->MixerEdits.fill(0);
    model->EMixerName = "other";
    EXPECT_TRUE(load("hexa.svm"));
    EXPECT_EQ(model->MixerEdits, grid);
    EXPECT_EQ(model->EMixerName, "Hexa-X with a long name");   // whole, as the file holds it
    EXPECT_EQ(model->EMixerNameEasy, model->EMixerName);
    EXPECT_EQ(model->MixerBuffer[0], 1);
    // A successful load runs exactly one sum check.
    EXPECT_EQ(sumChecks, 1);
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(MixerFiles, TheLayoutIsWhatConfigparserReads)
{
    fillGrid(5);
    model->EMixerName = "Quad+";
    ASSERT_TRUE(model->SaveMixerFile(file("q.svm")));
    // strict=True makes configparser reject duplicate sections or keys, and optionxform = str
    // keeps the case of the keys.
    const QByteArray out = python("import configparser, sys\n"
                                  "c = configparser.ConfigParser(interpolation=None, strict=True)\n"
                                  "c.optionxform = str\n"
                                  "c.read(sys.argv[1], encoding='cp1252')\n"
                                  "print(' '.join(c.sections()))\n"
                                  "print(c['Info']['Name'], c['Info']['Version'], ' '.join(c['Yaw'].keys()))\n"
                                  "print(c['Nick']['Motor3'], c['Yaw']['Motor16'])\n",
                                  {file("q.svm")});
    const QList<QByteArray> lines = out.split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "Info Gas Nick Roll Yaw");
    EXPECT_EQ(lines[1], "Quad+ 1 Motor1 Motor2 Motor3 Motor4 Motor5 Motor6 Motor7 Motor8 Motor9 Motor10 Motor11 "
                        "Motor12 Motor13 Motor14 Motor15 Motor16");
    // The grid holds four values per motor in the order Gas, Nick, Roll, Yaw. Nick Motor3 is
    // therefore edit 2 * 4 + 1 = 9, and Yaw Motor16 is edit 15 * 4 + 3 = 63.
    EXPECT_EQ(lines[2], QByteArray::number(model->MixerEdits[4 * 2 + 1]) + ' ' + QByteArray::number(model->MixerEdits[63]));
}

// A share the motors' range cannot hold refuses the whole file, naming the
// key, its line and the range: the grid and the name stay as they were.
TEST_F(MixerFiles, AShareOutsideTheMotorsRangeRefusesTheWholeFile)
{
    const std::pair<QByteArray, QString> cases[] = {
        {"[Nick]\nMotor3=200\n", "Motor3=200 in line 5, section [Nick]: the value must be a whole number from -125 to 125"},
        {"[Yaw]\nmotor16=-300\n", "Motor16=-300 in line 5, section [Yaw]"},
        {"[Gas]\nMotor2=125\nMotor1=abc\n", "Motor1=abc in line 6, section [Gas]"},
        {"[Roll]\nMotor1=12.5\n", "Motor1=12.5 in line 5, section [Roll]"},
    };
    model->EMixerName = "Keep";
    fillGrid(9);
    const auto grid = model->MixerEdits;
    for (const auto &[shares, named] : cases) {
        SCOPED_TRACE(shares.constData());
        // Lowercase section and key names such as [info] and version are accepted.
        write("wide.svm", "[info]\nversion=1\nname=Wide\n" + shares);
        dialogs.messages.clear();
        EXPECT_FALSE(load("wide.svm"));
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_TRUE(dialogs.messages[0].text.contains(named)) << dialogs.messages[0].text.toStdString();
        EXPECT_EQ(model->MixerEdits, grid);
        EXPECT_EQ(model->EMixerName, "Keep");
    }
    // Values of exactly ±125 load. A key missing from the file reads as 0.
    write("edges.svm", "[info]\nversion=1\nname=Edges\n[Nick]\nMotor3=125\n[Yaw]\nmotor16=-125\n");
    EXPECT_TRUE(load("edges.svm"));
    EXPECT_EQ(model->MixerEdits[4 * 2 + 1], 125);
    EXPECT_EQ(model->MixerEdits[63], -125);
    EXPECT_EQ(model->MixerEdits[0], 0); // missing
}

TEST_F(MixerFiles, AnotherVersionIsRefusedAndChangesNothing)
{
    // A picture is shown first, so the test can check that a refused file leaves it in place.
    picture("Keep.bmp", Qt::red);
    model->EMixerName = "Keep";
    model->ShowMixerPicture();
    fillGrid(2);
    const auto grid = model->MixerEdits;
    const QByteArray current = "[Info]\nVersion=1\n"; // the version read
    const std::pair<QByteArray, QString> files[] = {
        {"[Info]\nVersion=2\nName=Two\n", "Mixer file not compatible !"},
        {"[Info]\nName=None\n", "Mixer file not compatible !"},
        {current + "Name=" + QByteArray(70000, 'x') + "\n", "Line 3 of the file is longer than 65536 characters - abort !"},
    };
    for (const auto &[info, message] : files) {
        dialogs.messages.clear();
        pictureChanges = 0;
        write("other.svm", info + "[Gas]\nMotor1=9\n");
        EXPECT_FALSE(load("other.svm"));
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text, message);
        EXPECT_EQ(dialogs.messages[0].caption, "ERROR");
        EXPECT_EQ(dialogs.messages[0].icon, platform::MsgIcon::Error);
        EXPECT_EQ(model->MixerEdits, grid);
        EXPECT_EQ(model->EMixerName, "Keep");
        // Byte 0 stays 0, so a refused file does not count as a loaded mixer.
        EXPECT_EQ(model->MixerBuffer[0], 0);
        EXPECT_FALSE(model->MixerPicture.isNull());
        EXPECT_EQ(pictureChanges, 0);
    }
    EXPECT_EQ(sumChecks, 0);
}

TEST_F(MixerFiles, ThePictureIsFoundByTheNameInTheProgramFolderOnly)
{
    picture("X6.bmp", Qt::red);
    picture("a.b.bmp", Qt::green);
    // Names that would reach outside the program folder name no picture.
    QImage outside(2, 2, QImage::Format_RGB32);
    outside.fill(Qt::blue);
    ASSERT_TRUE(outside.save(root.filePath("outside.bmp"), "BMP"));
    struct Case {
        QString name;
        QColor colour;   // invalid: cleared
    };
    // "a.b.c" finds a.b.bmp and "X6.svm" finds X6.bmp. Each name with a path part clears the
    // picture, and X6 is put back between those names so that every clear follows a shown picture.
    for (const Case &c : {Case{"X6", Qt::red}, Case{"a.b.c", Qt::green}, Case{"X6.svm", Qt::red},
                          Case{"nothing", QColor()}, Case{"X6", Qt::red}, Case{"../outside", QColor()},
                          Case{"X6", Qt::red}, Case{"sub/X6", QColor()}, Case{"..X6", QColor()},
                          Case{"\\X6", QColor()}, Case{"c:X6", QColor()}}) {
        model->EMixerName = c.name;
        model->ShowMixerPicture();
        if (c.colour.isValid()) {
            ASSERT_FALSE(model->MixerPicture.isNull()) << c.name.toStdString();
            EXPECT_EQ(model->MixerPicture.pixelColor(0, 0), c.colour) << c.name.toStdString();
        } else {
            EXPECT_TRUE(model->MixerPicture.isNull()) << c.name.toStdString();
        }
    }
    // All eleven names report a change, including the repeats of X6.
    EXPECT_EQ(pictureChanges, 11);
    EXPECT_EQ(settings::ParamEditorModel::MixerPicturePath("a.b.c"), file("a.b.bmp"));
    EXPECT_EQ(settings::ParamEditorModel::MixerPicturePath("X6"), file("X6.bmp"));
    EXPECT_TRUE(settings::ParamEditorModel::MixerPicturePath("x/..").isEmpty());
}

TEST_F(MixerFiles, LoadingAndSavingShowThePictureOfTheNewName)
{
    picture("Octo.bmp", Qt::red);
    write("octo.svm", "[Info]\nName=Octo\nVersion=1\n");
    EXPECT_TRUE(load("octo.svm"));
    EXPECT_FALSE(model->MixerPicture.isNull());
    model->EMixerName = "NoPicture";
    dialogs.saveNames.push_back(file("np.svm"));
    model->BsaveMixerClick();
    // Saving under a name with no bitmap clears the picture.
    EXPECT_TRUE(model->MixerPicture.isNull());
    // Both dialogs start in the program folder; a cancelled one changes nothing.
    model->BloadMixerClick();
    EXPECT_EQ(model->EMixerName, "NoPicture");
}

TEST_F(MixerFiles, AMissingNameReadsAsLeer)
{
    write("noname.svm", "[Info]\nVersion=1\n");
    EXPECT_TRUE(load("noname.svm"));
    EXPECT_EQ(model->EMixerName, "leer");
    EXPECT_EQ(model->EMixerNameEasy, "leer");
}

TEST_F(MixerFiles, AFileThatCannotBeWrittenIsReported)
{
    // An existing file where a folder should be makes the save fail, and the message names the
    // full path.
    write("plain", "a file, not a folder");
    dialogs.saveNames.push_back(file("plain/m.svm"));
    model->BsaveMixerClick();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, "ERROR");
    EXPECT_TRUE(dialogs.messages[0].text.contains(file("plain/m.svm")));
}

TEST_F(MixerFiles, NamesComeBackOverEveryByteTheyMayHold)
{
    fillGrid(5);
    model->MixerBuffer[0] = 1;
    const auto grid = model->MixerEdits;
    for (const QByteArray &name : NamesOfEveryByte()) {
        SCOPED_TRACE(name.toHex().toStdString());
        model->EMixerName = platform::FromCp1252(name);
        dialogs.saveNames.push_back(file("names.svm"));
        model->BsaveMixerClick();
        model->EMixerName = "other";
        ASSERT_TRUE(load("names.svm"));
        // The expected name is whatever NameFromFile makes of the raw bytes, because a name may
        // come back from the file altered.
        ASSERT_EQ(platform::ToCp1252(model->EMixerName), NameFromFile(name));
        ASSERT_EQ(model->EMixerNameEasy, model->EMixerName);
        ASSERT_EQ(model->MixerEdits, grid);
    }
    EXPECT_TRUE(dialogs.messages.empty()) << shown(dialogs).join('\n').toStdString();
}

} // namespace
