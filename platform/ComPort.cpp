#include "ComPort.h"

#include "DataPath.h"
#include "Delay.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QPointer>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QVarLengthArray>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

namespace {
// Bytes taken from the device per read; a pty hands over at most 4095 at once.
constexpr int kReadChunk = 4096;

// After a read that found nothing: whether the far end has gone.
bool hungUp(int fd)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}

// Whether the device's permissions let this user read and write it.
bool mayOpenDevice(const QString &path)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), R_OK | W_OK, AT_EACCESS) == 0;
}

QString portHeldText() { return TComPort::tr("The port is in use by another program"); }
} // namespace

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
    m_clock.start();
    connect(m_serial, &QSerialPort::readyRead, this, &TComPort::onReadyRead);
    connect(m_serial, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) { onSerialError(int(e)); });
}

void TComPort::onSerialError(int error)
{
    // A lost line shows as a failed read (a hung-up pty reads nothing, again
    // and again) or as a resource error (EIO from a vanished adapter).
    if ((error != QSerialPort::ReadError && error != QSerialPort::ResourceError) || !m_serial->isOpen())
        return;
    lineLost();
}

void TComPort::lineLost()
{
    if (m_lineLostPending)
        return;
    m_lineLostPending = true;
    // No more reads of a dead line: it would report itself on every one.
    if (m_reader)
        m_reader->setEnabled(false);
    // Closed from the event loop, not inside a read notification.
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
        // Qt says "permission" also for a port another program holds (its
        // lock file, or the device's exclusive mode): only a device this
        // user may not open asks for the group.
        const bool denied = m_serial->error() == QSerialPort::PermissionError;
        if (denied && mayOpenDevice(m_portName))
            m_error = portHeldText();
        else if (denied)
            m_error = m_serial->errorString() + QStringLiteral(" (add your user to the group 'dialout' and log in again)");
        else
            m_error = m_serial->errorString();
        m_serial->clearError();
        return false;
    }
    // One program per line, as a COM port is: a second one polling the same
    // boards would double every request and take half of the answers. Qt's
    // lock file goes by the name, and a device has many (its path, links to
    // it); root passes its exclusive mode. The lock goes by the device.
    if (::flock(int(m_serial->handle()), LOCK_EX | LOCK_NB) != 0) {
        m_serial->close();
        m_serial->clearError();
        m_error = portHeldText();
        return false;
    }
    m_serial->setBaudRate(BitsPerSecond());
    m_serial->setDataBits(QSerialPort::Data8);
    m_serial->setParity(QSerialPort::NoParity);
    m_serial->setStopBits(m_stopBits == 1 ? QSerialPort::OneStop : QSerialPort::TwoStop);
    m_serial->setFlowControl(QSerialPort::NoFlowControl);
    // Opening raises DTR and RTS; the boards must not see them.
    m_serial->setDataTerminalReady(false);
    m_serial->setRequestToSend(false);
    m_serial->clearError();
    startReading();
    if (OnAfterOpen)
        OnAfterOpen();
    return true;
}

void TComPort::Close()
{
    if (!m_serial->isOpen())
        return;
    stopReading();
    m_serial->close();
    m_serial->clearError();
    m_rxHeld.clear();
    m_sentByNs = 0;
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
    // The bytes start to leave behind those still on the line.
    const qint64 start = std::max(m_clock.nsecsElapsed(), m_sentByNs);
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
    m_sentByNs = start + qint64(size) * BitsPerByte() * 1000000000LL / std::max(1, BitsPerSecond());
    return true;
}

bool TComPort::AllSent() const
{
    if (!m_serial->isOpen())
        return true;
    if (m_clock.nsecsElapsed() < m_sentByNs)
        return false;
    int queued = 0;
    return ::ioctl(int(m_serial->handle()), TIOCOUTQ, &queued) != 0 || queued <= 0;
}

bool TComPort::WaitSent()
{
    // The driver's queue empties at the line's pace too; beyond the line
    // time still ahead, a stuck driver (an adapter pulled) gets a margin.
    constexpr qint64 kDriverMarginMs = 1000;
    constexpr int kPollMs = 2;
    const qint64 ahead = std::max<qint64>(0, m_sentByNs - m_clock.nsecsElapsed()) / 1000000;
    QDeadlineTimer limit(ahead + kDriverMarginMs);
    while (!AllSent() && !limit.hasExpired() && !Terminating()) {
        const qint64 left = (m_sentByNs - m_clock.nsecsElapsed() + 999999) / 1000000;
        WaitRealTime(left > 0 ? int(left) : kPollMs, [this] { return AllSent(); });
    }
    return AllSent();
}

int TComPort::Read(char *buffer, int size)
{
    if (!m_serial->isOpen() || size <= 0)
        return 0;
    int n = int(std::min<qsizetype>(size, m_rxHeld.size()));
    if (n > 0) {
        std::memcpy(buffer, m_rxHeld.constData(), std::size_t(n));
        m_rxHeld.remove(0, n);
    }
    // Bytes QSerialPort read itself (see quietSerialReader).
    if (n < size && m_serial->bytesAvailable() > 0) {
        n += int(std::max<qint64>(0, m_serial->read(buffer + n, size - n)));
        quietSerialReader();
    }
    return n;
}

