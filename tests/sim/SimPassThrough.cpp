/*
 * Routes the simulated serial line to whichever board the pass-through reaches, by hooking the
 * boards' raw-byte and frame callbacks. Raw bytes are scanned for the escape sequence, which hands
 * the line back to the WayBoard. Frames are logged, offered to OnFrame, and then answered or
 * swallowed according to the current target. SetReached keeps the boards' present flags in step
 * with that target.
 */
#include "SimPassThrough.h"

namespace sim {

namespace {
const QByteArray kEscape = QByteArray::fromHex("1b1b55aa00");

// A version record that describes the board behind the sender.
QByteArray relayed(QByteArray v)
{
    // Bytes 5 and 6 set to 0xFF mark the version as relayed; only the copy passed in changes.
    v[5] = char(0xFF);
    v[6] = char(0xFF);
    return v;
}
} // namespace

SimPassThrough::SimPassThrough(SimBoards &boards)
    : m_boards(boards)
{
    // Only the first ten bytes are kept.
    NorthVersion = QByteArray::fromHex("01070b0300000000000000").left(10);
    m_clock.start();
    // From here on the boards pass every raw read and every frame through this object.
    m_boards.OnRawBytes = [this](const QByteArray &b) { rawBytes(b); };
    m_boards.OnFrame = [this](const SimFrame &f) { return frame(f); };
    SetReached(Target::WayBoard);
}

void SimPassThrough::SetReached(Target t)
{
    m_target = t;
    // Requests to address 0 go to the front board: the one the line reaches.
    m_boards.Way.present = t == Target::WayBoard;
    m_boards.Helm.present = t == Target::HelmBoard;
}

void SimPassThrough::rawBytes(const QByteArray &bytes)
{
    // Bytes are logged before the escape scan, so the escape bytes themselves also land in
    // GpsBytes.
    if (m_target == Target::Gps)
        GpsBytes.append(bytes);
    m_tail.append(bytes);
    qsizetype at;
    while ((at = m_tail.indexOf(kEscape)) >= 0) {
        Events.push_back({m_clock.elapsed(), true, {}});
        SetReached(Target::WayBoard);
        m_tail.remove(0, at + kEscape.size());
    }
    // Keeping the last four bytes lets an escape that is split over two reads be found once the
    // rest arrives.
    if (m_tail.size() > kEscape.size())
        m_tail = m_tail.right(kEscape.size() - 1);
}

bool SimPassThrough::frame(const SimFrame &f)
{
    // Every frame is logged, including those OnFrame takes.
    Events.push_back({m_clock.elapsed(), false, f});
    if (OnFrame && OnFrame(f))
        return true;
    switch (m_target) {
    case Target::WayBoard:
        // A first byte of 0, 1 or 2 switches the line; any other first byte is swallowed without a
        // switch.
        if (f.letter == 'u' && (f.address == 2 || f.address == 0) && !f.payload.isEmpty()) {
            switch (f.payload[0]) {
            case 0: SetReached(Target::HelmBoard); break;
            case 1: SetReached(Target::NorthBoard); break;
            case 2: SetReached(Target::Gps); break;
            default: break;
            }
            return true;
        }
        if (f.letter == 'v' && !f.payload.isEmpty() && (f.address == 2 || f.address == 0)) {
            // The answer comes from address 2 but carries the HelmBoard's version, marked as
            // relayed.
            m_boards.Send('V', 2, relayed(m_boards.Helm.version));
            return true;
        }
        // The WayBoard alone does not hear frames for the HelmBoard.
        return f.address == 1;
    case Target::HelmBoard:
        if (f.letter == 'v' && !f.payload.isEmpty() && (f.address == 1 || f.address == 0)) {
            m_boards.Send('V', 1, relayed(m_boards.Way.version));
            return true;
        }
        // 'u' to the HelmBoard itself asks for a motor controller's settings.
        return f.letter == 'u' && f.address != 1;
    case Target::NorthBoard:
        if (f.letter == 'v' && (f.address == 0 || f.address == 3))
            m_boards.Send('V', 3, NorthVersion);
        // The NorthBoard swallows every frame and answers only 'v'.
        return true;
    case Target::Gps:
        return true;
    }
    return true;
}

void SimPassThrough::SendDebugText(std::uint8_t flags, const QByteArray &text)
{
    // The sender address follows the target: 2 for the WayBoard, 1 for the HelmBoard, 3 for the
    // NorthBoard. The GPS receiver sends no text.
    std::uint8_t from = 2;
    switch (m_target) {
    case Target::HelmBoard: from = 1; break;
    case Target::NorthBoard: from = 3; break;
    case Target::Gps: return;
    case Target::WayBoard: break;
    }
    // The payload is the flags byte, then the text, then a closing zero byte.
    m_boards.Send('0', from, QByteArray(1, char(flags)) + text + QByteArray(1, '\0'));
}

} // namespace sim
