/*
 * Stands in for two boards, Helm at address 1 and Way at address 2, on the far end of a PtyPeer.
 * Bytes from the line are logged raw and with arrival times, then FrameReader cuts them into
 * '#'…'\r' packets and ParsePacket decodes them. Each frame is kept in Received, offered to a
 * test's OnFrame hook and, unless Silent, answered. answer() picks the board by address, gives the
 * frame to the per-feature handlers in a fixed order, and otherwise handles the common letters
 * itself. Two timers resend display and debug data at the intervals the program asked for.
 */
#include "SimBoards.h"
#include "../support/WaitUntil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace sim {

// Bytes before a '#' are dropped, and an unfinished packet is kept from its '#'. For example,
// "xx#ab\r#c" yields packet "ab" and leaves "#c" waiting.
void FrameReader::Feed(const QByteArray &bytes)
{
    m_buffer.append(bytes);
    for (;;) {
        const qsizetype start = m_buffer.indexOf('#');
        if (start < 0) {
            m_buffer.clear();
            return;
        }
        const qsizetype stop = m_buffer.indexOf('\r', start);
        if (stop < 0) {
            m_buffer.remove(0, start);
            return;
        }
        const QByteArray packet = m_buffer.mid(start + 1, stop - start - 1);
        m_buffer.remove(0, stop + 1);
        const std::optional<SimFrame> f = ParsePacket(packet);
        if (!f) {
            // A bare "#\r" is skipped without counting as a bad frame.
            if (!packet.isEmpty())
                ++BadFrames;
            continue;
        }
        if (OnFrame)
            OnFrame(*f);
    }
}

namespace {
// Builds a 179-byte parameter set: byte 0 is the set number, byte 1 is 115, and the name "Set n"
// starts 12 bytes before the end.
QByteArray defaultSet(int number)
{
    QByteArray s(179, '\0');
    s[0] = char(number);
    s[1] = char(115);
    const QByteArray name = QByteArray("Set ") + QByteArray::number(number);
    for (int i = 0; i < name.size(); ++i)
        s[179 - 12 + i] = name[i];
    return s;
}
} // namespace

SimBoards::SimBoards(const QString &linkPath, QObject *parent)
    : QObject(parent)
    , Pty(linkPath)
{
    Helm.address = 1;
    Helm.version = QByteArray::fromHex("02050b0300000000000000");
    // The version record is cut to its first ten bytes.
    Helm.version.truncate(10);
    Way.address = 2;
    Way.version = QByteArray::fromHex("021e0b0300000000000000");
    Way.version.truncate(10);
    // Saving to the card writes the point list the board keeps.
    NavCommands.PointList = [this] { return WayPoints.Points; };
    for (Board *b : {&Helm, &Way}) {
        for (int i = 0; i < 32; ++i) {
            b->names << QStringLiteral("%1 Analog %2").arg(b == &Helm ? "H" : "W").arg(i, 2, 10, QChar('0'));
            b->analog[size_t(i)] = std::int16_t(i * 10);
        }
        for (int s = 0; s < 5; ++s)
            b->paramSets[size_t(s)] = defaultSet(s + 1);
        b->mixer = QByteArray(77, '\0');
        b->mixer[0] = 1;
        b->display = QByteArray("--=  Hovra-Tool  =--") + QByteArray(b == &Helm ? "  HelmBoard  V2.05a " : "  WayBoard   V2.30a ")
                     + QByteArray("Alt:  12m  Sat: 9   ") + QByteArray("Temp:  21") + char(0xDF) + QByteArray("C Ak:\xE1 ");
        // leftJustified with truncation makes the display exactly 80 bytes, padding with spaces or
        // cutting the excess.
        b->display = b->display.leftJustified(80, ' ', true);
        b->attitude = {-905, 120, 1799};
    }
    m_clock.start();
    Pty.OnBytes = [this](const QByteArray &b) { onBytes(b); };
    // Every parsed frame is recorded first. A test hook that returns true takes the frame over;
    // otherwise the built-in answer runs unless Silent is set.
    m_reader.OnFrame = [this](const SimFrame &f) {
        Received.push_back(f);
        if (OnFrame && OnFrame(f))
            return;
        if (!Silent)
            answer(f);
    };
    connect(&m_debugTimer, &QTimer::timeout, this, &SimBoards::sendDebugData);
    connect(&m_displayTimer, &QTimer::timeout, this, &SimBoards::sendDisplay);
}

