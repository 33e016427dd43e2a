/*
 * Gathers serial port paths from what the system reports and from the by-id link folder, and sorts
 * them for the user to choose from. OrderedPorts drops repeated paths, then stable-sorts them by
 * the group Rank gives and by the stem and trailing number SplitNumber gives. PortLinkTo compares
 * canonical paths to find the by-id link that names a device.
 */
#include "PortList.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

#include <algorithm>
#include <tuple>

namespace platform {
namespace {

const char *const kByIdFolder = "/dev/serial/by-id";

// Lower sorts first: ttyUSB 0, ttyACM 1, by-id links 2, any other 3, ttyS plus a digit 4. The
// folder test comes first, so a link is ranked by where it is, not by its name.
int Rank(const QString &path)
{
    if (path.startsWith(QLatin1String(kByIdFolder) + '/'))
        return 2;
    const QString name = QFileInfo(path).fileName();
    if (name.startsWith(QLatin1String("ttyUSB")))
        return 0;
    if (name.startsWith(QLatin1String("ttyACM")))
        return 1;
    if (name.size() > 4 && name.startsWith(QLatin1String("ttyS")) && name.at(4).isDigit())
        return 4;
    return 3;
}

// "/dev/ttyUSB10" -> ("/dev/ttyUSB", 10); no trailing number -> -1.
std::pair<QString, long long> SplitNumber(const QString &path)
{
    qsizetype i = path.size();
    while (i > 0 && path.at(i - 1).isDigit())
        --i;
    // Long runs of digits (serial numbers in by-id names) compare as text.
    if (i == path.size() || path.size() - i > 9)
        return {path, -1};
    return {path.left(i), path.mid(i).toLongLong()};
}

} // namespace

QStringList OrderedPorts(const QStringList &paths)
{
    QStringList list = paths;
    list.removeDuplicates();
    std::stable_sort(list.begin(), list.end(), [](const QString &a, const QString &b) {
        const auto [aStem, aNumber] = SplitNumber(a);
        const auto [bStem, bNumber] = SplitNumber(b);
        // "/dev/ttyUSB2" splits to ("/dev/ttyUSB", 2) and sorts before ("/dev/ttyUSB", 10).
        // "/dev/ttyUSB" has no number, so it carries -1 and sorts before "/dev/ttyUSB0".
        return std::tuple(Rank(a), aStem, aNumber) < std::tuple(Rank(b), bStem, bNumber);
    });
    return list;
}

QStringList PortLinksIn(const QString &folder)
{
    QStringList links;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
        links << dir.filePath(name);
    return links;
}

QString PortLinkTo(const QString &device, const QString &folder)
{
    // An empty canonical path means the device is not there, so there is nothing to match.
    const QString target = QFileInfo(device).canonicalFilePath();
    if (target.isEmpty())
        return QString();
    const QStringList links = PortLinksIn(folder.isEmpty() ? QLatin1String(kByIdFolder) : folder);
    for (const QString &link : links) {
        // Skipping the device itself means a by-id path given as `device` finds another link to
        // it, not itself.
        if (link != device && QFileInfo(link).canonicalFilePath() == target)
            return link;
    }
    return QString();
}

QStringList ListPorts()
{
    QStringList paths;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        paths << info.systemLocation();
    paths << PortLinksIn(QLatin1String(kByIdFolder));
    return OrderedPorts(paths);
}

} // namespace platform
