#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QSerialPort;
class QSocketNotifier;

namespace platform {

// Speed settings in the order of the classic port component; windows store
// and compare these, not bit rates.
enum class BaudRate : int {
    brCustom, br110, br300, br600, br1200, br2400, br4800, br9600, br14400, br19200,
    br38400, br56000, br57600, br115200, br128000, br256000
};

// Bits per second of a speed setting (the custom setting counts as its own
// custom rate here; see BaudRateValue in the link for the display rule).
int BitsPerSecond(BaudRate rate, int customRate);

// The modem-status lines of an open port. The port reads its device's own;
// a test puts lines of its own in their place (a pseudo-terminal has none).
class ModemLines {
public:
    virtual ~ModemLines() = default;
    // The carrier-detect line; `ok` false where it cannot be read.
    virtual bool CarrierDetect(QSerialPort &device, bool *ok) = 0;
};

// A consumer bound to the port (packet splitter, terminal). While at least one
// is bound, received bytes go to them; only when none is bound does the port
// raise its own OnRxChar event.
class TComPort;
class ComLink {
public:
    virtual ~ComLink();
    // Received bytes: taken and acted upon.
    virtual void RxBuf(const char *data, int size)
    {
        RxTake(data, size);
        RxAct();
    }

    // Binds the consumer to a port (nullptr detaches it).
    void SetComPort(TComPort *port);
    TComPort *ComPort() const { return m_port; }

protected:
    friend class TComPort;
    // A read reaches every bound link in two steps: each takes the bytes, then
    // each acts on what it took. An action may wait and let the port read
    // again; every link has seen the earlier bytes by then.
    virtual void RxTake(const char *data, int size) = 0;
    virtual void RxAct() {}
    // The consumer left its port (detached, or bound to another).
    virtual void PortDetached() {}

    TComPort *m_port = nullptr;
};

// The serial port: QSerialPort underneath, opened 8 data bits, no parity,
// no flow control, DTR and RTS lowered right after every open. Writes are
// synchronous, bounded by 500 ms + 1 ms per byte, and report failure.
//
// The port reads the device itself, from a notifier of its own: the bytes of
// a read go to the links straight away, and a link's handler that waits still
// hears the next reads inside its wait (QSerialPort announces no read while a
// slot of its own announcement runs).
class TComPort : public QObject {
    Q_OBJECT
public:
    explicit TComPort(QObject *parent = nullptr);
    ~TComPort() override;

    // Device name: "ttyUSB0", "/dev/ttyUSB0" or any device path (a
    // pseudo-terminal too).
    void SetPort(const QString &name) { m_portName = name; }
    const QString &Port() const { return m_portName; }

    void SetBaudRate(BaudRate rate);
    BaudRate GetBaudRate() const { return m_baud; }
    void SetCustomBaudRate(int bps) { m_customBaud = bps; }
    int CustomBaudRate() const { return m_customBaud; }
    int BitsPerSecond() const { return platform::BitsPerSecond(m_baud, m_customBaud); }

    void SetStopBits(int bits) { m_stopBits = bits == 1 ? 1 : 2; }
    int StopBits() const { return m_stopBits; }

    // Opens the port (OnBeforeOpen runs first). False with ErrorString() on failure.
    bool Open();
    void Close();
    bool Connected() const;
    QString ErrorString() const { return m_error; }

    // Writes all bytes or fails (time-out, lost line, closed port).
    bool Write(const char *data, int size);
    bool Write(const QByteArray &data) { return Write(data.constData(), int(data.size())); }

    // Whether the bytes written so far have left: the driver holds none of
    // them and the line has had the time they take at the port's speed. A
    // write returns once the driver took the bytes; a pseudo-terminal, or a
    // USB or network bridge, takes a whole write at once and sends it at the
    // line's pace afterwards.
    bool AllSent() const;
    // Waits, processing events, until AllSent(); bounded by the line time
    // still ahead and a margin for the driver. False when the bytes had not
    // left by then.
    bool WaitSent();
    // Bits a byte takes on the line: start, eight data bits, stop bits.
    int BitsPerByte() const { return 1 + 8 + m_stopBits; }

    // Reads up to `size` waiting bytes; returns the count read.
    int Read(char *buffer, int size);
    int InputCount() const;
    void ClearBuffer(bool input, bool output);

    // Carrier-detect line; `ok` is false where the device has none (a pty).
    bool CarrierDetect(bool *ok) const;
    // The lines CarrierDetect reads (nullptr: the device's own); the port
    // does not own them.
    void SetModemLines(ModemLines *lines) { m_modemLines = lines; }

    void AddLink(ComLink *link);
    void RemoveLink(ComLink *link);
    bool HasLink(const ComLink *link) const;
    bool HasLinks() const { return !m_links.empty(); }

    // Events of the classic component.
    std::function<void(int count)> OnRxChar;
    std::function<void()> OnRx80Full;
    std::function<void()> OnBeforeOpen;
    std::function<void()> OnAfterOpen;
    std::function<void()> OnAfterClose;
    // An error of the open port, as the classic error set. Errors are not
    // among the watched events: nothing here raises it. A failed open is
    // Open()'s result, and Qt reports no parity, framing or break errors.
    std::function<void(int errors)> OnError;
    static constexpr int kErrorIO = 0x10;
    // The far end is gone (USB unplugged, pty closed): reads fail, and the
    // device would report it on every read, thousands of times a second. The
    // port stops reading at the first failure, closes and raises this once,
    // from the event loop. Bringing the line back is the owner's business.
    std::function<void()> OnLineLost;

    // Test seam: lets a test see how long writes may block.
    static int WriteTimeoutMs(int bytes) { return 500 + bytes; }
    static constexpr int kInputBufferSize = 64536;

    QSerialPort *serial() const { return m_serial; }

private:
    void onReadyRead();
    void onReadable();
    void handOver(const char *data, int size);
    void rawReceived();
    void lineLost();
    void startReading();
    void stopReading();
    void quietSerialReader();
    int readDevice(char *buffer, int size);
    void onSerialError(int error);

    // Our own read notifier, and the bytes read for OnRxChar not yet taken.
    QSocketNotifier *m_reader = nullptr;
    QByteArray m_rxHeld;

    // Line time of the bytes written: when the last of them will have left,
    // on m_clock's scale.
    QElapsedTimer m_clock;
    qint64 m_sentByNs = 0;

    QSerialPort *m_serial = nullptr;
    QString m_portName;
    BaudRate m_baud = BaudRate::br57600;
    int m_customBaud = 500000;
    int m_stopBits = 2;
    QString m_error;
    std::vector<ComLink *> m_links;
    bool m_lineLostPending = false;
    ModemLines *m_modemLines = nullptr;
};

} // namespace platform
