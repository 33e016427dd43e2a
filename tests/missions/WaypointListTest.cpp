// The mission list window on its real widgets (offscreen): adding, deleting
// and moving points, cells typed into the grid, the mission files through
// the menus, with scripted dialogs and the map behind the struct's rows.
#include "missions/model/MissionFiles.h"
#include "missions/model/MissionsNeeds.h"
#include "missions/windows/UWaypointList.h"

#include "../support/AnsweredBoxes.h"
#include "../support/PrivateUserFolders.h"
#include "../support/WaitUntil.h"

#include "platform/Dialogs.h"
#include "../support/ScriptedDialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/widgets/FormStorage.h"

#include <gtest/gtest.h>

#include <optional>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

using namespace missions;

class WaypointList : public ::testing::Test {
protected:
    void SetUp() override
    {
        userFolders.emplace(dir.path());
        programFolder.emplace(dir.filePath("program"));
        MissionsNeeds &n = Needs();
        n.TargetPointLat = [this] { return targetLat; };
        n.TargetPointLon = [this] { return targetLon; };
        n.GeneratorArmed = [this] { return armed; };
        n.OpenMapFile = [this](const QString &p) { openedMaps << p; };
        n.SetPositionCaptions = [this](const QString &lat, const QString &lon) { captions = {lat, lon}; };
        n.RefreshMapMarkers = [this] { ++refreshes; };
        window = std::make_unique<TFWaypointList>();
    }
    void TearDown() override
    {
        window.reset();
        programFolder.reset();
        userFolders.reset();
    }

