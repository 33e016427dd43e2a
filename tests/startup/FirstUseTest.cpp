// Windows built on their first use: the start builds nothing it does not
// show; what the other areas read of a window and what it was told before it
// existed are the same as when it was built before (each read and each case
// runs both ways); the first use builds it.
#include "StartupFixture.h"
#include "FirstUseWindows.h"

#include "platform/widgets/FormStorage.h"
#include "../support/Named.h"
#include "../support/WaitUntil.h"

#include "hub/model/HubNeeds.h"
#include "missions/model/MissionsNeeds.h"
#include "hub/windows/UDebug.h"
#include "link/windows/UMain.h"
#include "navigation/model/NavNeeds.h"
#include "navigation/windows/NavRoute.h"
#include "navigation/windows/UNav.h"
#include "link/model/LinkNeeds.h"
#include "platform/Delay.h"
#include "platform/widgets/Gauges.h"
#include "platform/widgets/LedMatrix.h"

#include "../sim/SimOsd.h"
#include "../sim/SimTelemetryMenu.h"
#include "../sim/SimWayParams.h"

#include <qcustomplot.h>

#include <QAction>
#include <QColor>
#include <QLabel>
#include <QToolButton>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSlider>
#include <QListWidget>
#include <QSpinBox>
#include <QTabBar>
#include <QTimer>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QVariant>

#include <functional>
#include <map>
#include <set>
#include <string>

