// The set checksum against Python's CRC-CCITT.
#include "SettingsFixture.h"

using namespace settingstest;

// Four sets are checked: sets[0] stays all zero, sets[1] is all 0xFF, and sets[2] and sets[3] are
// random from seed 16. Each set goes to Python as hex, and the script prints one decimal crc_hqx
// per line, started from 0xFFFF.
TEST(ParamSetCrc, EqualsPythonsCrcHqxStartedWithFFFF)
{
    std::vector<settings::ParamSet> sets(4);
    sets[1].fill(0xFF);
    QRandomGenerator rng(16);
    for (std::size_t k = 2; k < sets.size(); ++k)
        for (auto &b : sets[k])
            b = std::uint8_t(rng.bounded(256));
    QStringList args;
    for (const auto &s : sets)
        args << bytesOf(s).toHex();
    const QList<QByteArray> expected =
        python("import binascii, sys\nfor h in sys.argv[1:]: print(binascii.crc_hqx(bytes.fromhex(h), 0xFFFF))", args)
            .split('\n');
    // There is one output line per set, so expected[k] lines up with sets[k].
    ASSERT_EQ(expected.size(), qsizetype(sets.size()));
    for (std::size_t k = 0; k < sets.size(); ++k)
        EXPECT_EQ(settings::ParamSetCrc(sets[k]), expected[qsizetype(k)].trimmed().toUInt()) << "set " << k;
}

TEST(ParamSetCrc, AnySingleChangedByteChangesIt)
{
    settings::ParamSet s{};
    QRandomGenerator rng(7);
    for (auto &b : s)
        b = std::uint8_t(rng.bounded(256));
    const std::uint16_t base = settings::ParamSetCrc(s);
    // Every byte position is flipped at its lowest bit, at its highest bit and as a whole byte,
    // and each change must move the checksum away from base.
    for (std::size_t i = 0; i < s.size(); ++i) {   // the set number, the revision and the board-only bytes too
        for (int flip : {0x01, 0x80, 0xFF}) {
            settings::ParamSet t = s;
            t[i] ^= std::uint8_t(flip);
            EXPECT_NE(settings::ParamSetCrc(t), base) << "byte " << i << " ^ " << flip;
        }
    }
}
