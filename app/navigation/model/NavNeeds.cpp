/*
 * One function-local NavNeeds table serves the program; Tr translates through its GetText row.
 */
#include "NavNeeds.h"

namespace nav {

NavNeeds &Needs()
{
    static NavNeeds needs;
    return needs;
}

QString Tr(const QString &text)
{
    return Needs().GetText(text);
}

} // namespace nav