namespace {

using FirstUse = StartupFixture;

TEST_F(FirstUse, NothingIsBuiltAtStartThatTheStartDoesNotShow)
{
    ASSERT_TRUE(startup::CreateWindows(start));
    for (const FirstUseWindow &w : FirstUseWindows())
        EXPECT_EQ(w.existing(), nullptr) << w.name << " built at the start";
    // The map window exists; its controls come with its first show.
    ASSERT_NE(FNav, nullptr);
    EXPECT_FALSE(FNav->WidgetsBuilt());
    EXPECT_EQ(FNav->findChild<QLabel *>(QStringLiteral("LNrSat")), nullptr);
    // Built once: a second use finds the same window; the end clears it.
    TFSV_Config *built = startup::Built(FSV_Config);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(startup::Built(FSV_Config), built);
    startup::DestroyWindows();
    EXPECT_EQ(FSV_Config, nullptr);
}

TEST_F(FirstUse, TheHubsUsesBuildTheEditor)
{
    ASSERT_TRUE(startup::CreateWindows(start));
    ASSERT_EQ(FSV_Config, nullptr);
    hub::Needs().SetEditorExpertView(true);
    ASSERT_NE(FSV_Config, nullptr);
    EXPECT_TRUE(FSV_Config->CBExpertView->isChecked());
    startup::DestroyWindows();

    ASSERT_TRUE(startup::CreateWindows(start));
    ASSERT_EQ(FSV_Config, nullptr);
    hub::Needs().ShowSettingsEditor();
    ASSERT_NE(FSV_Config, nullptr);
    EXPECT_TRUE(modalShown.contains("FSV_Config"));
}

// Every read another window or the poll makes of a window made on its first
// use, before anything builds it: the answer comes from the window's model or
// its stored settings.
struct HiddenRead {
    std::string row;
    std::function<QVariant()> read;
};

QVariant bytes(const auto &array) { return QVariant(QByteArray(reinterpret_cast<const char *>(array.data()), int(array.size()))); }

// The serial-channel window and the mission list: what the poll, the map and
// the joystick path read of them, before and after the hub's first paint
// restores the channel switches.
std::vector<HiddenRead> channelAndListReads()
{
    auto channels = [](const char *when) {
        const std::string w = when;
        return std::vector<HiddenRead>{
            {"hub.SerChannelActive (serial channels, " + w + ")", [] { return QVariant(hub::Needs().SerChannelActive()); }},
            {"hub.ExtCmdActive (serial channels, " + w + ")", [] { return QVariant(hub::Needs().ExtCmdActive()); }},
            {"hub.UseExtCmdInsteadOfRC (serial channels, " + w + ")",
             [] { return QVariant(hub::Needs().UseExtCmdInsteadOfRC()); }},
            {"hub.JoystickAssignmentsValid (serial channels, " + w + ")",
             [] { return QVariant(hub::Needs().JoystickAssignmentsValid()); }},
            {"hub.SerialChannels (serial channels, " + w + ")", [] { return bytes(hub::Needs().SerialChannels()); }},
            {"hub.ExternSliders (serial channels, " + w + ")", [] { return bytes(hub::Needs().ExternSliders()); }},
        };
    };
    std::vector<HiddenRead> rows = channels("before the hub's first paint");
    rows.push_back({"hub.RestoreJoystickSetup (serial channels)", [] {
                        hub::Needs().RestoreJoystickSetup();
                        hub::Needs().RestoreJoystickSetup();   // once only
                        return QVariant(true);
                    }});
    for (HiddenRead &r : channels("after"))
        rows.push_back(std::move(r));
    std::vector<HiddenRead> list = {
        {"nav.MissionPoints (mission list)", [] { return QVariant(qsizetype(nav::Needs().MissionPoints().size())); }},
        {"nav.MissionLabelColor (mission list)", [] { return QVariant(nav::Needs().MissionLabelColor().name()); }},
        {"nav.WaypointCellsOf (mission list)", [] { return QVariant(nav::Needs().WaypointCellsOf(1).has_value()); }},
        {"nav.MissionStartFolder (mission list)", [] { return QVariant(nav::Needs().MissionStartFolder()); }},
        // The list's exchange hears the board's point answers (they prove the link).
        {"link subscriptions 'W' and 'X' (mission list)",
         [] {
             return QVariant(QList<QVariant>{FMain->Link.Subscribed({'W', boardlink::Sender::WayBoard}),
                                             FMain->Link.Subscribed({'X'})});
         }},
        // An empty list cleared and redrawn changes nothing the reads see.
        {"nav.ClearList then MissionPoints (mission list)",
         [] {
             nav::Needs().ClearList();
             nav::Needs().RefreshMapMarkers();
             return QVariant(qsizetype(nav::Needs().MissionPoints().size()));
         }},
    };
    for (HiddenRead &r : list)
        rows.push_back(std::move(r));
    return rows;
}

// A version check of the hub, with the boxes it showed: caption, text and
// owner of each.
QVariant versionCheck(const std::function<bool()> &check)
{
    auto &shown = static_cast<RecordingDialogs &>(platform::Dialogs());
    const std::size_t before = shown.messages.size();
    QVariantList answer{check()};
    // A check is a version frame's: its boxes come once it has returned.
    QCoreApplication::sendPostedEvents();
    for (std::size_t i = before; i < shown.messages.size(); ++i)
        answer << shown.messages[i].caption << shown.messages[i].text << shown.owners.value(qsizetype(i));
    return answer;
}

// The online versions window answers the hub's version checks from the lists
// the start read, and its "New Firmware" box from its stored setting once the
// main window's first show restored it; the boxes the checks show belong to
// it. The status window takes the version answers only while it asks.
std::vector<HiddenRead> versionAndStatusReads()
{
    auto ticked = [](const std::string &when) {
        return HiddenRead{"hub.ShowUpdateInfoTicked (online versions, " + when + ")",
                          [] { return QVariant(hub::Needs().ShowUpdateInfoTicked()); }};
    };
    auto quiet = [](const std::string &when) {
        return std::vector<HiddenRead>{
            {"hub.CheckNewestVersion, an older HelmBoard (online versions, " + when + ")",
             [] { return versionCheck([] { return hub::Needs().CheckNewestVersion("HelmBoard", 2, 21, 0); }); }},
            {"hub.CheckNewestVersion, the newest tool (online versions, " + when + ")",
             [] { return versionCheck([] { return hub::Needs().CheckNewestVersion("DO-Ruzi", 2, 22, 0); }); }},
            {"hub.ShowFirmwareNotice, no notice (online versions, " + when + ")",
             [] { return versionCheck([] { return hub::Needs().ShowFirmwareNotice("HB", 2, 21, 0); }); }},
        };
    };
    std::vector<HiddenRead> rows{ticked("before the main window's first show")};
    for (HiddenRead &r : quiet("before the main window's first show"))
        rows.push_back(std::move(r));
    rows.push_back({"the main window's first show (online versions)", [] {
                        FMain->SetStoredValue(TFMain::InstallerVersion, FMain->VersionText);
                        FMain->show();
                        FMain->TimerStartDebug->stop();
                        return QVariant(FMain->isVisible());
                    }});
    rows.push_back(ticked("after"));
    for (HiddenRead &r : quiet("after"))
        rows.push_back(std::move(r));
    std::vector<HiddenRead> boxes = {
        {"hub.CheckNewestVersion, a HelmBoard with a notice (online versions)",
         [] { return versionCheck([] { return hub::Needs().CheckNewestVersion("HelmBoard", 2, 22, 0); }); }},
        {"hub.ShowFirmwareNotice, an unreadable line (online versions)",
         [] { return versionCheck([] { return hub::Needs().ShowFirmwareNotice("WB", 2, 5, 0); }); }},
        {"hub.CheckNewestVersion, an older WayBoard (online versions)",
         [] { return versionCheck([] { return hub::Needs().CheckNewestVersion("WayBoard", 2, 4, 0); }); }},
        {"main window and online versions window joined (online versions)",
         [] { return QVariant(QVariantList{FMain->Update.data() == FUpdate, FUpdate && FUpdate->Main == FMain}); }},
        {"link subscription 'V' (status window)", [] { return QVariant(FMain->Link.Subscribed({'V'})); }},
        {"hub's status window (status window)", [] { return QVariant(FDebug->StatusInfo.data() == FStatusInfo); }},
    };
    for (HiddenRead &r : boxes)
        rows.push_back(std::move(r));
    return rows;
}

std::vector<HiddenRead> hiddenWindowReads()
{
    std::vector<HiddenRead> rows = {
        {"hub.EditorVisible (editor)", [] { return QVariant(hub::Needs().EditorVisible()); }},
        {"hub.ParamSetValid (editor)", [] { return QVariant(hub::Needs().ParamSetValid()); }},
        // The generator's start puts the map's target point on the stored grid centre.
        {"missions.TargetPointLat (generator)", [] { return QVariant(missions::Needs().TargetPointLat()); }},
        {"missions.TargetPointLon (generator)", [] { return QVariant(missions::Needs().TargetPointLon()); }},
        {"nav.GeneratorArmed (generator)", [] { return QVariant(nav::Needs().GeneratorArmed()); }},
        {"missions.GeneratorArmed (generator)", [] { return QVariant(missions::Needs().GeneratorArmed()); }},
        // The map window: made with the main window, its controls with its first show.
        {"link.ReadOnly (map)", [] { return QVariant(boardlink::Needs().ReadOnly()); }},
        {"hub.MapVisible (map)", [] { return QVariant(hub::Needs().MapVisible()); }},
        {"hub.MapGeometry (map)", [] { return QVariant(hub::Needs().MapGeometry()); }},
        {"hub.ShowHottSpeech (map)", [] { return QVariant(hub::Needs().ShowHottSpeech()); }},
        {"hub.SpeakTelemetryData (map)", [] { return QVariant(hub::Needs().SpeakTelemetryData()); }},
        {"hub.ShowSBInfo (map)", [] { return QVariant(hub::Needs().ShowSBInfo()); }},
        {"hub.Show3DAlwaysOnTop (map)", [] { return QVariant(hub::Needs().Show3DAlwaysOnTop()); }},
        {"missions.MapGeometry (map)", [] { return QVariant(missions::Needs().MapGeometry()); }},
        {"missions.AircraftHeading (map)", [] { return QVariant(missions::Needs().AircraftHeading()); }},
        {"missions.PositionCaptionTexts (map)", [] { return QVariant(missions::Needs().PositionCaptionTexts()); }},
    };
    for (HiddenRead &r : channelAndListReads())
        rows.push_back(std::move(r));
    // Windows that take board answers own their routes from the start on.
    std::vector<HiddenRead> routes = {
        {"link subscriptions 'U' and other boards' 'W' (motor settings)",
         [] {
             return QVariant(QList<QVariant>{FMain->Link.Subscribed({'U'}),
                                             FMain->Link.Subscribed({'W', boardlink::Sender::OtherBoard})});
         }},
        {"link subscriptions the WayBoard's 'N' 0, 1, 2 (telemetry menu)",
         [] {
             QList<QVariant> owned;
             for (int first = 0; first < 3; ++first)
                 owned << FMain->Link.Subscribed({'N', boardlink::Sender::WayBoard, first});
             return QVariant(owned);
         }},
        {"link subscription 'J' 0xFF (temperature compensation)",
         [] { return QVariant(FMain->Link.Subscribed({'J', boardlink::Sender::Any, 0xFF})); }},
        {"link subscription 'J' but 0xFF (WayBoard parameters)",
         [] { return QVariant(FMain->Link.Subscribed({'J', boardlink::Sender::Any, boardlink::kOtherFirstByte})); }},
    };
    for (HiddenRead &r : routes)
        rows.push_back(std::move(r));
    for (HiddenRead &r : versionAndStatusReads())
        rows.push_back(std::move(r));
    return rows;
}

// A serial-channel window built at start reads for a while after the start
// (until it finds no joystick) and shows what those reads gave: it is
// compared once they have paused, as when the program has run a moment.
void letHiddenChannelReadsPause()
{
    EXPECT_TRUE(waitUntil([] { return !FSerChannel || !FSerChannel->JoyTimer->isActive(); }, 30000));
}

// A frame of a board as the port hands it to the program's link.
void deliverFrame(char letter, std::uint8_t address, const QByteArray &payload)
{
    const QByteArray frame = sim::EncodeFrame(letter, address, payload);
    FMain->Link.ComDataPacket1Packet(frame.mid(1, frame.size() - 4));
}

// The WayBoard's OSD records and motor status as the port hands them to the
// program's link, laid out by the simulated board.
void feedMapFrames()
{
    auto deliver = [](char letter, const QByteArray &payload) { deliverFrame(letter, 2, payload); };
    sim::SimOsd osd;
    osd.Now.wbFlags = 0x80 | 0x02;   // GPS valid, position hold
    for (int i = 0; i < 6; ++i) {
        osd.Now.altimeter = std::int16_t(20 + 7 * i);
        osd.Now.compassHeading = std::int16_t(35 * i);
        osd.Now.flyingTime = std::uint16_t(60 + i);
        osd.Now.lon = 113329150 + 1000 * i;
        osd.Now.lat = 479771860 + 500 * i;
        osd.Now.errorcode = i == 5 ? 22 : 0;
        deliver('O', osd.FullRecord());
    }
    osd.Motors[1].temperature = 99;
    osd.Motors[3].present = 0;
    for (int i = 0; i < int(osd.Motors.size()); ++i)
        deliver('K', osd.MotorRecord(i));
}

// What the map's controls show.
QVariant mapControls()
{
    QVariantList c;
    for (const QLabel *l : {Named<QLabel>(FNav, "LNrSat"), Named<QLabel>(FNav, "LFlightMode"), Named<QLabel>(FNav, "LAltitude"), Named<QLabel>(FNav, "LFlytime"), Named<QLabel>(FNav, "LSpeed"),
                            Named<QLabel>(FNav, "LHomeDistance"), Named<QLabel>(FNav, "LTargetDistance"), Named<QLabel>(FNav, "LSatFixInfo"), Named<QLabel>(FNav, "LNaviErrorCode"),
                            Named<QLabel>(FNav, "LGPXStatus")})
        c << l->text() << l->isVisibleTo(FNav) << l->palette().color(QPalette::WindowText);
    c << Named<platform::TVrGauge>(FNav, "Spannung")->Text() << Named<platform::TVrGauge>(FNav, "BarThrust")->Position() << Named<QWidget>(FNav, "POSD")->palette().color(QPalette::Window);
    for (const QLabel *l : NamedSeries<QLabel>(FNav, "LSB", 1, nav::kMotorCount))
        c << l->text() << l->toolTip() << l->isVisibleTo(FNav) << l->palette().color(QPalette::WindowText);
    const QImage aircraft = Named<QLabel>(FNav, "ImgPos")->pixmap().toImage();
    c << QByteArray(reinterpret_cast<const char *>(aircraft.constBits()), aircraft.sizeInBytes());
    const QCPGraph *chart = Named<QCustomPlot>(FNav, "ChartAltitude")->graph(0);
    c << chart->dataCount();
    for (auto it = chart->data()->constBegin(); it != chart->data()->constEnd(); ++it)
        c << it->key << it->value;
    c << Named<QCustomPlot>(FNav, "ChartAltitude")->yAxis->range().lower << Named<QCustomPlot>(FNav, "ChartAltitude")->yAxis->range().upper;
    c << Named<QAction>(FNav, "Menu_GPSLat")->text() << Named<QAction>(FNav, "Menu_GPSLon")->text();
    return c;
}

// The motor controllers' window once the hub opens it.
QVariant motorSettingsShown()
{
    hub::Needs().ShowMotorSettings();
    const settings::SBSettings s = FSB_Config->ControlSettings();
    return QVariantList{FSB_Config->windowTitle(), FSB_Config->CBMotorAddress->isEnabled(),
                        FSB_Config->CBMotorAddress->currentIndex(), FSB_Config->LAddress->isEnabled(),
                        s.maxCurrent, s.tempLimit, s.pwmScaling, s.currentScaling, s.startPwm, s.reverse, s.freq10kHz,
                        s.freeWheelOff, s.testToneOff, s.timing, FSB_Config->GBConfig->height(),
                        FSB_Config->SBExtendedSet};
}

// The balance and stick window once "3D" brings it up on one of its pages.
QVariant nickRollShown(bool balancePage)
{
    hub::Needs().ShowNickRoll(balancePage);
    QVariantList c{FNickRoll->isVisible(), FNickRoll->windowTitle(), FNickRoll->GierMeter->value(),
                   FNickRoll->Raster->LitColor(), FNickRoll->SGas->value(), FNickRoll->SYaw->value(),
                   FNickRoll->SRoll->value(), FNickRoll->SNick->value()};
    for (const platform::TLedRaster *r : {FNickRoll->Raster, FNickRoll->Raster1, FNickRoll->Raster2})
        for (int i = 0; i < r->Rows() * r->Columns(); ++i)
            if (r->Cell(i))
                c << i;
    FNickRoll->close();
    return c;
}

QVariant telemetryShown()
{
    hub::Needs().ShowTelemetry();
    QVariantList c{FTelemetryDisplay->isVisible(), FTelemetryDisplay->windowTitle(), FTelemetryDisplay->LTitle->text(),
                   FTelemetryDisplay->SpinEdit->value(), FTelemetryDisplay->EditLabel->title()};
    for (const platform::TVrMatrix *line : {FTelemetryDisplay->LCD_Zeile1, FTelemetryDisplay->LCD_Zeile2,
                                            FTelemetryDisplay->LCD_Zeile3, FTelemetryDisplay->LCD_Zeile4,
                                            FTelemetryDisplay->LCD_Zeile5})
        c << line->Text();
    FTelemetryDisplay->close();
    return c;
}

QVariant wayBoardParamsShown()
{
    nav::Needs().ShowWBParam();
    const QVariant c = QVariantList{FWBParam->isVisible(), FWBParam->windowTitle(), FWBParam->EID->value(),
                                    FWBParam->EValue->value(), FWBParam->CBParameter->count(),
                                    FWBParam->CBParameter->currentText()};
    FWBParam->close();
    return c;
}

// A motor's settings as its controller reports them through the HelmBoard:
// result, error, motor, revision (extended), mask, PWM scaling, current
// limit, temperature limit, current scaling, configuration, check.
QByteArray motorSettingsReply()
{
    return QByteArray::fromHex("010002063fc82a5a801b00");
}

// What windows are told before their first show, and what they show of it
// once they are shown.
struct ToldBefore {
    std::string what;
    std::function<void()> tell;
    std::function<QVariant()> shown;
};
// The online versions window as the hub's "version list" brings it up (the
// modal show is caught: no show event).
QVariant updateListShown()
{
    hub::Needs().ShowUpdateList();
    QVariantList c{FUpdate->windowTitle(), FUpdate->CBCheckForUpdates->isChecked(),
                   FUpdate->CBShowUpdateInfo->isChecked(), FUpdate->HttpCli1.AuthOrigin.toString(),
                   FUpdate->HttpCli1.Username, FUpdate->LBVersions->count(), FUpdate->LBVersions->currentRow(),
                   FUpdate->MText->toPlainText(), FUpdate->BDownload->isEnabled(),
                   FUpdate->BInfoUrl->isVisibleTo(FUpdate), FUpdate->Versions().FirmwareNoticeList,
                   FUpdate->Main == FMain, FMain->Update.data() == FUpdate};
    for (int i = 0; i < FUpdate->Tabs->count(); ++i)
        c << FUpdate->Tabs->tabText(i);
    return c;
}

// The status window as the hub's "Details..." brings it up, or shown by itself.
QVariant statusShown()
{
    QVariantList c{int(FStatusInfo->StatusTarget), FStatusInfo->Memo1->toPlainText(), FStatusInfo->AwaitingVersion,
                   FDebug->StatusInfo.data() == FStatusInfo};
    FStatusInfo->hide();
    return c;
}

std::vector<ToldBefore> toldBeforeFirstShow()
{
    auto mapClick = [] { nav::Needs().EnableTargetCommands(); };
    return {
        {"map click: generator", mapClick,
         [] {
             nav::Needs().ShowGenerator();
             return QVariant(FWPGenerator->BGenerate->isEnabled());
         }},
        {"map click: fly-to", mapClick,
         [] {
             nav::Needs().ShowFlyTo();
             return QVariant(FFlyTo->BFlyTo->isEnabled());
         }},
        {"map click: simulator", mapClick,
         [] {
             nav::Needs().ShowSimulator();
             return QVariant(FSimulator->BMotorOn->isEnabled());
         }},
        {"a new map: the geo-tag corners", [] { FNav->CreateMap(48.5, 11.25, 800, 600); },
         [] {
             FNav->GeoTagPicture();   // no JPEG on show: an error box, the window stays hidden
             return QVariant(QList<QVariant>{FGeoTag->EOben->value(), FGeoTag->EUnten->value(),
                                             FGeoTag->ELinks->value(), FGeoTag->ERechts->value()});
         }},
        {"nothing: the memory card", [] {},
         [] {
             hub::Needs().ShowMemoryCard();
             return QVariant(FFTPServer->windowTitle());
         }},
        {"nothing: the GPS monitor", [] {},
         [] {
             hub::Needs().ShowGps();
             return QVariant(FGPS->windowTitle());
         }},
        {"nothing: the camera tool from the generator", [] {},
         [] {
             nav::Needs().ShowGenerator();
             // It is shown modally: closed again as soon as it runs.
             QTimer::singleShot(0, [] {
                 if (FCameraTool)
                     FCameraTool->close();
             });
             FWPGenerator->BOpenCameraToolClick();
             return QVariant(FCameraTool->EAltitude->value());
         }},
        {"nothing: the joystick monitor from the serial channels", [] {},
         [] {
             startup::Built(FSerChannel)->Debug1->trigger();
             // What the monitor shows is what the serial channels read.
             FJoystick->Timer1Timer();
             return QVariant(QList<QVariant>{FJoystick->isVisible(), FJoystick->windowTitle(),
                                             FSerChannel->Joystick.data() == FJoystick});
         }},
        {"hub's first paint: the serial channels' switches, sources and look",
         [] {
             letHiddenChannelReadsPause();
             hub::Needs().RestoreJoystickSetup();
         },
         [] {
             hub::Needs().ShowSerChannel();
             QList<QVariant> shown{FSerChannel->isVisible(), FSerChannel->windowTitle(),
                                   FSerChannel->ChkSerChannelActive->isChecked(), FSerChannel->ChkExtCmdActive->isChecked(),
                                   FSerChannel->ChkBoxUseExtCmdInsteadOfRC->isChecked(),
                                   FSerChannel->Usedeadzone1->isChecked(), FSerChannel->geometry()};
             for (int j = 0; j < TFSerChannel::kExternalRows; ++j)
                 shown << FSerChannel->EXTChannel[j]->currentIndex();
             for (int i = 0; i < TFSerChannel::kRows; ++i)
                 shown << FSerChannel->CBChannel[i]->isEnabled() << FSerChannel->ECh[i]->isEnabled();
             return QVariant(shown);
         }},
        {"nothing: the serial channels shown", letHiddenChannelReadsPause,
         [] {
             hub::Needs().ShowSerChannel();
             return QVariant(QList<QVariant>{FSerChannel->windowTitle(), FSerChannel->ChkSerChannelActive->isChecked(),
                                             FSerChannel->EXTChannel[0]->currentIndex()});
         }},
        {"the map's file name and the memory-card items: the mission list",
         [] {
             nav::Needs().SetMapFileName(QStringLiteral("/maps/field.jpg"));
             hub::Needs().ShowSaveToSdItems();
         },
         [] {
             nav::Needs().ShowMissionList();
             return QVariant(QList<QVariant>{FWaypointList->isVisible(), FWaypointList->windowTitle(),
                                             FWaypointList->State().MapFileName(), FWaypointList->BSaveToSD->isVisibleTo(FWaypointList),
                                             FWaypointList->SaveToSDcard1->isVisible(),
                                             FWaypointList->State().LabelColor().name(), FWaypointList->EAltitude->value(),
                                             FWaypointList->ESpeed->value()});
         }},
        {"a point added from the map: the mission list", [] {},
         [] {
             nav::Needs().AddWaypoint(2, 90, 25.5);
             return QVariant(QList<QVariant>{FWaypointList->isVisible(), FWaypointList->PointCount(),
                                             FWaypointList->Cell(1, missions::ColAltitude),
                                             FWaypointList->Cell(1, missions::ColHeading),
                                             qsizetype(nav::Needs().MissionPoints().size())});
         }},
        {"nothing: save to card", [] {},
         [] {
             missions::Needs().SaveToMemoryCard();
             return QVariant(FSaveToSDcard->windowTitle());
         }},
        // The map window: records and motor status before its first show.
        {"OSD records: the map's heading and position captions", feedMapFrames,
         [] {
             return QVariant(QVariantList{missions::Needs().AircraftHeading(),
                                          missions::Needs().PositionCaptionTexts(), boardlink::Needs().ReadOnly()});
         }},
        {"OSD records: the map's controls once shown", feedMapFrames,
         [] {
             hub::Needs().ShowMap();
             const QVariant shown = mapControls();
             FNav->close();
             return shown;
         }},
        {"nothing: the map's controls once shown", [] {},
         [] {
             hub::Needs().ShowMap();
             const QVariant shown = mapControls();
             FNav->close();
             return shown;
         }},
        // The motor controllers' window.
        {"nothing: the motor settings", [] {}, motorSettingsShown},
        {"the hub's direct link: the motor selector off", [] { hub::Needs().SetMotorSelectorEnabled(false); },
         motorSettingsShown},
        {"the hub's direct link and back: the motor selector off and on",
         [] {
             hub::Needs().SetMotorSelectorEnabled(false);
             hub::Needs().SetMotorSelectorEnabled(true);
         },
         motorSettingsShown},
        {"a motor's settings answered: the motor settings", [] { deliverFrame('U', 1, motorSettingsReply()); },
         motorSettingsShown},
        {"a write acknowledged: the motor settings", [] { deliverFrame('W', 1, QByteArray::fromHex("0100")); },
         motorSettingsShown},
        // The balance and stick window.
        {"nothing: the balance page", [] {}, [] { return nickRollShown(true); }},
        {"attitude frames, balance then sticks: the stick page",
         [] {
             hub::Needs().ShowBalance(QStringLiteral("Balance"), -40, 3, 29, 0xFF00FF00);
             hub::Needs().ShowSticks(100, -20, 35, -60);
         },
         [] { return nickRollShown(false); }},
        {"attitude frames, sticks then balance: the balance page",
         [] {
             hub::Needs().ShowSticks(100, -20, 35, -60);
             hub::Needs().ShowBalance(QStringLiteral("Balance"), 70, 12, 5, 0xFFFF0000);
         },
         [] { return nickRollShown(true); }},
        // The telemetry menu window.
        {"nothing: the telemetry menu", [] {}, telemetryShown},
        {"a WayBoard menu described and shown: the telemetry menu",
         [] {
             sim::SimTelemetryMenu::Menu m;
             m.title = "Speed limit";
             m.label = "km/h";
             m.minimum = 5;
             m.maximum = 90;
             m.flags = 0;
             deliverFrame('N', 2, sim::SimTelemetryMenu::InfoRecord(0, m));
             deliverFrame('N', 2, sim::SimTelemetryMenu::PageRecord(0, m));
         },
         telemetryShown},
        // The WayBoard's numbered parameters.
        {"nothing: the WayBoard parameters", [] {}, wayBoardParamsShown},
        {"a parameter answered: the WayBoard parameters", [] { deliverFrame('J', 2, sim::SimWayParams::Reply(1, -300)); },
         wayBoardParamsShown},
        // The temperature compensation.
        {"a compensation answered: the temperature settings",
         [] { deliverFrame('J', 2, sim::SimWayParams::Reply(0xFF, -123)); },
         [] {
             hub::Needs().ShowTemperatureSettings();
             return QVariant(QVariantList{FSettingTemperature->EValue->value(), FSettingTemperature->BWrite->isEnabled()});
         }},
        // The send range of the mission list.
        {"points added to the list: the send range",
         [] {
             for (int i = 0; i < 3; ++i)
                 nav::Needs().AddWaypoint(1, 10 * i, 20.0);
         },
         [] {
             // It is shown modally: closed again as soon as it runs.
             QTimer::singleShot(0, [] {
                 if (FSendPoints)
                     FSendPoints->close();
             });
             FWaypointList->SendtoWayBoard1Click();
             return QVariant(QVariantList{FSendPoints->EStartPoint->minimum(), FSendPoints->EStartPoint->maximum(),
                                          FSendPoints->EStartPoint->value(), FSendPoints->EEndPoint->maximum(),
                                          FSendPoints->EEndPoint->value(), FSendPoints->windowTitle()});
         }},
        // The JetiBox window: the emulation takes the screens through it.
        {"nothing: the JetiBox emulation's screens", [] {},
         [] {
             platform::TComDataPacket *screens = boardlink::Needs().JetiBoxPacket();
             boardlink::Needs().ShowJetiBoxModal();
             return QVariant(QVariantList{screens == &FJetiBox->ComDataJetiPacket, screens->StartString,
                                          screens->StopString, FJetiBox->windowTitle(), FJetiBox->LCD_Zeile1->Text()});
         }},
        // The online versions window: the main window's first show restores
        // its stored boxes and proxy.
        {"the main window's first show: the online versions window",
         [] {
             FMain->SetStoredValue(TFMain::InstallerVersion, FMain->VersionText);
             FMain->show();
             FMain->TimerStartDebug->stop();
         },
         updateListShown},
        {"nothing: the online versions window", [] {}, updateListShown},
        {"the main window's button: the online versions window",
         [] { FMain->SetStoredValue(TFMain::InstallerVersion, FMain->VersionText); },
         [] {
             FMain->BCheckUpdateClick();   // its first show follows
             FMain->TimerStartDebug->stop();
             return updateListShown();
         }},
        // The status window: the board "Details..." chose, also when the
        // switch to it was cut short.
        {"a board's details asked, the switch cut short: the status window",
         [] {
             platform::SetTerminating(true);
             FDebug->BStatusDetails1Click(boardlink::NorthBoard);
             platform::SetTerminating(false);
         },
         [] {
             startup::Built(FStatusInfo)->show();
             return statusShown();
         }},
        {"a board's details asked: the status window", [] {},
         [] {
             FDebug->BStatusDetails1Click(boardlink::HelmBoard);
             return statusShown();
         }},
        // The terms window: a first start of this version shows it.
        {"a first start of this version: the terms of use",
         [] { FMain->SetStoredValue(TFMain::InstallerVersion, QStringLiteral("V2.21")); },
         [] {
             FMain->show();
             // Accept is on, or waits for its time: which of the two depends
             // on how long the building took (TheTermsWindowsAcceptWaitsFromTheStart).
             const QVariant shown = QVariantList{FMain->AcceptLicense.data() == FAcceptLicense,
                                                 FAcceptLicense->Main == FMain,
                                                 FAcceptLicense->Memo1->toPlainText(),
                                                 FAcceptLicense->Button1->isEnabled() != FAcceptLicense->Timer1->isActive(),
                                                 FMain->StoredValue(TFMain::InstallerVersion)};
             FMain->TimerStartDebug->stop();
             return shown;
         }},
    };
}

class HiddenWindows : public StartupFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartupFixture::SetUp());
        // A grid centre stored by an earlier run.
        platform::TFormStorage generator(QString::fromLatin1(TFWPGenerator::kSection));
        generator.SetValue("GridCenterX", 11.125);
        generator.SetValue("GridCenterY", 48.375);
        generator.Flush();
        // Serial channels switched on, an external row on joystick 0 (not
        // there), the dead zone; the list's label colour and presets.
        platform::TFormStorage channels(QStringLiteral("SerialChannels"));
        for (const char *key : {"ChkSerChannelActive", "ChkExtCmdActive", "ChkBoxUseExtCmdInsteadOfRC", "Usedeadzone1"})
            channels.WriteBool(QLatin1String(key), true);
        channels.WriteInteger(QStringLiteral("12"), 3);
        channels.WriteInteger(QStringLiteral("0"), 5);
        channels.Flush();
        platform::TFormStorage list(QStringLiteral("PointList"));
        list.WriteInteger(QStringLiteral("ColorDialog.Color"), 0x12AB34);
        list.WriteInteger(QStringLiteral("ESpeed.Value"), 42);
        list.WriteFloat(QStringLiteral("EAltitude.Value"), 33.5);
        list.Flush();
        // The WayBoard's parameter names beside the program.
        WriteFile("wbparameter.txt", "Altitude limit\r\nHeading hold\r\nSpeed\r\n");
        // The online versions window's boxes both off, its list address and
        // proxy, the lists an earlier check saved; a port that is not there
        // for the main window's first show.
        platform::TFormStorage update(QStringLiteral("Update"));
        update.WriteBool(QStringLiteral("CBCheckForUpdates.Checked"), false);
        update.WriteBool(QStringLiteral("CBShowUpdateInfo.Checked"), false);
        update.WriteString(QStringLiteral("VersionListUrl"), QStringLiteral("http://versions.example/SV-Versions.txt"));
        update.WriteString(QStringLiteral("HttpCli1.Proxy"), QStringLiteral("proxy.example"));
        update.Flush();
        QDir().mkpath(TFUpdate::DownloadsFolder());
        WriteFile("Downloads/" + TFUpdate::kVersionListFile,
                  "Version list\r\n###\r\nHelmBoard V2.23a\r\nhttp://h/hb.hex\r\n\r\n\r\nnewer HelmBoard\r\n"
                  "###\r\nWayBoard V2.05a\r\nhttp://h/wb.hex\r\n\r\n\r\nInfo: http://info.example/wb\r\n"
                  "###\r\nSkyvane-Tool V2.23a\r\nhttp://h/tool.zip\r\n\r\n\r\nthe tool\r\n");
        WriteFile("Downloads/" + TFUpdate::kFirmwareNoticeFile,
                  "# notices\r\nHB 2.22a;Hinweis;Notice;http://de.example/;http://en.example/\r\nWB 2.x;unreadable\r\n");
        Store("ComPort1.Port", dir.filePath("no-such-tty"));
    }
    // A start whose windows made on first use are all built right after it
    // (the map's controls too), or left to their first use.
    void startRun(bool builtFirst)
    {
        ASSERT_TRUE(startup::CreateWindows(start));
        if (!builtFirst)
            return;
        for (const FirstUseWindow &w : FirstUseWindows())
            ASSERT_NE(w.built(), nullptr) << w.name;
        FNav->BuildWidgets();
    }
    std::vector<QVariant> readAll(bool builtFirst)
    {
        startRun(builtFirst);
        std::vector<QVariant> answers;
        for (const HiddenRead &r : hiddenWindowReads())
            answers.push_back(r.read());
        startup::DestroyWindows();
        return answers;
    }
    QVariant toldAndShown(const ToldBefore &t, bool builtFirst)
    {
        startRun(builtFirst);
        t.tell();
        const QVariant shown = t.shown();
        startup::DestroyWindows();
        return shown;
    }
};

