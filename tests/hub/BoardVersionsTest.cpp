// Version texts and what a version record does, by the sender's address.
#include "hub/model/BoardVersions.h"

#include <gtest/gtest.h>

using namespace hub;

namespace {
// Copies the listed values into the record's bytes in order; positions not listed keep the
// record's default contents.
BoardVersionInfo rec(std::initializer_list<int> bytes)
{
    BoardVersionInfo v;
    int i = 0;
    for (int b : bytes)
        v.bytes[size_t(i++)] = std::uint8_t(b);
    return v;
}
} // namespace

TEST(BoardVersions, Texts)
{
    // The minor is written with two digits and the patch 0, 1, 2 as a, b, c, so (2, 5, 1) gives
    // "V2.05b"; SpinBoardText splits hundreds from the rest, so 102 gives "V1.02".
    EXPECT_EQ(VersionText(2, 5, 1), "V2.05b");
    EXPECT_EQ(VersionText(0, 29, 0), "V0.29a");
    EXPECT_EQ(SpinBoardText(102), "V1.02");
    EXPECT_EQ(SpinBoardText(3), "V0.03");
    const ProgramVersion p = ParseProgramVersion("V2.22a");
    EXPECT_EQ(p.major, 2);
    EXPECT_EQ(p.minor, 22);
    EXPECT_EQ(p.patch, 0);
    // Parsing reverses the letter, so "c" gives patch 2; text it cannot read gives patch 0.
    EXPECT_EQ(ParseProgramVersion("V3.10c").patch, 2);
    EXPECT_EQ(ParseProgramVersion("garbage").patch, 0);
    EXPECT_FALSE(BoardVersionInfo::Parse(rec({1}).bytes.data(), 9));
}

// Each case gives the sender address, the record bytes and the link mode, then the expected plan.
// Byte 2 = 11 is accepted from both addresses, while 10 from address 1 and 12 from address 2 are
// incompatible. In the first case, bytes 0, 1 and 4 give "V2.05a" and byte 8 = 103 gives "V1.03".
// Records whose bytes 5 and 6 are both 0xFF are expected to leave setVersionKey false. Limited
// link mode disables settings without marking the record incompatible.
TEST(BoardVersions, RulesByAddress)
{
    struct Case {
        const char *name;
        std::uint8_t address;
        BoardVersionInfo v;
        bool gsmLinkMode;
        bool incompatible;
        std::optional<bool> settings;
        bool motorTab;
        LabelText hb, wb, sb;
        bool key;
        std::optional<std::pair<std::uint8_t, std::uint8_t>> followUp;
    };
    using P = std::pair<std::uint8_t, std::uint8_t>;
    const Case cases[] = {
        {"helm compatible", 1, rec({2, 5, 11, 3, 0, 0, 0, 0, 103, 0}), false, false, true, true,
         QString("V2.05a"), QString(), QString("V1.03"), true, std::nullopt},
        {"helm incompatible stays disabled", 1, rec({2, 5, 10, 3, 0}), false, true, false, true,
         QString("V2.05a"), QString(), std::nullopt, true, std::nullopt},
        {"helm in limited link", 1, rec({2, 5, 11, 3, 0}), true, false, false, true,
         QString("V2.05a"), QString(), std::nullopt, true, std::nullopt},
        {"helm with a WayBoard behind it", 1, rec({2, 5, 11, 3, 0, 0, 0, 0, 0, 1}), false, false, true, true,
         QString("V2.05a"), QString(), std::nullopt, true, P{1, 2}},
        {"helm relays the WayBoard", 1, rec({2, 30, 11, 3, 2, 0xFF, 0xFF}), false, false, true, true,
         std::nullopt, QString("V2.30c"), std::nullopt, false, std::nullopt},
        {"helm relays no WayBoard", 1, rec({0xFF, 0, 11, 3, 0, 0xFF, 0xFF}), false, false, true, true,
         std::nullopt, QString(), std::nullopt, false, std::nullopt},
        {"wayboard 2.02", 2, rec({2, 2, 11, 3, 0}), false, false, std::nullopt, false,
         QString(), QString("V2.02a"), std::nullopt, true, std::nullopt},
        {"wayboard 2.03 asks behind", 2, rec({2, 3, 11, 3, 0}), false, false, std::nullopt, false,
         QString(), QString("V2.03a"), std::nullopt, true, P{2, 1}},
        {"wayboard relays the HelmBoard", 2, rec({2, 5, 11, 3, 0, 0xFF, 0xFF, 0, 102}), false, false, std::nullopt, false,
         QString("V2.05a"), std::nullopt, QString("V1.02"), false, std::nullopt},
        {"wayboard relays nothing", 2, rec({0xFF, 0, 11, 3, 0, 0xFF, 0xFF}), false, false, std::nullopt, false,
         QString(), std::nullopt, std::nullopt, false, std::nullopt},
        {"wayboard incompatible", 2, rec({2, 3, 12, 3, 0}), false, true, false, false,
         QString(), QString("V2.03a"), std::nullopt, true, P{2, 1}},
        {"lensboard never tested", 6, rec({1, 0, 3, 0, 0}), false, false, std::nullopt, false,
         std::nullopt, QString(), std::nullopt, false, std::nullopt},
        {"spinboard incompatible", 5, rec({1, 2, 9, 0, 0}), false, true, false, true,
         std::nullopt, QString(), std::nullopt, false, std::nullopt},
    };
    for (const Case &c : cases) {
        // Names the case in the output of any failure inside the loop.
        SCOPED_TRACE(c.name);
        const VersionPlan p = PlanVersion(c.address, c.v, c.gsmLinkMode);
        EXPECT_EQ(p.incompatible, c.incompatible);
        EXPECT_EQ(p.settingsEnabled, c.settings);
        EXPECT_EQ(p.motorTabShown, c.motorTab);
        EXPECT_EQ(p.hb, c.hb);
        EXPECT_EQ(p.wb, c.wb);
        EXPECT_EQ(p.sb, c.sb);
        EXPECT_EQ(p.setVersionKey, c.key);
        EXPECT_EQ(p.followUp, c.followUp);
    }
}

// A WayBoard whose byte 9 is 3 shows SD card, NorthBoard, GPS, navigation and save to SD; in
// limited link mode, only navigation stays on among those checked. A SpinBoard 102 seen through
// the HelmBoard gets " !!!" and sbWarned, while 103 does not.
TEST(BoardVersions, WayBoardFeaturesAndSpinBoardWarning)
{
    VersionPlan p = PlanVersion(2, rec({2, 3, 11, 3, 0, 0, 0, 0, 0, 3}), false);
    EXPECT_TRUE(p.sdCardShown && p.northBoardShown && p.gpsEnabled && p.naviEnabled && p.saveToSdShown);
    p = PlanVersion(2, rec({2, 3, 11, 3, 0, 0, 0, 0, 0, 3}), true);
    EXPECT_FALSE(p.sdCardShown || p.northBoardShown || p.gpsEnabled);
    EXPECT_TRUE(p.naviEnabled);

    p = PlanVersion(1, rec({2, 5, 11, 3, 0, 0, 0, 0, 102}), false);
    EXPECT_EQ(p.sb, QString("V1.02 !!!"));
    EXPECT_TRUE(p.sbWarned);
    p = PlanVersion(1, rec({2, 5, 11, 3, 0, 0, 0, 0, 103}), false);
    EXPECT_EQ(p.sb, QString("V1.03"));
    EXPECT_FALSE(p.sbWarned);
}
