/*
 * Turns list rows into the 30-byte point record the WayBoard exchanges, and back, and checks rows
 * before anything is sent. Bytes and Read pack and unpack the record field by field,
 * little-endian, in one fixed order of offsets. ScaledDecimal and ScaledText convert between
 * decimal text and scaled integers by working on the digit string instead of on floating point.
 * RefusedCell gives each cell's allowed range; CheckRowsToSend applies those checks over a range
 * in a fixed order and may rewrite heading cells, and WriteRowToRecord then fills the shared
 * record from rows that passed.
 */
#include "WaypointExchangeCodec.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace missions {

namespace {

// Appends the low `bytes` bytes of v, least significant first: 0x01020304 with 4 bytes gives 04 03
// 02 01.
void putLe(QByteArray &out, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

// Walks from the highest byte down, shifting left each time, so p[0] ends as the lowest byte and
// the result is the inverse of putLe.
std::uint32_t getLe(const std::uint8_t *p, int bytes)
{
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// The clamp for ScaledDecimal; 10^15 has 16 digits, which is why the digit-count checks below
// compare with 16.
constexpr long long kScaledLimit = 1000000000000000LL;   // 10^15
constexpr int kE7 = 7;

} // namespace

QByteArray WaypointRecord::Bytes() const
{
    QByteArray out;
    out.reserve(kSize);
    // A negative int32 cast to uint32 keeps its two's-complement bits, so Read's cast back to
    // int32 restores the sign.
    putLe(out, std::uint32_t(Longitude), 4);
    putLe(out, std::uint32_t(Latitude), 4);
    putLe(out, std::uint32_t(Altitude), 4);
    out.append(char(Status));
    putLe(out, std::uint16_t(Heading), 2);
    for (std::uint8_t b : {Radius, HoldTime, EventFlag, Index, Type, EventChannel, ClimbRate, Speed, std::uint8_t(CamNick)})
        out.append(char(b));
    // Always exactly four name bytes and no terminator, so the total stays at kSize:
    // 4+4+4+1+2+9+4+1+1 = 30.
    out.append(Name.data(), 4);
    out.append(char(AutoTrigger));
    out.append(char(Reserved));
    return out;
}

std::optional<WaypointRecord> WaypointRecord::Read(const std::uint8_t *data, int size)
{
    // A short payload gives nothing instead of reading past its end; bytes beyond the 30th are
    // ignored.
    if (!data || size < kSize)
        return std::nullopt;
    WaypointRecord r;
    r.Longitude = std::int32_t(getLe(data, 4));
    r.Latitude = std::int32_t(getLe(data + 4, 4));
    r.Altitude = std::int32_t(getLe(data + 8, 4));
    r.Status = data[12];
    // The cast to int16 restores the sign: bytes FF FF read as 0xFFFF become -1.
    r.Heading = std::int16_t(getLe(data + 13, 2));
    r.Radius = data[15];
    r.HoldTime = data[16];
    r.EventFlag = data[17];
    r.Index = data[18];
    r.Type = data[19];
    r.EventChannel = data[20];
    r.ClimbRate = data[21];
    r.Speed = data[22];
    r.CamNick = std::int8_t(data[23]);
    std::memcpy(r.Name.data(), data + 24, 4);
    r.AutoTrigger = data[28];
    r.Reserved = data[29];
    return r;
}

std::optional<long long> ScaledDecimal(const QString &text, int decimals)
{
    const QString t = text.trimmed();
    int at = 0;
    bool negative = false;
    // Only one sign is taken; in "--1" the second '-' is neither digit nor point, so the loop
    // stops there and the trailing-text check rejects it.
    if (at < t.size() && (t[at] == QLatin1Char('-') || t[at] == QLatin1Char('+')))
        negative = t[at++] == QLatin1Char('-');
    // The significant digits, and where the point stands among them.
    QString digits;
    // Counts every digit after the point, dropped leading zeros included: "0.05" keeps digits "5"
    // with pointShift 2, i.e. 5 x 10^-2.
    int pointShift = 0;   // digits after the point
    bool anyDigit = false, point = false;
    for (; at < t.size(); ++at) {
        const QChar c = t[at];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            anyDigit = true;
            if (point)
                ++pointShift;
            // Leading zeros carry nothing; after the point they are counted above.
            if (!(digits.isEmpty() && c == QLatin1Char('0')))
                digits.append(c);
        } else if (c == QLatin1Char('.') && !point) {
            // A second point ends the loop and is then rejected as trailing text.
            point = true;
        } else {
            break;
        }
    }
    // Text such as "", "-" or "." holds no digit and is no number.
    if (!anyDigit)
        return std::nullopt;
    long long exponent = 0;
    if (at < t.size() && (t[at] == QLatin1Char('e') || t[at] == QLatin1Char('E'))) {
        ++at;
        bool expNegative = false;
        if (at < t.size() && (t[at] == QLatin1Char('-') || t[at] == QLatin1Char('+')))
            expNegative = t[at++] == QLatin1Char('-');
        bool expDigit = false;
        for (; at < t.size() && t[at] >= QLatin1Char('0') && t[at] <= QLatin1Char('9'); ++at) {
            expDigit = true;
            // The exponent is capped so the multiplication cannot overflow; a cap this large
            // already gives either 0 or the limit.
            exponent = std::min(exponent * 10 + (t[at].unicode() - '0'), 100000LL);
        }
        if (!expDigit)
            return std::nullopt;
        if (expNegative)
            exponent = -exponent;
    }
    // Any leftover character (an inner space, a unit) makes the whole text no number.
    if (at != t.size())
        return std::nullopt;
    // All-zero text such as "-0.000" yields plain 0, with no sign.
    if (digits.isEmpty())
        return 0;
    // value = digits x 10^shift
    const long long shift = exponent - pointShift + decimals;
    // Worked: "48.1234567" with 7 decimals keeps digits "481234567", pointShift 7, shift 0, so the
    // result is 481234567. "1.25" with 1 decimal has shift -1 and chops one digit to 12: dropping
    // low digits truncates toward zero for either sign.
    if (shift < 0) {
        // Every digit would be dropped: "0.04" with 1 decimal has digits "4" and shift -1, so the
        // result is 0.
        if (-shift >= digits.size())
            return 0;
        digits.chop(int(-shift));
    } else {
        // More than 16 digits would exceed the limit and could overflow toLongLong, so the clamp
        // is returned before any zeros are appended.
        if (digits.size() + shift > 16)
            return negative ? -kScaledLimit : kScaledLimit;
        digits.append(QString(int(shift), QLatin1Char('0')));
    }
    if (digits.size() > 16)
        return negative ? -kScaledLimit : kScaledLimit;
    // A 16-digit value above 10^15 is clamped here.
    long long v = std::min(digits.toLongLong(), kScaledLimit);
    return negative ? -v : v;
}

QString ScaledText(long long value, int decimals)
{
    const bool negative = value < 0;
    // The magnitude as digits, at least one before the point.
    QString digits = QString::number(negative ? -(unsigned long long)value : (unsigned long long)value);
    // Pads to decimals + 1 digits so there is a whole part: 5 with 1 decimal becomes "05", i.e.
    // "0.5".
    if (digits.size() <= decimals)
        digits.prepend(QString(decimals - digits.size() + 1, QLatin1Char('0')));
    QString whole = digits.left(digits.size() - decimals);
    QString fraction = digits.right(decimals);
    // Trailing zeros go: 120 with 1 decimal gives fraction "0", which empties, so the text is
    // "12".
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    QString out = negative ? QStringLiteral("-") : QString();
    out += whole;
    if (!fraction.isEmpty())
        out += QLatin1Char('.') + fraction;
    return out == QLatin1String("-0") ? QStringLiteral("0") : out;
}

int RenumberedHeading(int heading, int first)
{
    // Worked: with first 3, heading -5 (list row 5) becomes -3, since row 5 is the third point
    // sent; headings of 0 and above pass unchanged.
    return heading < 0 ? heading + first - 1 : heading;
}

std::array<char, 4> PointName(const QString &prefix, int number)
{
    // Prefix "WP" and number 123 give "WP12"; names shorter than four characters leave zero bytes
    // from name{}.
    const QByteArray text = (prefix + QString::number(number)).toLatin1().left(4);
    std::array<char, 4> name{};
    std::memcpy(name.data(), text.constData(), std::size_t(text.size()));
    return name;
}

namespace {

struct Bounds {
    long long low, high;
    QString text() const { return QString::number(low) + QStringLiteral(" .. ") + QString::number(high); }
    bool holds(long long v) const { return v >= low && v <= high; }
};

constexpr long long kInt32Low = INT32_MIN, kInt32High = INT32_MAX;
const Bounds kByte{0, 255};
const Bounds kCamNick{-128, 127};
const Bounds kHeading{-kMaxPoints, 361};

// The columns after the position, in the order of conversion, with the
// whole-number fields' bounds (the altitude is a decimal one).
struct Field {
    int column;
    Bounds bounds;
};
// CheckRowsToSend checks these columns in this order, so the first faulty one in it is the one
// reported.
const Field kWholeFields[] = {{ColCamNick, kCamNick}, {ColRadius, kByte}, {ColTime, kByte},
                              {ColClimbRate, kByte},  {ColSpeed, kByte},  {ColEvent, kByte},
                              {ColAutoTrigger, kByte}};

bool isPoi(const MissionPoint &p) { return p.type == std::uint8_t(PointType::POI); }

// The altitude field: decimetres, or whole metres x 100 for a POI.
std::optional<long long> altitudeField(const MissionPoint &p)
{
    // A POI's altitude is whole metres: "12.7" truncates to 12 and the field holds 1200.
    if (isPoi(p)) {
        const std::optional<long long> metres = ScaledDecimal(p.cells[ColAltitude], 0);
        return metres ? std::optional<long long>(*metres * 100) : std::nullopt;
    }
    return ScaledDecimal(p.cells[ColAltitude], 1);
}

// A flown point's altitude holds also while its climb rate of 0 hides it:
// the board would not keep what the list cannot show.
std::optional<QString> refusedAltitude(const MissionPoint &p)
{
    const std::optional<long long> field = altitudeField(p);
    // The message gives metres, while the check runs on the field value: a POI's field must fit
    // int32, and a flown point's decimetres must lie within kMaxFlownAltitude x 10.
    const Bounds metres = isPoi(p) ? Bounds{-(kInt32High / 100), kInt32High / 100}
                                   : Bounds{-kMaxFlownAltitude, kMaxFlownAltitude};
    const Bounds bounds = isPoi(p) ? Bounds{kInt32Low, kInt32High} : Bounds{metres.low * 10, metres.high * 10};
    if (!field || !bounds.holds(*field))
        return metres.text();
    return std::nullopt;
}

std::optional<QString> refusedPosition(const MissionPoint &p, int column)
{
    // Compared in 10^-7 degrees, so the latitude limit of 90 degrees is 900000000.
    const Bounds degrees = column == ColLatitude ? Bounds{-90, 90} : Bounds{-180, 180};
    const std::optional<long long> v = ScaledDecimal(p.cells[column], kE7);
    if (!v || *v < degrees.low * 10000000LL || *v > degrees.high * 10000000LL)
        return degrees.text();
    return std::nullopt;
}

std::optional<QString> refusedWhole(const MissionPoint &p, int column, const Bounds &bounds)
{
    // A cell that is no whole number, or lies outside the bounds, yields the bounds text for the
    // message.
    const std::optional<int> v = WholeNumber(p.cells[column]);
    if (!v || !bounds.holds(*v))
        return bounds.text();
    return std::nullopt;
}

std::optional<CellFault> faultIn(const MissionPoint &p, int row, int column)
{
    // The fault keeps the cell's text as it stands, for the message.
    if (std::optional<QString> allowed = RefusedCell(p, column))
        return CellFault{row, column, p.cells[column], *allowed};
    return std::nullopt;
}

std::optional<CellFault> checkPosition(const MissionPoint &p, int row)
{
    // Longitude comes first, so a row with both cells bad reports its longitude.
    for (int column : {ColLongitude, ColLatitude})
        if (std::optional<CellFault> f = faultIn(p, row, column))
            return f;
    return std::nullopt;
}

} // namespace

std::optional<QString> RefusedCell(const MissionPoint &point, int column)
{
    // Columns neither listed here nor in kWholeFields never refuse.
    switch (column) {
    case ColLatitude:
    case ColLongitude:
        return refusedPosition(point, column);
    case ColHeading:
        return refusedWhole(point, column, kHeading);
    case ColAltitude:
        return refusedAltitude(point);
    default:
        break;
    }
    for (const Field &f : kWholeFields)
        if (f.column == column)
            return refusedWhole(point, column, f.bounds);
    return std::nullopt;
}

std::optional<CellFault> CheckTargetRow(const MissionPoint &point, int row)
{
    // Only the cells a target command sends are checked; heading and altitude may hold anything.
    if (std::optional<CellFault> f = checkPosition(point, row))
        return f;
    for (int column : {ColRadius, ColTime})
        if (std::optional<CellFault> fault = faultIn(point, row, column))
            return fault;
    return std::nullopt;
}

void WriteTargetToRecord(WaypointRecord &record, const MissionPoint &point)
{
    record.Longitude = std::int32_t(ScaledDecimal(point.cells[ColLongitude], 7).value_or(0));
    record.Latitude = std::int32_t(ScaledDecimal(point.cells[ColLatitude], 7).value_or(0));
    record.Radius = std::uint8_t(WholeNumber(point.cells[ColRadius]).value_or(0));
    record.HoldTime = std::uint8_t(WholeNumber(point.cells[ColTime]).value_or(0));
}

RangeCheck CheckRowsToSend(MissionPoints &rows, int first, int last)
{
    RangeCheck result;
    // A range outside the list is cut to it: a first below 1 checks nothing, and a last past the
    // end stops at the last row.
    for (int r = first; r <= last && r >= 1 && r <= int(rows.size()); ++r) {
        MissionPoint &p = rows[std::size_t(r - 1)];
        if ((result.fault = checkPosition(p, r)))
            return result;
        // A heading that is no whole number is sent as 0, and the list shows it.
        if (!WholeNumber(p.cells[ColHeading]))
            p.cells[ColHeading] = QStringLiteral("0");
        if ((result.fault = faultIn(p, r, ColHeading)))
            return result;
        const int heading = *WholeNumber(p.cells[ColHeading]);
        // Only a Waypoint row breaks the send: with range 3..6, a heading of -8 sets headingRow.
        // Other types' negative headings pass.
        if (heading < 0 && p.type == std::uint8_t(PointType::Waypoint) && (-heading < first || -heading > last)) {
            result.headingRow = r;
            return result;
        }
        for (const Field &f : kWholeFields)
            if ((result.fault = faultIn(p, r, f.column)))
                return result;
        if ((result.fault = faultIn(p, r, ColAltitude)))
            return result;
    }
    return result;
}

void WriteRowToRecord(WaypointRecord &record, const MissionPoint &row, int index, int first)
{
    record.Longitude = std::int32_t(ScaledDecimal(row.cells[ColLongitude], kE7).value_or(0));
    record.Latitude = std::int32_t(ScaledDecimal(row.cells[ColLatitude], kE7).value_or(0));
    record.Index = std::uint8_t(index);
    // The defaults a row falls back on once its conversion stops early.
    record.Altitude = 10;   // 1 m
    record.Radius = 5;
    record.HoldTime = 0;
    record.EventFlag = 0;
    record.EventChannel = 0;
    record.ClimbRate = 0;
    record.Speed = 0;
    record.CamNick = 0;
    record.Heading = 0;
    record.AutoTrigger = 0;
    record.Name = {};

    // In the order of conversion; the first cell that is no number leaves the
    // fields after it at their defaults.
    [&] {
        // With no whole-number heading nothing after it is written, so the name stays empty as
        // well.
        const std::optional<int> heading = WholeNumber(row.cells[ColHeading]);
        if (!heading)
            return;
        record.Heading = std::int16_t(RenumberedHeading(*heading, first));
        record.Name = PointName(row.cells[ColPrefix], index);
        auto whole = [&](int column, auto &field) {
            const std::optional<int> v = WholeNumber(row.cells[column]);
            if (v)
                field = static_cast<std::remove_reference_t<decltype(field)>>(*v);
            return v.has_value();
        };
        // Short-circuit order stops at the first cell that is no whole number and leaves the later
        // fields at their defaults.
        if (!whole(ColCamNick, record.CamNick) || !whole(ColRadius, record.Radius) || !whole(ColTime, record.HoldTime))
            return;
        // Decimetres: "12.34" becomes 123.
        const std::optional<long long> altitude = ScaledDecimal(row.cells[ColAltitude], 1);
        if (!altitude)
            return;
        record.Altitude = std::int32_t(*altitude);
        if (!whole(ColClimbRate, record.ClimbRate) || !whole(ColSpeed, record.Speed) || !whole(ColEvent, record.EventChannel))
            return;
        whole(ColAutoTrigger, record.AutoTrigger);
    }();

    // Status and type are set however far the conversion got; a row of type 1 is sent as type 0.
    record.Status = 1;
    record.Type = std::uint8_t(row.type - 1);
    // A POI's altitude is read again as whole metres x 100, replacing the decimetre value; when it
    // cannot be read, the value above stays.
    if (isPoi(row))
        record.Altitude = std::int32_t(altitudeField(row).value_or(record.Altitude));
}

} // namespace missions