TEST_F(HiddenWindows, AnswerBeforeTheirFirstShowAsOnceBuilt)
{
    const std::vector<QVariant> builtFirst = readAll(true);   // built right after the start
    const std::vector<QVariant> lazy = readAll(false);
    const std::vector<HiddenRead> reads = hiddenWindowReads();
    ASSERT_EQ(builtFirst.size(), reads.size());
    for (size_t i = 0; i < reads.size(); ++i)
        EXPECT_EQ(lazy[i], builtFirst[i]) << reads[i].row;
    EXPECT_EQ(builtFirst[2].toDouble(), 48.375);   // the stored centre, not a default
    EXPECT_EQ(builtFirst[3].toDouble(), 11.125);
    // The stored values do reach the answers (the rows compare something).
    auto answer = [&](const std::string &row) {
        for (size_t i = 0; i < reads.size(); ++i)
            if (reads[i].row == row)
                return builtFirst[i];
        ADD_FAILURE() << "no row " << row;
        return QVariant();
    };
    EXPECT_FALSE(answer("hub.SerChannelActive (serial channels, before the hub's first paint)").toBool());
    EXPECT_TRUE(answer("hub.SerChannelActive (serial channels, after)").toBool());
    EXPECT_TRUE(answer("hub.UseExtCmdInsteadOfRC (serial channels, after)").toBool());
    EXPECT_EQ(answer("nav.MissionLabelColor (mission list)").toString(), "#12ab34");
    // The stored "New Firmware" box counts from the main window's first show.
    EXPECT_TRUE(answer("hub.ShowUpdateInfoTicked (online versions, before the main window's first show)").toBool());
    EXPECT_FALSE(answer("hub.ShowUpdateInfoTicked (online versions, after)").toBool());
    // The saved lists answer: a newer HelmBoard, a notice and its box.
    EXPECT_EQ(answer("hub.CheckNewestVersion, an older HelmBoard (online versions, after)"), QVariant(QVariantList{false}));
    const QVariantList notice = answer("hub.CheckNewestVersion, a HelmBoard with a notice (online versions)").toList();
    EXPECT_EQ(notice, (QVariantList{true, "WARNING", notice.value(2), "FUpdate"}));
    EXPECT_EQ(answer("hub.ShowFirmwareNotice, an unreadable line (online versions)").toList().value(3), "FUpdate");
    EXPECT_EQ(answer("main window and online versions window joined (online versions)"),
              QVariant(QVariantList{true, true}));
}

