// Parameter files (".svp"): the layout, defaults, old versions and outside INI tools.
#include "SettingsFixture.h"
#include "../support/PaddedText.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <vector>

using namespace settingstest;

namespace {

// warned() compares this text character for character, its "\n\n\r" included, so any change to the
// message shown must be made here too.
const QString kVersionWarning = QStringLiteral(
    "You are going to read a settingsfile created with an incompatible version of the DO-Ruzi.\n\n\r"
    "Trying to import the selected settingsfile, but please CHECK ALL values carefully !");

// The layout of a written file: sections in order, each with its keys in order.
const char *const kLayout[][2] = {
    {"Setup", "Name IniVersion GlobalConfig GlobalConfig2 GlobalConfig3"},
    {"Channels", "Nick Roll Gas Gier Poti_1 Poti_2 Poti_3 Poti_4 Poti_5 Poti_6 Poti_7 Poti_8 Receiver "
                 "MotorSafetySwitchChannel MenuKeyChannel"},
    {"Stick", "Nick_Roll-P Nick_Roll-D Gier-P ExternalControl"},
    {"Altitude", "Setpointchannel MinGas P Barometric-D Z-ACC-Effect Gain HoverVariation TiltCompensation "
                 "StickNeutralPoint MaxAltitude StartLandChannel LandingSpeed LandingPulse LaserAltitudeChannel "
                 "LaserAltitudeParameter"},
    {"Gyro", "P I D Gier_P Gier_I DynamicStability ACC_Gyro-Factor ACC_Gyro-Compensation DriftCompensation "
             "Stability Main-I MotorSmooth"},
    {"Others", "MinGas MaxGas Compass-Effect Compass-Offset UnderVoltage AutoLandUnderVoltage CHUnderVoltage NotGas "
               "NotGasTime Orientation CarefreeControlchannel FailsafeTime FailsafeChannel FailsafeAltitude"},
    {"User", "Parameter_1 Parameter_2 Parameter_3 Parameter_4 Parameter_5 Parameter_6 Parameter_7 Parameter_8"},
    {"Camera", "ServoNickControl ServoNickCompensation ServoNickMin ServoNickMax ServoNickFilter ServoRollControl "
               "ServoRollCompensation ServoRollMin ServoRollMax ServoRollFilter ServoInvert ServoNickRefreshRate "
               "ManualControlSpeed Orientation Servo3 Servo4 Servo5 Servo3OnValue Servo3OffValue Servo4OnValue "
               "Servo4OffValue ServoNickFailsafeValue ServoRollFailsafeValue Servo3FailsafeValue "
               "Servo4FailsafeValue Servo5FailsafeValue"},
    {"LensBoard", "ModeChannel ZoomChannel"},
    {"PivotBoard", "OUT1 OUT2 YawChannel"},
    {"Loop", "Config GasLimit StickThreshold LoopHysteresis TurnOverNick TurnOverRoll"},
    {"Coupling", "YawPosFeedback NickRollFeedback YawCorrection"},
    {"Output", "J16_Bitmask J16_Timing J17_Bitmask J17_Timing WARN_J16_Bitmask WARN_J17_Bitmask Out1_AutoParameter "
               "Out1_AutoTriggerAltitude"},
    {"WayBoard", "GPS_ModeControlchannel GPS_Gain GPS_P GPS_I GPS_D GPS_P_Limit GPS_I_Limit GPS_D_Limit GPS_Acc "
                 "GPS_MinSat GPS_StickThreshold GPS_WindCorrection GPS_AccCompensation MaxFlyingRange GPS_AngleLimit "
                 "GPS_PH_Login_Time CH_Altitude SingleWPSpeed DescendRange SingleWPControlChannel MenuKeyChannel "
                 "ExternalGPS_Channel"},
};

// Each test gets a fresh temporary folder, and every file name is resolved into it.
class ParamFiles : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        ASSERT_TRUE(dir.isValid());
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    void write(const QString &name, const QByteArray &text) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QByteArray read(const QString &name) const
    {
        QFile f(path(name));
        // A missing or unreadable file reads as an empty array, not as a failure.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Loads through the editor's button with the file chosen in the dialog.
    void load(const QString &name)
    {
        // The name is queued before the click, because the dialog stub hands out queued names; the
        // cancel test clicks with nothing queued.
        dialogs.openNames.push_back(path(name));
        model->BParamLoadClick();
    }
    bool warned() const
    {
        // Only the version warning, with this caption and the warning icon, counts; any other
        // message does not.
        for (const auto &m : dialogs.messages)
            if (m.text == kVersionWarning && m.caption == "Warning" && m.icon == platform::MsgIcon::Warning)
                return true;
        return false;
    }
    QTemporaryDir dir;
};

// Bytes a file carries: 2..137 and 163..178.
QByteArray fileBytes(const settings::ParamSet &s)
{
    // mid(2, 136) covers bytes 2 to 137 and mid(163) the rest; bytes 0, 1 and 138 to 162 are left
    // out, and the leave-bytes test checks that loading keeps them.
    return bytesOf(s).mid(2, 136) + bytesOf(s).mid(163);
}

TEST_F(ParamFiles, ASavedFileLoadsBackWithoutWarning)
{
    int refreshed = 0;
    model->View.AfterParamFileLoad = [&] { ++refreshed; };
    for (quint32 seed : {11u, 12u, 13u}) {
        const settings::ParamSet set = validSet(seed);
        model->ParamSetBuffer = set;
        model->ShowParamsInControls();
        dialogs.saveNames.push_back(path("roundtrip"));   // the extension is added
        model->BParamSaveClick();
        ASSERT_TRUE(QFile::exists(path("roundtrip.svp")));

        // A different set goes into the buffer, so only a real load can bring the saved one back.
        model->ParamSetBuffer = validSet(seed + 100);
        model->ShowParamsInControls();
        load("roundtrip.svp");
        EXPECT_EQ(fileBytes(model->ParamSetBuffer), fileBytes(set)) << "seed " << seed;
        // The name is the zero-ended text from byte 167 on.
        EXPECT_EQ(model->EName, QString::fromLatin1(reinterpret_cast<const char *>(set.data() + 167)));
    }
    EXPECT_TRUE(dialogs.messages.empty());
    // One refresh for each of the three loads.
    EXPECT_EQ(refreshed, 3);
}

TEST_F(ParamFiles, PythonsConfigparserFindsEverySectionAndKeyInOrder)
{
    model->ParamSetBuffer = validSet(21);
    model->ShowParamsInControls();
    ASSERT_TRUE(model->SaveParamFile(path("p.svp")));
    QStringList expected;
    for (const auto &section : kLayout)
        expected << QString(section[0]) + ": " + section[1];
    const QByteArray out = python(
        "import configparser, sys\n"
        "c = configparser.ConfigParser(interpolation=None, strict=True)\n"
        "c.optionxform = str\n"
        "c.read(sys.argv[1], encoding='cp1252')\n"
        "for s in c.sections(): print(s + ': ' + ' '.join(c[s].keys()))\n",
        {path("p.svp")});
    EXPECT_EQ(QString::fromLatin1(out).split('\n'), expected);
    // Every value a plain unsigned byte, the version "5", lines ending in CR LF.
    const QByteArray text = read("p.svp");
    EXPECT_TRUE(text.contains("[Setup]\r\nName=Set#21\r\nIniVersion=5\r\n"));
    // No value is written with a minus sign.
    EXPECT_FALSE(text.contains("=-"));
}

TEST_F(ParamFiles, AFileWrittenByConfigparserLoads)
{
    const settings::ParamSet set = validSet(31);
    model->ParamSetBuffer = set;
    model->ShowParamsInControls();
    ASSERT_TRUE(model->SaveParamFile(path("ours.svp")));
    // Python rewrites it: lower-case keys, " = ", LF line ends.
    python("import configparser, sys\n"
           "c = configparser.ConfigParser(interpolation=None)\n"
           "c.read(sys.argv[1], encoding='cp1252')\n"
           "with open(sys.argv[2], 'w', encoding='cp1252', newline='\\n') as f: c.write(f)\n",
           {path("ours.svp"), path("theirs.svp")});
    const QByteArray theirs = read("theirs.svp");
    ASSERT_TRUE(theirs.contains("nick_roll-p = "));
    ASSERT_FALSE(theirs.contains('\r'));
    model->ParamSetBuffer = validSet(32);
    load("theirs.svp");
    EXPECT_EQ(fileBytes(model->ParamSetBuffer), fileBytes(set));
    EXPECT_FALSE(warned());
}

TEST_F(ParamFiles, AFileWithOnlyTheVersionGivesEveryDefault)
{
    write("empty.svp", "[Setup]\r\nIniVersion=5\r\n");
    model->ParamSetBuffer = validSet(41);
    load("empty.svp");
    const settings::ParamSet &b = model->ParamSetBuffer;
    EXPECT_EQ(b[126], 240);
    // The landing pulse byte holds 240 while its control shows 960.
    EXPECT_EQ(model->Value("CBLandingPulse").Text, "960");
    EXPECT_EQ(b[17], 248);
    EXPECT_EQ(b[46], 249);
    EXPECT_EQ(b[28], 247);
    EXPECT_EQ(b[136], 1);
    EXPECT_EQ(b[75], 170);
    EXPECT_EQ(b[94], 42);
    EXPECT_EQ(b[14], 0);
    EXPECT_EQ(b[163], 0);
    // The twelve bytes from 2 on default to 1 to 12.
    EXPECT_EQ(bytesOf(b).mid(2, 12), QByteArray::fromHex("0102030405060708090a0b0c"));
    EXPECT_EQ(model->EName, "<unbenannt>");
    // "<unbenannt>" is 11 characters, so with its terminating zero it fills the 12 name bytes
    // exactly.
    EXPECT_EQ(bytesOf(b).mid(167, 12), QByteArray("<unbenannt>\0", 12));
    EXPECT_FALSE(warned());
    // Every key in the layout takes its default: the file a set of defaults
    // saves holds exactly the defaults again.
    ASSERT_TRUE(model->SaveParamFile(path("defaults.svp")));
    // Saving the defaults and loading them back must give the defaults again, so saving and
    // loading agree on every key.
    const settings::ParamSet defaults = b;
    model->ParamSetBuffer = validSet(42);
    load("defaults.svp");
    EXPECT_EQ(fileBytes(model->ParamSetBuffer), fileBytes(defaults));
}

TEST_F(ParamFiles, OldVersionsWarnAndVersionZeroReadsTheOldStickOrder)
{
    // Nick 9, Roll 10, Gas 7, Gier 8.
    const QByteArray channels = "[Channels]\nNick=9\nRoll=10\nGas=7\nGier=8\n";
    struct Case {
        const char *setup;
        QByteArray bytes2to5;
        bool warning;
    };
    // With no Setup section or version 0, bytes 2 to 5 come out 7, 8, 9, 10, that is Gas, Gier,
    // Nick, Roll; versions 4 and 5 give 9, 10, 7, 8, that is Nick, Roll, Gas, Gier. Version 4
    // reads the new order yet still warns; only 5 is quiet.
    for (const Case &c : {Case{"", QByteArray::fromHex("0708090a"), true},
                          Case{"[Setup]\nIniVersion=0\n", QByteArray::fromHex("0708090a"), true},
                          Case{"[Setup]\nIniVersion=4\n", QByteArray::fromHex("090a0708"), true},
                          Case{"[Setup]\nIniVersion=5\n", QByteArray::fromHex("090a0708"), false}}) {
        dialogs.messages.clear();
        write("old.svp", QByteArray(c.setup) + channels);
        load("old.svp");
        EXPECT_EQ(bytesOf(model->ParamSetBuffer).mid(2, 4).toHex(), c.bytes2to5.toHex()) << c.setup;
        EXPECT_EQ(warned(), c.warning) << c.setup;
    }
}

// A file an editor saved with a byte order mark, or with other line ends,
// keeps its stick order: the mark is no part of the header behind it. A
// file in which no section is found at all is refused, never read with
// the old stick order; one of UTF-16 text is such a file.
TEST_F(ParamFiles, AByteOrderMarkOrOtherLineEndsKeepTheStickOrder)
{
    // Nick 5, Roll 9, Gas 13 and Gier 16 are hex 05 09 0d 10 in the new order.
    const QByteArray lf = "[Setup]\nIniVersion=5\n[Channels]\nNick=5\nRoll=9\nGas=13\nGier=16\n";
    QByteArray utf16;
    // Each character is followed by a zero byte: UTF-16 little-endian for these ASCII characters,
    // which matches the FF FE mark put in front.
    for (char c : lf)
        utf16 += QByteArray(1, c) + '\0';
    struct Case {
        const char *name;
        QByteArray text;
        bool loads;
    };
    const Case cases[] = {
        {"byte order mark", "\xEF\xBB\xBF" + lf, true},
        {"CR LF", QByteArray(lf).replace("\n", "\r\n"), true},
        {"CR alone", QByteArray(lf).replace('\n', '\r'), true},
        {"mark and CR alone", "\xEF\xBB\xBF" + QByteArray(lf).replace('\n', '\r'), true},
        {"UTF-16 with its mark", "\xFF\xFE" + utf16, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The buffer is zeroed so a refused file visibly leaves bytes 2 to 5 at 0.
        model->ParamSetBuffer.fill(0);
        dialogs.messages.clear();
        write("marked.svp", c.text);
        load("marked.svp");
        // No case brings the version warning, the refused one included.
        EXPECT_FALSE(warned());
        if (c.loads) {
            EXPECT_EQ(bytesOf(model->ParamSetBuffer).mid(2, 4).toHex(), QByteArray::fromHex("05090d10").toHex());
            EXPECT_TRUE(dialogs.messages.empty());
        } else {
            EXPECT_EQ(bytesOf(model->ParamSetBuffer).mid(2, 4).toHex(), QByteArray(4, '\0').toHex());
            ASSERT_EQ(dialogs.messages.size(), 1u);
            // Refused for what it is: text of two bytes a character.
            EXPECT_TRUE(dialogs.messages[0].text.contains("cannot be read") && dialogs.messages[0].text.contains("UTF-16"))
                << dialogs.messages[0].text.toStdString();
        }
    }
}

TEST_F(ParamFiles, KeysAreFoundWithoutRegardToCase)
{
    // The section names change case, SetpointChannel stands for Setpointchannel and Gyro's p is
    // lower case; P is no key of Others, so its 77 must land nowhere.
    write("keys.svp", "[setup]\nIniVersion=5\n"
                      "[ALTITUDE]\nSetpointChannel=3\nMinGas=200\nP=0\n"
                      "[Others]\nP=77\n"
                      "[Gyro]\np=12\n"
                      "[Channels]\nMenuKeyChannel=3\n"
                      "[WayBoard]\nMenuKeyChannel=5\n");
    load("keys.svp");
    const settings::ParamSet &b = model->ParamSetBuffer;
    // Byte 15 is Altitude's MinGas and byte 18 Altitude's P.
    EXPECT_EQ(b[17], 3);     // Setpointchannel
    EXPECT_EQ(b[15], 200);
    EXPECT_EQ(b[18], 0);
    EXPECT_EQ(b[31], 12);    // Gyro's P, not Altitude's or a stray one in Others
    // Channels and WayBoard both have MenuKeyChannel; byte 128 takes WayBoard's 5.
    EXPECT_EQ(b[128], 5);    // the menu key from WayBoard
    write("menukey.svp", "[Setup]\nIniVersion=5\n[Channels]\nMenuKeyChannel=3\n");
    load("menukey.svp");
    // b refers to the buffer, so it sees this load: byte 128 is not taken from Channels' key,
    // which holds 3.
    EXPECT_EQ(b[128], 0);
}

// A value its field cannot hold refuses the whole file, naming the key, its
// line and what the field takes: nothing of the file is loaded. Taken as
// they were, 300 reached the board as 44, -5 as 251, 12.5 as the default 12
// and a channel past the list as 0.
TEST_F(ParamFiles, AValueItsFieldCannotHoldRefusesTheWholeFile)
{
    struct Case {
        QByteArray line;
        const char *section;
        QString named;
    };
    const Case cases[] = {
        {"Nick_Roll-P=300", "Stick", "Nick_Roll-P=300 in line 4, section [Stick]: the value must be a whole number from 0 to 255"},
        {"Nick_Roll-D=-5", "Stick", "Nick_Roll-D=-5 in line 4, section [Stick]: the value must be a whole number from 0 to 255"},
        {"Gier-P=12.5", "Stick", "Gier-P=12.5 in line 4, section [Stick]: the value must be a whole number from 0 to 255"},
        {"Gier-P=", "Stick", "Gier-P= in line 4, section [Stick]"},
        {"Gas=19", "Channels", "Gas=19 in line 4, section [Channels]: the value must be a whole number from 0 to 16"},
        {"Poti_3=33", "Channels", "Poti_3=33 in line 4, section [Channels]: the value must be a whole number from 0 to 32 or 255"},
        {"Receiver=10", "Channels", "Receiver=10 in line 4, section [Channels]: the value must be a whole number from 0 to 9 or 255"},
        {"Setpointchannel=40", "Altitude",
         "Setpointchannel=40 in line 4, section [Altitude]: the value must be a whole number from 0 to 31 or from 248 to 255"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.constData());
        // Every byte is 7, so any byte a refused load wrote would show; MinGas=1 after the bad
        // line must not land either.
        model->ParamSetBuffer.fill(7);
        const settings::ParamSet before = model->ParamSetBuffer;
        dialogs.messages.clear();
        write("bad.svp", "[Setup]\nIniVersion=5\n[" + QByteArray(c.section) + "]\n" + c.line + "\nMinGas=1\n");
        // LoadParamFile is called directly, without the dialog, and returns false on refusal.
        EXPECT_FALSE(model->LoadParamFile(path("bad.svp")));
        EXPECT_EQ(bytesOf(model->ParamSetBuffer), bytesOf(before));
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_TRUE(dialogs.messages[0].text.contains(c.named)) << dialogs.messages[0].text.toStdString();
        EXPECT_EQ(dialogs.messages[0].caption, "ERROR");
    }
    // The edges of each field load.
    // 0 for a stick and 255 for another channel or the receiver are what the
    // editor writes for one its list does not name.
    write("edges.svp", "[Setup]\nIniVersion=5\n[Stick]\nNick_Roll-P=255\nNick_Roll-D=0\n[Channels]\nGas=16\nPoti_3=32\n"
                       "Receiver=9\nNick=0\nPoti_4=255\n[Altitude]\nSetpointchannel=248\n[WayBoard]\nGPS_ModeControlchannel=32\n");
    dialogs.messages.clear();
    EXPECT_TRUE(model->LoadParamFile(path("edges.svp")));
    EXPECT_TRUE(dialogs.messages.empty());
    const settings::ParamSet &b = model->ParamSetBuffer;
    // Nick_Roll-P is byte 24, Nick_Roll-D 25, Gas 4, Poti_3 8, Receiver 40, Setpointchannel 17,
    // GPS_ModeControlchannel 82, Nick 2 and Poti_4 9.
    EXPECT_EQ(b[24], 255);
    EXPECT_EQ(b[25], 0);
    EXPECT_EQ(b[4], 16);
    EXPECT_EQ(b[8], 32);
    EXPECT_EQ(b[40], 9);
    EXPECT_EQ(b[17], 248);
    EXPECT_EQ(b[82], 32);
    EXPECT_EQ(b[2], 0);
    EXPECT_EQ(b[9], 255);
    // 255 for the receiver loads too.
    write("none.svp", "[Setup]\nIniVersion=5\n[Channels]\nReceiver=255\n");
    EXPECT_TRUE(model->LoadParamFile(path("none.svp")));
    EXPECT_EQ(b[40], 255);
    // A number is read in the forms every integer of an INI file is: hex
    // after "0x" or "$", a sign, blanks around it; the field still bounds it.
    write("forms.svp", "[Setup]\nIniVersion=5\n[Stick]\nNick_Roll-P=0x10\nNick_Roll-D=$FF\nGier-P=+5\n"
                       "[Others]\nMinGas= 6 \nMaxGas=+7\n");
    dialogs.messages.clear();
    EXPECT_TRUE(model->LoadParamFile(path("forms.svp")));
    EXPECT_TRUE(dialogs.messages.empty());
    // 0x10 = 16, $FF = 255, +5 = 5, " 6 " = 6, +7 = 7; Gier-P is byte 26, MinGas of Others 27 and
    // MaxGas 28.
    EXPECT_EQ(b[24], 16);
    EXPECT_EQ(b[25], 255);
    EXPECT_EQ(b[26], 5);
    EXPECT_EQ(b[27], 6);
    EXPECT_EQ(b[28], 7);
    // 0x100 = 256 is one past a byte and is refused; the message quotes the value as written.
    write("wide.svp", "[Setup]\nIniVersion=5\n[Stick]\nNick_Roll-P=0x100\n");
    dialogs.messages.clear();
    EXPECT_FALSE(model->LoadParamFile(path("wide.svp")));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.contains("Nick_Roll-P=0x100 in line 4, section [Stick]: the value must be a whole "
                                                  "number from 0 to 255"));
}

TEST_F(ParamFiles, LoadingLeavesNumberRevisionAndBoardOnlyBytesAndTheRestOfTheName)
{
    settings::ParamSet before = validSet(51);
    // All name bytes 167 to 178 are 'x', so it shows which of them the load writes.
    for (int i = 167; i < 179; ++i)
        before[std::size_t(i)] = 'x';
    model->ParamSetBuffer = before;
    write("short.svp", "[Setup]\nIniVersion=5\nName=abc\n");
    load("short.svp");
    const QByteArray after = bytesOf(model->ParamSetBuffer);
    // Bytes 0 and 1 and the 25 bytes 138 to 162 stay as they were.
    EXPECT_EQ(after.mid(0, 2), bytesOf(before).mid(0, 2));
    EXPECT_EQ(after.mid(138, 25), bytesOf(before).mid(138, 25));
    // "abc" and its terminator overwrite 4 bytes; the other 8 'x' stay.
    EXPECT_EQ(after.mid(167), QByteArray("abc\0xxxxxxxx", 12));
    write("long.svp", "[Setup]\nIniVersion=5\nName=A name of twenty\n");
    load("long.svp");
    // A 17-character name is cut to 11 characters plus the terminator.
    EXPECT_EQ(bytesOf(model->ParamSetBuffer).mid(167), QByteArray("A name of t\0", 12));
}

TEST_F(ParamFiles, CancellingTheOpenDialogStillRefreshesTheControls)
{
    model->ParamSetBuffer = validSet(61);
    model->ShowParamsInControls();
    const settings::ParamSet before = model->ParamSetBuffer;
    model->EName = "edited";
    // Edits in the controls that were never stored into the buffer.
    model->Value("CBHoeheMinSchub").SetText("1");
    int refreshed = 0;
    model->View.AfterParamFileLoad = [&] { ++refreshed; };
    // Nothing is queued, so the dialog returns no name.
    model->BParamLoadClick();   // no file chosen
    EXPECT_EQ(bytesOf(model->ParamSetBuffer), bytesOf(before));
    // A cancel still shows the buffer in the controls again and drops their edits: the name comes
    // back as "Set#61", CBHoeheMinSchub as byte 15, and the hook runs once.
    EXPECT_EQ(model->EName, "Set#61");
    EXPECT_EQ(model->Value("CBHoeheMinSchub").Text, QString::number(before[15]));
    EXPECT_EQ(refreshed, 1);
}

TEST_F(ParamFiles, SavingUpdatesAnExistingFileAndKeepsForeignKeys)
{
    // An existing file with a comment line, an extra key in Setup and a section of its own.
    write("mine.svp", "; my notes\r\n[Setup]\r\nName=Old\r\nComment=keep me\r\n\r\n[Foreign]\r\nx=1\r\n");
    int corrected = 0;
    // The consistency check runs once for the save.
    model->View.CheckParamConsistency = [&] { ++corrected; };
    model->ParamSetBuffer = validSet(71);
    model->ShowParamsInControls();
    model->EName = "New";
    dialogs.saveNames.push_back(path("mine.svp"));
    model->BParamSaveClick();
    EXPECT_EQ(corrected, 1);
    const QByteArray text = read("mine.svp");
    // Setup's Name is replaced in place, the comment and the extra key stay in order, and exactly
    // one Name= remains.
    EXPECT_TRUE(text.startsWith("; my notes\r\n[Setup]\r\nName=New\r\nComment=keep me\r\n"));
    EXPECT_TRUE(text.contains("[Foreign]\r\nx=1\r\n"));
    EXPECT_EQ(text.count("Name="), 1);
    model->ParamSetBuffer = validSet(72);
    load("mine.svp");
    EXPECT_EQ(model->EName, "New");
    EXPECT_TRUE(dialogs.messages.empty());
}

// A mixer name the file's Windows-1252 cannot hold is refused naming the
// character, and the old file stays: never a '?' behind a success.
TEST_F(ParamFiles, AMixerNameTheFileCannotHoldIsRefusedNamingIt)
{
    write("m.svm", "[Info]\r\nName=Old\r\n");
    // Both Ł (U+0141) and ź fall outside Windows-1252, while ó is in it; the message is expected
    // to name Ł, the first.
    model->EMixerName = QString::fromUtf8("Łódź");
    dialogs.saveNames.push_back(path("m.svm"));
    model->BsaveMixerClick();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.contains(QString::fromUtf8("The character \"Ł\" (U+0141) in Name=Łódź")))
        << dialogs.messages[0].text.toStdString();
    // The old file is left byte for byte.
    EXPECT_EQ(read("m.svm"), "[Info]\r\nName=Old\r\n");
}

