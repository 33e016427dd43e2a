/*
 * One shared needs table, built on first use; Tr translates through it.
 */
#include "MissionsNeeds.h"

namespace missions {

MissionsNeeds &Needs()
{
    static MissionsNeeds needs;
    return needs;
}

QString Tr(const QString &text)
{
    return Needs().GetText(text);
}

} // namespace missions
