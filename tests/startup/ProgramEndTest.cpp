// The program's end as the pilot meets it: a window never shown leaves its
// stored settings as they were.
#include "StartupFixture.h"

#include "hub/windows/UDebug.h"
#include "missions/windows/UCameraTool.h"
#include "missions/windows/UFlyTo.h"
#include "missions/windows/UWPGenerator.h"
#include "missions/windows/UWaypointList.h"
#include "navigation/windows/UDevMap.h"
#include "navigation/windows/UNav.h"

#include "../support/Named.h"
#include "../support/WaitUntil.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

#include <functional>

namespace {

class ProgramEnd : public StartupFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartupFixture::SetUp());
        Store("InstallerVersion", "V2.22a");
        Store("ComPort1.Port", dir.filePath("no-such-tty"));
    }
};

// The text of one section of the settings file, byte for byte (empty: none).
QString SectionText(const QString &section)
{
    const QString path = platform::OpenSettingsStore()->fileName();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = '\n' + f.readAll();
    const QByteArray head = "\n[" + section.toUtf8() + "]\n";
    const qsizetype from = text.indexOf(head);
    if (from < 0)
        return {};
    const qsizetype to = text.indexOf("\n[", from + head.size());
    return QString::fromUtf8(text.mid(from, to < 0 ? -1 : to - from));
}

// Every window that writes its section at its end: what it holds before,
// how the pilot opens it and changes one setting.
struct StoredWindow {
    const char *section;
    const char *key;
    QVariant before;
    QVariant changed;
    std::function<QWidget *()> open;
    std::function<void()> change;
};

TEST_F(ProgramEnd, AWindowWritesBackOnlyWhatItRead)
{
    const StoredWindow windows[] = {
        {"OSD_Setup", "ShowGrid1.Checked", true, false, [] { return static_cast<QWidget *>(FNav); },
         [] { Named<QAction>(FNav, "ShowGrid1")->setChecked(false); }},
        {"DevMap", "PopupMenu1.Tag", 15, 10, [] { return static_cast<QWidget *>(FDevMap); },
         [] { FDevMap->N10min->trigger(); }},
        {"CameraTool", "EAltitude.Value", 120, 80, [] { return static_cast<QWidget *>(startup::Built(FCameraTool)); },
         [] { FCameraTool->EAltitude->setValue(80); }},
        {"WPGenerator", "ERadius.Value", 25, 40, [] { return static_cast<QWidget *>(startup::Built(FWPGenerator)); },
         [] { FWPGenerator->ERadius->setValue(40); }},
        {"PointList", "EClimbRate.Value", 3, 7, [] { return static_cast<QWidget *>(startup::Built(FWaypointList)); },
         [] { FWaypointList->EClimbRate->setValue(7); }},
        {"FlyTo", "SliderAltitude.Position", 40, 60, [] { return static_cast<QWidget *>(startup::Built(FFlyTo)); },
         [] { FFlyTo->SliderAltitude->setValue(60); }},
    };
    {
        auto store = platform::OpenSettingsStore();
        for (const StoredWindow &w : windows)
            store->setValue(QLatin1String(w.section) + '/' + QLatin1String(w.key), w.before);
        // The map's picture, which a map never shown must not forget.
        store->setValue("OSD_Setup/OpenPictureDialog.FileName", dir.filePath("maps/field.jpg"));
    }
    auto exitProgram = [] {
        FDebug->show();
        FDebug->BitBtn5->click();
        ASSERT_TRUE(waitUntil([] { return FMain->ClosedForGood; }));
        startup::DestroyWindows();
        platform::SetTerminating(false);
    };

    // Start, build every window but open none, Exit.
    QStringList stored;
    for (const StoredWindow &w : windows)
        stored << SectionText(QLatin1String(w.section));
    ASSERT_TRUE(startup::CreateWindows(start));
    for (const StoredWindow &w : windows)
        ASSERT_TRUE(w.open());
    ASSERT_NO_FATAL_FAILURE(exitProgram());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        EXPECT_FALSE(stored[i].isEmpty()) << windows[i].section;
        EXPECT_EQ(SectionText(QLatin1String(windows[i].section)), stored[i]) << windows[i].section;
    }

    // Start again, open each, change it, Exit: each change is stored.
    ASSERT_TRUE(startup::CreateWindows(start));
    for (const StoredWindow &w : windows) {
        w.open()->show();
        w.change();
    }
    ASSERT_NO_FATAL_FAILURE(exitProgram());
    auto store = platform::OpenSettingsStore();
    for (const StoredWindow &w : windows)
        EXPECT_EQ(store->value(QLatin1String(w.section) + '/' + QLatin1String(w.key)).toString(), w.changed.toString())
            << w.section;
}

} // namespace
