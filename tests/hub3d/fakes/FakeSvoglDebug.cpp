// A stand-in for the optional debugging variant of the 3D view library
// (libSVOGL_Debug.so): its five entries count their calls, and _DLL_SetValues
// keeps the twelve 16-bit values it was given, for the tests to read back.
#include <cstdint>
#include <cstring>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Record {
  int Init = 0;
  int Version = 0;
  int Show = 0;
  int Destroy = 0;
  int SetValues = 0;
  std::int16_t Values[12] = {};
};

Record Calls;
int Window;   // stands for what the variant would create

} // namespace

FAKE_EXPORT void *_DLL_Init()
{
  ++Calls.Init;
  return &Window;
}

FAKE_EXPORT int _DLL_Version()
{
  ++Calls.Version;
  return 77;
}

FAKE_EXPORT void _DLL_Show() { ++Calls.Show; }

FAKE_EXPORT void _DLL_Destroy() { ++Calls.Destroy; }

FAKE_EXPORT void _DLL_SetValues(std::int16_t v0, std::int16_t v1, std::int16_t v2, std::int16_t v3, std::int16_t v4,
                                std::int16_t v5, std::int16_t v6, std::int16_t v7, std::int16_t v8, std::int16_t v9,
                                std::int16_t v10, std::int16_t v11)
{
  ++Calls.SetValues;
  const std::int16_t v[12] = {v0, v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11};
  std::memcpy(Calls.Values, v, sizeof v);
}

// Probes ---------------------------------------------------------------------

FAKE_EXPORT int SvoglDebugFake_Calls(const char *entry)
{
  const struct {
    const char *Name;
    int Count;
  } counts[] = {{"_DLL_Init", Calls.Init},
                {"_DLL_Version", Calls.Version},
                {"_DLL_Show", Calls.Show},
                {"_DLL_Destroy", Calls.Destroy},
                {"_DLL_SetValues", Calls.SetValues}};
  for (const auto &c : counts)
    if (entry && std::strcmp(entry, c.Name) == 0)
      return c.Count;
  return -1;
}

// The twelve values of the last _DLL_SetValues.
FAKE_EXPORT void SvoglDebugFake_LastValues(std::int16_t *out)
{
  std::memcpy(out, Calls.Values, sizeof Calls.Values);
}
