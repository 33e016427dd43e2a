/*
 * Hands out the one LastFix the program shares, made on first use.
 */
#include "LastFix.h"

namespace nav {

LastFix &ProgramLastFix()
{
    static LastFix fix;
    return fix;
}

} // namespace nav
