#pragma once

#include "link/protocol/ProgramVersion.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// The boards' version record and what the hub makes of it, without widgets.
namespace hub {

constexpr std::uint8_t kProtocolMajor = 11;
using ::kProgramVersion;
// The translation key of the help pages' language part: its translation is
// the path segment of the language's pages (untranslated the English ones).
inline const QString HelpPathText = QStringLiteral("help/en/");

struct BoardVersionInfo {
    std::array<std::uint8_t, 10> bytes{};
    static constexpr int kSize = 10;
    static std::optional<BoardVersionInfo> Parse(const std::uint8_t *data, int size);

    std::uint8_t Major() const { return bytes[0]; }
    std::uint8_t Minor() const { return bytes[1]; }
    std::uint8_t ProtocolMajor() const { return bytes[2]; }
    std::uint8_t Patch() const { return bytes[4]; }
    std::uint8_t SpinBoard() const { return bytes[8]; }
    std::uint8_t Features() const { return bytes[9]; }
    // Describes the board behind the sender.
    bool Relayed() const { return bytes[5] == 0xFF && bytes[6] == 0xFF; }
    bool NoVersion() const { return bytes[0] == 0xFF; }
    bool HasSpinBoard() const { return bytes[8] != 0 && bytes[8] != 0xFF; }
};

// "V2.05b"
QString VersionText(std::uint8_t major, std::uint8_t minor, std::uint8_t patch);
inline QString VersionText(const BoardVersionInfo &v) { return VersionText(v.Major(), v.Minor(), v.Patch()); }
// SpinBoard byte 102 -> "V1.02"
QString SpinBoardText(std::uint8_t v);
// SpinBoard versions that are shown in red with " !!!".
bool SpinBoardWarned(std::uint8_t v);

// "V2.22a" -> major 2, minor 22, patch 0; a text that does not parse gives patch 0.
struct ProgramVersion { int major = 0, minor = 0, patch = 0; };
ProgramVersion ParseProgramVersion(const QString &text);

// A version label's new text: nullopt leaves it as it is.
using LabelText = std::optional<QString>;

// Which board's firmware is compared with the online list.
enum class NewestCheck { None, HelmDirect, HelmRelayed, WayBoard };

// What one version record does to the hub, decided from the sender's address.
struct VersionPlan {
    bool incompatible = false;            // stop polling, "INCOMPATIBLE", warning
    std::optional<bool> settingsEnabled;  // "Settings..."
    bool motorTabShown = false;
    LabelText hb, wb, sb;
    bool sbWarned = false;                // red with " !!!" (only with sb set)
    bool setVersionKey = false;
    bool sdCardShown = false, northBoardShown = false, gpsEnabled = false, naviEnabled = false;
    bool saveToSdShown = false;           // mission list's memory-card items
    NewestCheck newest = NewestCheck::None;
    bool spinNoticeDirect = false, spinNoticeRelayed = false;
    // 'v' with one byte to an address after the 5 s wait.
    std::optional<std::pair<std::uint8_t, std::uint8_t>> followUp;
};

VersionPlan PlanVersion(std::uint8_t address, const BoardVersionInfo &v, bool gsmLinkMode);

} // namespace hub
