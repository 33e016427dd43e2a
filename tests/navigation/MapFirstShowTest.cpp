// The map window with its controls made on its first show: what the
// WayBoard's records and motor status told it before shows as on a window
// whose controls were made by a show before the same frames.
#include "../sim/SimOsd.h"
#include "../support/Named.h"
#include "../support/PrivateUserFolders.h"

#include "navigation/model/NavNeeds.h"
#include "navigation/windows/NavRoute.h"
#include "navigation/windows/UNav.h"

#include "platform/Dialogs.h"
#include "../support/ScriptedDialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/widgets/Gauges.h"

#include <QAction>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

// One window and the link that feeds it.
struct FedWindow {
    // Declared before w, so the window, which is handed link.get(), is destroyed before the link
    // it reads from.
    std::unique_ptr<boardlink::FrameLink> link = std::make_unique<boardlink::FrameLink>();
    std::unique_ptr<TFNav> w;
    std::vector<bool> sounds;

    FedWindow()
    {
        w = std::make_unique<TFNav>(nullptr, link.get());
        // Each sound the window asks for is recorded here instead of played, so two windows fed
        // the same frames can compare their sound sequences.
        w->PlaySystemSound = [this](bool exclamation) { sounds.push_back(exclamation); };
    }
    void deliver(char letter, const QByteArray &payload)
    {
        // The frame is passed on without its first byte and its last three bytes. For example, a
        // 20-byte frame yields bytes 1 to 16, which is 16 bytes.
        const QByteArray frame = sim::EncodeFrame(letter, 2, payload);
        link->ComDataPacket1Packet(frame.mid(1, frame.size() - 4));
    }
};

// What the controls show, and what the window tells beyond them.
QVariantList shown(const FedWindow &f)
{
    const TFNav *w = f.w.get();
    // The order of the appended values is the order the test compares them in, index by index.
    // Both windows must therefore be read through this same function.
    QVariantList c;
    for (const QLabel *l : {Named<QLabel>(w, "LNrSat"), Named<QLabel>(w, "LFlightMode"), Named<QLabel>(w, "LAltitude"), Named<QLabel>(w, "LSetAltitude"), Named<QLabel>(w, "LFlytime"), Named<QLabel>(w, "LSpeed"),
                            Named<QLabel>(w, "LHomeDistance"), Named<QLabel>(w, "LTargetDistance"), Named<QLabel>(w, "LSatFixInfo"), Named<QLabel>(w, "LNaviErrorCode"), Named<QLabel>(w, "LCapacity"),
                            Named<QLabel>(w, "LShutterCounter"), Named<QLabel>(w, "LGPXStatus"), Named<QLabel>(w, "LCareFree"), Named<QLabel>(w, "LOut1"), Named<QLabel>(w, "LOut2")})
        c << l->text() << l->toolTip() << l->isVisibleTo(w) << l->palette().color(QPalette::WindowText)
          << l->palette().color(QPalette::Window);
    c << Named<platform::TVrGauge>(w, "Spannung")->Text() << Named<platform::TVrGauge>(w, "Spannung")->Position() << Named<platform::TVrGauge>(w, "BarThrust")->Position() << Named<platform::TVrGauge>(w, "HoeheAnzeige")->Position()
      << Named<QWidget>(w, "POSD")->palette().color(QPalette::Window);
    for (const QLabel *l : NamedSeries<QLabel>(w, "LSB", 1, nav::kMotorCount))
        c << l->text() << l->toolTip() << l->isVisibleTo(w) << l->palette().color(QPalette::WindowText);
    const QImage aircraft = Named<QLabel>(w, "ImgPos")->pixmap().toImage();
    // The aircraft pixmap is compared as its raw image bytes, so any difference in drawing counts.
    c << QByteArray(reinterpret_cast<const char *>(aircraft.constBits()), aircraft.sizeInBytes());
    const QCPGraph *chart = Named<QCustomPlot>(w, "ChartAltitude")->graph(0);
    // Every point of the altitude chart's first graph goes in as a key then a value. A chart
    // missing points or holding extra ones changes both this run and dataCount below.
    for (auto it = chart->data()->constBegin(); it != chart->data()->constEnd(); ++it)
        c << it->key << it->value;
    c << chart->dataCount() << Named<QCustomPlot>(w, "ChartAltitude")->yAxis->range().lower << Named<QCustomPlot>(w, "ChartAltitude")->yAxis->range().upper;
    c << Named<QAction>(w, "Menu_GPSLat")->text() << Named<QAction>(w, "Menu_GPSLon")->text() << w->State().AircraftHeading()
      << w->WaypointIndex << w->WaypointNumber;
    // Only the number of sounds is added, since the order of the sounds is checked before the
    // windows are shown.
    c << QVariant::fromValue(f.sounds.size());
    return c;
}

class MapFirstShow : public ::testing::Test {
protected:
    // Both the user folders and the program folder point at a fresh temporary directory for each
    // test. The assert stops the test before either is set if the directory could not be made.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        userFolders.emplace(dir.path());
        programFolder.emplace(dir.path());
    }
    void TearDown() override
    {
        // The folders are reset in the reverse order of SetUp.
        programFolder.reset();
        userFolders.reset();
    }
    QTemporaryDir dir;
    std::optional<PrivateUserFolders> userFolders;
    std::optional<platform::ScopedProgramFolder> programFolder;
    platform::ScopedScriptedDialogs dialogs;
};

