#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

namespace boardlink {

class Bootloader;

// The LensBoard keeps 1024 bytes of settings in its EEPROM; a ".cid" file
// holds exactly these bytes in address order, nothing else.
constexpr std::uint32_t kLensBoardDataSize = 1024;

// The first 1024 bytes of a Lens-Board data file. Empty, with `reason` set,
// when the file cannot be read or holds fewer bytes: the board would
// otherwise get bytes the file does not define.
QByteArray ReadLensBoardFile(const QString &path, QString *reason);

// The bootloader moves whole blocks only: a block size that does not divide
// the 1024 bytes would leave a part of the data out.
bool LensBoardBlockSizeFits(std::int32_t blockSize);

// The two commands, each a complete bootloader dialogue: connect without a
// file-name check, read or write the EEPROM unless the chip is an ARM board
// (types 3 and 6), then "Reset..." and the bootloader left twice. Both hold
// the raw-dialogue mark from start to end (file dialogs included) and do
// nothing while another dialogue holds it.
// The export saves through the environment's save dialog.
void ExportLensBoardData(Bootloader &boot);
// The import asks `chooseFile` for the file (empty: cancelled) and refuses a
// file ReadLensBoardFile does not accept in an error box, before the board
// is touched; otherwise it writes the 1024 bytes in EEPROM mode.
void ImportLensBoardData(Bootloader &boot, const std::function<QString()> &chooseFile);

} // namespace boardlink