    int rows() const { return window->PointCount(); }
    QString cell(int row, int column) const { return window->Cell(row, column); }
    QString shown(int row, int column) const
    {
        return window->WPList->model()->index(row - 1, column).data(Qt::UserRole + 1).toString();
    }
    QBrush background(int tableRow, int column) const
    {
        return qvariant_cast<QBrush>(window->WPList->model()->index(tableRow, column).data(Qt::BackgroundRole));
    }
    QStringList numbers() const
    {
        QStringList out;
        for (int r = 1; r <= rows(); ++r)
            out << cell(r, ColNr);
        return out;
    }
    std::vector<int> types() const
    {
        std::vector<int> out;
        for (int r = 1; r <= rows(); ++r)
            out.push_back(window->PointModel().Type(r));
        return out;
    }
    void addAt(double lat, std::uint8_t type = 1)
    {
        targetLat = lat;
        window->AddPresetPoint(type);
    }
    static QByteArray bytes(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString writeFile(const char *name, const QByteArray &text) const
    {
        QFile f(dir.filePath(QLatin1String(name)));
        if (f.open(QIODevice::WriteOnly))
            f.write(text);
        return f.fileName();
    }
    // F2 on a cell: its editor, emptied.
    QLineEdit *openEditor(int tableRow, int column)
    {
        window->WPList->setCurrentIndex(window->WPList->model()->index(tableRow, column));
        QTest::keyClick(window->WPList, Qt::Key_F2);
        for (QLineEdit *e : window->WPList->viewport()->findChildren<QLineEdit *>())
            if (e->isVisible()) {
                e->clear();
                return e;
            }
        return nullptr;
    }

    QTemporaryDir dir;
    std::optional<PrivateUserFolders> userFolders;
    std::optional<platform::ScopedProgramFolder> programFolder;
    platform::ScopedScriptedDialogs dialogs;
    std::unique_ptr<TFWaypointList> window;
    double targetLat = 52.5, targetLon = 13.4;
    bool armed = false;
    QStringList openedMaps, captions;
    int refreshes = 0;
};

TEST_F(WaypointList, AddsPointsWithThePresetsUpToTheLimit)
{
    EXPECT_EQ(window->windowTitle(), "Empty Mission Plan");
    window->EEvent->setValue(300);   // the edit keeps to 255
    targetLat = -0.12345678;
    window->AddButtonClick();
    EXPECT_EQ(window->windowTitle(), "1 waypoint in Mission Plan");
    EXPECT_EQ(cell(1, ColEvent), "255");
    EXPECT_EQ(window->EEvent->value(), 255);
    EXPECT_EQ(cell(1, ColLatitude), "-0.1234567");
    // Fresh presets: heading 0 ("off"), not "look at point 100".
    EXPECT_EQ(cell(1, ColHeading), "0");
    EXPECT_EQ(shown(1, ColHeading), " --");
    EXPECT_EQ((QStringList{cell(1, ColTime), cell(1, ColRadius), cell(1, ColAltitude), cell(1, ColClimbRate), cell(1, ColSpeed),
                           cell(1, ColCamNick), cell(1, ColPrefix), cell(1, ColAutoTrigger)}),
              (QStringList{"5", "20", "15", "0", "30", "-120", "P", "0"}));
    EXPECT_EQ(shown(1, ColAltitude), "--");   // climb rate 0
    window->AddPresetPoint(9);                // an unknown type is a Waypoint
    EXPECT_EQ(window->windowTitle(), "2 waypoints in Mission Plan");
    EXPECT_EQ(types(), (std::vector<int>{1, 1}));
    EXPECT_EQ(window->CurrentRow(), 2);
    EXPECT_GT(refreshes, 0);

    while (rows() < kMaxPoints)
        window->AddPresetPoint(1);
    EXPECT_TRUE(dialogs.messages.empty());
    window->AddPresetPoint(1);
    EXPECT_EQ(rows(), kMaxPoints);
    ASSERT_NE(dialogs.last(), nullptr);
    EXPECT_EQ(dialogs.last()->text, "Maximum count of waypoints reached!");
    EXPECT_EQ(dialogs.last()->caption, "ERROR");
}

TEST_F(WaypointList, DeleteAndMoveKeepNumbersAndTypesInStep)
{
    addAt(1, 1);
    window->DeleteButtonClick();
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(window->windowTitle(), "Empty Mission Plan");
    window->DeleteButtonClick();   // nothing left to delete
    addAt(1, 1);
    EXPECT_EQ(numbers(), QStringList{"1"});

    addAt(2, 2);
    addAt(3, 5);
    addAt(4, 4);
    ASSERT_EQ(types(), (std::vector<int>{1, 2, 5, 4}));
    window->SetCurrentRow(2);
    window->DeleteButtonClick();
    EXPECT_EQ(types(), (std::vector<int>{1, 5, 4}));
    EXPECT_EQ(numbers(), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(cell(2, ColLatitude), "3");

    // No-op moves: the first point up, the last one down.
    window->SetCurrentRow(1);
    window->MoveUpClick();
    window->SetCurrentRow(3);
    window->MoveDownClick();
    EXPECT_EQ(types(), (std::vector<int>{1, 5, 4}));
    EXPECT_EQ(cell(1, ColLatitude), "1");

    window->MoveUpClick();   // row 3 goes up
    EXPECT_EQ(window->CurrentRow(), 2);
    EXPECT_EQ(types(), (std::vector<int>{1, 4, 5}));
    EXPECT_EQ((QStringList{cell(2, ColLatitude), cell(3, ColLatitude)}), (QStringList{"4", "3"}));
    EXPECT_EQ(numbers(), (QStringList{"1", "2", "3"}));
    window->SetCurrentRow(1);
    window->MoveDownClick();
    EXPECT_EQ(types(), (std::vector<int>{4, 1, 5}));
    // The rows take their new type's colour.
    EXPECT_EQ(background(0, ColRadius).color(), QColor(132, 66, 0));
    EXPECT_EQ(background(1, ColRadius).style(), Qt::NoBrush);

    // "Delete (local)" asks; No keeps the list.
    dialogs.answers = {platform::IDNO, platform::IDYES};
    window->Deletelocal1Click();
    EXPECT_EQ(rows(), 3);
    window->Deletelocal1Click();
    EXPECT_EQ(rows(), 0);
}

TEST_F(WaypointList, TheBoardsWaypointIndexFindsOnlyFlownRows)
{
    addAt(1, 1);
    addAt(2, 2);   // a POI is not flown
    addAt(3, 4);
    addAt(4, 1);
    EXPECT_EQ(window->PointModel().FlyablePointRow(1), 1);
    EXPECT_EQ(window->PointModel().FlyablePointRow(2), 3);
    EXPECT_EQ(window->PointModel().FlyablePointRow(3), 4);
    EXPECT_EQ(window->PointModel().FlyablePointRow(4), std::nullopt);
    EXPECT_EQ(window->PointModel().FlyablePointRow(0), std::nullopt);
    window->CountWaypoints(2);   // one Waypoint before the rows sent
    EXPECT_EQ(window->PointModel().WaypointsBefore(), 1);
    EXPECT_EQ(window->PointModel().FlyablePointRow(1), 3);
    EXPECT_EQ(window->PointModel().FlyablePointRow(3), std::nullopt);
    window->PointModel().SetWaypointsBefore(255);
    EXPECT_EQ(window->PointModel().FlyablePointRow(200), std::nullopt);
}

TEST_F(WaypointList, TypedCellsArePutRightOnEnter)
{
    window->show();
    addAt(1, 1);
    QLineEdit *editor = openEditor(0, ColSpeed);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "poti3");
    const int before = refreshes;
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return cell(1, ColSpeed) == "253"; }));
    EXPECT_TRUE(waitUntil([&] { return refreshes > before; }));
    EXPECT_EQ(shown(1, ColSpeed), " POTI3");

    // ',' is never taken, '.' only in the altitude.
    editor = openEditor(0, ColHeading);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "p1.2,");
    QTest::keyClick(editor, Qt::Key_Enter);
    EXPECT_TRUE(waitUntil([&] { return cell(1, ColHeading) == "-12"; }));
    EXPECT_EQ(shown(1, ColHeading), " P12");

    // Column 0 goes back to the row number.
    window->WPList->model()->setData(window->WPList->model()->index(0, ColNr), "7");
    EXPECT_EQ(cell(1, ColNr), "1");
    // A climb rate of 0 hides the altitude, written in code as a read-back does.
    window->SetCell(1, ColClimbRate, "10");
    window->SetCell(1, ColAltitude, "4000");
    EXPECT_EQ(cell(1, ColAltitude), "3200");
    window->SetCell(1, ColClimbRate, "0");
    EXPECT_EQ(shown(1, ColAltitude), "--");
}