int TComPort::InputCount() const
{
    if (!m_serial->isOpen())
        return 0;
    int waiting = 0;
    if (::ioctl(int(m_serial->handle()), FIONREAD, &waiting) < 0)
        waiting = 0;
    return int(m_rxHeld.size() + m_serial->bytesAvailable()) + waiting;
}

void TComPort::ClearBuffer(bool input, bool output)
{
    if (!m_serial->isOpen())
        return;
    if (input) {
        m_serial->clear(QSerialPort::Input);
        m_rxHeld.clear();
        if (m_serial->bytesAvailable() > 0) {
            m_serial->readAll();
            quietSerialReader();
        }
    }
    if (output)
        m_serial->clear(QSerialPort::Output);
    m_serial->clearError();
}

namespace {
// The device's own lines, through the serial port.
class DeviceModemLines : public ModemLines {
public:
    bool CarrierDetect(QSerialPort &device, bool *ok) override
    {
        const QSerialPort::PinoutSignals s = device.pinoutSignals();
        const bool failed = device.error() != QSerialPort::NoError;
        device.clearError();
        *ok = !failed;
        return !failed && (s & QSerialPort::DataCarrierDetectSignal);
    }
};
} // namespace

bool TComPort::CarrierDetect(bool *ok) const
{
    bool read = false;
    bool carrier = false;
    if (m_serial->isOpen()) {
        DeviceModemLines device;
        ModemLines &lines = m_modemLines ? *m_modemLines : device;
        carrier = lines.CarrierDetect(*m_serial, &read);
    }
    if (ok)
        *ok = read;
    return read && carrier;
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

void TComPort::startReading()
{
    m_rxHeld.clear();
    quietSerialReader();
    m_reader = new QSocketNotifier(m_serial->handle(), QSocketNotifier::Read, this);
    connect(m_reader, &QSocketNotifier::activated, this, &TComPort::onReadable);
}

void TComPort::stopReading()
{
    if (!m_reader)
        return;
    m_reader->setEnabled(false);
    // Closing may come from a handler that runs inside the notifier's signal.
    m_reader->deleteLater();
    m_reader = nullptr;
}

void TComPort::quietSerialReader()
{
    // QSerialPort reads the device from a notifier of its own and announces
    // a read only once at a time; this port reads for itself. Should a Qt
    // version keep its notifier elsewhere, both read and onReadyRead passes
    // on what QSerialPort got.
    for (QSocketNotifier *n : m_serial->findChildren<QSocketNotifier *>(Qt::FindDirectChildrenOnly))
        if (n->type() == QSocketNotifier::Read && n->isEnabled())
            n->setEnabled(false);
}

int TComPort::readDevice(char *buffer, int size)
{
    const int fd = int(m_serial->handle());
    for (;;) {
        const ssize_t n = ::read(fd, buffer, std::size_t(size));
        if (n > 0)
            return int(n);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return 0;
        // Nothing read where the notifier promised bytes: the far end may
        // have gone (a hung-up line reads nothing, again and again).
        if (n < 0 || hungUp(fd))
            lineLost();
        return 0;
    }
}

void TComPort::onReadable()
{
    const DataPathHandler inHandler("the port's read (TComPort::onReadable)");
    if (!m_serial->isOpen() || m_lineLostPending)
        return;
    if (m_links.empty()) {
        rawReceived();
        return;
    }
    char buffer[kReadChunk];
    const int n = readDevice(buffer, kReadChunk);
    if (n > 0)
        handOver(buffer, n);
}

void TComPort::onReadyRead()
{
    const DataPathHandler inHandler("the port's read (TComPort::onReadyRead)");
    // Only where QSerialPort's own notifier could not be quieted.
    if (m_links.empty()) {
        if (m_serial->bytesAvailable() > 0)
            rawReceived();
        return;
    }
    const QByteArray data = m_serial->readAll();
    quietSerialReader();
    if (!data.isEmpty())
        handOver(data.constData(), int(data.size()));
}

void TComPort::handOver(const char *data, int size)
{
    if (m_links.size() == 1) {
        ComLink *link = m_links.front();
        link->RxTake(data, size);
        link->RxAct();
        return;
    }
    // Every link takes the bytes before any acts on them. A link may detach
    // itself (or others) meanwhile, and a handler may even end the port.
    const QVarLengthArray<ComLink *, 8> links(m_links.begin(), m_links.end());
    const QPointer<TComPort> alive(this);
    for (ComLink *l : links)
        if (HasLink(l))
            l->RxTake(data, size);
    for (ComLink *l : links) {
        if (!alive)
            return;
        if (HasLink(l))
            l->RxAct();
    }
}

void TComPort::rawReceived()
{
    // As the classic component: the bytes wait in the port's input queue and
    // OnRxChar learns their count; it reads them with Read().
    char buffer[kReadChunk];
    const int n = readDevice(buffer, kReadChunk);
    if (n > 0)
        m_rxHeld.append(buffer, n);
    const int count = int(m_rxHeld.size() + m_serial->bytesAvailable());
    if (count <= 0)
        return;
    if (count > kInputBufferSize * 8 / 10 && OnRx80Full)
        OnRx80Full();
    if (OnRxChar)
        OnRxChar(int(m_rxHeld.size() + m_serial->bytesAvailable()));
}

} // namespace platform

#include "moc_ComPort.cpp"
