#pragma once

#include "FlashFileAge.h"

#include <QByteArray>
#include <QColor>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace boardlink {

// Size of the firmware memory image (0x89800 bytes).
constexpr std::uint32_t kFlashImageSize = 563200;

// Where the firmware-file reader reports: the terminal during an update.
struct HexReport {
    // Writes a text in a colour; the colour goes back to white afterwards.
    std::function<void(const QByteArray &text, const QColor &color)> Write;
    // Translation of a program text.
    std::function<QString(const QString &)> Tr;
    // Port open and no write failure pending: the error texts and "OK" are
    // written only then.
    std::function<bool()> CanReport;
};

// The firmware-file dialog: its title and the files it offers, HEX files and
// containers (see IsContainerFileName).
inline constexpr const char *kFirmwareFileFilter = "HEX-Datei (*.hex,*.hcx)|*.hex;*.hcx;*.svx*;*.SVX*";
inline QString FirmwareDialogTitle() { return QString::fromUtf8("\xC3\x9C" "ber Bootloader updaten..."); }

// A container file holds ".svx" or ".SVX" in its own name; the folders above
// it play no part.
bool IsContainerFileName(const QString &path);

// A container image is a row of records, each a 16-bit length (high byte
// first) and that many bytes: one or more records with bytes, then one record
// of length 0, last. The bootloader takes records from its 'C' until a record
// of length 0 and then takes commands again: a record of length 0 before the
// last would hand the bytes after it to the bootloader as commands, and an
// image without it would leave the bootloader taking the leave command as a
// record. What a container image holds wrong, and at which byte.
struct ContainerCheck {
    enum Fault {
        None,
        NoData,     // no record with a byte
        EarlyEnd,   // a record of length 0 before the last (at: its offset)
        RunsPast,   // a record that runs past the end (at: its offset)
        NoEnd,      // the records fill the bytes but the last has bytes
    };
    Fault fault = None;
    std::uint32_t at = 0;
    bool operator==(const ContainerCheck &) const = default;
};
ContainerCheck CheckContainer(const std::uint8_t *bytes, std::uint32_t size);

// Reads an Intel HEX file or an ".svx" container file into `image` (cleared
// to zero first, so nothing of an earlier file stays in the gaps) and sets
// `programSize`: the end of the highest data byte, or the number of
// container bytes. A file without a byte to flash is refused. Only a regular
// file is read: a FIFO, device or folder is refused at once. The file is read as it streams by, never held whole. A HEX
// line holds one record, or records that follow each other directly; lines
// end in CR LF, LF or CR, and blank lines are skipped. The file ends at its end-of-file record: what follows it
// is not read. Every record's checksum is tested, whatever its type, and
// every type but data has its byte count fixed (01: 0, 02 and 04: 2, 03 and
// 05: 4). Start addresses (03, 05) carry nothing into the image; a data
// record without bytes writes nothing wherever it points; records of unknown
// types are passed over and reported once per type with their number. False,
// after reporting why with the line number, when the file holds text that is
// no record, a record that is cut short, whose checksum fails or whose count
// does not fit its type, misses its end-of-file record, has two records that
// fill the same byte, or does not fit the image. A container is text of hex
// byte values apart by white space, and nothing else; its bytes must be a
// container image as CheckContainer takes it. A file changed while it was
// read when its state (FileState) after the reading differs from before it,
// or when it no longer holds the bytes read: it is refused, and
// `changedWhileRead` (when given) says so. `stateRead` (when given) gets the
// state of the file the bytes came from, nothing when it changed meanwhile.
bool ReadHexFile(const QString &fileName, std::uint8_t *image, std::uint32_t imageSize,
                 std::uint32_t &programSize, const HexReport &report, bool *changedWhileRead = nullptr,
                 std::optional<FileState> *stateRead = nullptr);

} // namespace boardlink
