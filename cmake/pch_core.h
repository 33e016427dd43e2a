// Headers nearly every model unit includes, compiled once for all of them.
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>
