#include "SettingsNeeds.h"

namespace settings {

SettingsNeeds &Needs()
{
    static SettingsNeeds needs;
    return needs;
}

QString Tr(const QString &text)
{
    const SettingsNeeds &n = Needs();
    return n.GetText ? n.GetText(text) : text;
}

} // namespace settings
