// The program's end as the pilot meets it: points no file has outlive Exit
// and every close box that ends the program, and a window never shown
// leaves its stored settings as they were.
#include "StartupFixture.h"

#include "hub/windows/UDebug.h"
#include "missions/model/MissionFiles.h"
#include "missions/windows/UCameraTool.h"
#include "missions/windows/UFlyTo.h"
#include "missions/windows/UWPGenerator.h"
#include "missions/windows/UWaypointList.h"
#include "navigation/windows/UDevMap.h"
#include "navigation/windows/UNav.h"
#include "platform/widgets/ProgramControl.h"

#include "../support/AnsweredBoxes.h"
#include "../support/CloseBox.h"
#include "../support/Named.h"
#include "../support/WaitUntil.h"

#include <QAction>
#include <QDir>
#include <QDoubleSpinBox>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>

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

    // A start with two waypoints added on the map and saved nowhere.
    void StartWithTwoPoints()
    {
        ASSERT_TRUE(startup::CreateWindows(start));
        FNav->SetTargetPoint(48.25, 11.5);
        startup::Built(FWaypointList)->AddPresetPoint(1);
        FNav->SetTargetPoint(48.26, 11.5);
        FWaypointList->AddPresetPoint(1);
        ASSERT_EQ(FWaypointList->PointCount(), 2);
    }

    QStringList KeptPlans() const
    {
        const QDir missions(QDir(folder).filePath("Missions"));
        QStringList paths;
        for (const QString &name : missions.entryList({QStringLiteral("Plan_*.wpl")}, QDir::Files))
            paths << missions.filePath(name);
        return paths;
    }

    static void ExpectTwoPoints(const QString &wpl)
    {
        const missions::WplContent content = missions::ReadWpl(wpl);
        ASSERT_EQ(content.status, missions::WplContent::Ok) << wpl.toStdString();
        ASSERT_EQ(content.points.size(), 2u);
        EXPECT_EQ(content.points[0].cells[missions::ColLatitude], "48.25");
        EXPECT_EQ(content.points[1].cells[missions::ColLatitude], "48.26");
    }
};

// The ways the pilot ends the program.
struct Ending {
    const char *what;
    bool fromHub;
    bool relaunches;
    std::function<void()> end;
};

const Ending kEndings[] = {
    {"the hub's Exit", true, false, [] { FDebug->BitBtn5->click(); }},
    {"the hub's close box", true, false, [] { pressCloseBox(FDebug->windowHandle()); }},
    {"the main window's close box", false, false, [] { pressCloseBox(FMain->windowHandle()); }},
    {"the tool settings' restart", false, true, [] {
         FSVToolConfig->show();
         FSVToolConfig->Button2->click();
     }},
};

void ShowWhereTheProgramEnds(bool fromHub)
{
    if (fromHub) {
        FDebug->show();
        return;
    }
    // Back in the terminal: the main window ends the program.
    FMain->show();
    FMain->TimerStartDebug->stop();
}

TEST_F(ProgramEnd, ExitKeepsUnsavedPointsInAFileAndSaysWhere)
{
    for (const Ending &e : kEndings) {
        SCOPED_TRACE(e.what);
        QDir(QDir(folder).filePath("Missions")).removeRecursively();
        ASSERT_NO_FATAL_FAILURE(StartWithTwoPoints());
        ShowWhereTheProgramEnds(e.fromHub);
        relaunched.clear();
        AnsweredBoxes boxes;
        e.end();
        ASSERT_TRUE(waitUntil([] { return FMain->ClosedForGood; }));
        EXPECT_TRUE(program::QuitRequested());
        EXPECT_EQ(relaunched.size(), e.relaunches ? 1 : 0);
        const QStringList kept = KeptPlans();
        ASSERT_EQ(kept.size(), 1);
        ExpectTwoPoints(kept[0]);
        // One box, naming the file; the main window's close after the hub's asks nothing more.
        ASSERT_EQ(boxes.messages.size(), 1u);
        EXPECT_EQ(boxes.messages[0].text, "Unsaved points kept in " + QDir::toNativeSeparators(kept[0]));
        EXPECT_EQ(boxes.answered, 1);
        startup::DestroyWindows();
    }
}

