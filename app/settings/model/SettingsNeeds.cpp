/*
 * One shared SettingsNeeds instance, and translation through its GetText row.
 */
#include "SettingsNeeds.h"

namespace settings {

SettingsNeeds &Needs()
{
    static SettingsNeeds needs;
    return needs;
}

QString Tr(const QString &text)
{
    return Needs().GetText(text);
}

} // namespace settings