TEST_F(WaypointList, TotalsFollowTheList)
{
    Needs().GetDistance = [](double lat1, double, double lat2, double) { return std::abs(lat2 - lat1) * 1000.0 + 1e-9; };
    window->Timer2Timer();
    EXPECT_EQ(window->LTotalLength->text(), "0 m");
    EXPECT_EQ(window->LEstTime->text(), "0:00 min");
    window->EAltitude->setValue(20);
    window->EClimbRate->setValue(10);
    addAt(0);
    window->EClimbRate->setValue(0);
    window->EHaltTime->setValue(0);
    window->ESpeed->setValue(50);
    addAt(0.1);
    window->Timer2Timer();
    EXPECT_EQ(window->LTotalLength->text(), "100 m");
    EXPECT_EQ(window->LEstTime->text(), "0:52 min");   // 20 + 5 + 7, then 20 for the leg
    EXPECT_TRUE(window->Timer2->isActive());

    // They follow at once, not at the timer's next tick: a point added, the list emptied.
    window->Timer2->stop();
    addAt(0.3);
    EXPECT_EQ(window->LTotalLength->text(), "300 m");
    dialogs.answers = {platform::IDYES};
    window->Deletelocal1->trigger();
    EXPECT_EQ(window->LTotalLength->text(), "0 m");
    EXPECT_EQ(window->LEstTime->text(), "0:00 min");
}

TEST_F(WaypointList, SavesLoadsAndExportsThroughTheMenus)
{
    addAt(52.51, 1);
    addAt(52.52, 2);
    window->State().SetMapFileName("berlin.jpg");
    const QString wpl = dir.filePath("m.wpl");
    dialogs.saveNames = {dir.filePath("m")};   // the extension is added
    window->SaveToFile1Click();
    ASSERT_TRUE(QFile::exists(wpl));
    EXPECT_TRUE(window->isVisible());   // hidden only while the dialog was open

    dialogs.saveNames = {dir.filePath("m.csv")};
    window->Export1Click();
    EXPECT_TRUE(bytes(dir.filePath("m.csv")).startsWith("\"Latitude\",\"Longitude\""));
    EXPECT_EQ(bytes(dir.filePath("m.csv")).count("\r\n"), 3);

    // Loading: the named map is missing, then the default map is not there either.
    window->ClearList();
    dialogs.messages.clear();
    dialogs.openNames = {wpl};
    window->LoadfromFile1Click();
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(types(), (std::vector<int>{1, 2}));
    EXPECT_TRUE(window->ChkPOI->isChecked());
    EXPECT_EQ(captions, (QStringList{"Lat: 52.51", "Lon: 13.4"}));
    EXPECT_TRUE(openedMaps.isEmpty());
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[0].text, "Could not find mapfile (berlin.jpg)");
    EXPECT_EQ(dialogs.messages[1].text, "2 waypoints read from file.");
    EXPECT_EQ(dialogs.messages[1].caption, "INFORMATION");
    EXPECT_EQ(window->CurrentRow(), 1);

    // A save that cannot be written says so.
    QDir().mkpath(dir.filePath("blocked.wpl"));   // a folder where the file should go
    dialogs.messages.clear();
    dialogs.saveNames = {dir.filePath("blocked.wpl")};
    window->SaveToFile1Click();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, "ERROR");
    EXPECT_TRUE(QFileInfo(dir.filePath("blocked.wpl")).isDir());
}

