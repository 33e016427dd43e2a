// The map window against the simulated WayBoard on a pseudo-terminal: the OSD
// records and motor status reach its controls through the real port and frame
// link, and its watchdog reports the data link as records stop and resume.
#include "../support/Named.h"
#include "../support/SimBoardsPty.h"
#include "../support/WaitUntil.h"

#include "navigation/model/MapOverlay.h"
#include "navigation/model/NavNeeds.h"
#include "navigation/windows/NavPicture.h"
#include "navigation/windows/NavRoute.h"
#include "navigation/windows/UNav.h"

#include "platform/Delay.h"
#include "platform/Dialogs.h"
#include "../support/ScriptedDialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/widgets/FormStorage.h"
#include "platform/widgets/Gauges.h"
#include "platform/widgets/LedMatrix.h"
#include "platform/widgets/ModalShow.h"
#include "../support/PrivateUserFolders.h"

#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QTimer>
#include <QMouseEvent>

#include <cmath>
#include <optional>

#include <qcustomplot.h>

namespace {

class MapWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        userFolders.emplace(dir.path());
        // The flights recorded on the way stay in the test's own folder.
        programFolder.emplace(dir.path());
        nav::Needs().Announce = [this](std::uint8_t index) { announced.push_back(index); };
        link = std::make_unique<boardlink::FrameLink>(&env);
        ASSERT_TRUE(OpenOnSimBoards(dir, sim, *link, env.port, [](sim::SimBoards &b) { b.Osd.Moving = false; }));
        w = std::make_unique<TFNav>(nullptr, link.get());
        w->PlaySystemSound = [this](bool exclamation) { sounds.push_back(exclamation); };
        // The tick's length is the watchdog's only time; a short one keeps the test short.
        Named<QTimer>(w, "Timer1")->setInterval(30);
        w->show();
    }
    void TearDown() override
    {
        w.reset();
        link.reset();
        sim.reset();
        programFolder.reset();
        userFolders.reset();
    }

    // What the hub's poll scheduler asks for while the map is shown.
    void requestOsd() { link->SendFrame('o', boardlink::WayBoard, QByteArray::fromHex("0a040001000000000000")); }
    void requestMotors() { link->SendFrame('k', boardlink::AnyBoard, QByteArray(1, char(27))); }
    bool waitForRecords(int more)
    {
        const int until = sim->Osd.Records + more;
        return waitUntil([&] { return sim->Osd.Records >= until; }) && waitUntil([&] { return w->Watchdog.Count <= 1; });
    }
    static QColor fontOf(const QWidget *l) { return l->palette().color(QPalette::WindowText); }

    QTemporaryDir dir;
    std::optional<PrivateUserFolders> userFolders;
    std::optional<platform::ScopedProgramFolder> programFolder;
    FakeLinkEnvironment env;
    platform::ScopedScriptedDialogs dialogs;
    std::unique_ptr<sim::SimBoards> sim;
    std::unique_ptr<boardlink::FrameLink> link;
    std::unique_ptr<TFNav> w;
    std::vector<std::uint8_t> announced;
    std::vector<bool> sounds;
};

