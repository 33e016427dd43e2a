/*
 * Turns the boards' 10-byte version record into texts and a VersionPlan. Parse copies the raw
 * bytes, and the text helpers format board versions. ParseProgramVersion reads the program's own
 * version text. PlanVersion decides, by the sender's address, which labels, menu items, online
 * checks and follow-up query the record changes.
 */
#include "BoardVersions.h"

#include <QRegularExpression>

#include <cstring>

namespace hub {

std::optional<BoardVersionInfo> BoardVersionInfo::Parse(const std::uint8_t *data, int size)
{
    // Rejects null or short input; any bytes after the first 10 are ignored.
    if (!data || size < kSize)
        return std::nullopt;
    BoardVersionInfo v;
    std::memcpy(v.bytes.data(), data, kSize);
    return v;
}

QString VersionText(std::uint8_t major, std::uint8_t minor, std::uint8_t patch)
{
    // Example: 1, 12, 0 gives "V1.12a", since the patch counts from 'a'.
    return QStringLiteral("V%1.%2%3").arg(major).arg(minor, 2, 10, QChar('0')).arg(QChar(char('a' + patch)));
}

QString SpinBoardText(std::uint8_t v)
{
    // Example: 215 gives "V2.15" and 7 gives "V0.07".
    return QStringLiteral("V%1.%2").arg(v / 100).arg(v % 100, 2, 10, QChar('0'));
}

bool SpinBoardWarned(std::uint8_t v) { return v == 100 || v == 102; }

ProgramVersion ParseProgramVersion(const QString &text)
{
    ProgramVersion p;
    // The minor part must be exactly two digits, and text that does not match gives all zeros. The
    // third character is a patch only when it is a lower-case letter, so "V2.22" and "V2.22A" both
    // give patch 0.
    static const QRegularExpression re(QStringLiteral("^V(\\d+)\\.(\\d\\d)(.?)"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return p;
    p.major = m.captured(1).toInt();
    p.minor = m.captured(2).toInt();
    const QString letter = m.captured(3);
    if (!letter.isEmpty() && letter[0] >= 'a' && letter[0] <= 'z')
        p.patch = letter[0].unicode() - 'a';
    return p;
}

VersionPlan PlanVersion(std::uint8_t a, const BoardVersionInfo &v, bool gsmLinkMode)
{
    VersionPlan p;
    // Only addresses 1, 2, 3 and 5 are compared with protocol major 11; a record from any other
    // address is never incompatible.
    p.incompatible = (a == 1 || a == 2 || a == 3 || a == 5) && v.ProtocolMajor() != kProtocolMajor;
    if (a == 1 || a == 5) {
        // An incompatible board keeps its settings button disabled.
        p.settingsEnabled = !gsmLinkMode && !p.incompatible;
        p.motorTabShown = true;
    } else if (p.incompatible) {
        p.settingsEnabled = false;
    }

    // Addresses 2 and 7 take this branch; any other address blanks wb here, although address 1 may
    // set it again below.
    if (a == 2 || a == 7) {
        if (v.Relayed()) {
            if (v.NoVersion()) {
                p.hb = QString();
            } else {
                p.hb = VersionText(v);
                if (v.HasSpinBoard()) {
                    p.sb = SpinBoardText(v.SpinBoard());
                    p.spinNoticeRelayed = true;
                }
                p.newest = NewestCheck::HelmRelayed;
            }
        } else {
            p.setVersionKey = true;
            if (!gsmLinkMode) {
                p.sdCardShown = true;
                p.northBoardShown = v.Features() & 1;
                p.gpsEnabled = v.Features() & 2;
            }
            p.naviEnabled = true;
            p.wb = VersionText(v);
            p.newest = NewestCheck::WayBoard;
            p.hb = QString();
            // Example: version 2.03 or 3.00 shows the memory-card items and plans the follow-up
            // pair (2, 1); version 2.02 does neither.
            if (v.Major() > 2 || (v.Major() == 2 && v.Minor() >= 3)) {
                p.saveToSdShown = true;
                p.followUp = std::make_pair(std::uint8_t(2), std::uint8_t(1));
            }
        }
    } else {
        p.wb = QString();
    }

    if (a == 1) {
        if (v.Relayed()) {
            p.wb = v.NoVersion() ? QString() : VersionText(v);
        } else {
            p.setVersionKey = true;
            // Feature bit 0 enables navigation and GPS and plans the follow-up pair (1, 2).
            if (v.Features() & 1) {
                p.naviEnabled = true;
                p.gpsEnabled = true;
                p.followUp = std::make_pair(std::uint8_t(1), std::uint8_t(2));
            }
            p.hb = VersionText(v);
            p.newest = NewestCheck::HelmDirect;
            if (v.HasSpinBoard()) {
                p.sb = SpinBoardText(v.SpinBoard());
                p.spinNoticeDirect = true;
                // Example: spin byte 102 gives "V1.02 !!!", while 101 gives plain "V1.01".
                p.sbWarned = SpinBoardWarned(v.SpinBoard());
                if (p.sbWarned)
                    *p.sb += QStringLiteral(" !!!");
            }
        }
    }
    return p;
}

} // namespace hub