TEST_F(WaypointList, TheMapComesOnlyFromBesideTheMission)
{
    QDir().mkpath(dir.filePath("missions"));
    for (const char *name : {"x.jpg", "missions/x.jpg"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString wpl = dir.filePath("missions/m.wpl");
    QFile f(wpl);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[General]\r\nFileVersion=4\r\nNumberOfWaypoints=1\r\nMapfile=../x.jpg\r\n[Point1]\r\nLatitude=1\r\nLongitude=2\r\n");
    f.close();
    window->LoadFromFile(wpl);
    EXPECT_EQ(openedMaps, QStringList{QDir(dir.filePath("missions")).filePath("x.jpg")});
    EXPECT_EQ(rows(), 1);

    // Without "Autoload Map" no map opens.
    openedMaps.clear();
    window->AutoloadMap1->setChecked(false);
    window->LoadFromFile(wpl);
    EXPECT_TRUE(openedMaps.isEmpty());
}

// Each file is loaded over the same plan of two points: a file that fails
// leaves the plan as it was and says which point and key failed; one that
// loads replaces it whole.
TEST_F(WaypointList, AFileReplacesThePlanWholeOrNotAtAll)
{
    auto points = [](int announced, int count, int bad = 0, const QByteArray &badLine = QByteArray()) {
        QByteArray text = "[General]\nFileVersion=4\nNumberOfWaypoints=" + QByteArray::number(announced) + "\n";
        for (int n = 1; n <= count; ++n)
            text += "[Point" + QByteArray::number(n) + "]\nLatitude=7\n" + (n == bad ? badLine : "Longitude=8") + "\n";
        return text;
    };
    struct Case {
        const char *name;
        QByteArray file;
        int rows;               // 0: the plan stays
        const char *message;
        const char *caption;
    };
    const Case cases[] = {
        {"other version", "[General]\nFileVersion=5\n", 0, "Incompatible WPL-File - abort !", "ERROR"},
        {"bad number", points(3, 3, 2, "Longitude=8\nAltitude=12,5"), 0,
         "Error while processing waypoint #2!\nAltitude=12,5 is not a number.", "ERROR"},
        {"a point missing", points(4, 3), 0, "Error while processing waypoint #4!\n[Point4] is missing.", "ERROR"},
        {"a point without its position", points(2, 2, 1, ""), 0,
         "Error while processing waypoint #1!\nLongitude is missing.", "ERROR"},
        {"250 points", points(250, 250), 201,
         "201 waypoints read from file.\n49 waypoints left out: a mission holds at most 201.", "INFORMATION"},
        {"valid", points(3, 3), 3, "3 waypoints read from file.", "INFORMATION"},
        {"a line without end", points(3, 3) + QByteArray(70000, '\0'), 0,
         "Line 13 of the WPL-File is longer than 65536 characters - abort !", "ERROR"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        window->ClearList();
        addAt(1, 1);
        addAt(2, 2);
        const QString file = dir.filePath("case.wpl");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.file);
        f.close();
        dialogs.messages.clear();
        dialogs.answers = {platform::IDNO};   // a file that loads asks first: Discard
        window->LoadFromFile(file);
        ASSERT_EQ(dialogs.messages.size(), c.rows == 0 ? 1u : 2u);
        EXPECT_EQ(dialogs.last()->text, QString::fromLatin1(c.message));
        EXPECT_EQ(dialogs.last()->caption, QString::fromLatin1(c.caption));
        if (c.rows == 0) {
            EXPECT_EQ(rows(), 2);
            EXPECT_EQ((QStringList{cell(1, ColLatitude), cell(2, ColLatitude)}), (QStringList{"1", "2"}));
            EXPECT_EQ(types(), (std::vector<int>{1, 2}));
        } else {
            EXPECT_EQ(rows(), c.rows);
            EXPECT_EQ(cell(c.rows, ColLatitude), "7");
            EXPECT_EQ(cell(c.rows, ColLongitude), "8");
        }
    }
}

// A file replaces a plan no file holds only at the pilot's word, in a box
// of its own: Save writes the plan and the file loads, Discard loads it,
// Cancel keeps the plan. A saved plan is replaced without a question.
TEST_F(WaypointList, AFileReplacesAnUnsavedPlanOnlyAtThePilotsWord)
{
    const QString file = dir.filePath("other.wpl"), savedPlan = dir.filePath("plan.wpl");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[General]\nFileVersion=4\nNumberOfWaypoints=3\n[Point1]\nLatitude=7\nLongitude=8\n"
            "[Point2]\nLatitude=7.1\nLongitude=8\n[Point3]\nLatitude=7.2\nLongitude=8\n");
    f.close();
    armed = true;   // a template lands on the map's target point
    using B = QMessageBox;
    struct Case {
        QAction *item;
        bool saved;   // the plan was saved before
        B::StandardButton click;
        bool replaced;
    };
    const Case cases[] = {
        {window->LoadfromFile1, false, B::Save, true},    {window->LoadfromFile1, false, B::Discard, true},
        {window->LoadfromFile1, false, B::Cancel, false}, {window->LoadfromFile1, true, B::Cancel, true},
        {window->Loadastemplate1, false, B::Save, true},  {window->Loadastemplate1, false, B::Discard, true},
        {window->Loadastemplate1, false, B::Cancel, false}, {window->Loadastemplate1, true, B::Cancel, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item->text().toStdString() + (c.saved ? ", saved" : ", unsaved: ")
                     + (c.saved ? "" : c.click == B::Save ? "Save" : c.click == B::Discard ? "Discard" : "Cancel"));
        window->ClearList();
        addAt(1);
        addAt(2);
        if (c.saved) {
            dialogs.saveNames = {dir.filePath("earlier.wpl")};
            window->SaveToFile1->trigger();
        }
        QFile::remove(savedPlan);
        AnsweredBoxes boxes;
        boxes.clicks = {c.click};
        boxes.openNames = {file};
        boxes.saveNames = {savedPlan};
        c.item->trigger();

        const bool asked = !c.saved;
        ASSERT_EQ(boxes.messages.size(), c.replaced ? (asked ? 2u : 1u) : 1u);
        EXPECT_EQ(boxes.answered, int(boxes.messages.size()));
        if (asked) {
            EXPECT_EQ(boxes.messages[0].text, "The file replaces the mission list, whose points are not saved.\n\nSave them first?");
            EXPECT_EQ(boxes.messages[0].caption, "Mission Plan");
            EXPECT_EQ(boxes.messages[0].buttons, platform::MB_SAVEDISCARDCANCEL);
        }
        if (c.replaced) {
            EXPECT_EQ(boxes.last()->text, "3 waypoints read from file.");
        }
        EXPECT_EQ(rows(), c.replaced ? 3 : 2);
        // A template's first point lands on the target, where the last point was added.
        EXPECT_EQ(cell(1, ColLatitude), c.replaced ? (c.item == window->Loadastemplate1 ? "2" : "7") : "1");
        // Save wrote the plan before the file replaced it.
        EXPECT_EQ(QFile::exists(savedPlan), asked && c.click == B::Save);
        if (QFile::exists(savedPlan)) {
            EXPECT_EQ(ReadWpl(savedPlan).points.size(), 2u);
        }
    }
}

// The status line's word on points kept elsewhere goes once the list holds
// another file, from "Load from File" or "Load as template"; a load that
// leaves the list as it was leaves the word too.
TEST_F(WaypointList, TheStatusLineClearsWhenTheListTakesAnotherFile)
{
    const QString good = dir.filePath("good.wpl"), old = dir.filePath("old.wpl");
    for (const auto &[file, text] : {std::pair{good, "[General]\nFileVersion=4\nNumberOfWaypoints=1\n[Point1]\nLatitude=7\nLongitude=8\n"},
                                     std::pair{old, "[General]\nFileVersion=2\nNumberOfWaypoints=1\n"}}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    armed = true;
    const QString kept = "Unsaved points kept in " + QDir::toNativeSeparators(dir.filePath("Plan_1.wpl"));
    struct Case {
        QAction *item;
        QString file;
        bool cleared;
    };
    const Case cases[] = {
        {window->LoadfromFile1, good, true},   {window->Loadastemplate1, good, true},
        {window->LoadfromFile1, old, false},   {window->Loadastemplate1, old, false},
        {window->LoadfromFile1, {}, false},    // the dialog cancelled
    };
    window->show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item->text().toStdString() + " " + QFileInfo(c.file).fileName().toStdString());
        // As a read-back that kept the plan leaves it.
        window->LStatus->setText(kept);
        window->LStatus->show();
        dialogs.openNames = {c.file};
        c.item->trigger();
        EXPECT_EQ(window->LStatus->isVisible(), !c.cleared);
        EXPECT_EQ(window->LStatus->text(), c.cleared ? QString() : kept);
    }
}

