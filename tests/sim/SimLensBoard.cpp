/*
 * Runs a LensBoard bootloader holding one type-10 device in slot 255. After Start, a 500 ms timer
 * sends a 'D' debug frame from address 6 whenever the application, not the bootloader, has the
 * line.
 */
#include "SimLensBoard.h"

#include "SimFrameCodec.h"

namespace sim {

SimLensBoard::SimLensBoard(const QString &linkPath, QObject *parent)
    : QObject(parent)
    , Boot(linkPath)
{
    Boot.Devices[255] = SimBootloader::MakeDevice(10);
    m_debugTimer.setInterval(500);
    connect(&m_debugTimer, &QTimer::timeout, this, [this] { sendDebugData(); });
}

bool SimLensBoard::Start()
{
    if (!Boot.Start())
        return false;
    m_debugTimer.start();
    return true;
}

void SimLensBoard::sendDebugData()
{
    // Quiet while the bootloader has the line.
    if (Boot.InBootloader())
        return;
    // Two leading bytes plus 32 two-byte values, all zero except the status byte.
    QByteArray payload(2 + 32 * 2, '\0');
    payload[0] = char(1 << 5);   // a board present, no error
    Boot.Pty.Write(EncodeFrame('D', kAddress, payload));
}

} // namespace sim

#include "moc_SimLensBoard.cpp"