TEST_F(ParamFiles, AFileThatCannotBeWrittenIsReported)
{
    // "plain" is a file, so plain/p.svp cannot be created inside it.
    write("plain", "a file, not a folder");
    model->ShowParamsInControls();
    dialogs.saveNames.push_back(path("plain/p.svp"));
    model->BParamSaveClick();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, "ERROR");
    EXPECT_EQ(dialogs.messages[0].icon, platform::MsgIcon::Error);
    EXPECT_TRUE(dialogs.messages[0].text.contains(path("plain/p.svp")));
}

TEST_F(ParamFiles, NamesComeBackOverEveryByteTheyMayHold)
{
    const settings::ParamSet set = validSet(70);
    for (const QByteArray &name : NamesOfEveryByte()) {
        SCOPED_TRACE(name.toHex().toStdString());
        settings::ParamSet s = set;
        for (int i = 0; i < 12; ++i)
            s[std::size_t(167 + i)] = i < name.size() ? std::uint8_t(name[i]) : 0;
        model->ParamSetBuffer = s;
        model->ShowParamsInControls();
        dialogs.saveNames.push_back(path("names.svp"));
        model->BParamSaveClick();

        // An empty set, so everything compared below comes from the file.
        model->ParamSetBuffer = settings::ParamSet{};
        load("names.svp");
        const QByteArray back = bytesOf(model->ParamSetBuffer);
        // The expectation is what NameFromFile gives for this name, padded with zeros to 12 bytes.
        ASSERT_EQ(back.mid(167, 12), NameFromFile(name).leftJustified(12, '\0'));
        // The name took no other key with it.
        ASSERT_EQ(fileBytes(model->ParamSetBuffer), fileBytes(s).replace(140, 12, back.mid(167, 12)));
        ASSERT_TRUE(dialogs.messages.empty()) << shown(dialogs).join('\n').toStdString();
    }
}

