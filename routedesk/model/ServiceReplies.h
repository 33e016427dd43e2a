#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The replies of the Route-Desk service: comma-separated element lists, a "#"
// in front of an error text, "OK" for an accepted upload.
namespace routedesk {

// Splits a reply into elements: "," separates them; an element in double
// quotes keeps commas and blanks ("" inside stands for one quote); outside
// quotes blanks and control characters separate too and are skipped before
// an element; ",," gives an empty element, a "," at the very end an empty
// last one. A NUL character ends the text.
QStringList SplitElements(QStringView reply);

// The error marker: a reply whose first character is "#".
bool IsErrorReply(QStringView reply);

// One stored file of the list reply.
struct FileRow {
    QString title;
    QString points;
    QString date;
    QString fileNumber;
};

struct ListReply {
    enum Result { Ok, Failed, BadFormat, Refused };
    Result result = Failed;
    QList<FileRow> rows;
};

// get_fields.php: the status element "0", then four per file. An empty reply
// or one with "#" first is Failed; no element at all, or a count that is no
// multiple of four after the status, is BadFormat; another status (the
// service's words, "Invalid key for user ...") is Refused.
ListReply ParseListReply(QStringView reply);

struct DownloadReply {
    enum Result { Ok, Failed, Refused, Empty };
    Result result = Failed;
    QStringList lines;   // the WPL file's lines
};

// get_wpl.php: "0" first, then the file's lines. "#" first or empty is
// Failed; another first element (an HTML page, say) is Refused; "0" without
// a line that holds more than blanks is Empty.
DownloadReply ParseDownloadReply(QStringView reply);

// A refusal as the user is shown it: its blanks and line ends as single
// blanks, at most kShownReplyChars characters (an HTML page can be long).
inline constexpr qsizetype kShownReplyChars = 300;
QString ShownRefusal(QStringView reply);

// edit_wpl.php: the path of the editor page, its second element. None for an
// error reply or one with fewer than two elements.
std::optional<QString> EditPagePath(QStringView reply);

// put_wpl.php: exactly "OK".
inline bool UploadAccepted(QStringView reply) { return reply == QLatin1String("OK"); }

// Blanks and control characters removed from both ends.
QString TrimBlanks(QStringView text);

} // namespace routedesk
