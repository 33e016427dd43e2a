/*
 * Holds the fixed table of controllers a bootloader can name, keyed by a device code and variant
 * byte pair, and the lookups on it. FindBootloaderDevice picks a row, FileNameFitsDevice checks a
 * firmware path against that row's patterns, and the four predicates turn the row's DeviceType
 * into the transfer's choices: erase prefix, block CRC, read-back and word query.
 */
#include "BootloaderTable.h"

namespace boardlink {

// Built once on first call and kept for the whole run, so the pointers FindBootloaderDevice hands
// out stay valid.
const std::vector<BootloaderDevice> &BootloaderDeviceTable()
{
    // The MEGA32 has 32 KiB of flash, of which the bootloader keeps the top
    // 2 KiB: its limit follows the rule of the other AVR rows.
    static const std::vector<BootloaderDevice> table = {
        {0x72, 0x00, "\n\rController: MEGA32", 1, 30720, {}},
        {0x74, 0x00, "\n\rController: MEGA644", 2, 63488, {"MEGA644"}},
        {0x7A, 0x00, "\n\rController: MEGA1284 (HelmBoard)", 7, 129024, {"MEGA1284"}},
        {0x7A, 0x01, "\n\rController: MEGA1284 (Telemetry)", 12, 129024, {"I2C_Telemetry"}},
        {0x7A, 0x03, "\n\rController: MEGA1284 (HB3.0)", 13, 129024, {"MEGA1284"}},
        {0x78, 0x00, "\n\rController: MEGA168 (NorthBoard)", 4, 260096, {"NorthBoard_MEGA168"}},
        {0x78, 0x01, "\n\rController: MEGA168 (Spin-Board2)", 8, 260096, {"Spin-Board_MEGA168"}},
        {0x78, 0x02, "\n\rController: MEGA168 (Spin-Board3)", 11, 260096, {"Spin-Board3_MEGA168"}},
        {0x72, 0x01, "\n\rController: MEGA328 (Beam-Board, Lens-Board)", 10, 522240, {"Beam-Board_MEGA328", "Lens-Board_MEGA328"}},
        {0x76, 0x00, "\n\rController: MEGA8 (Spin-Board)", 5, 129024, {"Spin-Board_MEGA8", "Rotor-Board_MEGA8"}},
        {0xE0, 0x00, "\n\rController: STR911 (WayBoard)", 3, 524288, {"Way-Board"}},
        {0x92, 0x21, "\n\rController: STR911FAM46 (WayBoard)", 3, 524288, {"Way-Board"}},
        {0xD0, 0x00, "\n\rController: STR911 (View-Board)", 6, 524288, {"RI-VOR"}},
        {0xF0, 0x00, "\n\rController: STM32F4 (View-Board)", 9, 1044480, {}},
    };
    return table;
}

const BootloaderDevice *FindBootloaderDevice(std::uint8_t code, std::uint8_t variant)
{
    // Linear scan in table order, and no two rows share a code and variant pair: 0x7A with variant
    // 0x01 yields the type 12 row, while 0x7A with variant 0x02 yields nullptr.
    for (const BootloaderDevice &d : BootloaderDeviceTable())
        if (d.DeviceCode == code && d.DeviceVariant == variant)
            return &d;
    return nullptr;
}

bool FileNameFitsDevice(const BootloaderDevice &device, const QString &path)
{
    // Rows without patterns, such as types 1 and 9, take any file.
    if (device.NamePatterns.empty())
        return true;
    for (const char *p : device.NamePatterns)
        if (path.contains(QLatin1String(p), Qt::CaseSensitive))
            return true;
    return false;
}

bool IsArmDevice(int t) { return t == 3 || t == 6 || t == 9; }
// Exactly the complement of VerifiesByReadback, so each type gets one check: type 4 is checked by
// read-back, type 3 by block CRC.
bool UsesBlockCrc(int t) { return !(t == 1 || t == 2 || t == 4 || t == 5); }
bool VerifiesByReadback(int t) { return t == 1 || t == 2 || t == 4 || t == 5; }
bool AnswersWordQuery(int t) { return t == 7 || t == 8 || t == 10 || t == 11 || t == 12 || t == 13; }

} // namespace boardlink
