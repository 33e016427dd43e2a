/*
 * Simulates a board's bootloader on a pseudo-terminal. Bytes from the program enter through
 * onBytes and may first wait in a wire-time queue. take then passes them to the frame reader in
 * the application state, or appends them to m_in, which process parses as wake-up bytes,
 * bootloader commands or container records. Answers pass through reply and answer, which apply any
 * matching fault rule counted per command since the last reset frame, and then through send, which
 * may queue them by wire time too. A reset frame puts it into the wait state at 57600 baud, a
 * wake-up moves it to Boot, 'C' to Container and 'E' back to the application.
 */
#include "SimBootloader.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace sim {

namespace {
// Bitwise CRC-16/CCITT-FALSE, kept apart from the program's table-driven one.
std::uint16_t crc16(const char *data, int size)
{
    // Start value 0xFFFF, polynomial 0x1021: each byte is XORed into the high byte and shifted out
    // most significant bit first, with no final XOR.
    std::uint16_t crc = 0xFFFF;
    for (int i = 0; i < size; ++i) {
        crc ^= std::uint16_t(std::uint8_t(data[i]) << 8);
        for (int b = 0; b < 8; ++b)
            crc = (crc & 0x8000) ? std::uint16_t((crc << 1) ^ 0x1021) : std::uint16_t(crc << 1);
    }
    return crc;
}
constexpr char kCR = 0x0D;
} // namespace

// Looks up the type's code, variant and flash size; a type missing from the table keeps the struct
// defaults for code and variant and an empty flash.
SimBootloader::Device SimBootloader::MakeDevice(int t)
{
    struct Row { int type; std::uint8_t code, variant; int flashKiB; };
    static const Row rows[] = {
        {1, 0x72, 0x00, 32},  {2, 0x74, 0x00, 64},   {7, 0x7A, 0x00, 128}, {12, 0x7A, 0x01, 128},
        {13, 0x7A, 0x03, 128}, {4, 0x78, 0x00, 256}, {8, 0x78, 0x01, 256}, {11, 0x78, 0x02, 256},
        {10, 0x72, 0x01, 512}, {5, 0x76, 0x00, 128}, {3, 0xE0, 0x00, 512}, {6, 0xD0, 0x00, 512},
        {9, 0xF0, 0x00, 1024},
    };
    Device d;
    d.deviceType = t;
    for (const Row &r : rows) {
        if (r.type == t) {
            d.code = r.code;
            d.variant = r.variant;
            // Flash starts erased, e.g. type 2 gets 64 * 1024 = 65536 bytes of 0xFF.
            d.flash = QByteArray(r.flashKiB * 1024, char(0xFF));
        }
    }
    // Only types 1, 2, 4 and 5 send blocks without the CRC-16 trailer; every other number, unknown
    // ones included, expects it.
    d.crc = !(t == 1 || t == 2 || t == 4 || t == 5);
    d.arm = t == 3 || t == 6 || t == 9;
    d.answersWord = t == 7 || t == 8 || t == 10 || t == 11 || t == 12 || t == 13;
    d.speedH = t == 3;
    d.speedh = t == 3 || t == 13;
    // ARM types take 1024-byte blocks, the others 256; this is the size 'b' reports.
    d.blockSize = d.arm ? 1024 : 256;
    d.eeprom = QByteArray(1024, char(0xFF));
    // The LensBoard's settings: a pattern an export can be told by.
    if (t == 10)
        for (int i = 0; i < d.eeprom.size(); ++i)
            d.eeprom[i] = char((i * 37 + 11) & 0xFF);
    return d;
}

// Routes the pty's bytes into onBytes and decoded frames into onFrame; the single-shot precise
// timer drives the throttled queues through deliverDue.
SimBootloader::SimBootloader(const QString &linkPath, QObject *parent)
    : QObject(parent)
    , Pty(linkPath)
{
    Pty.OnBytes = [this](const QByteArray &b) { onBytes(b); };
    m_reader.OnFrame = [this](const SimFrame &f) { onFrame(f); };
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { deliverDue(); });
    m_clock.start();
}

SimBootloader::~SimBootloader() { Stop(); }

bool SimBootloader::Start()
{
    // Restarting the clock makes FrameTimes, MagicTime and the queue due times count from Start.
    m_clock.restart();
    return Pty.Open();
}

void SimBootloader::Stop() { Pty.Close(); }