// Bytes this process has read from files so far.
qint64 bytesRead()
{
    QFile f(QStringLiteral("/proc/self/io"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

// A file of `count` points, each a section of its own.
bool writePoints(const QString &file, int count)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray text = "[General]\r\nFileVersion=4\r\nNumberOfWaypoints=" + QByteArray::number(count) + "\r\nMapfile=\r\n";
    for (int n = 1; n <= count; ++n) {
        text += "[Point" + QByteArray::number(n) + "]\r\nLatitude=1." + QByteArray::number(n) + "\r\nLongitude=2\r\n";
        if (text.size() > (1 << 20) || n == count) {
            if (f.write(text) != text.size())
                return false;
            text.clear();
        }
    }
    return true;
}

// A file of many points: the list takes the first 201, says how many it left
// out, and reads the file no further than the points it keeps. A file of a
// million points, larger than any mission file, is refused by its size and
// not read at all.
TEST_F(WaypointList, AFileOfManyPointsIsCutAtTheLimitAndOneOverItsSizeIsNotRead)
{
    struct Case {
        int points;
        bool fits;
    };
    for (const Case c : {Case{20000, true}, Case{1000000, false}}) {
        SCOPED_TRACE(c.points);
        const QString file = dir.filePath(QStringLiteral("p%1.wpl").arg(c.points));
        ASSERT_TRUE(writePoints(file, c.points));
        const qint64 fileSize = QFileInfo(file).size();
        ASSERT_EQ(fileSize <= kMaxWplFileBytes, c.fits);
        window->ClearList();
        dialogs.messages.clear();
        const qint64 before = bytesRead();
        dialogs.openNames = {file};
        window->LoadfromFile1Click();
        const qint64 read = bytesRead() - before;
        ASSERT_GE(before, 0) << "no /proc/self/io";
        ASSERT_EQ(dialogs.messages.size(), 1u);
        if (!c.fits) {
            EXPECT_EQ(rows(), 0);
            EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("The WPL-File %1 is larger than 1024 KB - abort !").arg(file));
            EXPECT_EQ(dialogs.messages[0].caption, "ERROR");
            EXPECT_LT(read, 4096) << read << " bytes read";
            continue;
        }
        EXPECT_EQ(rows(), 201);
        EXPECT_EQ(cell(201, ColLatitude), "1.201");
        EXPECT_EQ(window->windowTitle(), "201 waypoints in Mission Plan");
        EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("201 waypoints read from file.\n%1 waypoints left out: a mission holds at most 201.")
                                                .arg(c.points - 201));
        EXPECT_EQ(dialogs.messages[0].caption, "INFORMATION");
        EXPECT_LT(read, fileSize / 20) << read << " of " << fileSize << " bytes read";
    }
}

TEST_F(WaypointList, ATemplateNeedsATargetAndLandsOnIt)
{
    dialogs.openNames = {writeFile("t.wpl", "[General]\nFileVersion=4\nNumberOfWaypoints=2\n[Point1]\nLatitude=10\n"
                                            "Longitude=20.01\n[Point2]\nLatitude=10.5\nLongitude=21\n")};
    window->Loadastemplate1Click();
    EXPECT_EQ(dialogs.last()->text, "Please set target point in map first!");
    EXPECT_EQ(rows(), 0);

    armed = true;
    targetLat = 10;
    targetLon = 20;
    window->Loadastemplate1Click();
    ASSERT_EQ(rows(), 2);
    EXPECT_EQ((QStringList{cell(1, ColLatitude), cell(1, ColLongitude), cell(2, ColLatitude), cell(2, ColLongitude)}),
              (QStringList{"10", "20", "10.5", "20.99"}));
    EXPECT_EQ(dialogs.last()->text, "2 waypoints read from file.");
    EXPECT_TRUE(captions.isEmpty());   // a template leaves the map's captions alone
}