// One case of the table a test: each starts the program twice and builds
// every window made on first use, which on a busy machine takes long.
class HiddenWindowsTold : public HiddenWindows, public ::testing::WithParamInterface<size_t> {};

// What some cases show: the told values do reach the windows (the table
// compares something).
const std::map<std::string, std::function<void(const QVariant &)>> &toldAnswers()
{
    static const std::map<std::string, std::function<void(const QVariant &)>> answers = {
        {"map click: generator", [](const QVariant &v) { EXPECT_TRUE(v.toBool()); }},
        // The map's records: the heading of the last one, its chart points.
        {"OSD records: the map's heading and position captions",
         [](const QVariant &v) { EXPECT_EQ(v.toList().value(0).toInt(), 175); }},
        // What the motor, balance, telemetry and parameter windows were told.
        {"the hub's direct link: the motor selector off",
         [](const QVariant &v) {
             EXPECT_EQ(v.toList().value(1), QVariant(false));
             EXPECT_EQ(v.toList().value(2), QVariant(0));
         }},
        {"the hub's direct link and back: the motor selector off and on",
         [](const QVariant &v) {
             EXPECT_EQ(v.toList().value(1), QVariant(true));
             EXPECT_EQ(v.toList().value(2), QVariant(0)) << "switching off selected ALL";
         }},
        {"a motor's settings answered: the motor settings",
         [](const QVariant &v) { EXPECT_EQ(v.toList().value(4), QVariant(42)); }},
        {"a write acknowledged: the motor settings",
         [](const QVariant &v) { EXPECT_EQ(v.toList().value(0), QVariant("Setting successful written.")); }},
        {"attitude frames, balance then sticks: the stick page",
         [](const QVariant &v) { EXPECT_EQ(v.toList().value(1), QVariant("Sticks")); }},
        {"attitude frames, sticks then balance: the balance page",
         [](const QVariant &v) { EXPECT_EQ(v.toList().value(2), QVariant(70)); }},
        {"a WayBoard menu described and shown: the telemetry menu",
         [](const QVariant &v) { EXPECT_EQ(v.toList().value(2), QVariant("Speed limit")); }},
        {"a parameter answered: the WayBoard parameters",
         [](const QVariant &v) {
             EXPECT_EQ(v.toList().value(3), QVariant(-300));
             EXPECT_EQ(v.toList().value(4), QVariant(3));
         }},
        {"a first start of this version: the terms of use",
         [](const QVariant &v) { EXPECT_EQ(v.toList().value(0), QVariant(true)); }},
        {"a compensation answered: the temperature settings",
         [](const QVariant &v) { EXPECT_EQ(v.toList().value(0), QVariant(-123)); }},
        {"points added to the list: the send range",
         [](const QVariant &v) { EXPECT_EQ(v.toList().value(4), QVariant(3)); }},
        {"the main window's first show: the online versions window",
         [](const QVariant &v) {
             const QVariantList restored = v.toList();
             EXPECT_EQ(restored.value(1), QVariant(false));
             EXPECT_EQ(restored.value(2), QVariant(false));
             EXPECT_EQ(restored.value(3), QVariant("http://versions.example/SV-Versions.txt"));
         }},
        {"nothing: the online versions window",
         [](const QVariant &v) {
             const QVariantList unrestored = v.toList();
             EXPECT_EQ(unrestored.value(1), QVariant(true));
             EXPECT_GT(unrestored.value(5).toInt(), 0) << "the saved list's first tab";
             EXPECT_EQ(unrestored.value(11), QVariant(true));
             EXPECT_EQ(unrestored.value(12), QVariant(true));
         }},
        {"the main window's button: the online versions window",
         [](const QVariant &v) { EXPECT_EQ(v.toList().value(1), QVariant(false)); }},
        {"a board's details asked, the switch cut short: the status window",
         [](const QVariant &v) {
             const QVariantList cutShort = v.toList();
             EXPECT_EQ(cutShort.value(0), QVariant(int(boardlink::NorthBoard)));
             EXPECT_TRUE(cutShort.value(1).toString().contains("North")) << cutShort.value(1).toString().toStdString();
         }},
        {"a board's details asked: the status window",
         [](const QVariant &v) {
             EXPECT_EQ(v.toList(), (QVariantList{int(boardlink::HelmBoard), QString(), false, true}));
         }},
    };
    return answers;
}