// A file with a line far longer than any the program writes is refused whole:
// loading says which line and changes nothing; saving over it keeps it.
TEST_F(ParamFiles, AFileWithALineWithoutEndIsRefusedAndKept)
{
    const QByteArray text = "[Setup]\r\nIniVersion=" + QByteArray::number(settings::kParamFileVersion) + "\r\nName="
                            + QByteArray(70000, 'x') + "\r\n";
    write("long.svp", text);
    model->ParamSetBuffer = validSet(73);
    model->ShowParamsInControls();
    const settings::ParamSet before = model->ParamSetBuffer;
    // Starting from false, a true after the load would show that the load offered something to the
    // board.
    model->SetToWrite = false;
    load("long.svp");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Line 3 of the file is longer than 65536 characters - abort !");
    EXPECT_EQ(dialogs.messages[0].caption, "ERROR");
    EXPECT_EQ(bytesOf(model->ParamSetBuffer), bytesOf(before));
    EXPECT_FALSE(model->SetToWrite) << "nothing read is offered to the board";

    dialogs.messages.clear();
    dialogs.saveNames.push_back(path("long.svp"));
    // Saving over the refused file is refused too, naming its path, and the file stays byte for
    // byte.
    model->BParamSaveClick();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.contains(path("long.svp")));
    EXPECT_EQ(read("long.svp"), text);
}

} // namespace

