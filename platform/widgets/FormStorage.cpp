#include "FormStorage.h"

#include <QSettings>
#include <QWidget>

#include <memory>

namespace platform {
namespace {
std::unique_ptr<QSettings> g_settings;
QString g_testPath;
} // namespace

QSettings &SettingsStore()
{
    if (!g_settings) {
        if (!g_testPath.isEmpty())
            g_settings = std::make_unique<QSettings>(g_testPath, QSettings::IniFormat);
        else
            g_settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                     "Cubelogic_Downloader", "Cubelogic_Downloader");
    }
    return *g_settings;
}

void SetSettingsFileForTests(const QString &path)
{
    if (g_settings)
        g_settings->sync();
    g_settings.reset();
    g_testPath = path;
}

TFormStorage::TFormStorage(const QString &section)
    : m_section(section)
{
}

QVariant TFormStorage::Value(const QString &k, const QVariant &def) const { return SettingsStore().value(key(k), def); }
void TFormStorage::SetValue(const QString &k, const QVariant &v) { SettingsStore().setValue(key(k), v); }
bool TFormStorage::Contains(const QString &k) const { return SettingsStore().contains(key(k)); }
void TFormStorage::Remove(const QString &k) { SettingsStore().remove(key(k)); }

QString TFormStorage::ReadString(const QString &k, const QString &def) const { return Value(k, def).toString(); }

int TFormStorage::ReadInteger(const QString &k, int def) const
{
    bool ok = false;
    const int v = Value(k, def).toInt(&ok);
    return ok ? v : def;
}

bool TFormStorage::ReadBool(const QString &k, bool def) const
{
    const QVariant v = Value(k, def);
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        if (s == "true" || s == "1")
            return true;
        if (s == "false" || s == "0")
            return false;
        return def;
    }
    return v.toBool();
}

double TFormStorage::ReadFloat(const QString &k, double def) const
{
    bool ok = false;
    const double v = Value(k, def).toString().toDouble(&ok);
    return ok ? v : def;
}

void TFormStorage::SavePlacement(const QWidget *w)
{
    SetValue("Left", w->x());
    SetValue("Top", w->y());
    SetValue("Width", w->width());
    SetValue("Height", w->height());
}

void TFormStorage::RestorePlacement(QWidget *w) const
{
    if (!Contains("Width"))
        return;
    const int width = ReadInteger("Width", w->width());
    const int height = ReadInteger("Height", w->height());
    w->move(ReadInteger("Left", w->x()), ReadInteger("Top", w->y()));
    if (width > 0 && height > 0)
        w->resize(width, height);
}

void TFormStorage::Flush() { SettingsStore().sync(); }

} // namespace platform
