/*
 * Gives the one shared LinkNeeds table, built on first use.
 */
#include "LinkNeeds.h"

namespace boardlink {

LinkNeeds &Needs()
{
    static LinkNeeds needs;
    return needs;
}

} // namespace boardlink
