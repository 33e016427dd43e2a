// The program start: windows in their order, the splash reports, the command
// line and the teardown.
#include "StartupFixture.h"

#include "hub/windows/UDebug.h"
#include "navigation/windows/UNav.h"

#include <QBackingStore>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProgressBar>

#include <stdexcept>

namespace {

using Startup = StartupFixture;

TEST_F(Startup, CreatesThirtyWindowsInOrderWithTheSplashReports)
{
    // Each window at its place in the order, and what the splash window
    // showed up to its last step before the end.
    QStringList order;
    QStringList splashReports;
    int barBeforeEnd = -1;
    start.beforeWindow = [&](const QString &className) {
        order << className;
        if (className != "TFWaypointList")
            return;
        // The window after the splash: the splash exists from here to the end.
        QObject::connect(FSplashScreen->ProgressBar, &QProgressBar::valueChanged, [&](int value) {
            if (value == 100)
                return;
            barBeforeEnd = value;
            splashReports = FSplashScreen->Reports;
        });
    };
    ASSERT_TRUE(startup::CreateWindows(start));
    start.beforeWindow = nullptr;
    const QStringList expected = {
        "TFMain", "TFSplashScreen", "TFWaypointList", "TFSB_Config", "TFNickRoll", "TFDebugOutput",
        "TFSerChannel", "TFWPGenerator", "TFUpdate", "TFGPS", "TFFlyTo", "TFGeoTag", "TFSV_Config",
        "TFSaveToSDcard", "TFSimulator", "TFAcceptLicense", "TFWBParam", "TFJoystick", "TFStatusInfo",
        "TFJetiBox", "TFDebug", "TFFTPServer", "TFSendPoints", "TFDevMap", "TFSVToolConfig",
        "TFCameraTool", "TFHottSpeak", "TFSettingTemperature", "TFDialUp", "TFTelemetryDisplay"};
    EXPECT_EQ(order, expected);
    const QStringList reports = {"Waypointlists", "SB Config", "Nick/Roll", "SerialChannels", "WP Generator",
                                 "Update", "GPS", "FlyTo", "GeoTag", "Settings", "SaveToSD", "Simulator",
                                 "WB Params", "Joystick", "Jeti", "FTP", "DevMap", "ToolConfig", "CameraTool"};
    EXPECT_EQ(splashReports, reports);
    EXPECT_EQ(barBeforeEnd, 76);
    EXPECT_EQ(FSplashScreen, nullptr);
    ASSERT_NE(FMain, nullptr);
    ASSERT_NE(FNav, nullptr);
    EXPECT_EQ(FNav->parent(), FMain);
    EXPECT_TRUE(FNav->isWindow());
    EXPECT_NE(FDebug, nullptr);
    EXPECT_EQ(FMain->LastFrameAddress, 255);
    EXPECT_EQ(FMain->VersionText, "V2.22a");
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();

    // Teardown: every global cleared, the untranslated-text log written.
    startup::DestroyWindows();
    EXPECT_EQ(FMain, nullptr);
    EXPECT_EQ(FNav, nullptr);
    EXPECT_EQ(FDebug, nullptr);
    EXPECT_FALSE(QDir(folder).entryList({"Language_unknown_*.log"}).isEmpty());
}

// Counts the paints of the splash window (each paint of it on the screen is
// one copy of the window to the window system; a grab paints it too).
struct SplashPaints : QObject {
    int count = 0;
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && watched->objectName() == "FSplashScreen")
            ++count;
        return false;
    }
};

// What the window system was last given of a window.
QImage OnScreen(QWidget *window)
{
    QPaintDevice *device = window->backingStore()->paintDevice();
    if (device->devType() != QInternal::Image)
        return {};
    return static_cast<QImage *>(device)->copy(window->rect()).convertToFormat(QImage::Format_RGB32);
}

TEST_F(Startup, SplashShowsTheCurrentStep)
{
    SplashPaints paints;
    qApp->installEventFilter(&paints);
    TFSplashScreen splash;
    EXPECT_EQ(splash.Label1->text(), "Hovra - Tool V2.22a");
    EXPECT_EQ(splash.ProgressBar->value(), 0);
    // Shown and painted once before the next window is created.
    EXPECT_EQ(paints.count, 1);
    EXPECT_EQ(OnScreen(&splash), splash.grab().toImage().convertToFormat(QImage::Format_RGB32));
    for (int step = 1; step <= 19; ++step) {
        SCOPED_TRACE(step);
        paints.count = 0;
        splash.ShowInitStep(4, step % 2 ? "WB Params" : "SerialChannels");
        EXPECT_EQ(splash.LInfo->text(), step % 2 ? "Init WB Params..." : "Init SerialChannels...");
        EXPECT_EQ(splash.ProgressBar->value(), 4 * step);
        // The new text and bar on the screen at once, in one paint.
        EXPECT_EQ(paints.count, 1);
        ASSERT_EQ(OnScreen(&splash), splash.grab().toImage().convertToFormat(QImage::Format_RGB32));
    }
    qApp->removeEventFilter(&paints);
}

