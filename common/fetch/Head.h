#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QUrl>

#include <utility>

namespace fetch {

using HeaderFields = QList<std::pair<QByteArray, QByteArray>>;

// One hop's answer head.
struct Head {
    int status = 0;
    QUrl url;                  // the hop's address
    QByteArray contentType;
    qint64 contentLength = -1;   // -1: not announced
    HeaderFields fields;       // as received, in order
    // The first field of this name (case ignored); empty when none.
    QByteArray Field(QByteArrayView name) const;
    // Every field of this name (case ignored), in order.
    QList<QByteArray> Fields(QByteArrayView name) const;
};

} // namespace fetch