namespace {

// A parameter or mixer file larger than its kind holds is refused by its size
// before it is read: loading names the file and the limit and changes
// nothing; saving over it keeps it. A file of the limit's size loads.
TEST_F(ParamFiles, AFileOverItsKindsLimitIsRefusedAndKept)
{
    using Model = settings::ParamEditorModel;
    // Minimal headers; PaddedText pads each to the case's exact size.
    const QByteArray param = "[Setup]\r\nName=Padded\r\nIniVersion=" + QByteArray::number(settings::kParamFileVersion) + "\r\n";
    const QByteArray mixer = "[Info]\r\nName=Padded\r\nVersion=" + QByteArray::number(Model::kMixerFileVersion) + "\r\n";
    struct Case {
        const char *name;
        QString file;
        QByteArray text;
        qint64 limit, size;
        // Load and save are callables, so the parameter and mixer cases share one loop.
        std::function<void()> load, save;
    };
    auto loadParams = [&] { model->BParamLoadClick(); };
    auto loadMixer = [&] { model->BloadMixerClick(); };
    auto saveParams = [&] { model->BParamSaveClick(); };
    auto saveMixer = [&] { model->BsaveMixerClick(); };
    const std::vector<Case> cases = {
        {"parameters at the limit", "p.svp", param, settings::kMaxParamFileBytes, settings::kMaxParamFileBytes, loadParams, saveParams},
        {"parameters one byte over", "p.svp", param, settings::kMaxParamFileBytes, settings::kMaxParamFileBytes + 1, loadParams, saveParams},
        {"mixer at the limit", "m.svm", mixer, Model::kMaxMixerFileBytes, Model::kMaxMixerFileBytes, loadMixer, saveMixer},
        {"mixer one byte over", "m.svm", mixer, Model::kMaxMixerFileBytes, Model::kMaxMixerFileBytes + 1, loadMixer, saveMixer},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray text = PaddedText(c.text, c.size);
        write(c.file, text);
        model->ParamSetBuffer = validSet(74);
        model->ShowParamsInControls();
        // "Before" lets a mixer load show through the mixer name, while a parameter load shows
        // through EName.
        model->EMixerName = "Before";
        const settings::ParamSet before = model->ParamSetBuffer;
        model->SetToWrite = false;
        dialogs.messages.clear();
        dialogs.openNames.push_back(path(c.file));
        c.load();
        const bool over = c.size > c.limit;
        if (!over) {
            EXPECT_TRUE(dialogs.messages.empty()) << shown(dialogs).join('\n').toStdString();
            // At the limit the file loads: one of the two names becomes "Padded", depending on the
            // kind.
            EXPECT_TRUE(model->EMixerName == "Padded" || model->EName == "Padded");
            continue;
        }
        ASSERT_EQ(dialogs.messages.size(), 1u);
        // The limit is given in KB, limit / 1024.
        EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("The file %1 is larger than %2 KB - abort !")
                                                .arg(path(c.file)).arg(c.limit / 1024));
        EXPECT_EQ(dialogs.messages[0].caption, "ERROR");
        EXPECT_EQ(bytesOf(model->ParamSetBuffer), bytesOf(before));
        EXPECT_EQ(model->EMixerName, "Before");
        EXPECT_FALSE(model->SetToWrite) << "nothing read is offered to the board";

        dialogs.messages.clear();
        dialogs.saveNames.push_back(path(c.file));
        // Saving over the oversized file is refused, naming its path.
        c.save();
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_TRUE(dialogs.messages[0].text.contains(path(c.file)));
        EXPECT_EQ(read(c.file), text) << "the file stays as it was";
    }
}

