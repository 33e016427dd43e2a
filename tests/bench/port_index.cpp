// Prints the index at which the main window's port chooser lists the given
// device: after the ports the system reports, unless it is one of them. The
// benchmark scripts store it, as the chooser would, so the program opens the
// simulated boards at start.
//
//   port_index <device>
#include <QCoreApplication>
#include <QSerialPortInfo>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString device = QString::fromLocal8Bit(argv[1]);
    int index = 0;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        if (info.systemLocation() == device)
            break;
        ++index;
    }
    std::printf("%d\n", index);
    return 0;
}