SimBoards::~SimBoards() = default;

bool SimBoards::Start() { return Pty.Open(); }

void SimBoards::Stop()
{
    m_debugTimer.stop();
    m_displayTimer.stop();
    Pty.Close();
}

SimBoards::Board *SimBoards::BoardAt(std::uint8_t address)
{
    // Address 0 goes to Front(). A board that is not present gives null, so its frames go
    // unanswered.
    if (address == 0)
        return &Front();
    if (address == Helm.address && Helm.present)
        return &Helm;
    if (address == Way.address && Way.present)
        return &Way;
    return nullptr;
}

int SimBoards::CountOf(char letter) const
{
    int n = 0;
    for (const SimFrame &f : Received)
        n += f.letter == letter;
    return n;
}

const SimFrame *SimBoards::LastOf(char letter) const
{
    for (auto it = Received.rbegin(); it != Received.rend(); ++it)
        if (it->letter == letter)
            return &*it;
    return nullptr;
}

void SimBoards::Send(char letter, std::uint8_t address, const QByteArray &payload)
{
    Pty.Write(EncodeFrame(letter, address, payload));
}

// `since` lets a caller ignore frames received before a known index. The events run between checks
// so the line can deliver.
bool SimBoards::WaitFor(char letter, int ms, std::size_t since)
{
    QDeadlineTimer deadline(ms);
    for (;;) {
        for (std::size_t i = since; i < Received.size(); ++i)
            if (Received[i].letter == letter)
                return true;
        if (deadline.hasExpired())
            return false;
        letEventsRun();
    }
}

void SimBoards::onBytes(const QByteArray &bytes)
{
    RawLog.append(bytes);
    // Times are kept relative to this object's construction, using the stamp of when the piece
    // came off the line rather than when it was handled.
    TimedLog.push_back({Pty.ArrivedAtMs() - m_clock.msecsSinceReference(), bytes});
    if (OnRawBytes)
        OnRawBytes(bytes);
    m_reader.Feed(bytes);
}

QByteArray SimBoards::TimedBytesSoFar() const
{
    QByteArray all;
    for (const TimedBytes &t : TimedLog)
        all.append(t.bytes);
    return all;
}

// Walks the logged pieces to find the one holding byte `offset`. With pieces of 3 and 5 bytes
// stamped 10 and 20 ms, offset 4 gives 20, and offset 8 or beyond gives -1.
qint64 SimBoards::ArrivalMs(qsizetype offset) const
{
    if (offset < 0)
        return -1;
    for (const TimedBytes &t : TimedLog) {
        if (offset < t.bytes.size())
            return t.ms;
        offset -= t.bytes.size();
    }
    return -1;
}

