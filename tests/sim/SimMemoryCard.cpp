/*
 * Simulates a memory card in memory, answering 'F' to each 'f' sub-command. Handle logs every
 * request and its time. Then it stays silent, queues the answer until SendHeld, or sends it at
 * once. Calls must come in order: a listing starts with 1 and goes on with 2, sub 5 opens the file
 * that 6 reads, and sub 8 opens the file that 9 appends to. All names are upper-cased and resolved
 * against Cwd.
 */
#include "SimMemoryCard.h"

#include <QDeadlineTimer>
#include <QList>

#include <cctype>

namespace sim {

namespace {

// Reads up to 4 bytes little-endian. Bytes past the end count as zero, so a short payload gives a
// smaller value instead of a read out of range. Example: 0x34 0x12 read as 2 bytes gives 0x1234.
std::uint32_t le(const QByteArray &b, int at, int bytes)
{
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        if (at + i < b.size())
            v |= std::uint32_t(std::uint8_t(b[at + i])) << (8 * i);
    return v;
}

void appendLE(QByteArray &b, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

// Returns the text from `at` up to the first NUL, or to the end when there is none.
QByteArray zeroText(const QByteArray &b, int at)
{
    const qsizetype end = b.indexOf('\0', at);
    return b.mid(at, end < 0 ? -1 : end - at);
}

// Checks an 8.3 name: at most one dot, a base of 1..8 characters, an extension of up to 3, and
// only letters, digits, '.', '_', '-' and '~'. Example: "FLIGHT01.GPX" passes; "LONGNAME01.TXT"
// fails on its 10-character base.
bool fatName(const QByteArray &name)
{
    const QList<QByteArray> parts = name.split('.');
    if (parts.size() > 2 || parts[0].isEmpty() || parts[0].size() > 8 || (parts.size() == 2 && parts[1].size() > 3))
        return false;
    for (char c : name)
        if (!(std::isalnum(std::uint8_t(c)) || c == '.' || c == '_' || c == '-' || c == '~'))
            return false;
    return true;
}

// Example: "/LOGS/A.GPX" gives "/LOGS". "/LOGS", whose slash is at index 0, and a name with no
// slash both give "/".
QByteArray parentOf(const QByteArray &path)
{
    const qsizetype cut = path.lastIndexOf('/');
    return cut <= 0 ? QByteArray("/") : path.left(cut);
}

} // namespace

SimMemoryCard::SimMemoryCard()
{
    Clear();
    QByteArray readme = "Simulated WayBoard memory card\r\n";
    AddFile("/README.TXT", readme);
    QByteArray track = "<?xml version=\"1.0\"?>\r\n<gpx><trk><trkseg>\r\n";
    // The track repeats the dictionary words 40 times, so compressed reads have something to
    // shorten.
    for (int i = 0; i < 40; ++i)
        track += "<trkpt lat=\"47." + QByteArray::number(100000 + i) + "\" lon=\"8." + QByteArray::number(500000 + i)
                 + "\"><ele>" + QByteArray::number(400 + i) + "</ele></trkpt>\r\n";
    track += "</trkseg></trk></gpx>\r\n";
    AddFile("/LOGS/FLIGHT01.GPX", track);
    AddFile("/WPL/MISSION1.WPL", "[General]\r\nFileVersion=3\r\nNumberOfWaypoints=0\r\n");
    Words = {"<trkpt lat=\"", "\" lon=\"", "<ele>", "</ele>", "</trkpt>"};
}

void SimMemoryCard::Clear()
{
    Files.clear();
    Folders = {"/"};
    Cwd = "/";
}

void SimMemoryCard::AddFile(const QByteArray &path, const QByteArray &data)
{
    // Keys are upper-case, so they match what resolve produces.
    const QByteArray p = path.toUpper();
    // Every ancestor except the root becomes a folder: "/LOGS/FLIGHT01.GPX" adds "/LOGS".
    for (QByteArray d = parentOf(p); d != "/"; d = parentOf(d))
        Folders.insert(d);
    Files[p] = data;
}

QByteArray SimMemoryCard::resolve(const QByteArray &name) const
{
    QByteArray n = name.toUpper();
    n.replace('\\', '/');
    // A relative name starts from the parts of Cwd, an absolute one from nothing. Example: Cwd
    // "/LOGS" and "../wpl/x" give ["", "LOGS"]; ".." drops "LOGS", then WPL and X are added,
    // giving "/WPL/X".
    QList<QByteArray> parts = (n.startsWith('/') ? QByteArray() : Cwd).split('/');
    for (const QByteArray &part : n.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            // Trailing empty parts are stripped first, so ".." at the root leaves nothing and
            // resolves to "/".
            while (!parts.isEmpty() && parts.last().isEmpty())
                parts.removeLast();
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    QByteArray out;
    for (const QByteArray &part : parts)
        if (!part.isEmpty())
            out += '/' + part;
    // An empty result means the root.
    return out.isEmpty() ? QByteArray("/") : out;
}

std::vector<std::pair<QByteArray, bool>> SimMemoryCard::entries() const
{
    std::vector<std::pair<QByteArray, bool>> list;
    // Folders come first, then files, each in sorted set/map order, as bare names.
    for (const QByteArray &d : Folders)
        if (d != "/" && parentOf(d) == Cwd)
            list.emplace_back(d.mid(d.lastIndexOf('/') + 1), true);
    for (const auto &[path, data] : Files)
        if (parentOf(path) == Cwd)
            list.emplace_back(path.mid(path.lastIndexOf('/') + 1), false);
    return list;
}

QByteArray SimMemoryCard::Compress(const QByteArray &raw) const
{
    QByteArray out;
    for (qsizetype i = 0; i < raw.size();) {
        bool matched = false;
        for (std::size_t w = 0; w < Words.size(); ++w) {
            // Words are tried in order and the first match wins. Example: "<ele>400" becomes 27,
            // 3, "400".
            if (raw.mid(i, Words[w].size()) == Words[w]) {
                out.append(char(27));
                // The word's index plus one, so the first word is 1.
                out.append(char(w + 1));
                i += Words[w].size();
                matched = true;
                break;
            }
        }
        if (!matched)
            out.append(raw[i++]);
    }
    return out;
}

bool SimMemoryCard::Handle(const SimFrame &f, const Sender &send)
{
    if (f.letter != 'f' || f.payload.isEmpty())
        return false;
    const QByteArray &p = f.payload;
    const int sub = std::uint8_t(p[0]);
    Requests.push_back(p);
    // Milliseconds on the monotonic clock.
    RequestTimesMs.push_back(QDeadlineTimer::current().deadline());
    // A silent sub-command is still logged but gets no answer.
    if (SilentRequests.count(sub))
        return true;
    const bool held = HeldRequests.count(sub) != 0;
    // A held answer is queued with copies of send and the answer, because the reference parameter
    // does not outlive this call.
    auto reply = [&](QByteArray answer) {
        if (held)
            m_held.push_back([send, answer] { send('F', answer); });
        else
            send('F', answer);
    };
    auto status = [&](bool done) { reply(QByteArray(1, char(sub)) + char(done ? 1 : 0)); };
    // Speed and ping get answers even with no card or with motors running.
    if (sub == 15 || sub == 16) {
        reply(QByteArray(1, char(sub)));
        return true;
    }
    if (NoCard || MotorsRunning) {
        // Error byte 1 means no card and 2 means motors running; NoCard wins if both hold.
        reply(QByteArray("\xFF", 1) + char(NoCard ? 1 : 2));
        return true;
    }
    switch (sub) {
    case 1:
    case 2: {
        // Sub 1 snapshots the folder and rewinds; sub 2 goes on from m_next. Past the end, the
        // answer is an all-NUL name, attribute 0x20 and size 0.
        if (sub == 1) {
            m_listing = entries();
            m_next = 0;
        }
        QByteArray a(1, char(sub));
        QByteArray name(13, '\0');
        bool folder = false;
        std::uint32_t size = 0;
        if (m_next < m_listing.size()) {
            const auto &[n, isFolder] = m_listing[m_next++];
            // Names are cut to 12 bytes, so the 13th stays NUL.
            name.replace(0, std::min<qsizetype>(n.size(), 12), n.left(12));
            folder = isFolder;
            if (!folder)
                size = std::uint32_t(Files[(Cwd == "/" ? QByteArray() : Cwd) + '/' + n].size());
        }
        a += name;
        a.append(char(folder ? 0x10 : 0x20));
        appendLE(a, size, 4);
        reply(a);
        break;
    }
    case 3:
        reply(QByteArray(1, char(3)) + Cwd + '\0');
        break;
    case 4: {
        const QByteArray target = resolve(zeroText(p, 1));
        // Only an existing folder is accepted; on failure Cwd is unchanged.
        const bool ok = Folders.count(target) > 0;
        if (ok)
            Cwd = target;
        status(ok);
        break;
    }
    case 13:
        // parentOf("/") is "/", so going up from the root stays at the root.
        Cwd = parentOf(Cwd);
        status(true);
        break;
    case 5: {
        // Level byte 2 selects dictionary-compressed blocks.
        m_readCompressed = le(p, 1, 1) == 2;
        const QByteArray path = resolve(zeroText(p, 2));
        const bool ok = Files.count(path) > 0;
        // A failed open clears m_readPath, so a later sub 6 gets empty blocks.
        m_readPath = ok ? path : QByteArray();
        QByteArray a(1, char(5));
        a.append(char(ok ? 1 : 0));
        appendLE(a, ok ? std::uint32_t(Files[path].size()) : 0, 4);
        reply(a);
        break;
    }
    case 6: {
        const std::uint8_t block = std::uint8_t(le(p, 1, 1));
        const std::uint32_t offset = le(p, 2, 4);
        // The offset counts raw bytes, and the block number is only echoed. Each block is
        // compressed on its own, so a word split across two blocks stays raw. The length field
        // gives the bytes actually sent.
        QByteArray data = Files.count(m_readPath) ? Files[m_readPath].mid(offset, ReadBlockSize) : QByteArray();
        if (m_readCompressed)
            data = Compress(data);
        QByteArray a(1, char(6));
        a.append(char(block));
        appendLE(a, std::uint32_t(data.size()), 2);
        reply(a + data);
        break;
    }
    case 7:
        m_readPath.clear();
        m_writePath.clear();
        reply(QByteArray(1, char(7)));
        break;
    case 8: {
        // The path starts at byte 6, after the sub, a 0 byte and the 4-byte size; the size is not
        // used.
        const QByteArray path = resolve(zeroText(p, 6));
        // The parent folder must exist, the path must not be a folder, and the name must pass the
        // 8.3 check. An existing file is emptied.
        const bool ok = Folders.count(parentOf(path)) && !Folders.count(path)
                        && fatName(path.mid(path.lastIndexOf('/') + 1));
        if (ok)
            Files[path].clear();
        m_writePath = ok ? path : QByteArray();
        QByteArray a(1, char(8));
        // Answers the block size, or 0 when nothing was created.
        appendLE(a, ok ? std::uint32_t(WriteBlockSize) : 0, 2);
        reply(a);
        break;
    }
    case 9: {
        // The length is in bytes 2..3 and the data starts at byte 4. With no file open, the write
        // is acknowledged and its data dropped.
        const int length = int(le(p, 2, 2));
        if (!m_writePath.isEmpty())
            Files[m_writePath].append(p.mid(4, length));
        reply(QByteArray(1, char(9)) + char(1));
        break;
    }
    case 10: {
        const QByteArray path = resolve(zeroText(p, 1));
        // erase returns the number removed, so a missing file reports 0.
        status(Files.erase(path) > 0);
        break;
    }
    case 11: {
        const QByteArray path = resolve(zeroText(p, 1));
        // The root is never removed. A folder counts as empty only when no file or folder path
        // starts with it plus '/'.
        bool empty = path != "/" && Folders.count(path);
        for (const auto &file : Files)
            empty = empty && !file.first.startsWith(path + '/');
        for (const QByteArray &d : Folders)
            empty = empty && !d.startsWith(path + '/');
        if (empty)
            Folders.erase(path);
        status(empty);
        break;
    }
    case 12: {
        const QByteArray path = resolve(zeroText(p, 1));
        // Fails if a folder or a file already has this path.
        const bool ok = Folders.count(parentOf(path)) && !Folders.count(path) && !Files.count(path)
                        && fatName(path.mid(path.lastIndexOf('/') + 1));
        if (ok)
            Folders.insert(path);
        status(ok);
        break;
    }
    case 14: {
        QByteArray a(1, char(14));
        a.append(char(Words.size()));
        // Each word is cut or NUL-padded to 16 bytes.
        for (const QByteArray &w : Words)
            a += w.left(16).leftJustified(16, '\0', true);
        reply(a);
        break;
    }
    // Unknown sub-commands get no answer but still count as handled.
    default:
        break;
    }
    return true;
}

} // namespace sim

namespace sim {

void SimMemoryCard::SendHeld()
{
    // The queue is taken before running it, so answers queued while these run wait for the next
    // SendHeld instead of growing the list being walked.
    auto held = std::move(m_held);
    m_held.clear();
    for (auto &answer : held)
        answer();
}

} // namespace sim
