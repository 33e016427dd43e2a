// The editor's field rules without widgets: every field row of the page table
// against the rule function. The expectations are written down from the rules
// the editor follows, not read from the table.
#include "settings/model/EditorPages.h"
#include "settings/model/ValueTable.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

using namespace settings;

namespace {

// What the rule does besides the field's own text.
enum class Follow { Nothing, GasLimit, VoltageLabels, HoverLabel, RefreshRate };

struct Leave {
    const char *typed;
    const char *left;
    int picked = -1;
    ServoPicks servos{};
};

struct Expected {
    UpDownRange upDown{0, 247, 1};
    FieldLeave leave = FieldLeave::ValueRule;
    Follow follow = Follow::Nothing;
    std::vector<Leave> leaves;
};

// The plain rule: empty is 0, a typed number above 247 is 247, a text that is
// no number is 247, a picked item is not read.
const std::vector<Leave> kPlain = {
    {"", "0"}, {"300", "247"}, {"247", "247"}, {"-5", "-5"}, {"-", "247"}, {"1-2", "247"}, {"Poti3", "Poti3", 2},
};

std::vector<Leave> plainAnd(std::vector<Leave> more)
{
    more.insert(more.begin(), kPlain.begin(), kPlain.end());
    return more;
}

// Every field whose rule is not the plain one, by name.
std::map<std::string, Expected> expectedFields()
{
    std::map<std::string, Expected> e;
    auto add = [&e](std::initializer_list<const char *> names, const Expected &x) {
        for (const char *n : names)
            e[n] = x;
    };
    add({"CBDescendRange", "CBMaxFlyingRange"},
        {{0, 2550, 10}, FieldLeave::ValueRule, Follow::Nothing,
         {{"", "0"}, {"2555", "2550"}, {"1234", "1230"}, {"-15", "0"}, {"300", "300"}, {"x", "247"}}});
    add({"CBLandingPulse"},
        {{760, 1023, 4}, FieldLeave::ValueRule, Follow::Nothing,
         {{"5", "760"}, {"0", "0"}, {"1030", "1020"}, {"761", "760"}, {"1000", "1000"}, {"-", "247"}}});
    add({"CBFailsafeTime"},
        {{0, 255, 1}, FieldLeave::ValueRule, Follow::Nothing, {{"255", "255"}, {"300", "255"}, {"-3", "0"}}});
    // The up-down steps to 255, leaving the field still limits it to 247.
    add({"CBServo3OnValue", "CBServo3OffValue", "CBServo4OnValue", "CBServo4OffValue"},
        {{0, 255, 1}, FieldLeave::ValueRule, Follow::Nothing, kPlain});
    add({"CBServoNickRefresh"},
        {{2, 8, 1}, FieldLeave::ValueRule, Follow::RefreshRate,
         {{"1", "2"}, {"9", "8"}, {"5", "5"},
          {"3", "4", -1, {-1, kServoOut2Item}}, {"2", "3", -1, {kServoOut1Item, -1}},
          {"2", "4", -1, {kServoOut1Item, kServoOut1Item}}, {"6", "6", -1, {-1, kServoOut2Item}},
          {"3", "3", -1, {7, 7}}}});
    // Typed, the offset goes beyond its up-down, up to what reads back.
    add({"CBCompassOffset"},
        {{-5, 5, 1}, FieldLeave::ValueRule, Follow::Nothing,
         {{"70", "59"}, {"60", "59"}, {"-70", "-60"}, {"-60", "-60"}, {"30", "30"}}});
    add({"CBGyroStability"},
        {{1, 16, 1}, FieldLeave::ValueRule, Follow::Nothing, {{"0", "1"}, {"17", "16"}, {"300", "16"}}});
    add({"CBServoFilterNick", "CBServoFilterRoll"},
        {{0, 25, 1}, FieldLeave::ValueRule, Follow::Nothing, {{"30", "25"}, {"25", "25"}, {"-3", "-3"}}});
    add({"CBStick_P", "CBStick_D"}, {{}, FieldLeave::ValueRule, Follow::Nothing, {{"21", "20"}, {"300", "20"}}});
    // 300 is first limited to 247, then to 245; the outputs stay picked.
    add({"CBServo3", "CBServo4"},
        {{}, FieldLeave::ValueRule, Follow::Nothing,
         {{"", "0"}, {"300", "245"}, {"246", "245"}, {"245", "245"}, {"-5", "-5"}, {"1-2", "247"},
          {"-> Out1", "-> Out1", kServoOut1Item}, {"Poti3", "Poti3", 2}}});
    add({"CBStickNeutralPoint", "CBStickNeutralPointEasy"},
        {{}, FieldLeave::ValueRule, Follow::Nothing,
         {{"50", "80"}, {"0", "0"}, {"200", "160"}, {"-4", "0"}, {"127", "127"}, {"", "0"}}});
    add({"CBNotSchub"}, {{}, FieldLeave::ValueRule, Follow::GasLimit, plainAnd({})});
    add({"CBUnterSpannung", "CBCHVoltage", "CBAutoLandingVoltage"},
        {{}, FieldLeave::ValueRule, Follow::VoltageLabels, plainAnd({})});
    add({"CBHover"}, {{}, FieldLeave::ValueRule, Follow::HoverLabel, plainAnd({})});
    // Fields without a leave rule still get the value rule from a change or an up-down.
    add({"CBFailsafeChannel"}, {{0, 16, 1}, FieldLeave::None, Follow::Nothing, kPlain});
    add({"CBGPSAngleLimit", "CB_J16_Bitmask", "CB_J17_Bitmask", "CB_WARN_J16_Bitmask", "CB_WARN_J17_Bitmask"},
        {{}, FieldLeave::None, Follow::Nothing, kPlain});
    add({"CBChannel1", "CBChannel2", "CBChannel3", "CBChannel4", "CBChannel5", "CBChannel6", "CBChannel7",
         "CBChannel8", "CBChannel9", "CBChannel10", "CBChannel11", "CBChannel12", "CBMotorSafetySwitch",
         "CBStartLandChannel", "CBLaserAltitudeChannel"},
        {{}, FieldLeave::ChannelRule, Follow::Nothing, kPlain});
    return e;
}

std::vector<const FieldRow *> everyFieldRow()
{
    std::vector<const FieldRow *> rows;
    for (const PageRow &page : EditorPages())
        for (const FieldRow &f : page.fields)
            rows.push_back(&f);
    for (const FieldRow &f : OwnLayoutFields())
        rows.push_back(&f);
    return rows;
}

TEST(FieldRules, EveryFieldRowAgainstTheRuleFunction)
{
    const std::map<std::string, Expected> named = expectedFields();
    const Expected plain{{0, 247, 1}, FieldLeave::ValueRule, Follow::Nothing, kPlain};
    std::set<std::string> seen;
    for (const FieldRow *row : everyFieldRow()) {
        const std::string name = row->name;
        SCOPED_TRACE(name);
        EXPECT_TRUE(seen.insert(name).second) << "a second row";
        const auto it = named.find(name);
        const Expected &x = it != named.end() ? it->second : plain;
        const FieldRule &rule = FieldRuleOf(QString::fromStdString(name));
        EXPECT_EQ(&rule, &row->rule);
        EXPECT_EQ(rule.upDown.min, x.upDown.min);
        EXPECT_EQ(rule.upDown.max, x.upDown.max);
        EXPECT_EQ(rule.upDown.step, x.upDown.step);
        EXPECT_EQ(rule.leave, x.leave);
        for (const Leave &l : x.leaves) {
            const FieldAfterLeave after = ApplyFieldRule(rule, {QString::fromLatin1(l.typed), l.picked}, l.servos);
            EXPECT_EQ(after.text.toStdString(), l.left) << "\"" << l.typed << "\"";
        }
        // What follows, for a number the limits read.
        const FieldAfterLeave after = ApplyFieldRule(rule, {QStringLiteral("5"), -1});
        EXPECT_EQ(after.emergencyGasLimit, x.follow == Follow::GasLimit);
        EXPECT_EQ(after.voltageLabels, x.follow == Follow::VoltageLabels);
        EXPECT_EQ(after.hoverLabel, x.follow == Follow::HoverLabel);
        EXPECT_EQ(after.servoRefresh.has_value(), x.follow == Follow::RefreshRate);
    }
    for (const auto &[name, x] : named)
        EXPECT_TRUE(seen.count(name)) << name << " has no row";
}

TEST(FieldRules, EveryShownNumberFieldHasItsRow)
{
    // A number field without a row would step and limit as a plain one.
    for (const ParamByteRow &v : ValueTable) {
        if (v.kind != ValueKind::Number || v.hidden)
            continue;
        EXPECT_NE(FindFieldRow(QString::fromLatin1(v.control)), nullptr) << v.control;
    }
    EXPECT_EQ(FindFieldRow(u"CBNoSuchField"), nullptr);
    EXPECT_EQ(FieldRuleOf(u"CBNoSuchField").leave, FieldLeave::ValueRule);
}

TEST(FieldRules, WhatFollowsALimitThatFindsNoNumber)
{
    // The gas limit runs only after the limits read a number; the labels
    // follow whatever the field holds.
    const FieldAfterLeave gas = ApplyFieldRule(FieldRuleOf(u"CBNotSchub"), {QStringLiteral("x"), -1});
    EXPECT_EQ(gas.text.toStdString(), "247");
    EXPECT_FALSE(gas.emergencyGasLimit);
    const FieldAfterLeave voltage = ApplyFieldRule(FieldRuleOf(u"CBUnterSpannung"), {QStringLiteral("1-2"), -1});
    EXPECT_EQ(voltage.text.toStdString(), "247");
    EXPECT_TRUE(voltage.voltageLabels);
    // The refresh rate that decides servos 3 to 5 is the one the field shows.
    const FieldAfterLeave rate =
        ApplyFieldRule(FieldRuleOf(u"CBServoNickRefresh"), {QStringLiteral("3"), -1}, {-1, kServoOut1Item});
    ASSERT_TRUE(rate.servoRefresh.has_value());
    EXPECT_EQ(*rate.servoRefresh, 4);
    EXPECT_EQ(rate.text.toStdString(), "4");
}

TEST(FieldRules, ChannelRule)
{
    const Leave cases[] = {
        {"", "0"}, {"13", "12"}, {"x", "12"}, {"12", "12"}, {"-5", "-5"}, {"Ch 3", "Ch 3", 2},
    };
    for (const Leave &l : cases)
        EXPECT_EQ(ApplyChannelRule({QString::fromLatin1(l.typed), l.picked}).toStdString(), l.left)
            << "\"" << l.typed << "\"";
}

TEST(FieldRules, MappedOutputsRaiseTheServoRefreshRate)
{
    struct Case {
        int rate;
        bool servo3, servo4;
        int raised;
    };
    const Case cases[] = {
        {2, false, false, 2}, {2, true, false, 3}, {2, false, true, 4}, {2, true, true, 4},
        {3, true, false, 3}, {3, false, true, 4}, {5, true, true, 5}, {8, false, true, 8},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RefreshRateForOutputs(c.rate, c.servo3, c.servo4), c.raised)
            << c.rate << " " << c.servo3 << " " << c.servo4;
    // Only the output items count as mapped.
    EXPECT_EQ(RefreshRateForOutputs(2, ServoPicks{7, 0}), 2);
    EXPECT_EQ(RefreshRateForOutputs(2, ServoPicks{kServoOut2Item, -1}), 3);
    for (int rate = 2; rate <= 8; ++rate)
        for (int servo : {3, 4, 5})
            EXPECT_EQ(ServoUsable(servo, rate), rate >= servo) << servo << " at " << rate;
    EXPECT_EQ(EmergencyGasLimit(true), 99);
    EXPECT_EQ(EmergencyGasLimit(false), 255);
}

} // namespace
