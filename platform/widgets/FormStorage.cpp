/*
 * Keeps window settings in one per-user QSettings file shared by every opening in the process.
 * OpenSettingsStore hands each caller a fresh QSettings and also keeps one opening alive for the
 * run, so changes whose write failed are not lost. TFormStorage puts each key under its section.
 * Once BelongTo ties a storage to a window, its writes are dropped until FirstShowWatch sees that
 * window's first Show event and sets the shared flag. The start and end helpers report read or
 * write faults in a message box.
 */
#include "FormStorage.h"

#include "OnScreen.h"
#include "WindowFrame.h"

#include "platform/Dialogs.h"
#include "platform/SettingsFormat.h"
#include "platform/TextFormat.h"

#include <QDir>
#include <QEvent>
#include <QSettings>
#include <QWidget>

#include <memory>

namespace platform {

namespace {

// Marks the first show of the window it watches; lives as its child.
class FirstShowWatch : public QObject {
public:
    // The watch becomes the window's child, so Qt deletes it with the window; the flag it sets is
    // shared with the TFormStorage and outlives it.
    FirstShowWatch(QWidget *window, std::shared_ptr<bool> shown)
        : QObject(window)
        , m_shown(std::move(shown))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        // Only the watched window's own Show counts, and only the first one: the filter removes
        // itself, and returning false lets the event reach the window unchanged.
        if (e->type() == QEvent::Show && watched == parent()) {
            *m_shown = true;
            watched->removeEventFilter(this);
        }
        return false;
    }

private:
    std::shared_ptr<bool> m_shown;
};

} // namespace

namespace {

constexpr const char *kSettingsName = "Cubelogic_Downloader";

std::unique_ptr<QSettings> openStore()
{
    return OpenUserSettings(kSettingsName, kSettingsName);
}

// An opening held for the whole run: the changes whose write failed stay
// with it until a later write, or the one at the end, takes them. `store`
// names the file now in use (tests move it).
void holdStore(const QSettings &store)
{
    // One held opening per process; it is replaced when the file name differs, so it always
    // follows the file currently in use.
    static std::unique_ptr<QSettings> held;
    if (!held || held->fileName() != store.fileName())
        held = openStore();
}

} // namespace

std::unique_ptr<QSettings> OpenSettingsStore()
{
    std::unique_ptr<QSettings> store = openStore();
    // The held opening is made before the caller's copy is returned, so a change written through
    // this copy stays held even if the copy's own sync fails.
    holdStore(*store);
    return store;
}

bool SaveSettings(QString *why)
{
    // A fresh opening: QSettings keeps the first error it met for good, and
    // it shares the changes of every other opening.
    return SyncSettings(*OpenSettingsStore(), why);
}

QString SettingsFilePath() { return UserSettingsFile(kSettingsName, kSettingsName); }

void TellSettingsFaultAtStart(QWidget *owner)
{
    // Opened here, so that the file is read before any window reads it.
    OpenSettingsStore();
    const QString file = SettingsFilePath();
    const QString fault = SettingsFileFault(file);
    if (fault.isEmpty())
        return;
    // An empty read error means the file was read but cannot be written; otherwise the read itself
    // failed and the defaults are in use.
    const QString text = SettingsReadError(file).isEmpty()
        ? QStringLiteral("The settings cannot be saved in %s:\n%s\nWhat is changed in this run will not be saved.")
        : QStringLiteral("The settings could not be read from %s:\n%s\nThe program starts with its default "
                         "settings, and they will not be saved.");
    ShowMessage(owner, FormatText(text, {QDir::toNativeSeparators(file), fault}), QStringLiteral("Settings"),
                MsgIcon::Warning);
}

void SaveSettingsAtEnd(QWidget *owner)
{
    QString why;
    if (!SaveSettings(&why))
        ShowMessage(owner,
                    FormatText(QStringLiteral("The settings could not be saved in %s:\n%s\nThe file keeps the settings it had."),
                               {QDir::toNativeSeparators(SettingsFilePath()), why}),
                    QStringLiteral("Settings"), MsgIcon::Error);
}

TFormStorage::TFormStorage(const QString &section)
    : m_section(section)
    , m_store(OpenSettingsStore())
{
}

TFormStorage::~TFormStorage() = default;

QVariant TFormStorage::Value(const QString &k, const QVariant &def) const { return m_store->value(key(k), def); }
void TFormStorage::SetValue(const QString &k, const QVariant &v)
{
    // Writes made before the tied window is first shown are dropped, so the section stays
    // untouched.
    if (mayWrite())
        m_store->setValue(key(k), v);
}

bool TFormStorage::Contains(const QString &k) const { return m_store->contains(key(k)); }

void TFormStorage::Remove(const QString &k)
{
    if (mayWrite())
        m_store->remove(key(k));
}

QString TFormStorage::ReadString(const QString &k, const QString &def) const { return Value(k, def).toString(); }

int TFormStorage::ReadInteger(const QString &k, int def) const
{
    bool ok = false;
    // A value that does not convert to an int, such as "abc", gives `def`; "12" gives 12.
    const int v = Value(k, def).toInt(&ok);
    return ok ? v : def;
}

bool TFormStorage::ReadBool(const QString &k, bool def) const
{
    const QVariant v = Value(k, def);
    // Text from the file is matched by hand: " True " or "1" gives true, "0" gives false, and
    // anything else, such as "yes", gives `def` rather than QVariant's own guess.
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
    // Going through toString makes a stored "2.5" and a stored double both parse; "x" gives `def`.
    const double v = Value(k, def).toString().toDouble(&ok);
    return ok ? v : def;
}

void TFormStorage::SavePlacement(const QWidget *w)
{
    // The frame's corner, which RestorePlacement's move() places.
    const QPoint frame = FrameGeometry(w).topLeft();
    SetValue("Left", frame.x());
    SetValue("Top", frame.y());
    SetValue("Width", w->width());
    SetValue("Height", w->height());
}

void TFormStorage::RestoreToolPlacement(QWidget *w) const
{
    // No stored Width means this section never saved a placement, so the window keeps its own.
    if (!Contains("Width"))
        return;
    // The size is taken before RestorePlacement changes it, so KeepToolWithinShare gets the
    // window's own size.
    const QSize own = w->size();
    RestorePlacement(w);
    KeepToolWithinShare(w, own);
}

void TFormStorage::RestorePlacement(QWidget *w) const
{
    if (!Contains("Width"))
        return;
    const int width = ReadInteger("Width", w->width());
    const int height = ReadInteger("Height", w->height());
    // Left and Top fall back to the current position when either one is missing.
    w->move(ReadInteger("Left", w->x()), ReadInteger("Top", w->y()));
    // A zero or negative stored size is skipped, but the move still happens.
    if (width > 0 && height > 0)
        w->resize(width, height);
}

bool TFormStorage::Flush() { return SaveSettings(); }

void TFormStorage::BelongTo(QWidget *window)
{
    // The flag starts as the window's current visibility, so a window that is already shown may
    // write at once.
    m_windowShown = std::make_shared<bool>(window->isVisible());
    new FirstShowWatch(window, m_windowShown);
}

} // namespace platform