// A template moved past a pole is refused with a box that names the point;
// the list keeps the points it held.
TEST_F(WaypointList, ATemplatePastAPoleLeavesTheListAsItWas)
{
    addAt(1);
    window->PointModel().MarkSaved();
    armed = true;
    targetLat = 89.999;
    dialogs.openNames = {writeFile("t.wpl", "[General]\nFileVersion=4\nNumberOfWaypoints=3\n[Point1]\nLatitude=10\n"
                                            "Longitude=20\n[Point2]\nLatitude=10.01\nLongitude=20\n[Point3]\n"
                                            "Latitude=10.02\nLongitude=20\n")};
    window->Loadastemplate1Click();
    EXPECT_EQ(dialogs.last()->text,
              "Waypoint #2 would lie beyond the pole (latitude 90.009): the template was not loaded.");
    EXPECT_EQ(dialogs.last()->caption, "ERROR");
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(cell(1, ColLatitude), "1");
}

// A cell the board would not take shows in the error colour, a text that is
// no number as a number out of range, also where a climb rate of 0 shows
// "--" for the altitude; its hint says what it holds and what it may.
TEST_F(WaypointList, CellsTheBoardWouldRefuseShowRed)
{
    struct Case {
        int column;
        const char *climbRate, *text;
        bool red;
        const char *shownAs;   // null: the text itself
    };
    const Case cases[] = {
        {ColTime, "10", "5s", true, nullptr},
        {ColRadius, "10", "abc", true, nullptr},
        {ColRadius, "10", "300", true, nullptr},
        {ColAutoTrigger, "10", "x", true, nullptr},
        {ColLatitude, "10", "north", true, nullptr},
        {ColLatitude, "10", "90.5", true, nullptr},
        {ColLongitude, "10", "180.019", true, nullptr},
        {ColAltitude, "0", "99999", true, "--"},
        {ColAltitude, "0", "3200", false, "--"},
        {ColAltitude, "10", "12.5", false, "12.5"},
        {ColRadius, "10", "250", false, nullptr},
        {ColLatitude, "10", "-90", false, nullptr},
    };
    addAt(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.column) + " " + c.text);
        window->SetCell(1, ColClimbRate, QString::fromLatin1(c.climbRate));
        const QModelIndex index = window->WPList->model()->index(0, c.column);
        window->WPList->model()->setData(index, QString::fromLatin1(c.text));
        EXPECT_EQ(shown(1, c.column), QString::fromLatin1(c.shownAs ? c.shownAs : c.text));
        const QVariant colour = index.data(Qt::ForegroundRole);
        EXPECT_EQ(colour.isValid() && qvariant_cast<QBrush>(colour).color() == Qt::red, c.red);
        EXPECT_EQ(index.data(Qt::ToolTipRole).toString().contains(QString::fromLatin1(c.text)), c.red);
    }
}

// What the list holds comes back whole from the files it writes, through
// Save To File and through the plan kept when the program ends: text in a
// hidden altitude, cells shown red, positions of 7 decimals near 0 and near
// the date line.
TEST_F(WaypointList, APlanSavedOrKeptLoadsAgainWithEveryCell)
{
    addAt(1);
    addAt(2);
    window->SetCell(1, ColClimbRate, "0");
    window->WPList->model()->setData(window->WPList->model()->index(0, ColAltitude), "abc");
    window->WPList->model()->setData(window->WPList->model()->index(0, ColLongitude), "-0.0000001");
    window->WPList->model()->setData(window->WPList->model()->index(1, ColRadius), "wide");
    window->WPList->model()->setData(window->WPList->model()->index(1, ColLongitude), "-179.9999999");
    const MissionPoints planned = window->Points();
    auto loads = [&](const QString &file) {
        window->ClearList();
        dialogs.messages.clear();
        dialogs.openNames = {file};
        window->LoadfromFile1Click();
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages.back().text, "2 waypoints read from file.");
        ASSERT_EQ(window->Points().size(), planned.size());
        for (std::size_t i = 0; i < planned.size(); ++i)
            EXPECT_EQ(window->Points()[i].cells, planned[i].cells) << "point " << i + 1;
        EXPECT_EQ(shown(1, ColAltitude), "--");
    };
    {
        SCOPED_TRACE("Save To File");
        dialogs.saveNames = {dir.filePath("m.wpl")};
        window->SaveToFile1Click();
        loads(dir.filePath("m.wpl"));
    }
    {
        SCOPED_TRACE("kept at the program's end");
        window->SetCell(2, ColTime, "7"); // unsaved again
        const MissionPoints unsaved = window->Points();
        dialogs.messages.clear();
        ASSERT_TRUE(window->MayEndProgram());
        ASSERT_EQ(dialogs.messages.size(), 1u);
        const QString prefix = "Unsaved points kept in ";
        ASSERT_TRUE(dialogs.messages[0].text.startsWith(prefix));
        const QString kept = QDir::fromNativeSeparators(dialogs.messages[0].text.mid(prefix.size()));
        EXPECT_EQ(unsaved[1].cells[ColTime], "7");
        window->ClearList();
        dialogs.openNames = {kept};
        dialogs.messages.clear();
        window->LoadfromFile1Click();
        ASSERT_EQ(window->Points().size(), unsaved.size());
        for (std::size_t i = 0; i < unsaved.size(); ++i)
            EXPECT_EQ(window->Points()[i].cells, unsaved[i].cells) << "point " << i + 1;
    }
}

