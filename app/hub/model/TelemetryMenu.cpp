/*
 * Builds the WayBoard's telemetry-menu requests, parses its answers, and runs the exchange that
 * first fetches every menu description and then polls keys and value. Start asks for the count,
 * and each Tick sends one request: descriptions by index until as many answers as the count have
 * arrived, then keys. HandleMenuCount resets the fetch, HandleMenuInfo fills TelemetryMenuTable,
 * and HandleMenuDisplay pairs each page with its table entry. Key presses and menu steps are sent
 * at once through SendMenuKeys, which also switches the timer to the slower poll interval once the
 * fetch is over.
 */
#include "TelemetryMenu.h"

#include "platform/Cp1252.h"

#include <cstdlib>

namespace hub {

namespace {

// Little-endian, read as signed: bytes 0xFE 0xFF give -2.
std::int16_t readInt16(const std::uint8_t *p) { return std::int16_t(std::uint16_t(p[0] | (p[1] << 8))); }

// Title, limits and the rest sit at these offsets of a description.
constexpr int kInfoTitle = 1, kInfoMinimum = 22, kInfoMaximum = 24, kInfoDefault = 26, kInfoDecimals = 28;
// Offsets count from the description's first byte, the index; the two flag bytes at 76 end the
// description at 78, its kSize.
constexpr int kInfoLabel = 29, kInfoKeys = 45, kInfoFlags = 76;
constexpr int kTitleChars = 21, kLabelChars = 16, kKeyChars = 6;
// A page is the index byte, then five lines of 21 characters (1 + 105 = 106), then the two value
// bytes: 108 bytes in all.
constexpr int kPageValue = 106;

} // namespace

// The request's first byte tells it apart: 2 asks for the count, 0 (MenuInfoRequest) asks for a
// description, and 1 (MenuKeysRequest) carries keys and value.
QByteArray MenuCountRequest() { return QByteArray(1, char(2)); }

QByteArray MenuInfoRequest(std::uint8_t index)
{
    QByteArray p(2, '\0');
    p[1] = char(index);
    return p;
}

QByteArray MenuKeysRequest(std::uint8_t index, std::uint16_t value, std::uint8_t keys)
{
    QByteArray p(5, '\0');
    p[0] = 1;
    p[1] = char(index);
    // The value goes low byte first; -2 from the editor arrives here as 0xFFFE and goes out as FE
    // FF.
    p[2] = char(value & 0xFF);
    p[3] = char(value >> 8);
    p[4] = char(keys);
    return p;
}

QString CleanDisplayText(const std::uint8_t *text, int length)
{
    // The matrix line shows the text as it stands: it has no format
    // characters, so a "%" stays one.
    QString line(length, QChar(' '));
    // A zero byte ends the copy and leaves the rest of the line blank, so every line is exactly
    // length characters long.
    for (int i = 0; i < length && text[i] != 0; ++i)
        if (text[i] >= 0x20 && text[i] <= 0x7E)
            line[i] = QChar(text[i]);
    return line;
}

QString TrimmedField(const std::uint8_t *text, int length)
{
    int n = 0;
    while (n < length && text[n] != 0)
        ++n;
    int first = 0;
    // Bytes up to 0x20 count as blanks at both ends, so "  ON " gives "ON" and a field of only
    // blanks gives an empty string; bytes above 0x7E are kept and decoded as Windows-1252.
    while (first < n && text[first] <= 0x20)
        ++first;
    while (n > first && text[n - 1] <= 0x20)
        --n;
    return platform::FromCp1252(QByteArrayView(reinterpret_cast<const char *>(text + first), n - first));
}

std::optional<TelemetryMenuInfo> TelemetryMenuInfo::Parse(boardlink::FramePayload p)
{
    if (p.size < kSize)
        return std::nullopt;
    TelemetryMenuInfo r;
    r.Index = p[0];
    r.Title = TrimmedField(p.data + kInfoTitle, kTitleChars);
    r.Minimum = readInt16(p.data + kInfoMinimum);
    r.Maximum = readInt16(p.data + kInfoMaximum);
    r.Default = readInt16(p.data + kInfoDefault);
    r.Decimals = p[kInfoDecimals];
    r.Label = TrimmedField(p.data + kInfoLabel, kLabelChars);
    // Five key texts of six bytes each, from offset 45 up to 75.
    for (int k = 0; k < kMenuSoftKeys; ++k)
        r.Keys[size_t(k)] = TrimmedField(p.data + kInfoKeys + k * kKeyChars, kKeyChars);
    // Read unsigned, unlike the bounds.
    r.Flags = std::uint16_t(p[kInfoFlags] | (p[kInfoFlags + 1] << 8));
    return r;
}

std::optional<TelemetryMenuPage> TelemetryMenuPage::Parse(boardlink::FramePayload p)
{
    if (p.size < kSize)
        return std::nullopt;
    TelemetryMenuPage r;
    r.Index = p[0];
    for (int l = 0; l < kMenuLines; ++l)
        r.Lines[size_t(l)] = CleanDisplayText(p.data + 1 + l * kMenuLineChars);
    r.Value = readInt16(p.data + kPageValue);
    return r;
}

MenuEditorLayout MenuEditorLayout::For(const TelemetryMenuEntry &e)
{
    MenuEditorLayout l;
    l.Send = e.Flags & kMenuEditorSend;
    l.TrackBar = e.Flags & kMenuEditorTrackBar;
    l.SpringBack = e.Flags & kMenuEditorSpringBack;
    // A spring-back wheel counts as a wheel even without the wheel flag.
    l.Wheel = (e.Flags & kMenuEditorWheel) || l.SpringBack;
    l.NumberField = e.Flags & kMenuEditorNumberField;
    l.NumberLabel = !l.NumberField;
    l.Group = !e.Label.isEmpty();
    for (int k = 0; k < kMenuSoftKeys; ++k)
        l.KeyShown[size_t(k)] = !e.Keys[size_t(k)].isEmpty();
    // Computed in int, so the widest range, -32768..32767, gives 65535 / 10 = 6553 without
    // overflow; a range less than 10 wide gives 0.
    l.TickFrequency = std::abs(int(e.Maximum) - int(e.Minimum)) / 10;
    return l;
}

int SpringBackPosition(int wheelMinimum, int wheelMaximum)
{
    // For the wheel range 0..101 (bounds 0..100) this gives 0 + 101 / 2 = 50.
    return wheelMinimum + (wheelMaximum - wheelMinimum) / 2;
}

TelemetryMenuExchange::TelemetryMenuExchange(TelemetryMenuView view)
    : m_view(std::move(view))
{
}

void TelemetryMenuExchange::send(const QByteArray &payload) const
{
    // An empty function in the view turns the request into a no-op, as with log and setInterval
    // below.
    if (m_view.send)
        m_view.send(payload);
}

void TelemetryMenuExchange::log(const QString &line) const
{
    if (m_view.log)
        m_view.log(line);
}

void TelemetryMenuExchange::setInterval(int ms) const
{
    if (m_view.setInterval)
        m_view.setInterval(ms);
}

void TelemetryMenuExchange::Start()
{
    Started = true;
    log(QStringLiteral("Requesting Menu info..."));
    send(MenuCountRequest());
    setInterval(kMenuFetchIntervalMs);
}

void TelemetryMenuExchange::Tick()
{
    // One request per tick, in this order of priority: keys once every description is in, the next
    // description while a count is known, otherwise the count again.
    if (AllMenusKnown)
        SendMenuKeys();
    else if (MenuCount != -1)
        send(MenuInfoRequest(MenuInfosReceived));
    else if (Started)
        // The count got lost or the WayBoard was out of reach: ask again
        // rather than leave the window dead for the run.
        send(MenuCountRequest());
}

void TelemetryMenuExchange::HandleMenuCount(boardlink::FramePayload p)
{
    if (p.size < 1)
        return;
    // Any count, even a repeated one, starts the fetch over from index 0 and goes back to the
    // first menu.
    MenuCount = p[0];
    log(QStringLiteral("Total menus = %1").arg(MenuCount));
    MenuInfosReceived = 0;
    CurrentMenu = 0;
    AllMenusKnown = false;
    // Puts the timer back to the fast interval in case polling had slowed it.
    if (Started)
        setInterval(kMenuFetchIntervalMs);
}

void TelemetryMenuExchange::HandleMenuInfo(boardlink::FramePayload p)
{
    const std::optional<TelemetryMenuInfo> info = TelemetryMenuInfo::Parse(p);
    if (!info)
        return;
    // Indexes from 99 on are logged but not stored; they still count toward the fetch below.
    if (info->Index < kTelemetryMenuEntries) {
        TelemetryMenuEntry &e = TelemetryMenuTable[info->Index];
        e.Title = info->Title;
        e.Keys = info->Keys;
        e.Label = info->Label;
        e.Minimum = info->Minimum;
        e.Maximum = info->Maximum;
        e.Flags = info->Flags;
    }
    log(QStringLiteral("Menu %1: %2").arg(info->Index).arg(info->Title)
        + (info->Index < kTelemetryMenuEntries ? QString() : QStringLiteral(" (outside the menu table, not kept)")));
    log(QStringLiteral("  Keys: %1 | %2 | %3 | %4 | %5")
            .arg(info->Keys[0], info->Keys[1], info->Keys[2], info->Keys[3], info->Keys[4]));
    log(QStringLiteral("  Label: %1  Min: %2  Max: %3  Flags: 0x%4  Decimals: %5")
            .arg(info->Label)
            .arg(info->Minimum)
            .arg(info->Maximum)
            .arg(info->Flags, 2, 16, QChar('0'))
            .arg(info->Decimals));
    // Answers are counted, whatever index they carry: the fetch ends after
    // as many answers as the board has menus.
    ++MenuInfosReceived;
    // Equality: with a count of 3 the third answer ends the fetch, and Tick turns to sending keys.
    if (MenuInfosReceived == MenuCount)
        AllMenusKnown = true;
}

const TelemetryMenuEntry *TelemetryMenuExchange::Entry(int index) const
{
    if (index < 0 || index >= kTelemetryMenuEntries)
        return nullptr;
    return &TelemetryMenuTable[size_t(index)];
}

std::optional<TelemetryMenuExchange::PageUpdate> TelemetryMenuExchange::HandleMenuDisplay(boardlink::FramePayload p)
{
    const std::optional<TelemetryMenuPage> page = TelemetryMenuPage::Parse(p);
    if (!page)
        return std::nullopt;
    // Static, so the pointer handed out for an index outside the table stays valid after the call.
    static const TelemetryMenuEntry kNone;
    PageUpdate u;
    u.Page = *page;
    // ShownMenu starts at 255, so the first page received reports a new menu.
    u.NewMenu = page->Index != ShownMenu;
    if (u.NewMenu)
        ShownMenu = page->Index;
    const TelemetryMenuEntry *e = Entry(page->Index);
    u.Entry = e ? e : &kNone;
    return u;
}

std::uint8_t TelemetryMenuExchange::TakeKeyByte()
{
    std::uint8_t keys = 0;
    for (int k = 0; k < kMenuSoftKeys; ++k)
        if (SoftKeyPressed[size_t(k)]) {
            // Soft key k sets bit k and the press is cleared once reported: keys 0 and 2 with a
            // changed value give 0x85.
            keys |= std::uint8_t(1u << k);
            SoftKeyPressed[size_t(k)] = false;
        }
    if (ValueChanged)
        keys |= 0x80;
    ValueChanged = false;
    return keys;
}

void TelemetryMenuExchange::SendMenuKeys()
{
    // A board that reported zero menus gets no key requests.
    if (MenuCount == 0)
        return;
    // A key pressed while the menus are still being fetched does not slow
    // the fetch down.
    if (!fetching())
        setInterval(kMenuPollIntervalMs);
    // The editor value is read when the request goes out, not when it changed.
    const int value = m_view.editorValue ? m_view.editorValue() : 0;
    const std::uint8_t keys = TakeKeyByte();
    // Only the low 8 bits of the menu index and the low 16 bits of the value go out.
    send(MenuKeysRequest(std::uint8_t(CurrentMenu & 0xFF), std::uint16_t(value & 0xFFFF), keys));
}

void TelemetryMenuExchange::PressSoftKey(int key)
{
    if (key < 0 || key >= kMenuSoftKeys)
        return;
    SoftKeyPressed[size_t(key)] = true;
    // The press goes out at once instead of waiting for the next tick.
    SendMenuKeys();
}

void TelemetryMenuExchange::PreviousMenu()
{
    // Stops at menu 0 but still sends, so the board gets the current keys and value.
    if (CurrentMenu > 0)
        --CurrentMenu;
    SendMenuKeys();
}

void TelemetryMenuExchange::NextMenu()
{
    // Unsigned compare; with a count of 5 the index stops at 4.
    if (std::uint32_t(CurrentMenu) < std::uint32_t(MenuCount - 1))
        ++CurrentMenu;
    SendMenuKeys();
}

} // namespace hub