TEST_F(MapWindow, OsdValuesReachTheLabels)
{
    sim::SimOsd::Flight &f = sim->Osd.Now;
    f.voltage = 126;
    f.current = 125;
    f.groundSpeed = 1234;
    f.homeDistance = -15;
    f.flyingTime = 125;
    f.sats = 11;
    f.wbFlags = 0x80 | 0x40 | 0x02;   // GPS valid, manual, position hold
    f.statusFlags2 = 0x02 | 0x08;     // setpoint active, output 1
    f.gpsFixType = 3;
    f.compassHeading = 90;
    f.speakHoTT = 7;
    f.errorcode = 40;
    f.lon = 113329150;
    f.lat = -299771860;
    requestOsd();
    ASSERT_TRUE(waitUntil([&] { return Named<QLabel>(w, "LNrSat")->text() == "#Sat 11"; }));

    EXPECT_EQ(Named<platform::TVrGauge>(w, "Spannung")->Text(), "12.6V");
    EXPECT_EQ(Named<QLabel>(w, "LCurrent")->text(), "12.5A");
    EXPECT_EQ(Named<QLabel>(w, "LActPower")->text(), "158W");
    EXPECT_EQ(Named<QLabel>(w, "LSpeed")->text(), "12.3");
    EXPECT_EQ(Named<QLabel>(w, "LHomeDistance")->text(), "-1m");
    EXPECT_EQ(Named<QLabel>(w, "LFlytime")->text(), "2:05");
    EXPECT_EQ(Named<QLabel>(w, "LSatFixInfo")->text(), "3D+D");
    EXPECT_EQ(Named<QLabel>(w, "LFlightMode")->text(), "PH(man)");
    EXPECT_EQ(fontOf(Named<QLabel>(w, "LFlightMode")), QColor(255, 255, 0));
    EXPECT_TRUE(Named<platform::TLed>(w, "LedGPSFix")->Active());
    EXPECT_TRUE(Named<QLabel>(w, "LSetAltitude")->isVisibleTo(w.get()));
    EXPECT_EQ(fontOf(Named<QLabel>(w, "LOut1")), QColor(255, 255, 0));
    EXPECT_EQ(w->State().AircraftHeading(), 90);
    EXPECT_EQ(w->Route().NeedleEnd, QPoint(11, 6));
    EXPECT_DOUBLE_EQ(w->AircraftLon, 11.332915);
    EXPECT_DOUBLE_EQ(w->AircraftLat, -29.977186);
    EXPECT_EQ(Named<QAction>(w, "Menu_GPSLat")->text(), "Lat: -29.977186");
    EXPECT_EQ(Named<QAction>(w, "Menu_GPSLon")->text(), "Lon: 11.332915");
    EXPECT_TRUE(Named<QLabel>(w, "LNaviErrorCode")->isVisibleTo(w.get()));
    EXPECT_EQ(Named<QLabel>(w, "LNaviErrorCode")->text(), "Error(#40) ERR: 5V RC-Supply");
    EXPECT_EQ(Named<QWidget>(w, "POSD")->palette().color(QPalette::Window), QColor(128, 0, 0));
    EXPECT_EQ(Named<QLabel>(w, "LAltitude")->palette().color(QPalette::Window), QColor(128, 0, 0));
    ASSERT_FALSE(announced.empty());
    EXPECT_EQ(announced.back(), 7);

    // The error clears with the next record; the stored coordinates stay
    // while the position is not valid.
    f.errorcode = 0;
    f.wbFlags = 0x01;
    f.lat = 0;
    ASSERT_TRUE(waitUntil([&] { return Named<QLabel>(w, "LNaviErrorCode")->isHidden(); }));
    EXPECT_EQ(Named<QWidget>(w, "POSD")->palette().color(QPalette::Window), QColor(0, 0, 0));
    EXPECT_EQ(Named<QLabel>(w, "LFlightMode")->text(), "FREE");
    EXPECT_EQ(Named<QAction>(w, "Menu_GPSLat")->text(), "Lat: -29.977186");
}

TEST_F(MapWindow, MotorStatusShowsOnlyWhileShowSBInfoIsTicked)
{
    sim->Osd.Motors[1].state = 40;
    sim->Osd.Motors[2].state = 3;
    sim->Osd.Motors[3].present = 0x85;
    requestMotors();
    ASSERT_TRUE(waitUntil([&] { return Named<QLabel>(w, "LSB4")->isVisibleTo(w.get()); }));
    EXPECT_EQ(Named<QLabel>(w, "LSB1")->text(), QString("SB1: 30") + QChar(0xB0) + "C  1A");
    EXPECT_EQ(fontOf(Named<QLabel>(w, "LSB1")), QColor(255, 255, 255));
    EXPECT_EQ(fontOf(Named<QLabel>(w, "LSB2")), QColor(255, 255, 0));
    EXPECT_EQ(fontOf(Named<QLabel>(w, "LSB3")), QColor(255, 0, 0));
    EXPECT_EQ(Named<QLabel>(w, "LSB4")->toolTip(), "SB4: I2C errors: 5");
    EXPECT_TRUE(Named<QLabel>(w, "LSB5")->isHidden());
    EXPECT_EQ(w->Osd.MotorTemperatureTexts[3], "30");

    Named<QAction>(w, "ShowSBInfo")->setChecked(false);
    for (QLabel *l : NamedSeries<QLabel>(w, "LSB", 1, nav::kMotorCount))
        EXPECT_TRUE(l->isHidden());
    sim->Osd.Motors[0].temperature = 55;
    const int before = sim->CountOf('k');
    requestMotors();
    ASSERT_TRUE(sim->WaitFor('k', 2000, std::size_t(before)));
    ASSERT_TRUE(LinkReadAllSent(*link, *sim));   // the answer too
    EXPECT_TRUE(Named<QLabel>(w, "LSB1")->isHidden());
    EXPECT_EQ(w->Osd.MotorTemperatureTexts[0], "30");
}

