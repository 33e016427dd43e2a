/*
 * Exports the library's two C entry points under unmangled names, forwarding to the rudovo code.
 */
#include "PackedMap.h"
#include "RudovoExports.h"

extern "C" __attribute__((visibility("default"))) int Version()
{
    return rudovo_api::InterfaceVersion;
}

extern "C" __attribute__((visibility("default"))) int ReadSVZ(const char *file, const char *folder)
{
    return rudovo::ReadPackedMapFile(file, folder);
}
