// Set bytes into the editor's controls and back.
#include "SettingsFixture.h"

#include <functional>

using namespace settingstest;
using settings::ParamEditorModel;

namespace {

// Messages are compared to this text with ==, so the trailing spaces and the newline must match
// exactly.
const QString kValueError = QStringLiteral("Fehler in Wert in Feld.                                 \n");

class Conversions : public ModelTest {
protected:
    // Shows the buffer and stores it back.
    void roundTrip()
    {
        // Showing fills the controls from ParamSetBuffer, and storing writes them back. The order
        // makes each test a full trip from byte to control to byte.
        model->ShowParamsInControls();
        model->StoreParamsFromControls();
    }
    // Counts only messages whose text is the value error; captions are ignored.
    int valueErrors() const
    {
        int n = 0;
        for (const auto &m : dialogs.messages)
            n += m.text == kValueError;
        return n;
    }
};

// One kind of control: what byte v of its place becomes after it was shown and
// stored again, and whether that shows the value error.
struct KindCase {
    // The name of the control kind, used only in failure output.
    const char *kind;
    // Index into ParamSetBuffer of one control of this kind.
    int byte;
    // Maps a byte value to the byte expected after the round trip.
    std::function<int(int v)> back;
    // Whether the round trip should show exactly one value error. The default is never.
    std::function<bool(int v)> error = [](int) { return false; };
};

// Used for kinds that keep all 256 values unchanged.
int same(int v) { return v; }

TEST_F(Conversions, EveryByteOfEveryKindComesBackAsTheConversionRulesSay)
{
    // List lengths: 33 with Minimum/Maximum/Middle, 32 with OFF/ON, 29 without "WP Event".
    auto list = [](int length) {
        // Bytes 248..255 come back as 255 - v, so 250 becomes 5 and 248 becomes 7. Lower bytes
        // come back unchanged.
        return std::function<int(int)>([length](int v) { return v >= 248 ? 255 - v : v; });
    };
    // Bytes from the list length up to 247 raise one value error while keeping their value. For
    // example, a list of 32 items reports 32..247.
    auto beyond = [](int length) { return std::function<bool(int)>([length](int v) { return v >= length && v < 248; }); };
    const std::vector<KindCase> cases = {
        {"number", 15, same},
        {"number, hidden warning mask", 79, same},
        {"number, hidden bit mask", 75, same},
        {"number shown x10", 95, same},
        {"number shown x4", 126, same},
        {"number/poti", 31, same},
        {"number/poti with outputs", 57, same},
        {"compass offset and flag", 121, same},
        {"list with Minimum, Maximum, Middle", 128, list(33), beyond(33)},
        {"list with OFF, ON", 17, list(32), beyond(32)},
        {"list without WP Event", 119, list(29), beyond(29)},
        {"list with Free, CH, PH", 82, list(33), beyond(33)},
        {"stick channel (Tag 0)", 2, [](int v) { return v >= 1 && v <= 16 ? v : 0; }},
        {"poti channel (Tag 1)", 9, [](int v) { return v <= 32 ? v : 255; }},
        {"receiver type", 40, [](int v) { return v <= 9 ? v : 255; }},
        {"flag byte", 14, same},
        {"looping flags", 163, same},
        {"servo flags and coming-home orientation", 164, [](int v) { return v & 0x1F; }},
        {"flag byte 2", 165, same},
        {"flag byte 3", 166, same},
    };
    for (const KindCase &c : cases) {
        // Every value 0..255 is tried alone in an all-zero buffer. Messages are cleared each time,
        // so the error count is per value. Stick channels keep 1..16 and give 0 otherwise; poti
        // channels and the receiver give 255 above 32 and 9; byte 164 keeps its low five bits
        // (0x1F).
        for (int v = 0; v < 256; ++v) {
            dialogs.messages.clear();
            model->ParamSetBuffer.fill(0);
            model->ParamSetBuffer[std::size_t(c.byte)] = std::uint8_t(v);
            roundTrip();
            EXPECT_EQ(model->ParamSetBuffer[std::size_t(c.byte)], c.back(v)) << c.kind << ", byte " << v;
            EXPECT_EQ(valueErrors(), c.error(v) ? 1 : 0) << c.kind << ", byte " << v;
        }
    }
}

TEST_F(Conversions, AWholeSetComesBackExceptForTheBytesNoControlHolds)
{
    for (quint32 seed : {1u, 2u, 3u, 99u}) {
        // validSet gives a full valid set, which a show and store must reproduce byte for byte.
        const settings::ParamSet read = validSet(seed);
        model->ParamSetBuffer = read;
        roundTrip();
        EXPECT_EQ(bytesOf(model->ParamSetBuffer), bytesOf(read)) << "seed " << seed;
        // Bytes 0, 1 and 138..162 are never written by the controls.
        settings::ParamSet other = read;
        // Bytes 0, 1 and 138..162 (25 bytes) are complemented and then only stored, not shown. The
        // controls still hold the old values, so bytes that came back flipped prove no control
        // writes them.
        for (int i = 0; i < 179; ++i)
            if (i < 2 || (i >= 138 && i < 163))
                other[std::size_t(i)] = std::uint8_t(~read[std::size_t(i)]);
        model->ParamSetBuffer = other;
        model->StoreParamsFromControls();
        EXPECT_EQ(bytesOf(model->ParamSetBuffer).mid(0, 2), bytesOf(other).mid(0, 2));
        EXPECT_EQ(bytesOf(model->ParamSetBuffer).mid(138, 25), bytesOf(other).mid(138, 25));
    }
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(Conversions, NameBytesBehindTheZeroBecomeZeroAndALongNameIsCut)
{
    // The name fills bytes 167..178 (12 bytes), with a zero after "ABC" followed by leftover
    // bytes.
    QByteArray name("ABC\0garbage!", 12);
    for (int i = 0; i < 12; ++i)
        model->ParamSetBuffer[std::size_t(167 + i)] = std::uint8_t(name[i]);
    roundTrip();
    EXPECT_EQ(model->EName, "ABC");
    EXPECT_EQ(bytesOf(model->ParamSetBuffer).mid(167), QByteArray("ABC\0\0\0\0\0\0\0\0\0", 12));
    // The stored name is Latin-1, so Ü becomes 0xDC and ä becomes 0xE4. It is cut to 11
    // characters, "Überlänger " including the space, and ends with a zero byte.
    model->EName = QString::fromUtf8("Überlänger als elf");
    model->StoreParamsFromControls();
    EXPECT_EQ(bytesOf(model->ParamSetBuffer).mid(167), QByteArray("\xDC" "berl\xE4nger " "\0", 12));
}

TEST_F(Conversions, ScaledAndSignedValuesTypedIntoTheirFields)
{
    struct Typed {
        const char *control;
        QString text;
        int stored;
        QString shownBack;
    };
    // Every field must first show a number, so that typing into one field leaves the others valid.
    model->ShowParamsInControls();   // every field shows a number
    // Scaled fields store the typed text divided by their factor and show the stored byte times
    // that factor. For ×10, 255 stores 25 and shows 250, and 2550 stores 255; for ×4, 1023 stores
    // 255 and shows 1020. Text below the range stores 0. Plain fields wrap: -60 stores 196 and 300
    // stores 44.
    const Typed cases[] = {
        {"CBMaxFlyingRange", "255", 25, "250"},
        {"CBMaxFlyingRange", "-5", 0, "0"},
        {"CBMaxFlyingRange", "2550", 255, "2550"},
        {"CBDescendRange", "99", 9, "90"},
        {"CBLandingPulse", "1023", 255, "1020"},
        {"CBLandingPulse", "960", 240, "960"},
        {"CBGyro_P", "-60", 196, "196"},
        {"CBHoeheMinSchub", "300", 44, "44"},
    };
    for (const Typed &t : cases) {
        settings::ComboControl &c = model->Value(t.control);
        c.SetText(t.text);
        model->StoreParamsFromControls();
        // Value fields start at byte 15, so CBGyro_P at index 16 is byte 31.
        const int byte = 15 + settings::ValueIndex(t.control);
        EXPECT_EQ(model->ParamSetBuffer[std::size_t(byte)], t.stored) << t.control << " " << t.text.toStdString();
        model->ShowParamsInControls();
        EXPECT_EQ(c.Text, t.shownBack) << t.control;
        // An ItemIndex of -1 means the field shows a number, not a list item.
        EXPECT_EQ(c.ItemIndex, -1);
    }
    // The up-down follows the number shown, inside its range.
    EXPECT_EQ(model->Value("CBLandingPulse").UpDownPosition, 960);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(Conversions, CompassOffsetCarriesTheDeclinationFlag)
{
    settings::ComboControl &c = model->Value("CBCompassOffset");
    struct Case {
        int offset;
        bool flag;
        int stored;
    };
    // With the flag set, the offset is stored plus 128: -5 gives 123 and 5 gives 133. Without the
    // flag it is stored as a signed byte, so -5 gives 251.
    for (const Case &k : {Case{-5, true, 123}, Case{0, true, 128}, Case{5, true, 133}, Case{-5, false, 251},
                          Case{0, false, 0}, Case{5, false, 5}}) {
        c.SetText(QString::number(k.offset));
        model->Check("CBDisableDeclinationCalc").Checked = k.flag;
        model->StoreParamsFromControls();
        EXPECT_EQ(model->ParamSetBuffer[121], k.stored) << k.offset << " " << k.flag;
        // The box is inverted before showing, so the check proves that showing reads the flag back
        // from byte 121.
        model->Check("CBDisableDeclinationCalc").Checked = !k.flag;
        model->ShowParamsInControls();
        EXPECT_EQ(c.Text, QString::number(k.offset));
        EXPECT_EQ(model->Check("CBDisableDeclinationCalc").Checked, k.flag);
    }
    // Outside the flag's range bytes show as signed offsets.
    model->ParamSetBuffer[121] = 189;
    model->ShowParamsInControls();
    // 189 is shown as 189 - 256 = -67.
    EXPECT_EQ(c.Text, "-67");
    EXPECT_FALSE(model->Check("CBDisableDeclinationCalc").Checked);
}

TEST_F(Conversions, PotiAndListBytesSelectItems)
{
    model->ParamSetBuffer[128] = 250;   // list: item 5
    model->ParamSetBuffer[31] = 248;    // poti 8
    model->ParamSetBuffer[57] = 247;    // servo 3: "-> Out1"
    model->ParamSetBuffer[58] = 246;    // servo 4: "-> Out2"
    model->ParamSetBuffer[59] = 247;    // servo 5 has no outputs: a number
    model->ShowParamsInControls();
    // Byte 250 selects item 255 - 250 = 5, and byte 248 selects item 7, shown as "Poti8".
    EXPECT_EQ(model->Value("CBMenuKeyChannel").ItemIndex, 5);
    EXPECT_EQ(model->Value("CBMenuKeyChannel").Text, "Ch 5");
    EXPECT_EQ(model->Value("CBGyro_P").ItemIndex, 7);
    EXPECT_EQ(model->Value("CBGyro_P").Text, "Poti8");
    EXPECT_EQ(model->Value("CBServo3").Text, "-> Out1");
    EXPECT_EQ(model->Value("CBServo4").Text, "-> Out2");
    EXPECT_EQ(model->Value("CBServo5").ItemIndex, -1);
    EXPECT_EQ(model->Value("CBServo5").Text, "247");
}

TEST_F(Conversions, TheReceiverTypeSurvivesAnythingInTheHiddenDummy)
{
    // Byte 40 must follow CBReceiver alone, whatever text or item the hidden dummy holds. The
    // picks include both ends of the ten-item receiver list.
    settings::ComboControl &dummy = model->Value("CBDummy");
    for (int pick : {0, 3, 9}) {
        for (const QString &text : {QString("0"), QString("255"), QString("-1"), QString("300")}) {
            model->CBReceiver.Select(pick);
            dummy.SetText(text);
            model->StoreParamsFromControls();
            EXPECT_EQ(model->ParamSetBuffer[40], pick) << text.toStdString();
        }
        model->CBReceiver.Select(pick);
        dummy.Select(2);
        model->StoreParamsFromControls();
        EXPECT_EQ(model->ParamSetBuffer[40], pick);
    }
}

TEST_F(Conversions, TextThatIsNoNumberIsReportedOnceAndTheByteKeepsItsValue)
{
    model->ParamSetBuffer = validSet(5);
    model->ShowParamsInControls();
    const settings::ParamSet before = model->ParamSetBuffer;
    // Storing the unchanged set succeeds; the same call returns false once a field holds no
    // number.
    EXPECT_TRUE(model->StoreParamsFromControls());
    // Both the text "12a" and empty text count as no number.
    model->Value("CBGyro_P").SetText("12a");
    model->Value("CBCompassOffset").SetText("");
    model->Check("CBDisableDeclinationCalc").Checked = !model->Check("CBDisableDeclinationCalc").Checked;
    EXPECT_FALSE(model->StoreParamsFromControls());
    // One message, naming the first field without a number.
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, kValueError);
    // The caption names the first bad field and its index: 16, so byte 31.
    EXPECT_EQ(dialogs.messages[0].caption, "CBGyro_P Index 16");
    EXPECT_EQ(dialogs.messages[0].buttons, platform::MB_OK);
    EXPECT_EQ(model->ParamSetBuffer[31], before[31]);
    EXPECT_EQ(model->ParamSetBuffer[121], before[121]);   // the flag does not move an unread offset
}

TEST_F(Conversions, FlagsGoToTheirControlsAndRadioPairsKeepOneSelected)
{
    std::vector<QString> clicked;
    // The hook records each box that showing sets from code, with its new state. It asserts that
    // the model is filling controls at that moment.
    model->View.CheckSetFromCode = [&](const settings::CheckControl &c) {
        EXPECT_EQ(model->FillingControls, 1);
        clicked.push_back(c.Name + (c.Checked ? "+" : "-"));
    };
    model->ParamSetBuffer[14] = 0x01;          // altitude control
    model->ParamSetBuffer[165] = 0x09;         // height limitation, 3.3 V reference
    model->ParamSetBuffer[164] = 0x18 | 0x04;  // orientation item 3, servo relative
    model->ParamSetBuffer[163] = 0x21;         // loop up, output 1 LED
    model->ShowParamsInControls();
    // FillingControls is back to 0 once showing ends.
    EXPECT_EQ(model->FillingControls, 0);
    EXPECT_TRUE(model->Check("CBAltitudeControl").Checked);
    EXPECT_TRUE(model->Check("ChkAltitudeControl").Checked);
    EXPECT_TRUE(model->Check("RGHeightLimitation").Checked);
    EXPECT_FALSE(model->Check("RGVarioAltitude").Checked);
    EXPECT_TRUE(model->Check("RB_Ref_33").Checked);
    EXPECT_FALSE(model->Check("RB_Ref_30").Checked);
    EXPECT_TRUE(model->Check("ChkServoNickReleative").Checked);
    EXPECT_TRUE(model->Check("LoopUp").Checked);
    EXPECT_TRUE(model->Check("J16_Pegel").Checked);
    EXPECT_EQ(model->CBCHOrientation.ItemIndex, 3);
    EXPECT_EQ(model->CBCHOrientation.Text, "Same as Start Orientation");
    // Only changed states run their handlers, the selected radio button first.
    const std::vector<QString> expected = {"CBAltitudeControl+", "LoopUp+", "J16_Pegel+", "ChkServoNickReleative+",
                                           "RGHeightLimitation+", "RGVarioAltitude-", "RB_Ref_33+", "RB_Ref_30-",
                                           "ChkAltitudeControl+"};
    EXPECT_EQ(clicked, expected);

    // Clearing byte 165 moves both radio pairs to their other button.
    model->ParamSetBuffer[165] = 0;
    model->ShowParamsInControls();
    EXPECT_TRUE(model->Check("RGVarioAltitude").Checked);
    EXPECT_FALSE(model->Check("RGHeightLimitation").Checked);
    EXPECT_TRUE(model->Check("RB_Ref_30").Checked);
}

TEST_F(Conversions, ShowingRefreshesTheDependentDisplaysAndTheIndicators)
{
    int refreshed = 0;
    // The hook must run exactly once per showing, while the model is filling controls.
    model->View.RefreshDependentDisplays = [&] {
        EXPECT_EQ(model->FillingControls, 1);
        ++refreshed;
    };
    for (const char *box : {"CBServo3Out1", "CBServo4Out2"})
        model->Check(box).Checked = true;
    model->ParamSetBuffer[79] = 4;
    model->ParamSetBuffer[100] = 3;
    model->ParamSetBuffer[56] = 23;
    model->ShowParamsInControls();
    // Showing unchecks the servo output boxes that were checked before it, and sets the warning
    // boxes from byte 79 = 4.
    EXPECT_EQ(refreshed, 1);
    EXPECT_FALSE(model->Check("CBServo3Out1").Checked);
    EXPECT_FALSE(model->Check("CBServo4Out2").Checked);
    EXPECT_TRUE(model->Check("CBWarnOut1Active").Checked);
    EXPECT_FALSE(model->Check("CBWarnOut2Active").Checked);
    EXPECT_EQ(model->CDirection, 45);
    EXPECT_EQ(model->CCamDirection, 345);
}

TEST_F(Conversions, TheFirstShowingBuildsTheItemListsOfEveryKind)
{
    const auto &m = *model;
    struct Expect {
        const char *control;
        settings::ComboStyle style;
        int items;
        const char *last;
    };
    for (const Expect &e : {Expect{"CBHoeheMinSchub", settings::ComboStyle::Field, 0, ""},
                            Expect{"CB_J16_Bitmask", settings::ComboStyle::BitMask, 0, ""},
                            Expect{"CB_WARN_J16_Bitmask", settings::ComboStyle::PotiList, 8, "Poti8"},
                            Expect{"CBDummy", settings::ComboStyle::PotiList, 8, "Poti8"},
                            Expect{"CBGyro_P", settings::ComboStyle::PotiList, 8, "Poti8"},
                            Expect{"CBServo4", settings::ComboStyle::PotiList, 10, "-> Out2"},
                            Expect{"CB_GPS_ModeControl", settings::ComboStyle::ChannelList, 33, "PH"},
                            Expect{"CBExternalGPS", settings::ComboStyle::ChannelList, 32, "ON"},
                            Expect{"CBMotorSafetySwitch", settings::ComboStyle::ChannelList, 31, "OFF"},
                            Expect{"CBLaserAltitudeChannel", settings::ComboStyle::ChannelList, 29, "Ser Ch12"},
                            Expect{"CBSingleWPControlChannel", settings::ComboStyle::ChannelList, 33, "Middle"}}) {
        const settings::ComboControl &c = model->Value(e.control);
        EXPECT_EQ(c.Style, e.style) << e.control;
        // The channel lists have 33, 32, 31 or 29 items. Index 0 is "Disabled", 1..16 are "Ch
        // 1".."Ch 16", 17..28 are "Ser Ch1".."Ser Ch12", and 29 is "WP Event", so the 29-item list
        // ends at "Ser Ch12".
        EXPECT_EQ(c.Items.size(), e.items) << e.control;
        if (e.items) {
            EXPECT_EQ(c.Items.back(), e.last) << e.control;
        }
    }
    const QStringList &list = model->Value("CBSingleWPControlChannel").Items;
    EXPECT_EQ(list.mid(0, 2), QStringList({"Disabled", "Ch 1"}));
    EXPECT_EQ(list[16], "Ch 16");
    EXPECT_EQ(list[17], "Ser Ch1");
    EXPECT_EQ(list[29], "WP Event");
    EXPECT_EQ(model->Value("CBSingleWPControlChannel").ItemIndex, 0);
    const settings::ComboControl &pulse = model->Value("CBLandingPulse");
    EXPECT_TRUE(pulse.HasUpDown);
    // The landing pulse up-down runs from 760 to 1023 in steps of 4, which matches the ×4 scaling
    // of its byte.
    EXPECT_EQ(pulse.UpDownMin, 760);
    EXPECT_EQ(pulse.UpDownMax, 1023);
    EXPECT_EQ(pulse.UpDownStep, 4);
    EXPECT_EQ(model->Value("CBFailsafeChannel").Text, "0");
    EXPECT_FALSE(model->Value("CBDummy").HasUpDown);

    // Channel combos: sticks list channels only, potis the long list.
    EXPECT_EQ(m.ChannelCombos[0].Items.size(), 16);
    EXPECT_EQ(m.ChannelCombos[0].ItemIndex, 2);
    EXPECT_EQ(m.ChannelCombos[3].ItemIndex, 3);
    EXPECT_EQ(m.ChannelCombos[4].Items.size(), 33);
    EXPECT_EQ(m.ChannelCombos[4].Items.front(), "OFF");
    EXPECT_EQ(m.ChannelCombos[4].Items.back(), "Middle");
    EXPECT_EQ(m.ChannelCombos[11].ItemIndex, 11);
    EXPECT_EQ(m.CBReceiver.Items.size(), 10);
    EXPECT_EQ(m.CBReceiver.ItemIndex, 0);
    EXPECT_EQ(m.CBCHOrientation.Items.size(), 4);

    // Built once only.
    model->Value("CBGyro_P").Items.clear();
    model->BuildFirstShowLists();
    EXPECT_TRUE(model->Value("CBGyro_P").Items.isEmpty());
}

TEST_F(Conversions, ItemTextsPassThroughTheTranslation)
{
    // Each text is wrapped in angle brackets. The results show which parts go through translation:
    // "Ch" takes its space outside the brackets, and "Ser Ch" takes none.
    settings::Needs().GetText = [](const QString &t) { return "<" + t + ">"; };
    // A fresh model is needed, because the fixture's model has already built its lists once.
    settings::ParamEditorModel fresh;
    fresh.FillShowLists();
    fresh.BuildFirstShowLists();
    EXPECT_EQ(fresh.Value("CBGyro_P").Items.front(), "<Poti>1");
    EXPECT_EQ(fresh.Value("CBMenuKeyChannel").Items.mid(0, 2), QStringList({"<Disabled>", "<Ch> 1"}));
    EXPECT_EQ(fresh.Value("CBMenuKeyChannel").Items[17], "<Ser Ch>1");
    EXPECT_EQ(fresh.CBReceiver.Items.back(), "<User>");
}

TEST_F(Conversions, MixerAnswerBytesAreHeldInsideTheEditsRange)
{
    // Bytes 1 and 2 hold the mixer name, and motor bytes start at 13, so edit i comes from
    // table[13 + i]. For example, table[76] feeds edit 63.
    settings::MixerTable table{};
    table[0] = 1;
    table[1] = 'X';
    table[2] = '6';
    table[13] = 0x80;   // motor 1 Gas
    table[14] = 0x7F;   // motor 1 Nick
    table[15] = 0x83;   // -125
    table[76] = 0x05;   // motor 16 Yaw
    model->OnMixerReceived({table.data(), int(table.size())});
    EXPECT_EQ(model->MixerReceivedFlag, 1);
    // 0x80 is -128 as a signed byte and is held at -125. 0x7F, which is 127, is held at 125.
    EXPECT_EQ(model->MixerEdits[0], -125);
    EXPECT_EQ(model->MixerEdits[1], 125);
    EXPECT_EQ(model->MixerEdits[2], -125);
    EXPECT_EQ(model->MixerEdits[63], 5);
    EXPECT_EQ(model->EMixerName, "X6");
    EXPECT_EQ(model->EMixerNameEasy, "X6");
    EXPECT_TRUE(dialogs.messages.empty());
}

} // namespace
