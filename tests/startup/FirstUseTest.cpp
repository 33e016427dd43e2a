// Windows built on their first use: the start keeps their place in the order
// and their splash step; what the other areas read of them before that is
// what a window built at the start would answer; the first use builds them.
#include "StartupFixture.h"

#include "platform/widgets/FormStorage.h"

#include "hub/model/HubNeeds.h"
#include "missions/model/MissionsNeeds.h"
#include "hub/windows/UJoystick.h"
#include "hub/windows/USerChannel.h"
#include "missions/windows/UCameraTool.h"
#include "missions/windows/UFTPServer.h"
#include "missions/windows/UFlyTo.h"
#include "missions/windows/USaveToSDcard.h"
#include "missions/windows/USimulator.h"
#include "missions/windows/UWPGenerator.h"
#include "navigation/model/NavNeeds.h"
#include "navigation/windows/UGPS.h"
#include "navigation/windows/UGeoTag.h"
#include "navigation/windows/UNav.h"
#include "settings/windows/USV_Config.h"

#include <QAction>
#include <QCheckBox>
#include <QSpinBox>
#include <QTimer>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QVariant>

#include <functional>
#include <string>

namespace {

using FirstUse = StartupFixture;

struct CrossRead {
    std::string row;
    std::function<bool()> read;
};

// Every read another area makes of the parameter editor without showing it.
std::vector<CrossRead> editorReads()
{
    return {
        {"hub.EditorVisible", [] { return hub::Needs().EditorVisible(); }},
        {"hub.ParamSetValid", [] { return hub::Needs().ParamSetValid(); }},
    };
}

TEST_F(FirstUse, TheEditorAnswersBeforeItIsBuiltAsABuiltOneDoes)
{
    ASSERT_TRUE(startup::CreateWindows(start));
    EXPECT_EQ(FSV_Config, nullptr) << "built at the start";
    EXPECT_TRUE(startup::CreationOrder().contains("TFSV_Config"));
    EXPECT_TRUE(startup::SplashReports().contains("Settings"));

    std::vector<bool> before;
    for (const CrossRead &r : editorReads())
        before.push_back(r.read());
    ASSERT_NE(startup::Built(FSV_Config), nullptr);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(editorReads()[i].read(), before[i]) << editorReads()[i].row;
    // Built once: a second use finds the same window.
    TFSV_Config *built = FSV_Config;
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
std::vector<HiddenRead> hiddenWindowReads()
{
    return {
        {"hub.EditorVisible (editor)", [] { return QVariant(hub::Needs().EditorVisible()); }},
        {"hub.ParamSetValid (editor)", [] { return QVariant(hub::Needs().ParamSetValid()); }},
        // The generator's start puts the map's target point on the stored grid centre.
        {"missions.TargetPointLat (generator)", [] { return QVariant(missions::Needs().TargetPointLat()); }},
        {"missions.TargetPointLon (generator)", [] { return QVariant(missions::Needs().TargetPointLon()); }},
        {"nav.GeneratorArmed (generator)", [] { return QVariant(nav::Needs().GeneratorArmed()); }},
        {"missions.GeneratorArmed (generator)", [] { return QVariant(missions::Needs().GeneratorArmed()); }},
    };
}

// What windows are told before their first show, and what they show of it
// once they are shown.
struct ToldBefore {
    std::string what;
    std::function<void()> tell;
    std::function<QVariant()> shown;
};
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
             FSerChannel->Debug1->trigger();
             return QVariant(QList<QVariant>{FJoystick->isVisible(), FJoystick->SerChannel == FSerChannel,
                                             FSerChannel->Joystick.data() == FJoystick});
         }},
        {"nothing: save to card", [] {},
         [] {
             missions::Needs().SaveToMemoryCard();
             return QVariant(FSaveToSDcard->windowTitle());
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
    }
    // The reads' answers with the windows built at start or on first use.
    std::vector<QVariant> readAll(bool eager)
    {
        start.buildEveryWindowAtStart = eager;
        EXPECT_TRUE(startup::CreateWindows(start));
        std::vector<QVariant> answers;
        for (const HiddenRead &r : hiddenWindowReads())
            answers.push_back(r.read());
        startup::DestroyWindows();
        return answers;
    }
    QVariant toldAndShown(const ToldBefore &t, bool eager)
    {
        start.buildEveryWindowAtStart = eager;
        EXPECT_TRUE(startup::CreateWindows(start));
        t.tell();
        const QVariant shown = t.shown();
        startup::DestroyWindows();
        return shown;
    }
};

TEST_F(HiddenWindows, AnswerBeforeTheirFirstShowAsWindowsBuiltAtStart)
{
    ASSERT_TRUE(startup::CreateWindows(start));
    for (auto *global : {static_cast<void *>(FWPGenerator), static_cast<void *>(FGPS), static_cast<void *>(FFlyTo),
                         static_cast<void *>(FGeoTag), static_cast<void *>(FSV_Config),
                         static_cast<void *>(FSaveToSDcard), static_cast<void *>(FSimulator),
                         static_cast<void *>(FFTPServer), static_cast<void *>(FCameraTool),
                         static_cast<void *>(FJoystick)})
        EXPECT_EQ(global, nullptr) << "built at the start";
    startup::DestroyWindows();

    const std::vector<QVariant> eager = readAll(true);
    const std::vector<QVariant> lazy = readAll(false);
    const std::vector<HiddenRead> reads = hiddenWindowReads();
    ASSERT_EQ(eager.size(), reads.size());
    for (size_t i = 0; i < reads.size(); ++i)
        EXPECT_EQ(lazy[i], eager[i]) << reads[i].row;
    EXPECT_EQ(eager[2].toDouble(), 48.375);   // the stored centre, not a default
    EXPECT_EQ(eager[3].toDouble(), 11.125);
}

TEST_F(HiddenWindows, WhatTheyWereToldBeforeShowsWhenTheyAreShown)
{
    for (const ToldBefore &t : toldBeforeFirstShow()) {
        const QVariant eager = toldAndShown(t, true);
        const QVariant lazy = toldAndShown(t, false);
        EXPECT_TRUE(eager.isValid()) << t.what;
        EXPECT_EQ(lazy, eager) << t.what;
    }
    // The click does reach the windows (the table compares something).
    EXPECT_TRUE(toldAndShown(toldBeforeFirstShow()[0], false).toBool());
}

} // namespace