// The map's name is only a hint: whatever characters it holds, the mission
// is saved, loads again with its map, and Exit keeps unsaved points in one
// box. A cell the file cannot hold is named and shown at Exit, in one
// question; a save refused there leaves the program running with the points.
TEST_F(WaypointList, AMapOfAnyNameNeverKeepsAMissionFromBeingSaved)
{
    const QString lodz = QString::fromUtf8("Łódź.jpg");
    {
        QFile map(dir.filePath(lodz));
        ASSERT_TRUE(map.open(QIODevice::WriteOnly));
    }
    addAt(52.51);
    addAt(52.52, 2);
    window->State().SetMapFileName(lodz);
    dialogs.saveNames = {dir.filePath("lodz.wpl")};
    EXPECT_TRUE(window->SaveMission());
    EXPECT_TRUE(dialogs.messages.empty());

    window->ClearList();
    window->LoadFromFile(dir.filePath("lodz.wpl"));
    EXPECT_EQ(openedMaps, QStringList{dir.filePath(lodz)});
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "2 waypoints read from file.");

    // Exit with points no file has: kept, in one box, with the map's name.
    window->SetCell(2, ColTime, "7");
    dialogs.messages.clear();
    ASSERT_TRUE(window->MayEndProgram());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    const QString prefix = "Unsaved points kept in ";
    ASSERT_TRUE(dialogs.messages[0].text.startsWith(prefix)) << dialogs.messages[0].text.toStdString();
    const WplContent kept = ReadWpl(QDir::fromNativeSeparators(dialogs.messages[0].text.mid(prefix.size())));
    EXPECT_EQ(kept.mapFile, lodz);
    EXPECT_EQ(kept.points.size(), 2u);
}

TEST_F(WaypointList, ACellTheFileCannotHoldIsShownAndExitAsksOnce)
{
    addAt(52.51);
    addAt(52.52);
    window->SetCell(2, ColLatitude, QString::fromUtf8("север"));
    window->WPList->setCurrentIndex(window->WPList->model()->index(0, ColNr));
    const QString why = QString::fromUtf8("The character \"с\" (U+0441) in point 2, Latitude=север has no code in "
                                          "Windows-1252, the file's character set.");
    struct Case {
        const char *name;
        int answer;
        bool ends;
        std::size_t boxes;
    };
    const Case cases[] = {
        {"Save, refused: the program goes on", platform::IDYES, false, 2u},
        {"Cancel", platform::IDCANCEL, false, 1u},
        {"Discard", platform::IDNO, true, 1u},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.messages.clear();
        dialogs.answers = {c.answer};
        dialogs.saveNames = {dir.filePath("m.wpl")};
        EXPECT_EQ(window->MayEndProgram(), c.ends);
        ASSERT_EQ(dialogs.messages.size(), c.boxes);
        const QString &question = dialogs.messages[0].text;
        EXPECT_TRUE(question.contains(why)) << question.toStdString();
        EXPECT_TRUE(question.endsWith("Exit empties the mission list, whose points are not saved.\n\nSave them first?"));
        EXPECT_EQ(dialogs.messages[0].buttons, platform::MB_SAVEDISCARDCANCEL);
        if (c.boxes > 1) {
            EXPECT_TRUE(dialogs.messages[1].text.endsWith(why)) << dialogs.messages[1].text.toStdString();
            EXPECT_EQ(window->WPList->currentIndex(), window->WPList->model()->index(1, ColLatitude));
        }
        EXPECT_FALSE(QFile::exists(dir.filePath("m.wpl")));
        EXPECT_EQ(rows(), 2);
    }
}

// Each preset edit shows its widest value whole, in the panel's bold font.
TEST_F(WaypointList, PresetEditsShowTheirWidestValuesWhole)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    for (QAbstractSpinBox *edit : window->PEdit->findChildren<QAbstractSpinBox *>()) {
        auto *spin = qobject_cast<QSpinBox *>(edit);
        auto *decimal = qobject_cast<QDoubleSpinBox *>(edit);
        QLineEdit *line = edit->findChild<QLineEdit *>();
        ASSERT_NE(line, nullptr);
        for (int end = 0; end < 2; ++end) {
            if (spin)
                spin->setValue(end ? spin->maximum() : spin->minimum());
            else
                decimal->setValue(end ? decimal->maximum() : decimal->minimum());
            const QString text = line->text();
            SCOPED_TRACE((edit->objectName() + " " + text).toStdString());
            // The text with the line edit's own margin of 2 px each side.
            EXPECT_GE(line->width(), line->fontMetrics().horizontalAdvance(text) + 4);
            EXPECT_TRUE(line->font().bold());
        }
    }
}