// The map's name is only a hint: a map named in characters the mission
// file's code page has no code for keeps no point from being kept at Exit,
// and the kept plan names the map as it was.
TEST_F(ProgramEnd, AMapOfAnyNameKeepsUnsavedPointsInOneBox)
{
    const QString lodz = QString::fromUtf8("Łódź.jpg");
    for (const Ending &e : kEndings) {
        SCOPED_TRACE(e.what);
        QDir(QDir(folder).filePath("Missions")).removeRecursively();
        ASSERT_NO_FATAL_FAILURE(StartWithTwoPoints());
        FWaypointList->State().SetMapFileName(lodz);
        ShowWhereTheProgramEnds(e.fromHub);
        AnsweredBoxes boxes;
        e.end();
        ASSERT_TRUE(waitUntil([] { return FMain->ClosedForGood; }));
        const QStringList kept = KeptPlans();
        ASSERT_EQ(kept.size(), 1);
        ExpectTwoPoints(kept[0]);
        EXPECT_EQ(missions::ReadWpl(kept[0]).mapFile, lodz);
        ASSERT_EQ(boxes.messages.size(), 1u);
        EXPECT_EQ(boxes.messages[0].text, "Unsaved points kept in " + QDir::toNativeSeparators(kept[0]));
        startup::DestroyWindows();
        platform::SetTerminating(false);
    }
}

// Where no file can hold them, Exit asks as a replacement does: Cancel keeps
// the program running with the points.
TEST_F(ProgramEnd, PointsNoFileCanHoldAreSavedDiscardedOrKeptRunning)
{
    using B = QMessageBox;
    const struct {
        const char *what;
        B::StandardButton click;
        bool ends;
    } answers[] = {{"Cancel", B::Cancel, false}, {"Save", B::Save, true}, {"Discard", B::Discard, true}};
    for (const Ending &e : kEndings)
        for (const auto &a : answers) {
            SCOPED_TRACE(std::string(e.what) + ", " + a.what);
            ASSERT_NO_FATAL_FAILURE(StartWithTwoPoints());
            // A folder nobody may write to, root neither.
            FWaypointList->State().SetStartFolder(QStringLiteral("/proc"));
            ShowWhereTheProgramEnds(e.fromHub);
            const QString saved = dir.filePath("saved.wpl");
            QFile::remove(saved);
            relaunched.clear();
            AnsweredBoxes boxes;
            boxes.clicks = {a.click};
            boxes.saveNames = {saved};
            e.end();
            ASSERT_TRUE(waitUntil([&] { return boxes.answered == 1; }));
            platform::ProcessMessages();
            ASSERT_EQ(boxes.messages.size(), 1u);
            // Why they could not be kept, then the question.
            EXPECT_TRUE(boxes.messages[0].text.startsWith("The points could not be kept in /proc/Plan_"))
                << boxes.messages[0].text.toStdString();
            EXPECT_TRUE(boxes.messages[0].text.endsWith(
                "\n\nExit empties the mission list, whose points are not saved.\n\nSave them first?"));
            if (a.ends) {
                ASSERT_TRUE(waitUntil([] { return FMain->ClosedForGood; }));
            }
            EXPECT_EQ(FMain->ClosedForGood, a.ends);
            EXPECT_EQ(program::QuitRequested(), a.ends);
            EXPECT_EQ(relaunched.size(), e.relaunches && a.ends ? 1 : 0);
            EXPECT_EQ(e.fromHub ? FDebug->isVisible() : FMain->isVisible(), !a.ends);
            EXPECT_EQ(FWaypointList->PointCount(), 2);
            EXPECT_EQ(QFile::exists(saved), a.click == B::Save);
            if (a.click == B::Save)
                ExpectTwoPoints(saved);
            EXPECT_EQ(boxes.messages.size(), 1u) << "asked once";
            startup::DestroyWindows();
            platform::SetTerminating(false);
        }
}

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
