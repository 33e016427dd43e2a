#include "ComPort.h"

#include <QDeadlineTimer>
#include <QSerialPort>

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace platform {

int BitsPerSecond(BaudRate rate, int customRate)
{
    switch (rate) {
    case BaudRate::brCustom: return customRate;
    case BaudRate::br110: return 110;
    case BaudRate::br300: return 300;
    case BaudRate::br600: return 600;
    case BaudRate::br1200: return 1200;
    case BaudRate::br2400: return 2400;
    case BaudRate::br4800: return 4800;
    case BaudRate::br9600: return 9600;
    case BaudRate::br14400: return 14400;
    case BaudRate::br19200: return 19200;
    case BaudRate::br38400: return 38400;
    case BaudRate::br56000: return 56000;
    case BaudRate::br57600: return 57600;
    case BaudRate::br115200: return 115200;
    case BaudRate::br128000: return 128000;
    case BaudRate::br256000: return 256000;
    }
    return 57600;
}

ComLink::~ComLink()
{
    SetComPort(nullptr);
}

void ComLink::SetComPort(TComPort *port)
{
    if (m_port == port)
        return;
    TComPort *const old = m_port;
    if (old)
        old->RemoveLink(this);
    m_port = port;
    if (m_port)
        m_port->AddLink(this);
    if (old)
        PortDetached();
}

TComPort::TComPort(QObject *parent)
    : QObject(parent)
    , m_serial(new QSerialPort(this))
{
    connect(m_serial, &QSerialPort::readyRead, this, &TComPort::onReadyRead);
    connect(m_serial, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) { onSerialError(int(e)); });
}

void TComPort::onSerialError(int error)
{
    // A lost line shows as a failed read (a hung-up pty reads nothing, again
    // and again) or as a resource error (EIO from a vanished adapter).
    if ((error != QSerialPort::ReadError && error != QSerialPort::ResourceError) || !m_serial->isOpen()
        || m_lineLostPending)
        return;
    m_lineLostPending = true;
    // Closed from the event loop, not inside QSerialPort's own notification.
    QMetaObject::invokeMethod(this, [this] {
        m_lineLostPending = false;
        if (!m_serial->isOpen())
            return;
        Close();
        if (OnLineLost)
            OnLineLost();
    }, Qt::QueuedConnection);
}

TComPort::~TComPort() = default;

void TComPort::SetBaudRate(BaudRate rate)
{
    m_baud = rate;
    if (m_serial->isOpen())
        m_serial->setBaudRate(BitsPerSecond());
}

bool TComPort::Open()
{
    if (m_serial->isOpen())
        return true;
    if (OnBeforeOpen)
        OnBeforeOpen();
    m_error.clear();
    if (m_portName.isEmpty()) {
        m_error = tr("No port chosen");
        return false;
    }
    m_serial->setPortName(m_portName);
    if (!m_serial->open(QIODevice::ReadWrite)) {
        m_error = m_serial->errorString();
        if (m_serial->error() == QSerialPort::PermissionError)
            m_error += QStringLiteral(" (add your user to the group 'dialout' and log in again)");
        m_serial->clearError();
        return false;
    }
    m_serial->setBaudRate(BitsPerSecond());
    m_serial->setDataBits(QSerialPort::Data8);
    m_serial->setParity(QSerialPort::NoParity);
    m_serial->setStopBits(m_stopBits == 1 ? QSerialPort::OneStop : QSerialPort::TwoStop);
    m_serial->setFlowControl(QSerialPort::NoFlowControl);
    m_serial->setReadBufferSize(0);
    // Opening raises DTR and RTS; the boards must not see them.
    m_serial->setDataTerminalReady(false);
    m_serial->setRequestToSend(false);
    m_serial->clearError();
    if (OnAfterOpen)
        OnAfterOpen();
    return true;
}

void TComPort::Close()
{
    if (!m_serial->isOpen())
        return;
    m_serial->close();
    m_serial->clearError();
    if (OnAfterClose)
        OnAfterClose();
}

bool TComPort::Connected() const { return m_serial->isOpen(); }

bool TComPort::Write(const char *data, int size)
{
    if (!m_serial->isOpen())
        return false;
    const int fd = int(m_serial->handle());
    if (fd < 0)
        return false;
    QDeadlineTimer deadline(WriteTimeoutMs(size));
    int done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size_t(size - done));
        if (n > 0) {
            done += int(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            m_error = QString::fromLocal8Bit(strerror(errno));
            return false;
        }
        if (deadline.hasExpired()) {
            m_error = tr("Write time-out");
            return false;
        }
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, int(std::clamp<qint64>(deadline.remainingTime(), 1, 100)));
        if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) {
            m_error = tr("Line lost");
            return false;
        }
    }
    return true;
}

int TComPort::Read(char *buffer, int size)
{
    if (!m_serial->isOpen() || size <= 0)
        return 0;
    const qint64 n = m_serial->read(buffer, size);
    return n > 0 ? int(n) : 0;
}

int TComPort::InputCount() const { return m_serial->isOpen() ? int(m_serial->bytesAvailable()) : 0; }

void TComPort::ClearBuffer(bool input, bool output)
{
    if (!m_serial->isOpen())
        return;
    if (input) {
        m_serial->clear(QSerialPort::Input);
        m_serial->readAll();
    }
    if (output)
        m_serial->clear(QSerialPort::Output);
    m_serial->clearError();
}

bool TComPort::CarrierDetect(bool *ok) const
{
    if (!m_serial->isOpen()) {
        if (ok)
            *ok = false;
        return false;
    }
    const QSerialPort::PinoutSignals s = m_serial->pinoutSignals();
    const bool failed = m_serial->error() != QSerialPort::NoError;
    m_serial->clearError();
    if (ok)
        *ok = !failed;
    return !failed && (s & QSerialPort::DataCarrierDetectSignal);
}

void TComPort::AddLink(ComLink *link)
{
    if (link && !HasLink(link))
        m_links.push_back(link);
}

void TComPort::RemoveLink(ComLink *link)
{
    m_links.erase(std::remove(m_links.begin(), m_links.end(), link), m_links.end());
}

bool TComPort::HasLink(const ComLink *link) const
{
    return std::find(m_links.begin(), m_links.end(), link) != m_links.end();
}

void TComPort::onReadyRead()
{
    if (!m_links.empty()) {
        const QByteArray data = m_serial->readAll();
        if (data.isEmpty())
            return;
        // A link may detach itself (or others) while it handles the bytes.
        const std::vector<ComLink *> links = m_links;
        for (ComLink *l : links)
            if (HasLink(l))
                l->RxBuf(data.constData(), int(data.size()));
        return;
    }
    const int count = int(m_serial->bytesAvailable());
    if (count <= 0)
        return;
    if (count > kInputBufferSize * 8 / 10 && OnRx80Full)
        OnRx80Full();
    if (OnRxChar)
        OnRxChar(int(m_serial->bytesAvailable()));
}

} // namespace platform
