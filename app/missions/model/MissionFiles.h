#pragma once

#include "MissionPoints.h"

#include <QByteArray>

#include <optional>

class QDateTime;

// Mission files: the WPL file (an INI text file, the format the WayBoard's
// tools and the online exchange share) and the CSV export.
namespace missions {

// The WPL file version written; versions 3 and 4 are read (3 wrote -1 where
// 4 writes 121 for a camera aimed at the POI).
constexpr int kWplVersion = 4;

// The largest WPL file read: a mission of kMaxPoints points as the list
// writes it is about 75 KB; the rest is room for longer values and for points
// beyond a mission's end, which are left out. A larger file is refused before
// it is read.
constexpr qint64 kMaxWplFileBytes = 1 << 20;

struct WplContent {
    // Unreadable: a line far longer than any of the format ended the read,
    // or the file is there but could not be read;
    // TooLarge: the file is larger than kMaxWplFileBytes.
    enum Status { Ok, Incompatible, BadPoint, Unreadable, TooLarge } status = Ok;
    // Why a point failed: a value that is no number, a point type the list
    // does not know, a point without its position, or a point the file
    // announced but does not hold.
    enum class Fault { None, NotANumber, NoPointType, NoPosition, NoPoint } fault = Fault::None;
    QString mapFile;          // "Mapfile" as the file holds it
    MissionPoints points;     // every point read; empty unless the file is Ok
    int badPoint = 0;         // number of the point that failed (from 1)
    QString badKey;           // its key ("Altitude"), or its section for a missing point
    QString badValue;         // the value that is no number
    int leftOut = 0;          // points announced beyond kMaxPoints
    qint64 badLine = 0;       // the line that made the file Unreadable (from 1)
    QString readError;        // or the system's reason why it could not be read
    QString path;             // the file read
};

// Reads and checks a whole WPL file: at most kMaxPoints points, defaults for
// missing values other than the position. A point that fails leaves no
// points at all, so a list is replaced whole or not at all.
WplContent ReadWpl(const QString &path);

// What the list says after a read: the fault, naming the point and its key
// (for a file that is BadPoint), the line (Unreadable) or the file and the
// limit (TooLarge), or the count read
// and how many points a full list left out.
QString WplFaultText(const WplContent &content);
QString WplReadText(const WplContent &content);

// A WPL file's text. `mapFile` is stored without its folder, whatever
// characters it holds (it reads back as it was). The file is Windows-1252: a
// cell with a character it has no code for is left out and `refused` names
// the first such character and its point (empty when none).
QByteArray WplText(const MissionPoints &mission, const QString &mapFile, QString *refused = nullptr);
// Where the first cell a file cannot hold lies: the point (from 0) and its
// column.
struct CellPlace {
    int point = 0;
    int column = 0;
};
std::optional<CellPlace> FirstCellOutsideCp1252(const MissionPoints &mission);
// Writes a WPL file in place of any file of that name; the old file stays
// whole when the write fails, and `error` gets the system's reason. A text
// the file cannot hold (see WplText) is not written, and `error` says why;
// so for a kept plan and the CSV export.
bool WriteWpl(const QString &path, const MissionPoints &mission, const QString &mapFile, QString *error = nullptr);

// Where points no file holds are kept when a command replaces them without a
// question: "Plan_<date>_<time>.wpl" in `folder`.
QString KeptPlanPath(const QString &folder, const QDateTime &when);
// Writes the WPL file of such points at `path`, or with "_2", "_3" ... added
// before the extension while that name is taken, and never over a file, not
// even one another instance made meanwhile. `path` becomes the name written.
bool WriteKeptPlan(QString &path, const MissionPoints &mission, const QString &mapFile, QString *error = nullptr);

// The CSV export: a header line and one line per point, every value quoted,
// CR LF line ends.
QByteArray CsvText(const MissionPoints &mission, QString *refused = nullptr);
bool WriteCsv(const QString &path, const MissionPoints &mission, QString *error = nullptr);

// The file-name part of a stored map name ("maps\\x.jpg", "../x.jpg" and
// "/tmp/x.jpg" all give "x.jpg"; empty when no name is left), blanks kept.
QString BareFileName(const QString &name);
// The map picture a WPL file names: that file name in the WPL file's own
// folder, never outside it. Empty when the file names none.
QString MapFileBeside(const QString &wplPath, const QString &mapFile);

// Moves every point by the same offset in degrees so that the first point
// lies on the target (rounded up to 1e-7 degree, as a point added there);
// every position is kept to 7 decimals, a longitude past the date line comes
// round into -180 .. 180. A point moved past a pole, or a position that is
// no number, leaves the mission as it was.
struct ShiftResult {
    enum Status { Ok, NotANumber, PastPole } status = Ok;
    int point = 0;        // the point that failed (from 1)
    QString latitude;     // where a point past a pole would lie
    bool ok() const { return status == Ok; }
};
ShiftResult ShiftMission(MissionPoints &mission, double targetLat, double targetLon);
// Why a template was not moved, naming the point.
QString ShiftFaultText(const ShiftResult &result);

} // namespace missions
