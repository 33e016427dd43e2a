// Stand-ins for the exchange library: which entries exist and which version
// it answers are chosen at build time. Execute hands back the text it got
// with "mission.wpl" behind it ("notes.txt" for FAKE_NOTES).
#include <cstring>
#include <string>

#define EXPORT extern "C" __attribute__((visibility("default")))

#ifdef FAKE_VERSION
EXPORT int RoutedeskVersion() { return FAKE_VERSION; }
#endif

#ifndef FAKE_NO_EXECUTE
EXPORT const char16_t *Routedesk_Execute(const char *text)
{
    static std::u16string result;
    result.clear();
    for (const char *p = text; *p; ++p)
        result.push_back(char16_t(static_cast<unsigned char>(*p)));
#ifdef FAKE_NOTES
    result += u"notes.txt";
#else
    result += u"mission.wpl";
#endif
    return result.c_str();
}
#endif
