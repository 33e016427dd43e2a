#pragma once

#include <QObject>

#include <optional>

namespace missions {

// The send window's range follows the list: every change of the list sets it
// to all of its points. A window built later starts from the last count.
class SendRange : public QObject {
    Q_OBJECT
public:
    void SetToAll(int count)
    {
        m_count = count;
        emit SetAll(count);
    }
    const std::optional<int> &LastCount() const { return m_count; }

signals:
    void SetAll(int count);

private:
    std::optional<int> m_count;
};

} // namespace missions