// Positions show whole in both columns, the last one (which stretches) and
// the one before it.
TEST_F(WaypointList, PositionsShowWholeInBothColumns)
{
    for (const auto &[lat, lon] : {std::pair{29.97924581, -95.36980281}, std::pair{-89.9999999, -179.9999999}}) {
        targetLat = lat;
        targetLon = lon;
        window->AddButtonClick();
    }
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(cell(1, ColLatitude), "29.9792459");
    for (int column : {ColLatitude, ColLongitude})
        EXPECT_LE(static_cast<QAbstractItemView *>(window->WPList)->sizeHintForColumn(column),
                  window->WPList->columnWidth(column))
            << column;
}

TEST_F(WaypointList, RowsShowTheirTypesColours)
{
    window->resize(1200, 300);
    window->show();
    for (std::uint8_t t : {1, 2, 3, 4, 5})
        addAt(t, t);
    window->WPList->setCurrentIndex(QModelIndex());
    window->WPList->clearSelection();
    QApplication::processEvents();
    const QImage picture = window->grab().toImage();
    if (qEnvironmentVariableIsSet("WAYPOINT_LIST_PICTURE"))
        picture.save(qEnvironmentVariable("WAYPOINT_LIST_PICTURE"));
    // The middle of the Radius cell of each row.
    const QRect radius = window->WPList->visualRect(window->WPList->model()->index(0, ColRadius));
    auto colourAt = [&](int row) {
        const QPoint p = window->WPList->viewport()->mapTo(window.get(), radius.center() + QPoint(8, row * radius.height()));
        return picture.pixelColor(p);
    };
    EXPECT_EQ(colourAt(1), QColor(39, 80, 80));    // POI
    EXPECT_EQ(colourAt(2), QColor(155, 0, 0));     // Failsafe
    EXPECT_EQ(colourAt(3), QColor(132, 66, 0));    // Landing
    EXPECT_EQ(colourAt(4), QColor(0, 108, 54));    // FlyZone
}

// What a pilot types into a cell's editor, key by key: decimals go into the
// altitude and the position, a ',' nowhere, a '.' nowhere else.
TEST_F(WaypointList, CellsTakeTheKeysTheirValuesNeed)
{
    window->show();
    addAt(1, 1);
    struct Case {
        int column;
        const char *typed, *stored;
    };
    const Case cases[] = {
        {ColLatitude, "31.1300", "31.1300"},
        {ColLongitude, "-29.9792", "-29.9792"},
        {ColLatitude, "31,13", "3113"},
        {ColAltitude, "12.5", "12.5"},
        {ColRadius, "2.5", "25"},
        {ColHeading, "p1.2", "-12"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        QLineEdit *editor = openEditor(0, c.column);
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, QString::fromLatin1(c.typed));
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_TRUE(waitUntil([&] { return cell(1, c.column) == QLatin1String(c.stored); }));
    }
}

// The developer's "Test": how many components the open dialog owns, then
// each one's class.
// At its first show the list lies over the map's lower left corner, no higher
// than a third of a small map, and never over the click that opened it: that
// one sends it to the picture's top.
TEST_F(WaypointList, TheFirstShowLeavesTheMapAndItsClickFree)
{
    const struct {
        const char *name;
        QRect map, picture;
        std::optional<QPoint> click;
        bool atTop;
    } cases[] = {
        {"large map, no click", QRect(0, 0, 1280, 1000), QRect(0, 130, 1280, 870), std::nullopt, false},
        {"small map, no click", QRect(0, 0, 1024, 600), QRect(0, 130, 1024, 470), std::nullopt, false},
        {"small map, click high", QRect(0, 0, 1024, 600), QRect(0, 130, 1024, 470), QPoint(300, 200), false},
        {"small map, click low", QRect(0, 0, 1024, 600), QRect(0, 130, 1024, 470), QPoint(300, 520), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Needs().MapGeometry = [&] { return c.map; };
        Needs().MapPictureArea = [&] { return c.picture; };
        Needs().MapClickPoint = [&] { return c.click; };
        // Each case is a first show.
        window.reset();
        platform::OpenSettingsStore()->remove(QStringLiteral("PointList"));
        window = std::make_unique<TFWaypointList>();
        window->show();
        ASSERT_TRUE(waitForQueuedCalls());
        const QRect list = window->frameGeometry();
        EXPECT_LE(list.height(), c.map.height() / 3);
        if (c.click) {
            EXPECT_FALSE(list.contains(*c.click));
        }
        EXPECT_EQ(list.top() < c.map.center().y(), c.atTop) << list.top();
        EXPECT_GE(list.top(), c.picture.top());
    }
}

TEST_F(WaypointList, TheTestItemNamesTheOpenDialogsComponents)
{
    auto *test = window->findChild<QAction *>("Test1");
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(test->text(), "Test");
    test->trigger();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "0");
    auto *od = window->findChild<QObject *>("OD");
    ASSERT_NE(od, nullptr);
    new QTimer(od);
    dialogs.messages.clear();
    test->trigger();
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[0].text, "1");
    EXPECT_EQ(dialogs.messages[1].text, "QTimer");
}

} // namespace
