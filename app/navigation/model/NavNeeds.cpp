#include "NavNeeds.h"

namespace nav {

NavNeeds &Needs()
{
    static NavNeeds needs;
    return needs;
}

QString Tr(const QString &text)
{
    const NavNeeds &n = Needs();
    return n.GetText ? n.GetText(text) : text;
}

} // namespace nav