struct Story {
    std::string what;
    std::function<void(FedWindow &)> tell;
};

// Each record moves several values before it is sent, so consecutive frames differ. The altimeter
// rises by 4, flying time by 1 and lat by 700, and the heading moves by 50 wrapping at 360. For
// example, starting at heading 0, eight records end at 400 % 360 = 40.
void records(FedWindow &f, sim::SimOsd &osd, int count)
{
    for (int i = 0; i < count; ++i) {
        osd.Now.altimeter = std::int16_t(osd.Now.altimeter + 4);
        osd.Now.compassHeading = std::int16_t((osd.Now.compassHeading + 50) % 360);
        osd.Now.flyingTime = std::uint16_t(osd.Now.flyingTime + 1);
        osd.Now.lat += 700;
        f.deliver('O', osd.FullRecord());
    }
}

std::vector<Story> stories()
{
    return {
        {"nothing", [](FedWindow &) {}},
        {"records with a fix, an error and a low battery",
         [](FedWindow &f) {
             sim::SimOsd osd;
             osd.Now.wbFlags = 0x80 | 0x40 | 0x02;
             osd.Now.lat = 479771860;
             osd.Now.lon = 113329150;
             osd.Now.waypointIndex = 2;
             osd.Now.waypointNumber = 5;
             // Four records go out before the error code, voltage and second status flags change,
             // and three after, so both states reach the window.
             records(f, osd, 4);
             osd.Now.errorcode = 40;
             osd.Now.voltage = 90;
             osd.Now.statusFlags2 = 0x02 | 0x08;
             records(f, osd, 3);
         }},
        {"a record of another version after good ones",
         [](FedWindow &f) {
             sim::SimOsd osd;
             records(f, osd, 2);
             osd.Version = 8;
             records(f, osd, 1);
         }},
        {"good records after one of another version",
         [](FedWindow &f) {
             sim::SimOsd osd;
             osd.Version = 8;
             records(f, osd, 1);
             osd.Version = 9;
             records(f, osd, 2);
         }},
        {"the altitude chart stopped and started again",
         [](FedWindow &f) {
             sim::SimOsd osd;
             records(f, osd, 5);
             osd.SetStartFlag(false);
             records(f, osd, 2);
             osd.SetStartFlag(true);
             records(f, osd, 3);
         }},
        {"motor status, then \"Show SB info\" unticked and ticked again",
         [](FedWindow &f) {
             sim::SimOsd osd;
             osd.Motors[1].state = 40;
             osd.Motors[2].state = 3;
             osd.Motors[3].present = 0;
             // Four motor records are sent, with indices 0 to 3.
             for (int i = 0; i < 4; ++i)
                 f.deliver('K', osd.MotorRecord(i));
             // The action is unticked and ticked again while the lazy window may have no controls
             // yet. Its state after the show must still match the eager window's.
             Named<QAction>(f.w, "ShowSBInfo")->setChecked(false);
             Named<QAction>(f.w, "ShowSBInfo")->setChecked(true);
             osd.Motors[3].present = 0x80;
             f.deliver('K', osd.MotorRecord(3));
             // A controller that drops out keeps its label.
             f.deliver('K', osd.MotorRecord(0));
             osd.Motors[0].present = 0;
             f.deliver('K', osd.MotorRecord(0));
         }},
    };
}

TEST_F(MapFirstShow, ControlsMadeOnTheFirstShowShowWhatTheFramesToldBefore)
{
    // A fresh pair of windows is built for each story, so no story sees another's frames.
    for (const Story &s : stories()) {
        // Shown and hidden again: the frames reach its controls.
        FedWindow eager;
        // Showing and hiding builds the eager window's controls before any frame arrives. The lazy
        // window stays unshown until after the story.
        eager.w->show();
        eager.w->hide();
        FedWindow lazy;
        ASSERT_TRUE(eager.w->WidgetsBuilt());
        ASSERT_FALSE(lazy.w->WidgetsBuilt()) << s.what;
        s.tell(eager);
        s.tell(lazy);
        // Frames alone must not build the lazy window's controls.
        EXPECT_FALSE(lazy.w->WidgetsBuilt()) << s.what;
        // The sounds are compared before either window is shown, so they come from the frames
        // only.
        EXPECT_EQ(lazy.sounds, eager.sounds) << s.what;
        eager.w->show();
        lazy.w->show();
        EXPECT_TRUE(lazy.w->WidgetsBuilt()) << s.what;
        const QVariantList a = shown(eager), b = shown(lazy);
        // The sizes must match before the per-index loop, which names the index of the first
        // differing value.
        ASSERT_EQ(a.size(), b.size()) << s.what;
        for (int i = 0; i < a.size(); ++i)
            EXPECT_EQ(b[i], a[i]) << s.what << ", value " << i;
    }
}

// The stories do reach the controls: the table compares something.
TEST_F(MapFirstShow, TheStoriesChangeWhatTheControlsShow)
{
    FedWindow quiet;
    // The baseline is a window shown without any frames.
    quiet.w->show();
    const QVariantList nothing = shown(quiet);
    for (const Story &s : stories()) {
        // The story with no frames would equal the baseline, so it is skipped.
        if (s.what == "nothing")
            continue;
        FedWindow lazy;
        s.tell(lazy);
        lazy.w->show();
        // Every other story must change some shown value. Otherwise the first test's comparison
        // would pass without checking anything the frames told.
        EXPECT_NE(shown(lazy), nothing) << s.what;
    }
}

} // namespace