TEST_F(MapWindow, WatchdogReportsTheLinkLostWhenRecordsStopAndGoodWhenTheyResume)
{
    requestOsd();
    ASSERT_TRUE(waitForRecords(2));
    ASSERT_TRUE(waitUntil([&] { return Named<QLabel>(w, "LDataLink")->text() == "Data Link: OK"; }));
    EXPECT_TRUE(Named<platform::TLed>(w, "LedDataLink")->Active());

    sim->Osd.Silent = true;
    ASSERT_TRUE(waitUntil([&] { return Named<QLabel>(w, "LDataLink")->text() == "Data Link: ERR"; }));
    EXPECT_FALSE(Named<platform::TLed>(w, "LedDataLink")->Active());
    ASSERT_TRUE(LinkReadAllSent(*link, *sim));
    EXPECT_EQ(Named<QLabel>(w, "LDataLink")->text(), "Data Link: ERR");

    // The WayBoard reports its link as receive-only.
    sim->Osd.Silent = false;
    sim->Osd.Now.wbFlags = 0x10;
    requestOsd();
    ASSERT_TRUE(waitUntil([&] { return Named<QLabel>(w, "LDataLink")->text() == "Data Link: RX only"; }));
    EXPECT_TRUE(Named<platform::TLed>(w, "LedDataLink")->Active());

    // A record of another version does not prove the link.
    sim->Osd.Version = 8;
    ASSERT_TRUE(waitUntil([&] { return Named<QLabel>(w, "LNrSat")->text() == "OSD incomp.!"; }));
    ASSERT_TRUE(waitUntil([&] { return Named<QLabel>(w, "LDataLink")->text() == "Data Link: ERR"; }));

    // A hidden window keeps its state and its count.
    sim->Osd.Version = 9;
    sim->Osd.Silent = true;
    w->hide();
    const std::uint32_t count = w->Watchdog.Count;
    ASSERT_TRUE(LinkReadAllSent(*link, *sim));
    EXPECT_EQ(w->Watchdog.Count, count);
}

