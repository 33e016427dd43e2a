// Stand-ins for the online map library: which version it answers, what the
// registry check says and what a save hands back are chosen at build time or
// through FakeSet*; every call is written down for FakeCalls.
#include <QString>
#include <QStringList>
#include <QWidget>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
QStringList g_calls;
int g_registry = 1;
std::u16string g_saveName;
QWidget *g_map = nullptr;
} // namespace

EXPORT const QStringList *FakeCalls() { return &g_calls; }
EXPORT void FakeSetRegistry(int answer) { g_registry = answer; }
EXPORT void FakeSetSaveName(const char16_t *name) { g_saveName = name; }

#ifdef FAKE_VERSION
EXPORT int MapVersion() { return FAKE_VERSION; }
#endif

EXPORT int DoCheckRegistry()
{
    g_calls << QStringLiteral("DoCheckRegistry");
    return g_registry;
}

EXPORT QWidget *MapExecute(QWidget *panel)
{
    g_calls << QStringLiteral("MapExecute");
    if (!g_map)
        g_map = new QWidget(panel);
    return g_map;
}

EXPORT void MapResize() { g_calls << QStringLiteral("MapResize"); }
static QString position(const char *name, float lat, float lon)
{
    return QStringLiteral("%1 %2 %3").arg(QLatin1String(name), QString::number(lat, 'f', 4), QString::number(lon, 'f', 4));
}

EXPORT void MapGoTo(float lat, float lon) { g_calls << position("MapGoTo", lat, lon); }
EXPORT void MapPanTo(float lat, float lon) { g_calls << position("MapPanTo", lat, lon); }
EXPORT void MapSetHovraPos(float lat, float lon) { g_calls << position("MapSetHovraPos", lat, lon); }

EXPORT const char16_t *MapSave()
{
    g_calls << QStringLiteral("MapSave");
    return g_saveName.c_str();
}

EXPORT void MapClose()
{
    g_calls << QStringLiteral("MapClose");
    delete g_map;
    g_map = nullptr;
}