void SimBoards::answer(const SimFrame &f)
{
    Board *b = BoardAt(f.address);
    if (!b)
        return;
    const std::uint8_t from = b->address;
    // The first handler that returns true takes the frame, so the order of these checks decides
    // who answers a letter two of them know. Each reply goes out from the addressed board.
    if (b == &Helm && HelmParams.Handle(f, [this, from](char letter, const QByteArray &p) { Send(letter, from, p); }))
        return;
    if (b == &Way && WayMenu.Handle(f, [this, from](char letter, const QByteArray &p) { Send(letter, from, p); }))
        return;
    if (b == &Helm && Motors.Handle(f, [this, from](char letter, const QByteArray &p) { Send(letter, from, p); }))
        return;
    if (b == &Way && WayParams.Handle(f, [this, from](char letter, const QByteArray &p) { Send(letter, from, p); }))
        return;
    if (b == &Way && NavCommands.Handle(f, [this, from](char letter, const QByteArray &p) { Send(letter, from, p); }))
        return;
    if (b == &Way && Card.Handle(f, [this, from](char letter, const QByteArray &p) { Send(letter, from, p); }))
        return;
    if (b == &Way && WayPoints.Handle(f, [this, from](char letter, const QByteArray &p) { Send(letter, from, p); }))
        return;
    // 'k' reaches the on-screen handler from either board.
    if ((b == &Way || f.letter == 'k') && Osd.Handle(f, [this, from](char letter, const QByteArray &p) { Send(letter, from, p); }))
        return;
    switch (f.letter) {
    case 'v':
        // 'v' with one byte asks for the board behind the sender: the WayBoard
        // relays the HelmBoard's record and the other way round.
        if (!f.payload.isEmpty() && b == &Way && Helm.present)
            Send('V', from, relayedVersion(Helm));
        else if (!f.payload.isEmpty() && b == &Helm && Way.present)
            Send('V', from, relayedVersion(Way));
        else
            Send('V', from, b->version);
        break;
    case 'h': {
        LastDisplayKeys = f.payload;
        // The second payload byte sets the repeat interval in 10 ms steps, and 0 or a missing byte
        // stops it. One display frame is always sent at once.
        const int interval = f.payload.size() < 2 ? 0 : std::uint8_t(f.payload[1]);
        m_displayAddress = from;
        sendDisplay();
        if (interval == 0)
            m_displayTimer.stop();
        else
            m_displayTimer.start(interval * 10);
        break;
    }
    case 'c':
        // The three attitude values go out low byte first in the first 6 of 38 bytes. An empty or
        // zero payload gets no reply.
        if (!f.payload.isEmpty() && f.payload[0] != 0) {
            QByteArray att(38, '\0');
            for (int i = 0; i < 3; ++i) {
                att[2 * i] = char(b->attitude[size_t(i)] & 0xFF);
                att[2 * i + 1] = char((b->attitude[size_t(i)] >> 8) & 0xFF);
            }
            Send('C', from, att);
        }
        break;
    case 't':
        LastMotors = f.payload;
        break;
    case 'p': {
        QByteArray channels(26, '\0');
        Send('P', from, channels);
        break;
    }
    case 'y':
    case 'b':
        break;   // taken as they are; nothing is answered
    case 'a': {
        // Only indexes 0 to 31 are answered, and each name is cut or space-padded to 16 bytes.
        const int index = f.payload.isEmpty() ? 0 : std::uint8_t(f.payload[0]);
        if (index >= 32)
            break;
        QByteArray p(1, char(index));
        QByteArray name = b->names.value(index).toLatin1().left(16);
        name.append(QByteArray(16 - name.size(), ' '));
        p.append(name);
        Send('A', from, p);
        break;
    }
    case 'd': {
        const int interval = f.payload.isEmpty() ? 0 : std::uint8_t(f.payload[0]);
        m_debugAddress = from;
        if (interval == 0)
            m_debugTimer.stop();
        else
            m_debugTimer.start(interval * 10);
        break;
    }
    case 'q': {
        // An empty payload asks for set 1, and any number outside 1 to 5 is answered with set 3.
        int set = f.payload.isEmpty() ? 1 : std::uint8_t(f.payload[0]);
        if (set < 1 || set > 5)
            set = 3;
        Send('Q', from, b->paramSets[size_t(set - 1)]);
        break;
    }
    case 'n':
        Send('N', from, b->mixer);
        break;
    case 's': {
        // Only a payload of at least 179 bytes is handled. A number outside 1 to 5 stores nothing
        // but is still acknowledged with that number.
        if (f.payload.size() >= 179) {
            const int set = std::uint8_t(f.payload[0]);
            if (set >= 1 && set <= 5)
                b->paramSets[size_t(set - 1)] = f.payload.left(179);
            Send('S', from, QByteArray(1, char(set)));
        }
        break;
    }
    case 'm':
        // The reply is 1 even when the payload was too short to store.
        if (f.payload.size() >= 77)
            b->mixer = f.payload.left(77);
        Send('M', from, QByteArray(1, char(1)));
        break;
    default:
        break;
    }
}

QByteArray SimBoards::relayedVersion(const Board &behind) const
{
    QByteArray v = behind.version;
    // Bytes 5 and 6 of the record behind are overwritten with 0xFF.
    v[5] = char(0xFF);
    v[6] = char(0xFF);
    return v;
}

void SimBoards::sendDisplay()
{
    // Silent also mutes the timer-driven frames, not only the answers.
    if (Silent)
        return;
    if (Board *b = BoardAt(m_displayAddress))
        Send('H', b->address, b->display);
}

void SimBoards::sendDebugData()
{
    if (Silent)
        return;
    Board *b = BoardAt(m_debugAddress);
    if (!b)
        return;
    // The payload is the two status bytes, low byte first, then each analog value low byte first.
    QByteArray p;
    p.append(char(b->statusBits & 0xFF));
    p.append(char(b->statusBits >> 8));
    for (std::int16_t v : b->analog) {
        p.append(char(v & 0xFF));
        p.append(char((v >> 8) & 0xFF));
    }
    Send('D', b->address, p);
}

} // namespace sim

#include "moc_SimBoards.cpp"
