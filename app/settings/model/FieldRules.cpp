/*
 * Limits a field's text when the user leaves it. ApplyFieldRule wraps the text in a Limiting
 * object and runs the first limit, the optional further range and the neutral-point step in that
 * order, each re-reading the text the previous step left. A step that finds no number stops the
 * chain, and the text then becomes 247. The special flags and the servo refresh raise follow, and
 * ApplyChannelRule handles channel fields on its own.
 */
#include "FieldRules.h"

#include <algorithm>

namespace settings {

namespace {

// What a text that is no number becomes.
constexpr int kUnreadable = 247;
constexpr int kTypedMax = 247;
constexpr int kRangeMax = 2550;
constexpr int kRangeStep = 10;
constexpr int kPulseMax = 1023;
constexpr int kPulseMin = 760;   // 1..759 are raised to it, 0 switches it off
constexpr int kPulseStep = 4;
constexpr int kByteMax = 255;
constexpr int kNeutralMin = 80;  // 1..79 are raised to it, 0 is automatic
constexpr int kChannelMax = 12;

// The field while its limits run: a limit that finds no number ends them.
class Limiting {
public:
    explicit Limiting(QString text) : m_text(std::move(text)) {}

    bool read(int *v)
    {
        if (WholeNumber(m_text, v))
            return true;
        m_unreadable = true;
        return false;
    }
    void set(int v) { m_text = QString::number(v); }
    // Writes only a changed number, so a text that reads the same stays as typed.
    void limitTo(int v)
    {
        int current = 0;
        // For example, " 07" limited to 7 keeps its space and zero, whereas set would write "7".
        if (WholeNumber(m_text, &current) && current != v)
            set(v);
    }
    bool unreadable() const { return m_unreadable; }
    const QString &text() const { return m_text; }

private:
    QString m_text;
    bool m_unreadable = false;
};

// The limits in their order; false when one found no number.
bool applyLimits(const FieldRule &rule, bool picked, Limiting &f)
{
    int v = 0;
    switch (rule.first) {
    case FirstLimit::TenMetres:
        if (!f.read(&v))
            return false;
        // 1234 becomes 1230 through integer division, and 3000 clamps to 2550.
        f.set(std::clamp(v, 0, kRangeMax) / kRangeStep * kRangeStep);
        break;
    case FirstLimit::LandingPulse:
        if (!f.read(&v))
            return false;
        v = std::min(v, kPulseMax);
        if (v >= 1 && v < kPulseMin)
            v = kPulseMin;
        f.set(v / kPulseStep * kPulseStep);
        break;
    case FirstLimit::Byte:
        if (!f.read(&v))
            return false;
        f.limitTo(std::clamp(v, 0, kByteMax));
        break;
    case FirstLimit::Typed247:
        // A picked item's text is skipped here, but the further range still reads it unless
        // typedOnly is set.
        if (picked)
            break;
        if (!f.read(&v))
            return false;
        if (v > kTypedMax)
            f.limitTo(kTypedMax);
        break;
    }
    // This tests whether a bound is present, not its value, so an optional holding 0 still counts.
    if ((rule.lowest || rule.highest) && !(rule.typedOnly && picked)) {
        if (!f.read(&v))
            return false;
        if (rule.highest)
            v = std::min(v, *rule.highest);
        if (rule.lowest)
            v = std::max(v, *rule.lowest);
        f.limitTo(v);
    }
    if (rule.special == FieldSpecial::NeutralPoint) {
        if (!f.read(&v))
            return false;
        if (v >= 1 && v < kNeutralMin)
            v = kNeutralMin;
        // Negatives become 0, so -5 gives 0.
        if (v <= 0)
            v = 0;
        f.limitTo(v);
    }
    return true;
}

} // namespace

bool WholeNumber(const QString &text, int *value)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    if (ok)
        *value = v;
    return ok;
}

int RefreshRateForOutputs(int rate, bool servo3Mapped, bool servo4Mapped)
{
    if (servo4Mapped)
        return std::max(rate, 4);
    if (servo3Mapped)
        return std::max(rate, 3);
    return rate;
}

FieldAfterLeave ApplyFieldRule(const FieldRule &rule, const FieldEntry &entry, ServoPicks servos)
{
    // An empty field is read as 0, so it never counts as unreadable.
    Limiting f(entry.text.isEmpty() ? QStringLiteral("0") : entry.text);
    const bool picked = entry.picked >= 0;
    FieldAfterLeave after;
    // emergencyGasLimit is reported only when every limit found a number.
    if (applyLimits(rule, picked, f))
        after.emergencyGasLimit = rule.special == FieldSpecial::EmergencyGas;
    if (f.unreadable())
        f.set(kUnreadable);
    after.voltageLabels = rule.special == FieldSpecial::VoltageLabels;
    after.hoverLabel = rule.special == FieldSpecial::HoverLabel;
    int rate = 0;
    // This runs after the 247 fallback. For example, rate 2 with servo 4 on item 9 becomes 4.
    if (rule.special == FieldSpecial::ServoRefresh && WholeNumber(f.text(), &rate)) {
        rate = RefreshRateForOutputs(rate, servos);
        f.limitTo(rate);
        after.servoRefresh = rate;
    }
    after.text = f.text();
    return after;
}

QString ApplyChannelRule(const FieldEntry &entry)
{
    // Re-enters with "0" and no pick, which passes the check below and returns "0".
    if (entry.text.isEmpty())
        return ApplyChannelRule({QStringLiteral("0"), -1});
    if (entry.picked >= 0)
        return entry.text;
    int v = 0;
    // "abc" and "13" both become "12".
    if (!WholeNumber(entry.text, &v) || v > kChannelMax)
        return QString::number(kChannelMax);
    return entry.text;
}

} // namespace settings