struct CommandCase {
    QStringList args;
    QString storedLanguage;
    QString languageFile;   // the language file the translator opens
    bool lengthError;
    int stopBits;
    int addressTag;
};

TEST_F(Startup, CommandLine)
{
    const QString code = TMultiLang::SystemLanguageCode();
    const std::vector<CommandCase> cases = {
        {{}, "Language_FR.dat", "Language_FR.dat", false, 2, 0},
        {{}, "Automatic (FR)", "Language_" + code + ".dat", false, 2, 0},
        {{"/LANG_fr"}, "", "Language_FR.dat", false, 2, 0},
        {{"/lang_de"}, "Language_FR.dat", "Language_DE.dat", false, 2, 0},
        {{"/lang_de", "/lang_it"}, "", "Language_IT.dat", false, 2, 0},
        {{"/lang_deu"}, "", "Language_" + code + ".dat", true, 2, 0},
        {{"/lang_"}, "", "Language_" + code + ".dat", true, 2, 0},
        {{"-lang_de"}, "", "Language_" + code + ".dat", false, 2, 0},
        {{"/COMP_IO"}, "", "Language_" + code + ".dat", false, 1, 0},
        {{"/Comp_Io", "/ext_update"}, "", "Language_" + code + ".dat", false, 1, 1},
        {{"x/comp_io"}, "", "Language_" + code + ".dat", false, 2, 0},
        {{"/lang_DE", "/ext_update"}, "", "Language_DE.dat", false, 2, 1},
    };
    for (const CommandCase &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        dialogs.messages.clear();
        dialogs.splashExisted.clear();
        Store("Languagefile", c.storedLanguage);
        start.environment.arguments = c.args;
        ASSERT_TRUE(startup::CreateWindows(start));
        EXPECT_EQ(QFileInfo(TMultiLang::LangFileName()).fileName(), c.languageFile);
        if (c.lengthError) {
            ASSERT_EQ(dialogs.messages.size(), 1u);
            EXPECT_EQ(dialogs.messages[0].text, "Languagecode has to be 2 characters log. Example: /lang_DE");
            EXPECT_EQ(dialogs.messages[0].caption, "ERROR");
            EXPECT_FALSE(dialogs.splashExisted[0]) << "the error comes before any other window";
        } else {
            EXPECT_TRUE(dialogs.messages.empty());
        }
        FMain->ComPort1BeforeOpen();
        EXPECT_EQ(FMain->ComPort1.StopBits(), c.stopBits);
        EXPECT_EQ(FMain->SLAdresse->property("Tag").toInt(), c.addressTag);
        startup::DestroyWindows();
    }
}

TEST_F(Startup, AWindowThatFailsIsShownAndTheWindowsBeforeItGo)
{
    Store("ComPort1.Port", "/dev/ttyACM3");
    Store("AVRVerify1.Checked", false);
    Store("MRUManager1.Count", 1);
    Store("MRUManager1.Item0", "/home/u/fw.hex");
    start.beforeWindow = [](const QString &className) {
        if (className == "TFDebug")
            throw std::runtime_error("Cannot create TFDebug");
    };
    EXPECT_FALSE(startup::CreateWindows(start));
    start.beforeWindow = nullptr;
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].icon, platform::MsgIcon::Error);
    EXPECT_FALSE(dialogs.messages[0].text.isEmpty());
    EXPECT_EQ(FDebug, nullptr);
    EXPECT_EQ(FMain, nullptr);
    EXPECT_EQ(FSplashScreen, nullptr);
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
    // A start that ends before the first show leaves the stored settings alone.
    EXPECT_EQ(Stored("ComPort1.Port").toString(), "/dev/ttyACM3");
    EXPECT_FALSE(Stored("AVRVerify1.Checked").toBool());
    EXPECT_EQ(Stored("MRUManager1.Item0").toString(), "/home/u/fw.hex");
}

} // namespace
