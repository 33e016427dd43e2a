/*
 * Keeps the latest balance and stick values, notes which came last, and emits each one as it
 * arrives.
 */
#include "AttitudeDisplay.h"

namespace hub {

void AttitudeDisplay::ShowBalance(const BalanceView &balance)
{
    m_balance = balance;
    m_sticksLast = false;
    emit BalanceShown(balance);
}

void AttitudeDisplay::ShowSticks(const SticksView &sticks)
{
    m_sticks = sticks;
    m_sticksLast = true;
    emit SticksShown(sticks);
}

} // namespace hub

#include "moc_AttitudeDisplay.cpp"
