#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace boardlink {

// One controller the bootloader can report in its answer to 't'.
struct BootloaderDevice {
    std::uint8_t DeviceCode;
    std::uint8_t DeviceVariant;
    const char *ControllerLine;        // written to the terminal as it stands
    std::uint8_t DeviceType;           // 1..13
    std::uint32_t MaxProgramSize;      // largest firmware accepted, in bytes
    std::vector<const char *> NamePatterns; // the file's path must hold one (none: any file)
};

// Searched from the top; the first row with both bytes equal wins.
const std::vector<BootloaderDevice> &BootloaderDeviceTable();
const BootloaderDevice *FindBootloaderDevice(std::uint8_t code, std::uint8_t variant);

// Case-sensitive: one of the row's patterns anywhere in the path (folders count).
bool FileNameFitsDevice(const BootloaderDevice &device, const QString &path);

// What the device type selects in the transfer.
bool IsArmDevice(int deviceType);        // 'X' before erase, long acknowledgement wait
bool UsesBlockCrc(int deviceType);       // CRC-16 trailer on every block
bool VerifiesByReadback(int deviceType); // read-back verification after programming
bool AnswersWordQuery(int deviceType);   // 'c' from loader version 5

} // namespace boardlink