// Null when no device is registered for the current UART target; process then discards the input
// one byte at a time.
SimBootloader::Device *SimBootloader::Target()
{
    auto it = Devices.find(ActiveTarget);
    return it == Devices.end() ? nullptr : &it->second;
}

// Clears counters, speed and buffer as a reset frame does, but skips the wait for a wake-up and
// leaves BootLog, Resets and WakeUps as they are.
void SimBootloader::EnterBootloader()
{
    m_counts.clear();
    m_bootBytes = 0;
    m_state = State::Boot;
    m_speed = 57600;
    m_in.clear();
}

int SimBootloader::CountOf(char letter) const
{
    return int(std::count_if(Commands.begin(), Commands.end(), [&](const Command &c) { return c.letter == letter; }));
}

const SimBootloader::Command *SimBootloader::LastOf(char letter) const
{
    for (auto it = Commands.rbegin(); it != Commands.rend(); ++it)
        if (it->letter == letter)
            return &*it;
    return nullptr;
}

// RawLog and WireSeconds see every byte at once, even when delivery is throttled; a line speed of
// 0 adds no wire time.
void SimBootloader::onBytes(const QByteArray &bytes)
{
    const int speed = Pty.LineSpeed();
    RawLog += bytes;
    // Each byte costs 11 bit times: at 57600 baud a 10-byte chunk adds 110 / 57600, about 1.9 ms.
    if (speed > 0)
        WireSeconds += bytes.size() * 11.0 / speed;
    if (!Throttled) {
        take(bytes, speed);
        return;
    }
    // The bytes reach the board once they have crossed the line.
    const qint64 now = m_clock.nsecsElapsed();
    // Chunks queue back to back: one arriving while the previous is still on the wire starts when
    // that one ends, at m_rxFree. The speed at arrival is kept with the chunk for the strict speed
    // check.
    const qint64 start = std::max(now, m_rxFree);
    m_rxFree = start + qint64(bytes.size() * 11.0e9 / std::max(speed, 1));
    m_rxQueue.push_back({m_rxFree, bytes, speed});
    schedule();
}

// Answers are timed at the bootloader's own speed m_speed, not the line's; an empty answer, such
// as a one-byte answer cut short, sends nothing.
void SimBootloader::send(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    const int speed = m_speed;
    WireSeconds += bytes.size() * 11.0 / speed;
    if (!Throttled) {
        Pty.Write(bytes);
        return;
    }
    const qint64 now = m_clock.nsecsElapsed();
    const qint64 start = std::max(now, m_txFree);
    m_txFree = start + qint64(bytes.size() * 11.0e9 / speed);
    m_txQueue.push_back({m_txFree, bytes, speed});
    schedule();
}

// Arms the timer for the earlier head of the two queues; each queue stays in due order because
// every entry starts no earlier than the previous one ended.
void SimBootloader::schedule()
{
    qint64 due = -1;
    if (!m_rxQueue.empty())
        due = m_rxQueue.front().dueNs;
    if (!m_txQueue.empty() && (due < 0 || m_txQueue.front().dueNs < due))
        due = m_txQueue.front().dueNs;
    if (due < 0)
        return;
    const qint64 waitNs = due - m_clock.nsecsElapsed();
    // Rounds up to whole milliseconds so the timer does not fire before the due time, e.g. 1.2 ms
    // left gives 2 ms.
    const int ms = waitNs <= 0 ? 0 : int((waitNs + 999999) / 1000000);
    // A running timer is restarted only for a sooner due time, so an earlier deadline is never
    // pushed back.
    if (!m_timer.isActive() || m_timer.remainingTime() > ms)
        m_timer.start(ms);
}

void SimBootloader::deliverDue()
{
    const qint64 now = m_clock.nsecsElapsed();
    while (!m_txQueue.empty() && m_txQueue.front().dueNs <= now) {
        Pty.Write(m_txQueue.front().bytes);
        m_txQueue.pop_front();
    }
    while (!m_rxQueue.empty() && m_rxQueue.front().dueNs <= now) {
        // Copied out before pop_front, which would destroy a reference to the front entry.
        const Timed t = m_rxQueue.front();
        m_rxQueue.pop_front();
        take(t.bytes, t.speed);
    }
    schedule();
}