// A parameter or mixer file that is there but will not open is refused with
// its name and the system's reason, and a save does not replace it with only
// the values it writes. Two links that point at each other stand for it: no
// open gets through them, for root as for anyone (a file of mode 0200 binds
// no one running as root).
TEST_F(ParamFiles, AFileThatWillNotOpenIsRefusedAndKept)
{
    using Model = settings::ParamEditorModel;
    struct Case {
        const char *name;
        // Member pointers let both kinds share one loop; they are called as
        // (*model.*c.load)(file).
        bool (Model::*load)(const QString &);
        bool (Model::*save)(const QString &, QString *);
    };
    const Case cases[] = {
        {"parameters", &Model::LoadParamFile, &Model::SaveParamFile},
        {"mixer", &Model::LoadMixerFile, &Model::SaveMixerFile},
    };
    const QString file = path("loop.svp"), other = path("other.svp");
    // file points at other and other at file: a loop of two links that no open gets through.
    ASSERT_TRUE(QFile::link(other, file) && QFile::link(file, other));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.messages.clear();
        EXPECT_FALSE((*model.*c.load)(file));
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text.toStdString(),
                  ("The file " + file + " cannot be read: Too many levels of symbolic links - abort !").toStdString());
        // The save is called with nullptr as its second argument.
        EXPECT_FALSE((*model.*c.save)(file, nullptr));
        // Both links are still there after the refused save, each pointing at the other.
        EXPECT_EQ(QFile::symLinkTarget(file), other);
        EXPECT_EQ(QFile::symLinkTarget(other), file);
    }
}

} // namespace
