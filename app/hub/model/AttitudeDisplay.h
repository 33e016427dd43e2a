#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

// What the attitude frames give the balance and stick window: the last
// balance and stick values and which of them came last. The window shows
// them when it is built and follows them from then on.
namespace hub {

struct BalanceView {
    QString caption;
    int yaw = 0, row = 0, column = 0;
    std::uint32_t rgb = 0;
};

struct SticksView {
    std::int8_t gas = 0, yaw = 0, roll = 0, nick = 0;
};

class AttitudeDisplay : public QObject {
    Q_OBJECT
public:
    void ShowBalance(const BalanceView &balance);
    void ShowSticks(const SticksView &sticks);

    const std::optional<BalanceView> &LastBalance() const { return m_balance; }
    const std::optional<SticksView> &LastSticks() const { return m_sticks; }
    bool SticksLast() const { return m_sticksLast; }

signals:
    void BalanceShown(const hub::BalanceView &balance);
    void SticksShown(const hub::SticksView &sticks);

private:
    std::optional<BalanceView> m_balance;
    std::optional<SticksView> m_sticks;
    bool m_sticksLast = false;
};

} // namespace hub