// Feeding the reader one byte at a time lets a reset frame found mid-chunk switch the state at
// once, so the bytes after it go to m_in and BootLog instead of the reader.
void SimBootloader::feedApp(const QByteArray &bytes)
{
    // The application answers at whatever speed the user runs it.
    for (char c : bytes) {
        if (m_state != State::App) {
            m_in.append(c);
            BootLog.append(c);
            continue;
        }
        m_reader.Feed(QByteArray(1, c));
    }
    // Matched within this chunk only; MagicTime keeps the time of the latest matching chunk.
    if (bytes.contains(QByteArray("\x1B\x1B\x55\xAA\x00\x0D", 6)))
        MagicTime = m_clock.elapsed();
}

// In the application state the reader gets the bytes, and process then handles whatever a reset
// frame left in m_in. Otherwise dropped bytes are removed first, and with StrictSpeed a chunk sent
// at another speed than m_speed is counted as garbled and discarded whole, though BootLog still
// records it.
void SimBootloader::take(const QByteArray &bytes, int speed)
{
    m_chunkSpeed = speed;
    if (m_state == State::App) {
        feedApp(bytes);
        process();
        return;
    }
    const QByteArray got = arrive(bytes);
    BootLog += got;
    if (StrictSpeed && speed != m_speed) {
        GarbledBytes += int(got.size());
        return;
    }
    m_in += got;
    process();
}

QByteArray SimBootloader::arrive(const QByteArray &bytes)
{
    // m_bootBytes counts every byte passed through here since the last reset, dropped or not, so
    // DroppedBytes positions index the bytes sent rather than those kept.
    QByteArray got;
    for (char c : bytes)
        if (std::find(DroppedBytes.begin(), DroppedBytes.end(), m_bootBytes++) == DroppedBytes.end())
            got += c;
    return got;
}

// Every decoded frame is logged with its time; a 'u' to address 2 only switches ActiveTarget to
// its first payload byte, and 'R' starts the wait for a wake-up.
void SimBootloader::onFrame(const SimFrame &f)
{
    Frames.push_back(f);
    FrameTimes.push_back(m_clock.elapsed());
    if (f.letter == 'u' && f.address == 2 && !f.payload.isEmpty()) {
        ActiveTarget = std::uint8_t(f.payload[0]);
        return;
    }
    if (f.letter == 'R') {
        ++Resets;
        m_counts.clear(); // fault occurrences count from the reset
        m_bootBytes = 0;
        m_state = State::BootWait;
        m_speed = 57600;
        m_in.clear();
        // BootLog starts with a fresh encoding of the reset frame rather than the exact bytes
        // received.
        BootLog = EncodeFrame(f.letter, f.address, f.payload);
    }
}

const SimBootloader::FaultRule *SimBootloader::faultFor(char command)
{
    // The answer is counted before matching, so the first since the reset is occurrence 1; the
    // first matching rule in Faults wins.
    const int n = ++m_counts[command];
    for (const FaultRule &r : Faults)
        if (r.command == command && (r.occurrence == 0 || r.occurrence == n))
            return &r;
    return nullptr;
}

void SimBootloader::reply(char command, const QByteArray &bytes) { answer(faultFor(command), bytes); }

void SimBootloader::answer(const FaultRule *f, const QByteArray &bytes)
{
    if (!f) {
        send(bytes);
        return;
    }
    switch (f->kind) {
    case Fault::CrcError: send(QByteArray(1, char(0x22))); break;
    case Fault::Silent: break;
    case Fault::Late:
        ++m_lateAnswers;
        // The answer is copied into the lambda; m_lateAnswers keeps AnswersPending true until it
        // goes out.
        QTimer::singleShot(f->lateMs, this, [this, bytes] {
            --m_lateAnswers;
            send(bytes);
        });
        break;
    // Drops the last byte, so a one-byte answer sends nothing at all.
    case Fault::Short: send(bytes.left(bytes.size() - 1)); break;
    case Fault::Garbage: send(QByteArray(bytes.size(), '?')); break;
    // Sends '?' every 20 ms until lateMs have passed, then the timer stops and deletes itself; the
    // real answer is never sent.
    case Fault::Chatter: {
        ++m_lateAnswers;
        auto *tick = new QTimer(this);
        QElapsedTimer since;
        since.start();
        connect(tick, &QTimer::timeout, this, [this, tick, since, ms = f->lateMs] {
            if (since.elapsed() < ms) {
                send("?");
                return;
            }
            --m_lateAnswers;
            tick->stop();
            tick->deleteLater();
        });
        tick->start(20);
        break;
    }
    }
}

