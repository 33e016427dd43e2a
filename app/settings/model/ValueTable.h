#pragma once

#include <array>
#include <cstdint>

// Which byte of a parameter set each editor control and each parameter-file
// key holds. One table serves the conversions and the files.
namespace settings {

// A value control's kind, its Tag.
enum class ValueKind : std::uint8_t {
    Number = 0,       // the byte as a number 0..255
    NumberPoti = 1,   // 0..247 as a number, 248..255 as poti 8..1
    List = 2,         // the byte is the item index; 248..255 as poti 8..1
};

struct ParamByteRow {
    int byte;               // offset in the ParamSet
    const char *control;    // the control that shows it (empty for the flag bytes)
    ValueKind kind;
    const char *section;    // its place in a parameter file
    const char *key;
    std::uint8_t def;       // what a file without the key yields
    int scale;              // the control shows byte x scale
    bool hidden;            // not visible in the editor
};

constexpr int kValueCount = 123;
constexpr int kChannelCount = 12;

// The 123 value controls in set order: index i holds byte 15 + i.
extern const std::array<ParamByteRow, kValueCount> ValueTable;
// The channel map: index j holds byte 2 + j. Tag 0 (Nick, Roll, Gas, Gier)
// stores item index + 1, Tag 1 (Poti 1..8) the item index.
extern const std::array<ParamByteRow, kChannelCount> ChannelTable;
// The flag bytes, kept whole in a file.
extern const std::array<ParamByteRow, 5> FlagByteTable;

// The row of a byte that has a file key, or nullptr.
const ParamByteRow *FindParamByte(int byte);
// The value-table index of a control name, -1 when it is none.
int ValueIndex(const char *control);

// One flag bit and the check box, radio button, arrow or LED that holds it.
struct FlagBit {
    int byte;
    int bit;
    const char *control;
};
// Bytes 14, 163, 164 (bits 0-2), 165 and 166.
extern const std::array<FlagBit, 35> FlagBits;

// Parameter files: the keys in the order a file is written.
constexpr int kFileName = -1;         // Setup/Name: bytes 167..178
constexpr int kFileIniVersion = -2;   // Setup/IniVersion
constexpr int kParamFileVersion = 5;
struct FileKey {
    int byte;                          // a row of the tables, or kFileName / kFileIniVersion
    const char *writeOnlySection;      // set: an extra copy written there, never read
};
extern const std::array<FileKey, 143> ParamFileLayout;
// The largest parameter file read: the program writes about 4 KB (143 short
// keys); the rest leaves room for keys other tools add, and refuses a file
// no parameter set can fill before it is read.
constexpr qint64 kMaxParamFileBytes = 256 * 1024;

} // namespace settings
