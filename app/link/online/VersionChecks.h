#pragma once

#include "VersionList.h"

#include <QString>
#include <QStringList>

#include <functional>

// The version checks the hub asks when a board reports its version: does the
// downloaded list know a newer version, and is there a firmware notice for
// exactly this version. Data only; the window shows the boxes.
namespace online {

// The translated key "CheckForOnlineUpdates" switches both checks off when it
// reads exactly "NO".
bool ChecksSwitchedOff(const QString &checkKeyTranslation);

// A line of "SV-Firmware-Notice.txt" for a board ("HB", "WB", "SB"): the
// fields of its data, split at runs of ';'.
struct NoticeLine {
    Version version;
    QString textDe, textEn, addressDe, addressEn;
};
enum class NoticeRead { Skip, Unreadable, Read };
NoticeRead ReadNoticeLine(const QString &line, const QString &boardCode, NoticeLine &out);

// The box of a notice: its text ('$' as line breaks, the translated question
// behind it) and the address Yes opens.
struct NoticeBox {
    QString text;
    QString address;
};
NoticeBox LayOutNotice(const NoticeLine &n, bool english, const QString &questionTranslation);

// What the checks show; the window answers with boxes.
struct NoticeUi {
    // The plain box with a line whose version does not read.
    std::function<void(const QString &rawLine)> showRaw;
    // The warning with Yes and No; Yes opens `address`.
    std::function<void(const QString &text, const QString &address)> warn;
};

struct CheckContext {
    QString checkKeyTranslation;   // translation of "CheckForOnlineUpdates"
    bool english = false;          // the translated help path contains "/en"
    QString questionTranslation;   // translation of the open-page question
};

bool ShowFirmwareNotice(const QStringList &notices, const CheckContext &ctx, const NoticeUi &ui,
                        const QString &boardCode, int major, int minor, int patch);

bool CheckNewestVersion(const NewestVersions &newest, const QStringList &notices, const CheckContext &ctx,
                        const NoticeUi &ui, const QString &product, int major, int minor, int patch);

} // namespace online