// Loops until the buffer is empty, the state is App, or the head is a command still missing bytes;
// each branch removes what it consumed before continuing.
void SimBootloader::process()
{
    for (;;) {
        if (m_in.isEmpty() || m_state == State::App)
            return;
        if (m_state == State::BootWait && m_in[0] == '#') {
            // Not woken in time: the application runs again and takes frames.
            m_state = State::App;
            // Copied before clearing, since feedApp appends to m_in again if the rest holds
            // another reset frame.
            const QByteArray rest = m_in;
            m_in.clear();
            feedApp(rest);
            continue;
        }
        Device *d = Target();
        if (!d) {
            m_in.remove(0, 1);
            continue;
        }
        const auto u = [&](int i) { return std::uint8_t(m_in[i]); };
        if (m_state == State::BootWait) {
            // ESC 0xAA wakes the bootloader; CR, hint bytes and the rest of
            // the reset frame are ignored.
            if (u(0) != 0x1B) {
                m_in.remove(0, 1);
                continue;
            }
            if (m_in.size() < 2)
                return;
            // WakeUps is not cleared on reset in this file, so wakeAfter is compared with all ESC
            // 0xAA pairs seen so far; with wakeAfter 2 the first pair is ignored and the second
            // answers "ZADU".
            if (u(1) == 0xAA && ++WakeUps >= d->wakeAfter) {
                m_state = State::Boot;
                reply('Z', "ZADU");
            }
            m_in.remove(0, 2);
            continue;
        }
        // A record is a two-byte big-endian length and that many bytes, e.g. 00 03 then three
        // bytes makes five in all, stored whole.
        if (m_state == State::Container) {
            if (m_in.size() < 2)
                return;
            const int length = u(0) << 8 | u(1);
            if (m_in.size() < 2 + length)
                return;
            const QByteArray record = m_in.left(2 + length);
            m_in.remove(0, 2 + length);
            // Counted under 'r' for every record, the zero-length end record included.
            const FaultRule *f = faultFor('r');
            // 0x22: not taken, the end record neither; the board waits for it.
            if (f && f->kind == Fault::CrcError) {
                send(QByteArray(1, char(0x22)));
                continue;
            }
            // A zero length ends container mode; the end record itself is not stored.
            if (length == 0)
                m_state = State::Boot;
            else
                d->containerRecords.push_back(record);
            answer(f, QByteArray(1, kCR));
            continue;
        }

        // A bootloader command.
        const char cmd = m_in[0];
        auto need = [&](int n) { return m_in.size() >= n; };
        // Logs the letter, the given number of argument bytes and the speed of the chunk that
        // brought them, so it must run before the command's bytes are removed.
        auto log = [&](int argBytes) { Commands.push_back({cmd, m_in.mid(1, argBytes), m_chunkSpeed}); };
        switch (cmd) {
        // An ESC 0xAA after waking is answered with "ZADU" again without touching WakeUps.
        case 0x1B:
            if (!need(2))
                return;
            if (u(1) == 0xAA)
                reply('Z', "ZADU");
            m_in.remove(0, 2);
            continue;
        case 't':
            log(0);
            m_in.remove(0, 1);
            reply('t', QByteArray() + char(d->code) + char(d->variant));
            continue;
        case 'T':
            if (!need(2))
                return;
            log(1);
            // Answers CR only when the argument equals the device code, otherwise '?'.
            reply('T', u(1) == d->code ? QByteArray(1, kCR) : QByteArray("?"));
            m_in.remove(0, 2);
            continue;
        case 'V':
            log(0);
            m_in.remove(0, 1);
            reply('V', d->version);
            continue;
        case 'c':
            log(0);
            m_in.remove(0, 1);
            if (d->answersWord)
                reply('c', QByteArray() + char(d->word >> 8) + char(d->word));
            else
                reply('c', "?");
            continue;
        case 'H':
        case 'h':
            log(0);
            m_in.remove(0, 1);
            // A supported speed switch sends no answer; the new speed applies to later answers
            // and, with StrictSpeed, to the chunks taken after it.
            if ((cmd == 'H' && d->speedH) || (cmd == 'h' && d->speedh))
                m_speed = cmd == 'H' ? 115200 : 256000;
            else
                reply(cmd, "?");
            continue;
        case 'b':
            log(0);
            m_in.remove(0, 1);
            // The block size goes out big-endian after 'Y': 256 gives 'Y', 0x01, 0x00.
            reply('b', QByteArray("Y") + char(d->blockSize >> 8) + char(d->blockSize));
            continue;
        case 'A':
            if (!need(3))
                return;
            log(2);
            // A 16-bit big-endian byte address for the next 'B' or 'g', both of which advance it
            // by their size.
            m_address = std::uint32_t(u(1) << 8 | u(2));
            m_in.remove(0, 3);
            reply('A', QByteArray(1, kCR));
            continue;
        case 'X':
            if (!need(4))
                return;
            log(3);
            // 24-bit big-endian erase size, used by 'e' on ARM devices only.
            d->eraseSize = std::uint32_t(u(1) << 16 | u(2) << 8 | u(3));
            m_in.remove(0, 4);
            reply('X', QByteArray(1, kCR));
            continue;
        case 'e': {
            log(0);
            m_in.remove(0, 1);
            ++d->erases;
            // ARM devices with a nonzero 'X' size erase that many bytes from the start, capped at
            // the flash size; all others erase the whole flash.
            const int n = d->arm && d->eraseSize ? std::min<int>(int(d->eraseSize), int(d->flash.size())) : int(d->flash.size());
            std::fill(d->flash.begin(), d->flash.begin() + n, char(0xFF));
            reply('e', QByteArray(1, kCR));
            continue;
        }
        case 'B': {
            if (!need(4))
                return;
            // Header is letter, 16-bit big-endian size and memory type, then the data and, for CRC
            // devices, a big-endian CRC over the data alone: size 256 with CRC makes 4 + 256 + 2 =
            // 262 bytes.
            const int size = u(1) << 8 | u(2);
            const int total = 4 + size + (d->crc ? 2 : 0);
            if (!need(total))
                return;
            log(3);
            const char memType = m_in[3];
            const QByteArray data = m_in.mid(4, size);
            bool crcOk = true;
            if (d->crc) {
                const std::uint16_t got = std::uint16_t(u(4 + size) << 8 | u(5 + size));
                crcOk = got == crc16(data.constData(), size);
            }
            m_in.remove(0, total);
            // A real CRC mismatch is answered with 0x22 before any fault rule is counted, so it
            // uses up no occurrence of 'B'.
            if (!crcOk) {
                ++d->crcErrors;
                send(QByteArray(1, char(0x22)));
                continue;
            }
            const FaultRule *f = faultFor('B');
            if (f && f->kind == Fault::CrcError) {
                send(QByteArray(1, char(0x22)));
                continue;
            }
            QByteArray &mem = memType == 'E' ? d->eeprom : d->flash;
            // A block that would run past the memory is not copied, yet its address is logged, the
            // count rises and the address still advances.
            if (m_address + std::uint32_t(size) <= std::uint32_t(mem.size()))
                std::copy(data.begin(), data.end(), mem.begin() + m_address);
            d->blockAddresses.push_back(m_address);
            ++d->blocksWritten;
            m_address += std::uint32_t(size);
            answer(f, QByteArray(1, kCR));
            continue;
        }
        case 'g': {
            if (!need(4))
                return;
            log(3);
            const int size = u(1) << 8 | u(2);
            const QByteArray &mem = m_in[3] == 'E' ? d->eeprom : d->flash;
            // Bytes past the end of the memory read as 0xFF: 16 bytes asked for 8 before the end
            // give 8 data bytes and 8 of 0xFF.
            QByteArray out = mem.mid(m_address, size);
            out.resize(size, char(0xFF));
            m_address += std::uint32_t(size);
            m_in.remove(0, 4);
            reply('g', out);
            continue;
        }
        case 'C':
            log(0);
            m_in.remove(0, 1);
            m_state = State::Container;
            reply('C', QByteArray(1, kCR));
            continue;
        case 'E':
            log(0);
            m_in.remove(0, 1);
            // Leaves the bootloader without an answer; whatever else is buffered is dropped and
            // the speed returns to 57600.
            m_state = State::App;
            m_speed = 57600;
            m_in.clear();
            return;
        case 0x0D:
        case 0x01:
        case 0x02:
            // Stray CR and the target byte of the wake-up.
            m_in.remove(0, 1);
            continue;
        default:
            // Any other byte is logged and answered '?'.
            log(0);
            m_in.remove(0, 1);
            send("?");
            continue;
        }
    }
}

} // namespace sim

#include "moc_SimBootloader.cpp"
