#pragma once

#include <zip.h>

// The libzip calls the unpacking makes, looked up when the first packed map
// is opened: the library's version query at the program's start needs none
// of libzip, which brings libcrypto and the compression libraries along.
namespace rudovo {

struct ZipCalls {
    decltype(&::zip_open) open;
    decltype(&::zip_discard) discard;
    decltype(&::zip_get_num_entries) getNumEntries;
    decltype(&::zip_get_name) getName;
    decltype(&::zip_stat_init) statInit;
    decltype(&::zip_stat_index) statIndex;
    decltype(&::zip_fopen_index) fopenIndex;
    decltype(&::zip_fread) fread;
    decltype(&::zip_fclose) fclose;
};

// libzip's calls; nullptr when the library or one of its calls is missing.
// Loaded once, by the name the system's loader knows it by.
const ZipCalls *Zip();

} // namespace rudovo
