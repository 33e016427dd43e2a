/*
 * Resolves libzip at run time with dlopen and dlsym and hands out one static table of its calls,
 * built on first use.
 */
#include "ZipCalls.h"

#include <dlfcn.h>

namespace rudovo {
namespace {

template <typename F>
bool lookUp(void *library, const char *name, F &call)
{
    // The dlsym result is cast to the exact pointer type taken from the zip.h declarations; null
    // means the symbol is missing.
    call = reinterpret_cast<F>(dlsym(library, name));
    return call != nullptr;
}

const ZipCalls *load()
{
    // The library stays loaded for the rest of the run.
    void *library = dlopen(RUDOVO_LIBZIP_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return nullptr;
    static ZipCalls calls;
    // The && chain stops at the first missing symbol; the table is then left partly filled but is
    // never returned.
    const bool complete = lookUp(library, "zip_open", calls.open) && lookUp(library, "zip_discard", calls.discard)
        && lookUp(library, "zip_get_num_entries", calls.getNumEntries)
        && lookUp(library, "zip_get_name", calls.getName) && lookUp(library, "zip_stat_init", calls.statInit)
        && lookUp(library, "zip_stat_index", calls.statIndex)
        && lookUp(library, "zip_fopen_index", calls.fopenIndex) && lookUp(library, "zip_fread", calls.fread)
        && lookUp(library, "zip_fclose", calls.fclose);
    return complete ? &calls : nullptr;
}

} // namespace

const ZipCalls *Zip()
{
    // The static is initialised once, even with several threads. A failed load stays nullptr and
    // is never retried.
    static const ZipCalls *const calls = load();
    return calls;
}

} // namespace rudovo