TEST_P(HiddenWindowsTold, WhatTheyWereToldBeforeShowsWhenTheyAreShown)
{
    const ToldBefore t = toldBeforeFirstShow().at(GetParam());
    SCOPED_TRACE(t.what);
    const QVariant builtFirst = toldAndShown(t, true);   // built before it was told
    const QVariant lazy = toldAndShown(t, false);
    EXPECT_TRUE(builtFirst.isValid());
    EXPECT_EQ(lazy, builtFirst);
    const auto answer = toldAnswers().find(t.what);
    if (answer != toldAnswers().end())
        answer->second(lazy);
}

INSTANTIATE_TEST_SUITE_P(EveryCase, HiddenWindowsTold, ::testing::Range<size_t>(0, toldBeforeFirstShow().size()));

TEST(HiddenWindowsToldAnswers, NameCasesOfTheTable)
{
    std::set<std::string> cases;
    for (const ToldBefore &t : toldBeforeFirstShow())
        cases.insert(t.what);
    for (const auto &[what, check] : toldAnswers())
        EXPECT_TRUE(cases.count(what)) << "no case " << what;
}

// The terms window built on its first use keeps Accept off for the same
// time from the program's start as one built at the start.
TEST_F(HiddenWindows, TheTermsWindowsAcceptWaitsFromTheStart)
{
    ASSERT_TRUE(startup::CreateWindows(start));
    QElapsedTimer sinceStart;   // a little later than the start's own
    sinceStart.start();
    ASSERT_EQ(FAcceptLicense, nullptr);
    ASSERT_TRUE(waitUntil([&] { return sinceStart.elapsed() >= 1000; }, 30000));
    ASSERT_NE(startup::Built(FAcceptLicense), nullptr);
    EXPECT_FALSE(FAcceptLicense->Button1->isEnabled());
    EXPECT_TRUE(FAcceptLicense->Timer1->isActive());
    // Its interval: the time left is rounded as a coarse timer's.
    EXPECT_LE(FAcceptLicense->Timer1->interval(), TFAcceptLicense::kAcceptDelayMs - 1000);
    EXPECT_TRUE(waitUntil([] { return FAcceptLicense->Button1->isEnabled(); }, 30000));
}

} // namespace
