#include "MissionsNeeds.h"

namespace missions {

MissionsNeeds &Needs()
{
    static MissionsNeeds needs;
    return needs;
}

QString Tr(const QString &text)
{
    const MissionsNeeds &n = Needs();
    return n.GetText ? n.GetText(text) : text;
}

} // namespace missions
