#pragma once

#include <QString>
#include <QStringList>

#include <array>

// Flashing a bootloader through an in-system programmer: the programmer
// tool's settings file, the chip words of the file's path and the tool's
// arguments. The window starts the tool; this part only decides what it gets.
namespace boardlink {

inline constexpr char kIspSettingsFile[] = "avrdude_programmer.txt";
inline constexpr char kIspSettingsSection[] = "avrdude-config";
// The tool's program file beside the program (else found on the path) and
// the name the terminal and the messages give it.
inline constexpr char kIspToolFile[] = "avrdude";
inline constexpr char kIspToolShownName[] = "avrdude.exe";
// A settings value is cut to this many characters.
inline constexpr int kIspMaxValueLength = 2047;
// The largest settings file read: its three values, even cut, are some 6 KB.
inline constexpr qint64 kIspMaxSettingsBytes = 64 * 1024;

struct IspSettings {
    QString Programmer = QStringLiteral("ponyser");
    QString Port;
    QString Parameter;
    // The file is larger than kIspMaxSettingsBytes: nothing of it was read.
    bool tooLarge = false;
    // The file is there but could not be read, or holds a line too long:
    // why. Nothing of it was read.
    QString readError;
};

// Reads "Programmer", "Port" and "Parameter" of the section "avrdude-config"
// (names in any case; a value trimmed, one pair of enclosing quotes removed,
// cut to kIspMaxValueLength). A missing file, section or key keeps its
// default; `defaultPort` is the port chosen for the frame protocol. A file
// over its limit keeps every default and sets `tooLarge`.
IspSettings ReadIspSettings(const QString &settingsPath, const QString &defaultPort);

// The chip words, searched case-sensitively in the full path; the first row
// whose word is found decides, the row without a word when none is.
struct IspPartRow {
    const char *word;      // nullptr: none of the words
    const char *option;
};
struct IspFuseRow {
    const char *word;      // nullptr: none of the words
    const char *option;
    const char *boardText; // the terminal's line after "Datei: BOOTLOADER für "
};
// The two orders differ: a path with two words may take its part option and
// its fuses from different rows.
extern const std::array<IspPartRow, 5> IspPartTable;
extern const std::array<IspFuseRow, 4> IspFuseTable;
const IspPartRow &IspPartFor(const QString &path);
const IspFuseRow &IspFuseFor(const QString &path);

// Only a path that says "Boot" (case-sensitive, folders count) holds a bootloader.
bool IsBootloaderPath(const QString &path);

// The tool's command for one file.
struct IspCommand {
    QString settingsText;  // "-c " + Programmer + " -P " + Port + " " + Parameter
    QString partOption;    // ends with "flash:w:"
    QString fileName;      // the chosen file's name without its folder
    QString fuseOption;
    QString boardText;

    // The command line as the terminal shows it (without the tool's name).
    QString Text() const { return settingsText + partOption + fileName + fuseOption; }
    // The tool's arguments: the text split as a command line is, except that
    // "flash:w:" + the file's name stays one argument whatever it holds.
    QStringList Arguments() const;
};

IspCommand BuildIspCommand(const IspSettings &settings, const QString &path);

// Copies the chosen file beside the program under its own name and returns
// the folder the tool runs in, where a file of that name holds the chosen
// file's bytes. A file already lying there is never replaced or deleted:
// when it holds other bytes (or the copy fails) the tool runs in the chosen
// file's own folder instead, so it never flashes a stale file.
QString PlaceIspCopy(const QString &path);

// The tool's program file: beside the program when it is there, else the one
// on the system path; when neither exists, the path beside the program (its
// start then fails).
QString IspToolPath();

} // namespace boardlink
