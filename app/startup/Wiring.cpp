// The one place where the areas meet: each area states in its model/ folder
// what it needs of the others (LinkNeeds, HubNeeds, SettingsNeeds, NavNeeds,
// MissionsNeeds); here every row is filled with the real windows. Rows look
// the window up when they run, so they may be filled before the windows exist.
#include "Startup.h"
#include "ConstructWindow.h"
#include "WindowModels.h"

#include "hub/model/HubNeeds.h"
#include "hub/windows/RevisionWarning.h"
#include "hub/windows/UDebug.h"
#include "hub/windows/UDebugOutput.h"
#include "hub/windows/UHottSpeak.h"
#include "hub/windows/UJetiBox.h"
#include "hub/windows/UJoystick.h"
#include "hub/windows/UNickRoll.h"
#include "hub/windows/USerChannel.h"
#include "hub/windows/UStatusInfo.h"
#include "hub/windows/UTelemetryDisplay.h"
#include "link/flash/Bootloader.h"
#include "link/model/LinkNeeds.h"
#include "link/windows/FirstShowSequence.h"
#include "link/windows/UAcceptLicense.h"
#include "link/windows/UDialUp.h"
#include "link/windows/UMain.h"
#include "link/windows/USVToolConfig.h"
#include "link/windows/UUpdate.h"
#include "missions/model/Mission.h"
#include "missions/model/MissionsNeeds.h"
#include "missions/model/WaypointExchangeCodec.h"
#include "missions/windows/UFTPServer.h"
#include "missions/windows/UFlyTo.h"
#include "missions/windows/USaveToSDcard.h"
#include "missions/windows/USendPoints.h"
#include "missions/windows/USimulator.h"
#include "missions/windows/UWPGenerator.h"
#include "missions/windows/UWaypointList.h"
#include "navigation/windows/UDevMap.h"
#include "navigation/windows/UGPS.h"
#include "navigation/model/Geodesy.h"
#include "navigation/model/LastFix.h"
#include "navigation/model/NavNeeds.h"
#include "navigation/windows/NavPicture.h"
#include "navigation/windows/NavRoute.h"
#include "navigation/windows/UNav.h"
#include "settings/windows/USB_Config.h"
#include "settings/windows/USV_Config.h"
#include "settings/windows/USettingTemperature.h"
#include "settings/windows/UWBParam.h"
#include "settings/model/SettingsNeeds.h"

#include "common/translation/MultiLang.h"

#include "platform/widgets/ProgramControl.h"
#include "platform/widgets/SetFromCode.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>


