#pragma once

// Names from outside that carry characters which show nothing or turn the
// text around them, and the names to show in their place: one table for
// every place that shows or saves such a name.
#include <QString>

#include <iterator>

struct HiddenNameCase {
    const char *name;   // UTF-8
    const char *shown;  // UTF-8
};

inline constexpr HiddenNameCase kHiddenNameCases[] = {
    {"\u202Egnp.exe", "gnp.exe"},                         // right-to-left override: read "exe.png"
    {"setup.exe\u200B", "setup.exe"},                     // zero-width space
    {"map\u180E.jpg", "map.jpg"},                         // Mongolian vowel separator
    {"\u3164\u115F\u1160\uFFA0route.wpl", "route.wpl"},   // the Hangul fillers
    {"a\u2066b\u2069c\u200Dd\uFEFF.hex", "abcd.hex"},     // isolates, zero-width joiner, byte-order mark
    {"tag\U000E0041\U000E007F.hex", "tag.hex"},           // tag characters, beyond the first plane
    {"tab\tbell\a c1\u0085del\x7F.hex", "tabbell c1del.hex"},
    {"K\u00F6nigssee \u00E9t\u00E9 \u6771\u4EAC.wpl", "K\u00F6nigssee \u00E9t\u00E9 \u6771\u4EAC.wpl"},
};