TEST_F(MapWindow, TheAircraftMovesOverTheMapAndLeavesItsTrack)
{
    w->resize(1056, 667);
    ASSERT_TRUE(waitForQueuedCalls());
    const int width = Named<QLabel>(w, "Image1")->width(), height = Named<QLabel>(w, "Image1")->height();
    ASSERT_GT(width, 100);
    // A map one hundredth of a degree square round home.
    const double lon = 31.132915, lat = 29.977186;
    w->Picture().Map.MapCorners = {lon + 0.005, lat + 0.005, lon - 0.005, lat + 0.005, lon + 0.005, lat - 0.005, lon - 0.005, lat - 0.005};
    w->Picture().Map.UpdateMapScale(width, height);
    sim->Osd.Moving = true;
    requestOsd();
    ASSERT_TRUE(waitForRecords(3));
    ASSERT_TRUE(waitForQueuedCalls());
    const QPoint first = Named<QLabel>(w, "ImgPos")->pos();
    ASSERT_TRUE(waitForRecords(5));
    ASSERT_TRUE(waitForQueuedCalls());
    EXPECT_NE(Named<QLabel>(w, "ImgPos")->pos(), first);
    EXPECT_TRUE(QRect(QPoint(0, 0), Named<QLabel>(w, "Image1")->size()).contains(Named<QLabel>(w, "ImgPos")->geometry().center()));
    EXPECT_FALSE(w->TrackRestart);
    int yellow = 0;
    const QImage &track = Named<platform::TOverlayImage>(w, "ImageGrid")->Picture();
    for (int y = 0; y < track.height(); ++y)
        for (int x = 0; x < track.width(); ++x)
            yellow += track.pixel(x, y) == qRgb(255, 255, 0);
    EXPECT_GT(yellow, 3);

    // The pointer over the map: its position in the caption; no distance
    // before the map's first click.
    QMouseEvent move(QEvent::MouseMove, QPointF(width / 2.0, height / 2.0), QPointF(), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(Named<platform::TOverlayImage>(w, "ImageGrid"), &move);
    EXPECT_TRUE(w->windowTitle().startsWith(QString("Imagesize (%1x%2) Position 29.97").arg(width).arg(height)))
        << w->windowTitle().toStdString();
    EXPECT_TRUE(w->windowTitle().endsWith(QString("Distance: 0m (0") + QChar(0xB0) + ")"))
        << w->windowTitle().toStdString();

    // Shown modally, the window returns when it is closed; Qt's own
    // modality, which would block the windows it opens, stays off.
    bool modal = false;
    QTimer::singleShot(50, w.get(), [&] {
        modal = platform::ActiveModalWindow() == w.get() && !w->isModal();
        w->close();
    });
    w->ShowModal();
    EXPECT_TRUE(modal);
    EXPECT_EQ(platform::ActiveModalWindow(), nullptr);
    w->show();

    // Closing unticks "RX only".
    Named<QAction>(w, "ChkReadOnly")->setChecked(true);
    w->close();
    EXPECT_FALSE(Named<QAction>(w, "ChkReadOnly")->isChecked());
}

TEST_F(MapWindow, TheAltitudeChartShowsWhileThePanelIsWiderThan1000PixelsWithItsNumbersApart)
{
    // Whether the numbers along an axis stand apart: between two ticks there
    // is room for half of each label (across) or a line of text (upwards).
    auto numbersApart = [](QCPAxis *axis) {
        const QFontMetrics fm(axis->tickLabelFont());
        const bool across = axis->orientation() == Qt::Horizontal;
        QList<std::pair<double, QString>> shown;
        for (qsizetype i = 0; i < axis->tickVector().size(); ++i)
            if (axis->range().contains(axis->tickVector()[i]))
                shown.append({axis->coordToPixel(axis->tickVector()[i]), axis->tickVectorLabels()[i]});
        for (qsizetype i = 1; i < shown.size(); ++i) {
            const double need = across ? (fm.horizontalAdvance(shown[i - 1].second) + fm.horizontalAdvance(shown[i].second)) / 2.0
                                       : fm.height();
            if (std::abs(shown[i].first - shown[i - 1].first) < need + 2)
                return false;
        }
        return shown.size() >= 2;
    };
    auto *chart = Named<QCustomPlot>(w, "ChartAltitude");
    auto *panel = Named<QWidget>(w, "POSD");
    requestOsd();
    ASSERT_TRUE(waitForRecords(3));
    // (The panel is as wide as the window's client area.)
    const struct {
        int width;
        bool shown;
    } cases[] = {{1000, false}, {1001, true}, {1056, true}, {1400, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        w->resize(c.width, 667);
        ASSERT_TRUE(waitUntil([&] { return panel->parentWidget()->width() == c.width && chart->isHidden() != c.shown; }));
        ASSERT_TRUE(waitForQueuedCalls());
        if (!c.shown)
            continue;
        chart->replot();
        EXPECT_TRUE(numbersApart(chart->xAxis));
        EXPECT_TRUE(numbersApart(chart->yAxis));
    }
    // At the window's own size the chart fits beside the values: the panel
    // does not scroll.
    w->resize(1056, 667);
    ASSERT_TRUE(waitUntil([&] { return panel->parentWidget()->width() == 1056; }));
    ASSERT_TRUE(waitForQueuedCalls());
    EXPECT_EQ(panel->width(), panel->parentWidget()->width());
    EXPECT_GE(chart->width(), 60);
}

// At the window's own size the altitude chart reads at a glance: numbers as
// large as the panel's, an axis that says what it shows, a plot of some size,
// and over a flight whose height saws up and down every 20 records (as the
// simulated board flies) a thin yellow line, not a yellow block.
TEST_F(MapWindow, TheAltitudeChartReadsAtTheWindowsOwnSize)
{
    auto *chart = Named<QCustomPlot>(w, "ChartAltitude");
    w->resize(1056, 667);
    ASSERT_TRUE(waitUntil([&] { return chart->isVisible(); }));
    sim::SimOsd::Flight &f = sim->Osd.Now;
    for (int i = 0; i < 600; ++i) {
        f.altimeter = std::int16_t(25 + (i * 3 % 60) / 6);
        const QByteArray record = sim->Osd.FullRecord();
        w->DecodeOsdData({reinterpret_cast<const std::uint8_t *>(record.constData()), int(record.size())});
    }
    ASSERT_TRUE(waitForQueuedCalls());
    chart->replot();

    for (QCPAxis *axis : {chart->xAxis, chart->yAxis})
        EXPECT_GE(QFontInfo(axis->tickLabelFont()).pixelSize(), 12) << axis->orientation();
    EXPECT_EQ(chart->yAxis->label(), "Alt [m]");
    EXPECT_GE(QFontInfo(chart->yAxis->labelFont()).pixelSize(), 12);
    const QRect plot = chart->axisRect()->rect();
    EXPECT_GE(plot.width(), 120);
    EXPECT_GE(plot.height(), 70);

    // Bright yellow, column by column of the plot: a line is a few pixels
    // high in each column it crosses, a block fills the band of heights
    // (most of the plot's height).
    const QImage shown = chart->toPixmap().toImage();
    int columnsTraced = 0, yellow = 0;
    for (int x = plot.left(); x <= plot.right(); ++x) {
        int inColumn = 0;
        for (int y = plot.top(); y <= plot.bottom(); ++y) {
            const QColor c = shown.pixelColor(x, y);
            inColumn += c.red() >= 200 && c.green() >= 200 && c.blue() <= 100;
        }
        columnsTraced += inColumn > 0;
        yellow += inColumn;
    }
    EXPECT_GE(columnsTraced, plot.width() * 9 / 10);
    EXPECT_LE(yellow, columnsTraced * plot.height() / 6) << "in " << columnsTraced << " columns " << plot.height() << " high";
}

// The altitude chart's plot keeps its width whatever the values beside it
// and its own numbers show; its axis spans the heights in view, not those
// of the flight before; each record adds to the trace, which is never drawn
// again from the first record on.
TEST_F(MapWindow, TheAltitudeChartKeepsItsPlotAndScalesToTheHeightsInView)
{
    auto *chart = Named<QCustomPlot>(w, "ChartAltitude");
    w->resize(1056, 667);
    ASSERT_TRUE(waitUntil([&] { return chart->isVisible(); }));
    sim::SimOsd::Flight &f = sim->Osd.Now;
    auto fly = [&](int records) {
        for (int i = 0; i < records; ++i) {
            const QByteArray record = sim->Osd.FullRecord();
            w->DecodeOsdData({reinterpret_cast<const std::uint8_t *>(record.constData()), int(record.size())});
        }
        EXPECT_TRUE(waitForQueuedCalls());
        chart->replot();
    };
    const struct {
        const char *name;
        std::int16_t altimeter, distance;
        std::uint16_t counts;   // speed, current, capacity, flight time
    } flights[] = {
        {"short numbers", 5, 3, 0},
        {"long numbers", -1200, 32000, 9999},
        {"four-digit heights", 3200, 800, 520},
    };
    QList<int> plotWidths;
    for (const auto &c : flights) {
        SCOPED_TRACE(c.name);
        f.altimeter = c.altimeter;
        f.homeDistance = f.targetDistance = c.distance;
        f.groundSpeed = f.current = f.usedCapacity = f.flyingTime = c.counts;
        fly(30);
        plotWidths << chart->axisRect()->width();
    }
    EXPECT_EQ(plotWidths, QList<int>(plotWidths.size(), plotWidths.front()));

    // High for a whole chart, then low for more than a chart: only the low
    // heights are in view.
    f.altimeter = 1000;
    fly(600);
    f.altimeter = 10;
    fly(650);
    EXPECT_LE(chart->yAxis->range().upper, 100) << chart->yAxis->range().lower << ".." << chart->yAxis->range().upper;
    EXPECT_GE(chart->yAxis->range().lower, -100);

    // A record drawn once stays as it was drawn: the trace does not go back
    // over the flight for the next one.
    QCPGraph *records = chart->graph(0), *trace = chart->graph(1);
    const double early = records->data()->at(5)->key, tracedEarly = trace->data()->findBegin(early, false)->value;
    records->data()->begin()[5].value += 100000;
    fly(1);
    EXPECT_EQ(trace->data()->findBegin(early, false)->value, tracedEarly);
    EXPECT_EQ(trace->dataCount(), records->dataCount());
}

TEST_F(MapWindow, WaypointLabelsFollowTheBoardFromPointToPoint)
{
    // The mission list's cells of its flyable points 1 to 3; none for 4.
    nav::Needs().WaypointCellsOf = [](int index) -> std::optional<nav::WaypointCells> {
        if (index > 3)
            return std::nullopt;
        const std::optional<int> speed[] = {25, 255, std::nullopt};   // the third holds no number
        const std::optional<int> climb[] = {0, 255, 12};
        return nav::WaypointCells{speed[index - 1], climb[index - 1], QString("%1m").arg(index * 10),
                                  QString("P%1").arg(index)};
    };
    sim::SimOsd::Flight &f = sim->Osd.Now;
    f.waypointNumber = 4;
    f.waypointIndex = 1;
    requestOsd();
    ASSERT_TRUE(waitUntil([&] { return Named<QLabel>(w, "LWaypointName")->text() == "P1"; }));
    EXPECT_EQ(Named<QLabel>(w, "LInfoWaypoint")->text(), "1/4");
    EXPECT_EQ(Named<QLabel>(w, "LWaypointSpeed")->text(), "2.5");
    EXPECT_EQ(Named<QLabel>(w, "LWaypointClimbrate")->text(), "");
    EXPECT_EQ(Named<QLabel>(w, "LWaypointAltitude")->text(), "");
    EXPECT_TRUE(sounds.empty());

    f.waypointIndex = 2;
    ASSERT_TRUE(waitUntil([&] { return Named<QLabel>(w, "LWaypointName")->text() == "P2"; }));
    EXPECT_EQ(Named<QLabel>(w, "LWaypointSpeed")->text(), "POTI1");
    EXPECT_EQ(Named<QLabel>(w, "LWaypointClimbrate")->text(), "AUTO");
    EXPECT_EQ(Named<QLabel>(w, "LWaypointAltitude")->text(), "20m");
    EXPECT_EQ(sounds, std::vector<bool>{true});

    // A cell that is no number leaves the labels as they were.
    f.waypointIndex = 3;
    ASSERT_TRUE(waitUntil([&] { return Named<QLabel>(w, "LInfoWaypoint")->text() == "3/4"; }));
    ASSERT_TRUE(waitForRecords(1));   // a later record leaves them too
    EXPECT_EQ(Named<QLabel>(w, "LWaypointName")->text(), "P2");
    EXPECT_EQ(sounds.size(), 2u);

    f.waypointIndex = 0;
    ASSERT_TRUE(waitUntil([&] { return Named<QLabel>(w, "LWaypointName")->text().isEmpty(); }));
    for (QLabel *l : {Named<QLabel>(w, "LWaypointSpeed"), Named<QLabel>(w, "LWaypointAltitude"), Named<QLabel>(w, "LWaypointClimbrate")})
        EXPECT_TRUE(l->text().isEmpty());
    EXPECT_EQ(sounds.size(), 3u);
}

TEST_F(MapWindow, DisplayItemsAndTheStoredPositionComeBackAtTheNextShow)
{
    sim->Osd.Now.wbFlags = 0x80;
    sim->Osd.Now.lat = 481234567;
    requestOsd();
    ASSERT_TRUE(waitUntil([&] { return Named<QAction>(w, "Menu_GPSLat")->text() == "Lat: 48.1234567"; }));
    EXPECT_EQ(Named<QAction>(w, "Menu_GPSLon")->text(), "Lon: 31.132915");
    Named<QAction>(w, "ShowSBInfo")->setChecked(false);
    Named<QAction>(w, "SpeakTelemetryData")->setChecked(true);
    w->close();

    sim->Osd.Silent = true;
    w = std::make_unique<TFNav>(nullptr, link.get());
    EXPECT_TRUE(Named<QAction>(w, "ShowSBInfo")->isChecked());   // the form's value until the first show
    w->show();
    EXPECT_FALSE(Named<QAction>(w, "ShowSBInfo")->isChecked());
    EXPECT_TRUE(Named<QAction>(w, "SpeakTelemetryData")->isChecked());
    EXPECT_EQ(Named<QAction>(w, "Menu_GPSLat")->text(), "Lat: 48.1234567");
    EXPECT_EQ(platform::TFormStorage("OSD_Setup").ReadBool("ShowSBInfo.Checked", true), false);
}

TEST_F(MapWindow, ARightReleaseOverTheOsdLabelsShowsTheWayBoardParameters)
{
    int shown = 0;
    nav::Needs().ShowWBParam = [&] { ++shown; };
    auto release = [](QWidget *target, Qt::MouseButton button) {
        const QPointF at(2, 2);
        QMouseEvent up(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), button, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &up);
        EXPECT_TRUE(waitForQueuedCalls());
    };
    for (QWidget *label : std::initializer_list<QWidget *>{Named<QLabel>(w, "Label7"), Named<QLabel>(w, "LCapacity"), Named<QLabel>(w, "LCurrent"), Named<QLabel>(w, "LActPower"), Named<QLabel>(w, "LWaypointName")}) {
        SCOPED_TRACE(label->objectName().toStdString());
        const int before = shown;
        release(label, Qt::LeftButton);
        EXPECT_EQ(shown, before);
        release(label, Qt::RightButton);
        EXPECT_EQ(shown, before + 1);
    }
    release(Named<QLabel>(w, "LNrSat"), Qt::RightButton);
    EXPECT_EQ(shown, 5);
    EXPECT_EQ(Named<QLabel>(w, "Label7")->text(), "Mode:");
}

// Partial records: 13 brings home and the ranges, which the overlay circles;
// 18 a camera trigger, marked on the overlay.
TEST_F(MapWindow, PartialRecordsDrawTheRangesAndTheShutterMark)
{
    sim::SimOsd::Flight &f = sim->Osd.Now;
    ASSERT_TRUE(w->CreateMap(f.homeLat / 1e7, f.homeLon / 1e7, 2000, 1500));
    Named<QAction>(w, "ShowGrid1")->setChecked(true);
    f.flyingRange = 500;
    f.descendRange = 300;
    sim->Osd.Partial = true;
    auto silverIn = [&](int y) {
        const QImage &img = Named<platform::TOverlayImage>(w, "ImageGrid")->Picture();
        int n = 0;
        for (int x = 5; x < 120 && x < img.width(); ++x)
            for (int dy = 0; dy < 12; ++dy)
                n += img.pixel(x, y + dy) == nav::kLabelSilver;
        return n;
    };
    requestOsd();
    ASSERT_TRUE(waitUntil([&] { return silverIn(80) > 5; }, 10000));
    EXPECT_GT(silverIn(95), 5);
    EXPECT_EQ(silverIn(110), 0);   // the operating range is not drawn by default
    EXPECT_DOUBLE_EQ(w->HomeLon, f.homeLon / 1e7);
    EXPECT_EQ(w->Osd.MergedOsd.U16(nav::osd::FlyingRange), 500);
    // The flying range's circle: 500 m east of home, fuchsia.
    const QPoint home = w->Picture().Map.WholePixels(w->HomeLon, w->HomeLat);
    const int east = int(500 / 2000.0 * Named<QLabel>(w, "Image1")->width());
    int fuchsia = 0;
    for (int x = home.x() + east - 3; x <= home.x() + east + 3; ++x)
        for (int y = home.y() - 3; y <= home.y() + 3; ++y)
            fuchsia += Named<platform::TOverlayImage>(w, "ImageGrid")->Picture().pixel(x, y) == 0xFFFF00FF;
    EXPECT_GT(fuchsia, 0);

    // A trigger: record 18 moves only the trigger position, and the mark shows.
    f.triggerLon = f.homeLon + 20000;
    f.triggerLat = f.homeLat;
    f.triggerStatus = 1;
    requestOsd();
    ASSERT_TRUE(waitUntil([&] { return sim->Osd.LastPartialIndex == 18; }, 10000));
    const QPoint mark = w->Picture().Map.WholePixels(f.triggerLon / 1e7, f.triggerLat / 1e7);
    auto yellowAround = [&] {
        int n = 0;
        for (int x = mark.x() - 3; x <= mark.x() + 3; ++x)
            for (int y = mark.y() - 3; y <= mark.y() + 3; ++y)
                n += Named<platform::TOverlayImage>(w, "ImageGrid")->Picture().pixel(x, y) == 0xFFFFFF00;
        return n;
    };
    ASSERT_TRUE(waitUntil([&] { return yellowAround() > 4; }, 10000));
    EXPECT_DOUBLE_EQ(w->AircraftLon, f.lon / 1e7);
}

} // namespace
