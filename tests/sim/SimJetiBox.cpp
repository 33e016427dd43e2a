/*
 * Simulates the HelmBoard's JetiBox mode on top of SimBoards by chaining onto its byte and frame
 * hooks. The constructor's raw-bytes hook skips '#'...CR frames and keeps every other non-CR byte
 * in Answers, where each byte also moves the menu. RunOnRequest adds a frame hook that starts a
 * timer once 'j' with 1 reaches address 1, and the timer sends CurrentScreen on each tick. The
 * destructor clears both hooks.
 */
#include "SimJetiBox.h"
#include "../support/WaitUntil.h"

#include "SimBoards.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace sim {

SimJetiBox::SimJetiBox(SimBoards &boards)
    : m_boards(boards)
{
    // The earlier handler is kept and called after this one, so other listeners still see every
    // byte.
    auto before = boards.OnRawBytes;
    boards.OnRawBytes = [this, before](const QByteArray &bytes) {
        // Frames the program sends meanwhile are no answers: "#" up to a CR.
        for (char c : bytes) {
            // m_inFrame lasts across calls, so a frame split over two reads is still skipped. A CR
            // ends a frame, and a CR outside any frame is dropped.
            if (m_inFrame)
                m_inFrame = c != '\r';
            else if (c == '#')
                m_inFrame = true;
            else if (c != '\r') {
                Answers.append(c);
                key(std::uint8_t(c));
            }
        }
        if (before)
            before(bytes);
    };
}

SimJetiBox::~SimJetiBox()
{
    // The hooks are cleared rather than restored, because the lambdas capture this and must not
    // outlive the object. Any handler chained before is dropped with them.
    m_boards.OnRawBytes = nullptr;
    // OnFrame was only replaced if RunOnRequest ran.
    if (m_screens)
        m_boards.OnFrame = nullptr;
}

void SimJetiBox::RunOnRequest(int intervalMs)
{
    m_screens = std::make_unique<QTimer>();
    m_screens->setInterval(intervalMs);
    // Each tick builds the screen anew from m_page and m_value, so a key shows up in the next
    // screen.
    QObject::connect(m_screens.get(), &QTimer::timeout, [this] { SendScreen(CurrentScreen()); });
    auto before = m_boards.OnFrame;
    m_boards.OnFrame = [this, before](const SimFrame &f) {
        // QTimer::start on a running timer restarts it, so a repeated request only shifts the next
        // tick.
        if (f.letter == 'j' && f.address == 1 && !f.payload.isEmpty() && f.payload[0] == 1)
            m_screens->start();
        // This hook never claims a frame itself; the result is the earlier handler's, or false.
        return before && before(f);
    };
}

bool SimJetiBox::Running() const { return m_screens && m_screens->isActive(); }

QByteArray SimJetiBox::CurrentScreen() const
{
    // 0x7F and '~' are the display's arrows.
    static const char *const kTitles[] = {"\x7F  Skyvane   ~ ", "\x7F  Gas limit  ~ ", "\x7F  Receiver   ~ "};
    QByteArray second;
    switch (m_page) {
    case 0: second = " HelmBoard V2.05"; break;
    // Example: value 50 gives "     50 %", padded to 16 bytes.
    case 1: second = QByteArray("     ") + QByteArray::number(m_value) + " %"; break;
    default: second = " Jeti duplex    "; break;
    }
    // Both lines are padded or cut to exactly 16 bytes, so every screen is 32 display bytes.
    return QByteArray(kTitles[m_page]).leftJustified(16, ' ', true) + second.leftJustified(16, ' ', true);
}

void SimJetiBox::key(std::uint8_t k)
{
    switch (k) {
    // Pages wrap: 0xE0 goes 2 -> 0.
    case 0xE0: m_page = (m_page + 1) % 3; break;
    // Adding 2 modulo 3 steps back one page with wrap: 0 -> 2.
    case 0x70: m_page = (m_page + 2) % 3; break;
    // The value is clamped to 0..100.
    case 0xD0: m_value = std::min(m_value + 1, 100); break;
    case 0xB0: m_value = std::max(m_value - 1, 0); break;
    default: break;
    }
}

QByteArray SimJetiBox::Screen(const QByteArray &display)
{
    return QByteArray(1, char(0xFE)) + display + QByteArray(1, char(0xFF));
}

void SimJetiBox::SendScreen(const QByteArray &display) { m_boards.SendRaw(Screen(display)); }

bool SimJetiBox::WaitForAnswers(int count, int ms)
{
    // Returns true at once if enough bytes are already there. Otherwise the deadline is checked
    // before each round of events.
    QDeadlineTimer deadline(ms);
    while (Answers.size() < count) {
        if (deadline.hasExpired())
            return false;
        letEventsRun();
    }
    return true;
}

} // namespace sim