namespace startup {

namespace {

// The hub's 50 ms poll timer, which every waiting window stops and restarts.
void setHubPollTimer(bool on)
{
    if (FDebug)
        FDebug->SetPollRunning(on);
}

// An exchange that must have the line to itself: nothing restarts the poll
// before the last such pause has ended.
void pauseHubPoll(bool paused)
{
    if (FDebug)
        FDebug->PausePoll(paused);
}

// The mission the list shows and the map draws, one for the program; each
// wiring starts it empty.
missions::Mission &programMission()
{
    static missions::Mission mission;
    return mission;
}

// Every end of the program, the hub's and the main window's: points no file
// has are the list's to keep first, as it has them only once built.
bool mayEndProgram()
{
    if (!programMission().WouldLoseChanges())
        return true;
    TFWaypointList *list = Built(FWaypointList);
    return !list || list->MayEndProgram();
}

void wireLink()
{
    boardlink::LinkNeeds &n = boardlink::Needs();
    n.HubVisible = [] { return FDebug && FDebug->isVisible(); };
    n.SetHubTimer = setHubPollTimer;
    n.HubTimerRunning = [] { return FDebug && FDebug->PollRunning(); };
    n.SetHubMinimumIntervals = [](int debugMin, int remoteDisplayMin) {
        if (FDebug)
            FDebug->SetMinimumIntervals(debugMin, remoteDisplayMin);
    };
    n.ShowMapAtStart = [] {
        if (FDebug)
            FDebug->ShowMapAtStart = 1;
    };
    n.ShowHubModal = [] { return FDebug ? program::ShowModal(FDebug) : 0; };
    n.MayEndProgram = mayEndProgram;
    n.FlashInProgress = [] { return FDebug && FDebug->FlashInProgress; };
    n.SetFlashInProgress = [](bool on) {
        if (FDebug)
            FDebug->FlashInProgress = on ? 1 : 0;
    };
    n.SetHubEnabled = [](bool on) {
        if (FDebug)
            FDebug->setEnabled(on);
    };
    n.SetHubCarrierTimer = [](bool on) {
        if (FDebug)
            FDebug->SetCarrierWatch(on);
    };
    // The JetiBox window is made on its first use: the emulation.
    n.JetiBoxPacket = []() -> platform::TComDataPacket * {
        return Built(FJetiBox) ? &FJetiBox->ComDataJetiPacket : nullptr;
    };
    n.ShowJetiBoxModal = [] {
        if (Built(FJetiBox))
            program::ShowModal(FJetiBox);
    };
    // The map window's global refers to it before its constructor runs, as
    // every window's does. Its controls come with its first show.
    n.CreateMapWindow = [](QWidget *owner) { ConstructWindow(FNav, owner, nullptr, &Models().map); };
    n.DestroyMapWindow = [] {
        delete FNav;
        FNav = nullptr;
    };
    n.ReadOnly = [] { return Models().map.Chosen(nav::MapState::Choice::ReadOnly); };
    n.TermsWaited = [] { return Models().termsWait.isValid() ? Models().termsWait.elapsed() : qint64(0); };
    n.StopMapTimer = [] {
        if (FNav)
            FNav->StopWatchdog();
    };
}

void wireHub()
{
    hub::HubNeeds &s = hub::Needs();
    s.Link = ProgramLink;
    s.SetTerminalConnected = [](bool on) {
        if (FMain)
            FMain->SetTerminalConnected(on);
    };
    s.GsmOn = [] { return FMain && FMain->GsmOn(); };
    s.SetGsmOn = [](bool on) {
        if (FMain)
            FMain->SetGsmOn(on);
    };
    s.GsmLinkMode = [] { return FMain && FMain->GsmLinkMode; };
    s.MainCaption = []() -> std::optional<QString> {
        if (!FMain)
            return std::nullopt;
        return FMain->windowTitle();
    };
    s.CloseMain = [] {
        if (FMain)
            QMetaObject::invokeMethod(FMain, "close", Qt::QueuedConnection);
    };
    s.MayEndProgram = mayEndProgram;
    s.SetLensBoardItemsVisible = [](bool on) {
        if (FMain)
            FMain->SetLensBoardItemsVisible(on);
    };
    s.MainGeometry = [] { return FMain ? FMain->frameGeometry() : QRect(); };
    s.AttachTerminalToPort = [] {
        if (FMain)
            FMain->AttachTerminalToPort();
    };
    s.StoredLanguageFile = [] { return FMain ? FMain->StoredValue(TFMain::Languagefile).toString() : QString(); };
    s.ShowTelemetry = [] {
        if (!Built(FTelemetryDisplay))
            return;
        FTelemetryDisplay->show();
        FTelemetryDisplay->raise();
        FTelemetryDisplay->activateWindow();
    };
    s.MapGeometry = [] { return FNav ? FNav->frameGeometry() : QRect(); };
    // The map window's two announcement items.
    using Choice = nav::MapState::Choice;
    s.ShowHottSpeech = [] { return Models().map.Chosen(Choice::ShowSpeechAsText); };
    s.SpeakTelemetryData = [] { return Models().map.Chosen(Choice::SpeakTelemetryData); };
    s.MapVisible = [] { return FNav && FNav->isVisible(); };
    s.ShowSBInfo = [] { return Models().map.Chosen(Choice::ShowMotorStatus); };
    s.Show3DAlwaysOnTop = [] { return Models().map.Chosen(Choice::Keep3DOnTop); };
    s.BringMapToFront = [] {
        if (FNav)
            FNav->raise();
    };
    s.ShowMapModal = [] {
        if (FNav)
            FNav->ShowModal();
    };
}

// A cell besides the position that the list shows red: the marker warns of it.
bool pointRefused(const missions::MissionPoint &point)
{
    for (int column = 0; column < missions::kColumnCount; ++column)
        if (column != missions::ColLatitude && column != missions::ColLongitude
            && missions::RefusedCell(point, column))
            return true;
    return false;
}

// The mission's points as the map draws them: their values as numbers.
nav::MissionMapPoints missionMapPoints()
{
    const missions::Mission &m = programMission();
    nav::MissionMapPoints points;
    points.reserve(std::size_t(m.Count()));
    for (int row = 1; row <= m.Count(); ++row) {
        nav::MissionMapPoint p;
        p.type = m.Type(row);
        p.time = m.Whole(row, missions::ColTime);
        p.climbRate = m.Whole(row, missions::ColClimbRate);
        p.speed = m.Whole(row, missions::ColSpeed);
        p.altitude = m.Decimal(row, missions::ColAltitude);
        p.latitude = m.Decimal(row, missions::ColLatitude);
        p.longitude = m.Decimal(row, missions::ColLongitude);
        p.prefix = m.Text(row, missions::ColPrefix);
        p.refused = pointRefused(m.Points()[std::size_t(row - 1)]);
        points.push_back(p);
    }
    return points;
}

// Point editing on the map: the mission list's rows, and the exchange and
// command windows the map's buttons open. The mission list is made on its
// first use: until then it has no rows, and what changes it builds it.
void wireMissionEditing(nav::NavNeeds &n)
{
    n.MissionPoints = missionMapPoints;
    n.SetPointPosition = [](int row, double lat, double lon) { programMission().SetPosition(row, lat, lon); };
    // The list follows what the map tells it, built or not.
    n.SelectPointRow = [](int row) { Models().missionList.ChooseRow(row); };
    n.SetBlinkTimer = [](bool on) { Models().missionList.SetBlinking(on); };
    n.SetPointType = [](int row, std::uint8_t type) { programMission().SetType(row, type); };
    n.TickPOI = [] { Models().missionList.SetPoiTicked(true); };
    n.DeletePoint = [](int row) {
        if (Built(FWaypointList))
            FWaypointList->DeleteRow(row);
    };
    n.AddPresetPoint = [](std::uint8_t type) {
        if (Built(FWaypointList))
            FWaypointList->AddPresetPoint(type);
    };
    n.AddWaypoint = [](std::uint8_t type, int heading, double altitude) {
        if (Built(FWaypointList))
            FWaypointList->AddWaypoint(type, heading, altitude);
    };
    n.AddButtonClick = [] {
        if (Built(FWaypointList))
            FWaypointList->AddButtonClick();
    };
    n.ShowMissionList = [] {
        if (!Built(FWaypointList))
            return;
        FWaypointList->show();
        FWaypointList->raise();
    };
    n.HideMissionList = [] { Models().missionList.HideList(); };
    // The list's exchange with the WayBoard.
    n.SendToWayBoard = [] {
        if (Built(FWaypointList))
            FWaypointList->SendWPListClick();
    };
    n.ReceiveFromWayBoard = [] {
        if (Built(FWaypointList))
            FWaypointList->ReceiveWPListClick();
    };
    n.DeleteAndFlyHome = [] {
        if (Built(FWaypointList))
            FWaypointList->DeleteWayBoard1Click();
    };
    // These windows are made on their first use.
    n.ShowFlyTo = [] {
        if (Built(FFlyTo)) {
            FFlyTo->show();
            FFlyTo->raise();
        }
    };
    n.ShowSimulator = [] {
        if (Built(FSimulator)) {
            FSimulator->show();
            FSimulator->raise();
        }
    };
    n.ShowGenerator = [] {
        if (Built(FWPGenerator))
            FWPGenerator->ShowGridPage();
    };
    n.ShowGeneratorDrawGrid = [] {
        if (Built(FWPGenerator))
            FWPGenerator->ShowDrawGridPage();
    };
    n.HideGenerator = [] { Models().mapCompanions.HideGenerator(); };
    n.HideSimulator = [] { Models().mapCompanions.HideSimulator(); };
    n.EnableTargetCommands = [] { Models().mapCompanions.ChooseTargetPoint(); };
}

// The map window's link, translation and announcements.
void wireNavigation()
{
    nav::NavNeeds &n = nav::Needs();
    n.Link = ProgramLink;
    n.GetText = ProgramText;
    n.SetHubPollTimer = setHubPollTimer;
    n.Announce = [](std::uint8_t index) {
        if (FHottSpeak)
            FHottSpeak->Announce(index);
    };
    n.ShowWBParam = [] {
        if (!Built(FWBParam))
            return;
        FWBParam->show();
        FWBParam->raise();
    };
    n.AddNavPosition = [](double lon, double lat) {
        if (FDevMap)
            FDevMap->AddNavPosition(lon, lat);
    };
    n.SetTargetPosition = [](double lon, double lat) {
        if (FDevMap)
            FDevMap->SetTargetPosition(lon, lat);
    };
    n.ShowDevMap = [] {
        if (!FDevMap)
            return;
        FDevMap->show();
        FDevMap->raise();
    };
    n.HideDevMap = [] {
        if (FDevMap && FDevMap->isVisible())
            FDevMap->hide();
    };
    // The mission list and the waypoint generator.
    n.MissionLabelColor = [] { return Models().missionList.LabelColor(); };
    n.WaypointCellsOf = [](int index) -> std::optional<nav::WaypointCells> {
        const missions::Mission &m = programMission();
        const std::optional<int> row = m.FlyablePointRow(index);
        if (!row)
            return std::nullopt;
        return nav::WaypointCells{m.Whole(*row, missions::ColSpeed), m.Whole(*row, missions::ColClimbRate),
                                  m.Text(*row, missions::ColAltitude),
                                  m.Text(*row, missions::ColPrefix) + QString::number(*row)};
    };
    // The first map click arms the generator (its "Generate" follows it).
    n.GeneratorArmed = [] { return Models().map.TargetPointClicked(); };
    // The list follows the mission it shows; the map redraws its markers.
    n.ClearList = [] {
        programMission().Clear();
        missions::Needs().RefreshMapMarkers();
    };
    // Points no file has are the list's to save first: it has them only once built.
    n.MayClearList = [] {
        return !programMission().WouldLoseChanges()
               || Built(FWaypointList)->MayReplacePoints(TFWaypointList::Replacement::NewMap);
    };
    n.SetMapFileName = [](const QString &name) { Models().missionList.SetMapFileName(name); };
    n.RefreshMapMarkers = [] { missions::Needs().RefreshMapMarkers(); };
    wireMissionEditing(n);
    n.VersionText = [] { return FMain ? FMain->VersionText : QString(); };
    n.WayBoardVersion = [] { return FDebug ? FDebug->LastVersion() : std::array<std::uint8_t, 3>{}; };
    n.AnalogNames = [] { return FDebug ? FDebug->AnalogNameTexts() : QStringList(); };
    n.AnalogValues = [] { return FDebug ? FDebug->AnalogValueTexts : QStringList(); };
    n.MissionStartFolder = [] { return Models().missionList.StartFolder(); };
    n.LoadMissionFile = [](const QString &file) {
        if (Built(FWaypointList))
            FWaypointList->LoadFromFile(file);
    };
}

// The hub's console, and the windows the hub opens once the link reaches
// their board.
void wireHubWindows()
{
    hub::HubNeeds &s = hub::Needs();
    // Serial channels, external control and the stick and balance window.
    // The poll reads what the serial-channel window transfers from its model,
    // which the window writes once it is built (it is made on its first use).
    s.SerChannelActive = [] { return Models().transferSwitches.Get().serialActive; };
    s.ExtCmdActive = [] { return Models().transferSwitches.Get().externalActive; };
    s.UseExtCmdInsteadOfRC = [] { return Models().transferSwitches.Get().externalInsteadOfRC; };
    s.JoystickAssignmentsValid = [] { return Models().transferSwitches.JoystickAssignmentsValid(); };
    s.SerialChannels = [] { return Models().transferSwitches.SerialChannels(); };
    s.ExternSliders = [] { return Models().transferSwitches.ExternSliders(); };
    s.RestoreJoystickSetup = [] { Models().transferSwitches.Restore(TFSerChannel::StoredSwitches()); };
    s.ShowSerChannel = [] {
        if (!Built(FSerChannel))
            return;
        FSerChannel->show();
        FSerChannel->raise();
    };
    // The balance and stick window shows what the attitude frames tell its model.
    s.ShowBalance = [](const QString &caption, int yaw, int row, int column, std::uint32_t rgb) {
        Models().attitude.ShowBalance({caption, yaw, row, column, rgb});
    };
    s.ShowSticks = [](int gas, int yaw, int nick, int roll) {
        Models().attitude.ShowSticks({std::int8_t(gas), std::int8_t(yaw), std::int8_t(roll), std::int8_t(nick)});
    };
    s.ShowNickRoll = [](bool balancePage) {
        if (Built(FNickRoll))
            FNickRoll->ShowPage(balancePage);
    };
    s.ShowDebugConsole = [] {
        if (FDebugOutput)
            FDebugOutput->show();
    };
    s.AlwaysExtendedSettings = [] { return FMain && FMain->StoredValue(TFMain::AlwaysExtendedSettings).toBool(); };
    // The parameter editor is built when it is first needed; the hub reads
    // its model, which the start keeps (hidden, no valid set until then).
    s.SetEditorExpertView = [](bool on) {
        if (TFSV_Config *editor = Built(FSV_Config))
            editor->SetExpertView(on);
    };
    s.EditorVisible = [] { return Models().paramEditor.WindowShown; };
    s.ParamSetValid = [] { return Models().paramEditor.ParamSetValid != 0; };
    s.ShowSettingsEditor = [] {
        if (Built(FSV_Config))
            program::ShowModal(FSV_Config);
    };
    // The motor controllers' window follows the hub's switch of its selector.
    s.SetMotorSelectorEnabled = [](bool on) { Models().motorSelector.SetEnabled(on); };
    s.ShowMotorSettings = [] {
        if (Built(FSB_Config))
            program::ShowModal(FSB_Config);
    };
    s.ShowTemperatureSettings = [] {
        if (Built(FSettingTemperature))
            program::ShowModal(FSettingTemperature);
    };
    s.ShowMemoryCard = [] {
        if (Built(FFTPServer))
            program::ShowModal(FFTPServer);
    };
    s.ShowGps = [] {
        if (Built(FGPS))
            program::ShowModal(FGPS);
    };
    s.ShowMap = [] {
        if (!FNav)
            return;
        FNav->show();
        if (FNav->isMinimized())
            FNav->showNormal();
    };
    // Version checks against the downloaded version list, as the online
    // versions window keeps it, built or not.
    s.CheckNewestVersion = [](const QString &product, int major, int minor, int patch) {
        return TFUpdate::CheckNewestVersionOf(Models().onlineVersions, product, major, minor, patch);
    };
    s.ShowFirmwareNotice = [](const QString &board, int major, int minor, int patch) {
        return TFUpdate::ShowFirmwareNoticeOf(Models().onlineVersions, board, major, minor, patch);
    };
    s.ShowUpdateInfoTicked = [] { return Models().onlineVersions.ShowUpdateInfo(); };
    s.ShowUpdateList = [] {
        if (Built(FUpdate))
            program::ShowModal(FUpdate);
    };
    // The mission list's memory-card items.
    s.ShowSaveToSdItems = [] { Models().missionList.ShowSaveToSdItems(); };
}

void wireSettings()
{
    settings::SettingsNeeds &n = settings::Needs();
    n.Link = ProgramLink;
    n.SetHubPollTimer = setHubPollTimer;
    n.SetAlwaysExtendedSettings = [](bool on) {
        if (FMain)
            FMain->SetStoredValue(TFMain::AlwaysExtendedSettings, on);
    };
    n.GetText = ProgramText;
    n.WarnIncompatibleRevision = [](int boardRevision, int expected) {
        if (FMain)
            FMain->StopAutoUpdateTimer();
        return hub::WarnIncompatibleRevision(FMain, boardRevision, expected, ProgramText);
    };
    n.WBParameterNames = [] { return Models().wbParameterNames; };
    n.EditorModel = [] { return &Models().paramEditor; };
}

void wireMissions()
{
    missions::MissionsNeeds &n = missions::Needs();
    n.ProgramMission = [] { return &programMission(); };
    n.Link = ProgramLink;
    n.SetHubPollTimer = setHubPollTimer;
    n.PauseHubPoll = pauseHubPoll;
    n.GetText = ProgramText;
    n.HideMainWindow = [] {
        if (FMain && FMain->isVisible())
            FMain->hide();
    };
    n.RestoreLinkSpeed = [] {
        if (FMain)
            FMain->CBBaudrateChange();
    };
    // The mission list on the map window.
    n.TargetPointLat = [] { return Models().map.TargetPointLat(); };
    n.TargetPointLon = [] { return Models().map.TargetPointLon(); };
    n.GetDistance = nav::GetDistance;
    n.SetPositionCaptions = [](const QString &lat, const QString &lon) { Models().map.ShowPosition(lat, lon); };
    n.MapGeometry = [] { return FNav ? FNav->frameGeometry() : QRect(); };
    n.MapPictureArea = [] { return FNav ? FNav->FreeMapArea() : QRect(); };
    n.MapClickPoint = [] { return FNav ? FNav->Route().ClickMarkerOnScreen() : std::nullopt; };
    // The waypoint generator walks its patterns with the map's target point.
    n.SetTargetPoint = [](double lat, double lon) { Models().map.SetTargetPoint(lat, lon); };
    n.AircraftHeading = [] { return Models().map.AircraftHeading(); };
    n.PositionCaptionTexts = [] { return Models().map.PositionCaptions(); };
    n.CreateMap = [](double lat, double lon, double widthM, double heightM) {
        return FNav && FNav->CreateMap(lat, lon, widthM, heightM);
    };
    n.DrawGrid = [](const QVariantMap &named) {
        if (!FNav)
            return;
        nav::OverlaySettings s;
        s.Read([&named](const QString &name, const QVariant &fallback) { return named.value(name, fallback); });
        FNav->SetGridSettings(s);
    };
    // The camera tool, opened from the generator, copies its values into it.
    n.TakeCameraValues = [](const missions::CameraValues &values) {
        if (FWPGenerator)
            FWPGenerator->TakeCameraValues(values);
    };
    // Markers and route on the map picture, the map loader, the target-point
    // click and the F9 position.
    n.GeneratorArmed = [] { return Models().map.TargetPointClicked(); };
    n.RefreshMapMarkers = [] {
        if (FNav)
            FNav->RefreshMapMarkers();
    };
    n.BlinkMarkerLabel = [](int row, int previous, const QColor &color) {
        if (FNav)
            FNav->BlinkMarkerLabel(row, previous, color);
    };
    n.ShowMarkerMenu = [](int row) {
        if (FNav)
            FNav->ShowMarkerMenu(row);
    };
    n.OpenMapFile = [](const QString &path) {
        if (FNav)
            FNav->OpenMapFile(path);
    };
    n.AddAircraftPosition = [] {
        if (FNav)
            FNav->AddSVPostoWaypointlist1Click();
    };
    // Exchange with the WayBoard and its dialogs.
    n.SaveToMemoryCard = [] {
        if (Built(FSaveToSDcard))
            program::ShowModal(FSaveToSDcard);
    };
    n.ProveLink = [] {
        if (FNav)
            FNav->ProveLink();
    };
    n.GsmLink = [] { return FMain && FMain->GsmOn(); };
    // The navigation commands take their turns in the exchange queue of the
    // mission list and use its clear, read-back and send as their steps; the
    // list is built for its queue when it is made on its first use.
    n.RunWayBoardJob = [](QObject *owner, std::function<void()> job) {
        if (Built(FWaypointList))
            FWaypointList->RunExchangeJob(owner, std::move(job));
    };
    auto step = [](missions::ExchangeEnd (TFWaypointList::*exchange)()) {
        return [exchange](QObject *, missions::StepDone done) {
            const missions::ExchangeEnd end =
                Built(FWaypointList) ? (FWaypointList->*exchange)() : missions::ExchangeEnd::NoPort;
            if (done)
                done(missions::StepEndOf(end));
        };
    };
    n.ClearWayBoardList = step(&TFWaypointList::ClearWayBoard);
    n.ReadBackWayBoardList = step(&TFWaypointList::ReceiveFromWayBoard);
    n.SendAllPointsToWayBoard = step(&TFWaypointList::SendAllToWayBoard);
    // The aircraft's last fix.
    n.LastOsdFix = []() -> std::optional<missions::GeoFix> {
        const std::optional<nav::Fix> &fix = nav::ProgramLastFix().Get();
        if (!fix)
            return std::nullopt;
        return missions::GeoFix{fix->lat, fix->lon};
    };
}

// The hub's display shows four lines the link or the dialogue names.
void showOnHubDisplay(const QStringList &lines)
{
    if (FDebug)
        FDebug->SetDisplayLines(lines.value(0), lines.value(1), lines.value(2), lines.value(3));
}

} // namespace

void ConnectLink(boardlink::FrameLink &link, boardlink::Bootloader &flash)
{
    link.SetTranslator(ProgramText);
    QObject::connect(&link, &boardlink::FrameLink::LineLost, &link, showOnHubDisplay);
    QObject::connect(&link, &boardlink::FrameLink::LineBack, &link, [](bool hubWasVisible) {
        if (hubWasVisible && FDebug)
            FDebug->LineBack();
    });
    QObject::connect(&flash, &boardlink::Bootloader::FlashStep, &flash, [](const QString &step) {
        if (FDebug)
            FDebug->SetDisplayLine(3, step);
    });
    QObject::connect(&flash, &boardlink::Bootloader::FlashProgress, &flash, [](int, const QString &shown) {
        if (FDebug)
            FDebug->SetDisplayLine(4, shown);
    });
    QObject::connect(&flash, &boardlink::Bootloader::ReflashStarts, &flash, showOnHubDisplay);
}

void WireAreas()
{
    programMission().Clear();
    programMission().SetWaypointsBefore(0);
    wireLink();
    wireHub();
    wireHubWindows();
    wireSettings();
    wireNavigation();
    wireMissions();
}

std::vector<AreaTable> AreaTables()
{
    return {{"link", &boardlink::Needs()},
            {"hub", &hub::Needs()},
            {"settings", &settings::Needs()},
            {"navigation", &nav::Needs()},
            {"missions", &missions::Needs()}};
}

void ConnectWindows()
{
    WindowModels &m = Models();
    if (FMain) {
        FMain->FirstShow = [main = FMain] { FirstShowSequence(*main).Run(); };
        FMain->AcceptLicense = FAcceptLicense;
        FMain->Update = FUpdate;
        FMain->OnlineVersions = &m.onlineVersions;
        FMain->ToolConfig = FSVToolConfig;
        FMain->DialUp = FDialUp;
    }
    if (FAcceptLicense)
        FAcceptLicense->Main = FMain;
    if (FUpdate) {
        FUpdate->Main = FMain;
        FUpdate->FollowVersions(m.onlineVersions);
    }
    if (FSVToolConfig) {
        FSVToolConfig->Main = FMain;
        FSVToolConfig->CloseMain = [main = QPointer<TFMain>(FMain)] { return !main || main->close(); };
    }
    if (FDebug) {
        FDebug->StatusInfo = FStatusInfo;
        FDebug->StatusChoice = &m.statusChoice;
    }
    if (FStatusInfo)
        FStatusInfo->Follow(m.statusChoice);
    if (FNickRoll)
        FNickRoll->Follow(m.attitude);
    if (FSB_Config)
        FSB_Config->FollowSelector(m.motorSelector);
    if (FWaypointList) {
        FWaypointList->SetSendRange(m.sendRange);
        FWaypointList->FollowState(m.missionList);
    }
    if (FSendPoints)
        FSendPoints->FollowRange(m.sendRange);
    if (FSerChannel) {
        FSerChannel->Joystick = FJoystick;
        FSerChannel->FollowSwitches(m.transferSwitches);
        FSerChannel->WriteReadings(m.joystickReadings);
    }
    if (FJoystick)
        FJoystick->Follow(m.joystickReadings);
    // A window built after the map's click finds its commands enabled.
    if (FWPGenerator)
        FWPGenerator->FollowMap(m.mapCompanions);
    if (FFlyTo)
        FFlyTo->FollowMap(m.mapCompanions);
    if (FSimulator)
        FSimulator->FollowMap(m.mapCompanions);
}

} // namespace startup
