// The editor's controls and the two conversions between them and the set.
#include "ParamEditorModel.h"

#include "EditorPages.h"
#include "SettingsNeeds.h"

#include "platform/Cp1252.h"
#include "platform/Dialogs.h"

#include <algorithm>
#include <cstring>

namespace settings {
namespace {

// Check boxes and radio buttons besides the flag bits.
const char *const kOtherChecks[] = {
    "RGVarioAltitude", "RB_Ref_30", "CBDisableDeclinationCalc",
    "CBServo3Out1", "CBServo3Out2", "CBServo4Out1", "CBServo4Out2",
    "ChkAltitudeControl", "CBWarnOut1Active", "CBWarnOut2Active",
};

// Channel lists and what follows their common items.
enum class ListTail { MinMaxMiddle, FreeChPh, OffOn, Off, NoWpEvent };

// Sorts a channel list by name into the items that follow its common ones; any name not listed
// here gets Minimum, Maximum and Middle. BuildFirstShowLists and FileFieldOf both use it, so the
// built lists and the accepted file ranges have the same length.
ListTail listTail(const QString &name)
{
    if (name == "CB_GPS_ModeControl")
        return ListTail::FreeChPh;
    if (name == "CBOrientationModeControl" || name == "CBMaxHoehe" || name == "CBExternalGPS")
        return ListTail::OffOn;
    if (name == "CBMotorSafetySwitch")
        return ListTail::Off;
    for (const char *n : {"CBStartLandChannel", "CBLensBoardModeChannel", "CBLensBoardZoomChannel",
                          "CBPivotBoardYawChannel", "CBPivotBoardOUT1", "CBPivotBoardOUT2", "CBLaserAltitudeChannel"})
        if (name == QLatin1String(n))
            return ListTail::NoWpEvent;
    return ListTail::MinMaxMiddle;
}

} // namespace

ByteField FileFieldOf(int byte)
{
    constexpr int kChannels = 16;
    constexpr int kSerialChannels = 12;
    // A channel or receiver the board gave and the list does not name is
    // written back as none: 0 for the sticks (item + 1), 255 for the others
    // (no item), so the program's own files may hold those.
    if (byte >= setbyte::ChannelMap && byte < setbyte::ChannelMap + 4)
        return {0, kChannels, kChannels, 256};
    // The other channel bytes list 1 + 16 + 12 + 4 = 33 items, indexes 0..32, with potiFrom 255
    // also accepting 255 as none.
    if (byte >= setbyte::ChannelMap + 4 && byte < setbyte::ChannelMap + kChannelCount) {
        // OFF, the channels, the serial channels, WP Event, Minimum, Maximum, Middle.
        const int last = kChannels + kSerialChannels + 4;
        return {0, 255, last, 255};
    }
    if (byte == setbyte::Receiver)
        return {0, 255, kReceiverTypes - 1, 255};
    const ParamByteRow *row = FindParamByte(byte);
    // A byte that has no row, or whose row is not a list, takes the whole 0..255: listEnd reaches
    // max, and potiFrom 256 opens no second range.
    if (!row || row->kind != ValueKind::List)
        return {0, 255, 255, 256};
    // Disabled, the channels, the serial channels, WP Event, then the tail.
    int items = 1 + kChannels + kSerialChannels + 1;
    // Worked through: CBMotorSafetySwitch has 30 + 1 = 31 items, so listEnd is 30; a NoWpEvent
    // list drops WP Event and ends at 28.
    switch (listTail(QString::fromLatin1(row->control))) {
    case ListTail::FreeChPh: items += 3; break;
    case ListTail::OffOn: items += 2; break;
    case ListTail::Off: items += 1; break;
    case ListTail::NoWpEvent: items -= 1; break;
    case ListTail::MinMaxMiddle: items += 3; break;
    }
    return {0, 255, items - 1, kFirstPotiByte};
}

namespace {

QStringList channelItems(int count)
{
    QStringList items;
    for (int i = 1; i <= count; ++i)
        items << Tr("Ch") + ' ' + QString::number(i);
    return items;
}

QStringList serialItems()
{
    QStringList items;
    for (int i = 1; i <= 12; ++i)
        items << Tr("Ser Ch") + QString::number(i);
    return items;
}

QStringList potiItems()
{
    QStringList items;
    for (int i = 1; i <= 8; ++i)
        items << Tr("Poti") + QString::number(i);
    return items;
}

bool isServoWithOutputs(const QString &name) { return name == "CBServo3" || name == "CBServo4"; }

// Reads a stored byte as two's complement: 246 gives -10, and 118 stays 118.
std::int8_t signedByte(std::uint8_t b) { return static_cast<std::int8_t>(b); }

// A stored compass byte in 60..188 counts as carrying the declination flag; storing adds 128
// modulo 256, so an offset of -10 (246) becomes 118 and is recognised when the set is shown.
constexpr int kCompassFlagLow = 60;
constexpr int kCompassFlagHigh = 188;
constexpr int kPotiBase = 248;   // 248..255: poti 8..1
// 255 - 246 = 9 and 255 - 247 = 8 are the servo lists' "-> Out2" and "-> Out1" items, which follow
// the eight potis.
constexpr int kServoOutputBase = 246;

const QString kValueErrorText = QStringLiteral("Fehler in Wert in Feld.                                 \n");

} // namespace

// Builds every control through the NoLink constructor, then subscribes to the given link or, when
// it is null, to the program's link.
ParamEditorModel::ParamEditorModel(boardlink::FrameLink *link) : ParamEditorModel(NoLink{})
{
    AttachLink(link ? link : Needs().Link());
}

// Controls are named from ValueTable and ChannelTable, and a value's style follows its kind, with
// any kind other than List or Number shown as a poti list. Checks holds the flag bits first and
// then kOtherChecks, all unticked except the two radio defaults.
ParamEditorModel::ParamEditorModel(NoLink)
{
    for (int i = 0; i < kValueCount; ++i) {
        const ParamByteRow &row = ValueTable[std::size_t(i)];
        ComboControl &c = ValueControls[std::size_t(i)];
        c.Name = QString::fromLatin1(row.control);
        c.Kind = row.kind;
        c.Visible = !row.hidden;
        c.Style = row.kind == ValueKind::List ? ComboStyle::ChannelList
                  : row.kind == ValueKind::Number ? ComboStyle::Field
                                                  : ComboStyle::PotiList;
    }
    for (int j = 0; j < kChannelCount; ++j) {
        ComboControl &c = ChannelCombos[std::size_t(j)];
        c.Name = QString::fromLatin1(ChannelTable[std::size_t(j)].control);
        c.Kind = ChannelTable[std::size_t(j)].kind;
        c.Style = ComboStyle::ChannelList;
    }
    CBReceiver.Name = "CBReceiver";
    CBReceiver.Style = ComboStyle::ChannelList;
    CBCHOrientation.Name = "CBCHOrientation";
    CBCHOrientation.Style = ComboStyle::ChannelList;
    SE_ParamSet2.Name = "SE_ParamSet2";
    SE_ParamSet2.Items = QStringList{"1", "2", "3", "4", "5", "ALL"};
    for (const FlagBit &f : FlagBits)
        Checks.push_back({QString::fromLatin1(f.control), false});
    for (const char *name : kOtherChecks)
        Checks.push_back({QString::fromLatin1(name), false});
    // One of each radio pair is selected from the start.
    Check("RGVarioAltitude").Checked = true;
    Check("RB_Ref_30").Checked = true;
}

ParamEditorModel::~ParamEditorModel() = default;

// Linear search by name. An unknown name gets m_noCheck, reset to unticked on every call, so
// writes through it never persist and all unknown names share that one object.
CheckControl &ParamEditorModel::Check(const QString &name)
{
    for (CheckControl &c : Checks)
        if (c.Name == name)
            return c;
    // Not one of ours: a scratch control, so a misspelt name changes nothing.
    m_noCheck = CheckControl{name, false};
    return m_noCheck;
}

const CheckControl &ParamEditorModel::Check(const QString &name) const
{
    return const_cast<ParamEditorModel *>(this)->Check(name);
}

ComboControl &ParamEditorModel::Value(const char *name)
{
    const int i = ValueIndex(name);
    Q_ASSERT(i >= 0);
    return ValueControls[std::size_t(std::max(i, 0))];
}

// Notifies the view only on an actual change, so setting the current state again runs no click
// rule.
void ParamEditorModel::setChecked(CheckControl &c, bool on)
{
    if (c.Checked == on)
        return;
    c.Checked = on;
    if (View.CheckSetFromCode)
        View.CheckSetFromCode(c);
}

void ParamEditorModel::FillShowLists()
{
    CBReceiver.Items.clear();
    static const char *const receivers[kReceiverTypes] = {
        "Multisignal (PPM)", "Spektrum satellit", "Spektrum satellit (HiRes)", "Spektrum satellit (LowRes)",
        "Jeti satellit",     "ACT DSL",           "Graupner HoTT",             "Futaba S.BUS",
        "MULTIPLEX",         "User"};
    for (const char *item : receivers)
        CBReceiver.Items << Tr(QString::fromLatin1(item));
    CBReceiver.Select(0);
    CBCHOrientation.Items.clear();
    for (const char *item : {"No Change", "Front To Home", "Rear To Home", "Same as Start Orientation"})
        CBCHOrientation.Items << Tr(QString::fromLatin1(item));
    CBCHOrientation.Select(0);
}

// Runs once per model: FirstShow is cleared at the end, so later showings keep the lists and
// up/down ranges built here.
void ParamEditorModel::BuildFirstShowLists()
{
    if (!FirstShow)
        return;
    for (ComboControl &c : ValueControls) {
        c.HasUpDown = false;
        if (c.Visible && c.Kind == ValueKind::Number) {
            c.Style = ComboStyle::Field;
            c.ClearItems();
            const UpDownRange r = FieldRuleOf(c.Name).upDown;
            c.HasUpDown = true;
            c.UpDownMin = r.min;
            c.UpDownMax = r.max;
            c.UpDownStep = r.step;
            // The up/down starts at 0 when the range allows it and otherwise at the nearer bound,
            // so a range of 10..50 starts at 10.
            c.UpDownPosition = std::clamp(0, r.min, r.max);
            if (c.Name == "CBFailsafeChannel")
                c.Text = "0";
        } else if (c.Name == "CB_J16_Bitmask" || c.Name == "CB_J17_Bitmask") {
            c.Style = ComboStyle::BitMask;
            c.ClearItems();
        } else if (c.Visible && c.Kind == ValueKind::List) {
            c.Style = ComboStyle::ChannelList;
            QStringList items;
            items << Tr("Disabled") << channelItems(16) << serialItems() << Tr("WP Event");
            switch (listTail(c.Name)) {
            case ListTail::FreeChPh: items << Tr("Free") << Tr("CH") << Tr("PH"); break;
            case ListTail::OffOn: items << Tr("OFF") << Tr("ON"); break;
            case ListTail::Off: items << Tr("OFF"); break;
            // These lists end at the last serial channel, because WP Event is removed again.
            case ListTail::NoWpEvent: items.removeLast(); break;
            case ListTail::MinMaxMiddle: items << Tr("Minimum") << Tr("Maximum") << Tr("Middle"); break;
            }
            c.Items = items;
            c.Select(0);
        } else {
            c.Style = ComboStyle::PotiList;
            c.Items = potiItems();
            if (isServoWithOutputs(c.Name))
                c.Items << Tr("-> Out1") << Tr("-> Out2");
            // With no item selected, storeValue reads the typed number until an item is picked.
            c.ItemIndex = -1;
        }
    }
    for (int j = 0; j < kChannelCount; ++j) {
        ComboControl &c = ChannelCombos[std::size_t(j)];
        c.Style = ComboStyle::ChannelList;
        if (c.Kind == ValueKind::Number) {
            c.Items = channelItems(16);
            // Stick rows j = 0..3 start on Ch 3, Ch 2, Ch 1 and Ch 4. The table has four entries,
            // so only the first four channel rows may be of kind Number.
            static const int nickRollGasGier[4] = {2, 1, 0, 3};
            c.Select(nickRollGasGier[j]);
        } else {
            c.Items = QStringList{Tr("OFF")} + channelItems(16) + serialItems()
                      + QStringList{Tr("WP Event"), Tr("Minimum"), Tr("Maximum"), Tr("Middle")};
            c.Select(j);
        }
    }
    FirstShow = false;
}

// ---- Controls into the set -------------------------------------------------

void ParamEditorModel::SetSetToWrite(bool on)
{
    SetToWrite = on;
    if (View.SetWriteButtonEnabled)
        View.SetWriteButtonEnabled(on);
}

bool ParamEditorModel::StoreParamsFromControls()
{
    ParamSet &b = ParamSetBuffer;

    // The name is cut to NameChars characters before conversion and the rest of the field is
    // zero-padded; the byte after the field is set to 0, so a full-length name still ends in a
    // zero.
    const QByteArray name = platform::ToCp1252(QStringView(EName).left(setbyte::NameChars));
    for (int i = 0; i < setbyte::NameChars; ++i)
        b[std::size_t(setbyte::Name + i)] = i < name.size() ? std::uint8_t(name[i]) : 0;
    b[setbyte::Name + setbyte::NameChars] = 0;

    for (int j = 0; j < kChannelCount; ++j) {
        const ComboControl &c = ChannelCombos[std::size_t(j)];
        // Stick rows store item + 1, so Ch 1 is 1 and no selection (-1) gives 0. Other rows store
        // the item itself, where -1 masks to 255, the "none" that FileFieldOf accepts.
        const int offset = c.Kind == ValueKind::Number ? 1 : 0;
        b[std::size_t(setbyte::ChannelMap + j)] = std::uint8_t((c.ItemIndex + offset) & 0xFF);
    }

    // Each flag byte is rebuilt from 0, so any bit not set by a ticked FlagBits box ends up clear.
    for (const int flagByte : {setbyte::GlobalConfig, setbyte::GlobalConfig2, setbyte::GlobalConfig3,
                               setbyte::LoopConfig, setbyte::ServoInvert}) {
        std::uint8_t v = 0;
        for (const FlagBit &f : FlagBits)
            if (f.byte == flagByte && Check(QString::fromLatin1(f.control)).Checked)
                v |= std::uint8_t(1u << f.bit);
        // ServoInvert also carries the orientation item in bits 3..4: "Rear To Home" (item 2) adds
        // 0x10, while "No Change" or no selection leaves both bits 0.
        if (flagByte == setbyte::ServoInvert) {
            const int orientation = CBCHOrientation.ItemIndex;
            if (orientation >= 1 && orientation <= 3)
                v |= std::uint8_t(orientation << 3);
        }
        b[std::size_t(flagByte)] = v;
    }

    // The compass flag is added only after the loop, because storeValue writes the plain offset.
    // When that control held no number, the old byte, which already carries its flag, is left
    // alone.
    bool compassStored = true;
    bool allStored = true;
    for (int i = 0; i < kValueCount; ++i) {
        // One message names the first control without a number; the others
        // keep their bytes just as quietly.
        const bool ok = storeValue(i, allStored);
        allStored = allStored && ok;
        if (setbyte::FirstValue + i == setbyte::CompassOffset)
            compassStored = ok;
    }

    b[setbyte::Receiver] = std::uint8_t(CBReceiver.ItemIndex & 0xFF);

    // A compass offset that could not be read keeps its stored byte, flag and all.
    if (compassStored && Check("CBDisableDeclinationCalc").Checked)
        b[setbyte::CompassOffset] = std::uint8_t((b[setbyte::CompassOffset] + 128) % 256);
    return allStored;
}

// A selected item takes precedence over typed text. List rows store the index and other rows store
// 255 - index, so Poti1 is 255, Poti8 is 248 and "-> Out2" is 246. Otherwise the text is parsed
// and divided by the row's scale.
bool ParamEditorModel::storeValue(int i, bool report)
{
    const ComboControl &c = ValueControls[std::size_t(i)];
    const ParamByteRow &row = ValueTable[std::size_t(i)];
    std::uint8_t &b = ParamSetBuffer[std::size_t(row.byte)];
    if (c.ItemIndex >= 0) {
        b = std::uint8_t(c.Kind == ValueKind::List ? c.ItemIndex : (255 - c.ItemIndex) & 0xFF);
        return true;
    }
    int v = 0;
    if (!WholeNumber(c.Text, &v)) {
        // The byte keeps what it held, so nothing arbitrary reaches the board
        // or a file.
        if (report)
            platform::ShowMessage(messageOwner(), kValueErrorText, c.Name + " Index " + QString::number(i),
                                  platform::MsgIcon::None);
        return false;
    }
    // Division truncates toward zero and only the low 8 bits are kept: text -7 with scale 2 gives
    // -3, stored as 253.
    b = std::uint8_t((v / row.scale) & 0xFF);
    return true;
}

// ---- The set into the controls ---------------------------------------------

void ParamEditorModel::ShowParamsInControls()
{
    const ParamSet &b = ParamSetBuffer;
    // FillingControls stays 1 for the whole fill, including RefreshDependentDisplays at the end,
    // so the click rules run through setChecked move no state. Afterwards it is set to 0, not to
    // its earlier value.
    FillingControls = 1;
    for (const char *name : {"CBServo3Out1", "CBServo3Out2", "CBServo4Out1", "CBServo4Out2"})
        setChecked(QString::fromLatin1(name), false);

    const char *nameBytes = reinterpret_cast<const char *>(b.data() + setbyte::Name);
    // The name runs to the first zero within NameChars + 1 bytes; when there is no zero, all
    // NameChars + 1 bytes are taken.
    const auto nameEnd = std::find(nameBytes, nameBytes + setbyte::NameChars + 1, '\0');
    EName = platform::FromCp1252(QByteArrayView(nameBytes, nameEnd - nameBytes));

    for (const FlagBit &f : FlagBits) {
        const bool on = (b[std::size_t(f.byte)] >> f.bit) & 1;
        CheckControl &c = Check(QString::fromLatin1(f.control));
        // Of a radio pair the selected one goes first, as a click on it would.
        if (c.Name == "RGHeightLimitation" || c.Name == "RB_Ref_33") {
            // RGHeightLimitation pairs with RGVarioAltitude and RB_Ref_33 with RB_Ref_30. Because
            // the winner is ticked before the other is cleared, the pair is briefly both ticked,
            // never neither.
            CheckControl &other = Check(c.Name == "RB_Ref_33" ? "RB_Ref_30" : "RGVarioAltitude");
            CheckControl &selected = on ? c : other;
            CheckControl &cleared = on ? other : c;
            setChecked(selected, true);
            setChecked(cleared, false);
            continue;
        }
        setChecked(c, on);
    }
    // This must follow the flag loop, which is where CBAltitudeControl takes its state from the
    // set.
    setChecked("ChkAltitudeControl", Check("CBAltitudeControl").Checked);
    // Bits 3..4 give the item directly: 0x10 selects "Rear To Home", and 0 selects "No Change".
    CBCHOrientation.Select((b[setbyte::ServoInvert] >> 3) & 3);

    for (int i = 0; i < kValueCount; ++i)
        showValue(i);

    for (int j = 0; j < kChannelCount; ++j) {
        ComboControl &c = ChannelCombos[std::size_t(j)];
        const int v = b[std::size_t(setbyte::ChannelMap + j)];
        c.Select(c.Kind == ValueKind::Number ? v - 1 : v);
    }

    CBReceiver.Select(b[setbyte::Receiver]);
    setChecked("CBWarnOut1Active", b[79] != 0);
    setChecked("CBWarnOut2Active", b[80] != 0);
    // Dial bytes count 15-degree steps, so a byte of 3 shows 45 degrees.
    CDirection = b[100] * 15;
    CCamDirection = b[56] * 15;

    if (View.RefreshDependentDisplays)
        View.RefreshDependentDisplays();
    FillingControls = 0;
}

// The branch order matters: the servo names and the compass byte are caught before scale and kind
// are looked at.
void ParamEditorModel::showValue(int i)
{
    ComboControl &c = ValueControls[std::size_t(i)];
    const ParamByteRow &row = ValueTable[std::size_t(i)];
    const int v = ParamSetBuffer[std::size_t(row.byte)];
    if (isServoWithOutputs(c.Name)) {
        // 246 and 247 select "-> Out2" and "-> Out1", and 248..255 select the potis; any lower
        // byte is shown as a number.
        if (v >= kServoOutputBase)
            c.Select(255 - v);
        else
            c.ShowNumber(v);
    } else if (row.byte == setbyte::CompassOffset) {
        // Example: 118 lies in 60..188, so the box is ticked and (118 + 128) % 256 = 246 shows as
        // -10. A byte of 246 lies outside the range and also shows -10, but unticked.
        const bool flag = v >= kCompassFlagLow && v <= kCompassFlagHigh;
        setChecked("CBDisableDeclinationCalc", flag);
        c.ShowNumber(signedByte(std::uint8_t(flag ? (v + 128) % 256 : v)));
    } else if (row.scale != 1) {
        c.ShowNumber(v * row.scale);
    } else if (c.Kind == ValueKind::Number) {
        c.ShowNumber(v);
    } else if (c.Kind == ValueKind::NumberPoti) {
        if (v >= kPotiBase)
            c.Select(255 - v);
        else
            c.ShowNumber(v);
    } else {
        // For any other control, a byte from 248 up selects item 255 - v (250 gives item 5), and a
        // lower byte selects item v.
        c.Select(v >= kPotiBase ? 255 - v : v);
    }
}

// ---- Small services ----------------------------------------------------------

QWidget *ParamEditorModel::messageOwner() const
{
    return View.MessageOwner ? View.MessageOwner() : nullptr;
}

void ParamEditorModel::setCaption(const QString &text)
{
    if (View.SetCaption)
        View.SetCaption(text);
}

void ParamEditorModel::errorMessage(const QString &text)
{
    // A write reports one error: the first says what went wrong, the
    // timeout after it would only repeat it.
    if (m_writing) {
        // During a write only the first error is shown; outside a write, every call shows its
        // message.
        if (m_writeMessageShown)
            return;
        m_writeMessageShown = true;
    }
    platform::ShowMessage(messageOwner(), text, Tr("ERROR"), platform::MsgIcon::Error);
}

void ParamEditorModel::handlerErrorMessage(const QString &text)
{
    // From a frame's handler: said once it has returned, one at a time; a
    // write's second error is dropped here, as errorMessage drops it.
    if (m_writing) {
        if (m_writeMessageShown)
            return;
        m_writeMessageShown = true;
    }
    // The text is copied into the lambda, since the box appears after the handler has returned and
    // the caller's string need not live that long.
    platform::ShowLater(&m_boxContext, QStringLiteral("parameter exchange"), [this, text] {
        platform::ShowMessage(messageOwner(), text, Tr("ERROR"), platform::MsgIcon::Error);
    });
}

} // namespace settings
