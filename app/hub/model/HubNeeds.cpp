/*
 * Gives the one shared HubNeeds table, built on first call.
 */
#include "HubNeeds.h"

namespace hub {

HubNeeds &Needs()
{
    static HubNeeds needs;
    return needs;
}

} // namespace hub
