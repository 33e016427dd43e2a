#include "SimJetiBox.h"

#include "SimBoards.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace sim {

SimJetiBox::SimJetiBox(SimBoards &boards)
    : m_boards(boards)
{
    auto before = boards.OnRawBytes;
    boards.OnRawBytes = [this, before](const QByteArray &bytes) {
        // Frames the program sends meanwhile are no answers: "#" up to a CR.
        for (char c : bytes) {
            if (m_inFrame)
                m_inFrame = c != '\r';
            else if (c == '#')
                m_inFrame = true;
            else if (c != '\r')
                Answers.append(c);
        }
        if (before)
            before(bytes);
    };
}

SimJetiBox::~SimJetiBox() { m_boards.OnRawBytes = nullptr; }

QByteArray SimJetiBox::Screen(const QByteArray &display)
{
    return QByteArray(1, char(0xFE)) + display + QByteArray(1, char(0xFF));
}

void SimJetiBox::SendScreen(const QByteArray &display) { m_boards.SendRaw(Screen(display)); }

bool SimJetiBox::WaitForAnswers(int count, int ms)
{
    QDeadlineTimer deadline(ms);
    while (Answers.size() < count) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace sim
