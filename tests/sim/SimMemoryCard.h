#pragma once

#include "SimFrameCodec.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace sim {

// The WayBoard's memory card: an in-memory FAT card with folders and 8.3
// files, reached through requests 'f' and answered with 'F':
//   1 / 2            first / next entry of the current folder: [sub, name 13, attributes, size u32]
//   3                current folder: [3, "/" or "/DIR/SUB", 0]
//   4, 10..13        change folder, delete, remove folder, make folder, parent: [sub, done]
//   5 level path     open for reading: [5, opened, size u32]
//   6 block off u32  one block from the offset: [6, block, length u16, data]
//   7                close: [7]
//   8 0 size path    open for writing: [8, largest block u16 (0: not created)]
//   9 0 len data     write: [9, 1]
//   14               dictionary: [14, count, count x 16 bytes]
//   15 speed u16     [15];   16 ping: [16]
// With no card or running motors every file request gets [0xFF, 1 or 2].
class SimMemoryCard {
public:
    using Sender = std::function<void(char letter, const QByteArray &payload)>;

    SimMemoryCard();   // a small card to try things with

    // Paths in capitals from the root: "/LOGS/FLIGHT01.GPX".
    std::map<QByteArray, QByteArray> Files;
    std::set<QByteArray> Folders;   // "/" always
    QByteArray Cwd = "/";
    void Clear();
    void AddFile(const QByteArray &path, const QByteArray &data);

    int ReadBlockSize = 512;
    int WriteBlockSize = 256;
    bool NoCard = false;
    bool MotorsRunning = false;
    std::set<int> SilentRequests;   // sub-commands left unanswered
    std::set<int> HeldRequests;     // sub-commands answered only at SendHeld (late answers)
    std::size_t HeldCount() const { return m_held.size(); }
    void SendHeld();
    std::vector<QByteArray> Words;  // the compression dictionary
    std::vector<QByteArray> Requests;
    std::vector<qint64> RequestTimesMs;   // when each request came, on a monotonic clock

    // Handles 'f'; false for any other letter.
    bool Handle(const SimFrame &f, const Sender &send);

    // Compresses raw bytes with the dictionary: ESC and the word's number + 1.
    QByteArray Compress(const QByteArray &raw) const;

private:
    QByteArray resolve(const QByteArray &name) const;
    std::vector<std::pair<QByteArray, bool>> entries() const;   // names in the current folder, folder flag

    std::vector<std::pair<QByteArray, bool>> m_listing;
    std::size_t m_next = 0;
    QByteArray m_readPath;
    bool m_readCompressed = false;
    QByteArray m_writePath;
    std::vector<std::function<void()>> m_held;
};

} // namespace sim
