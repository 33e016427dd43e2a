#pragma once

#include <QString>
#include <QStringList>

// The serial ports a user chooses from, by path. Lists change when adapters
// come and go, so a choice is kept by its path, never by its place here.
namespace platform {

// Adapters first: ttyUSB*, ttyACM*, the stable names under /dev/serial/by-id,
// then any other port, legacy ttyS* last; numbers in numeric order (ttyUSB2
// before ttyUSB10); each path once.
QStringList OrderedPorts(const QStringList &paths);

// The links of a by-id folder as full paths (none when there is no folder).
QStringList PortLinksIn(const QString &folder);

// The link in a by-id folder (empty: /dev/serial/by-id) that names the same
// device as `device`, or an empty text. The stable name finds an adapter
// again when it comes back under another number.
QString PortLinkTo(const QString &device, const QString &folder = QString());

// This machine's ports in that order: what the system reports and the links
// of /dev/serial/by-id.
QStringList ListPorts();

} // namespace platform
