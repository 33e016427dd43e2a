// The joystick and sound modules beside the program: loaded by path on first
// need, and a module that is not there is a message, not a crash.
#include "hub/joystick/JoystickModule.h"
#include "hub/model/ProgramModules.h"
#include "hub/windows/UHottSpeak.h"

#include "hub/model/HubNeeds.h"
#include "platform/Dialogs.h"
#include "../support/ScriptedDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Both modules must load from the program's folder, and the shared error text must still be empty
// after both calls.
TEST(ProgramModules, TheModulesBesideTheProgramLoad)
{
    QString error;
    std::unique_ptr<hub::JoystickReader> joysticks = hub::LoadJoystickReader(&error);
    EXPECT_TRUE(joysticks) << error.toStdString();
    // The raw pointer that CreateFromModule returns is adopted here, so the unique_ptr frees the
    // player when the test ends.
    std::unique_ptr<hub::SoundPlayer> sounds(
        hub::CreateFromModule<hub::SoundPlayer>(hub::kSoundModuleFile, hub::kSoundModuleEntry, &error));
    EXPECT_TRUE(sounds) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
}

// Each case fails at a different step: the first file does not exist, and the second loads but has
// no such entry.
TEST(ProgramModules, AMissingOrBrokenModuleIsAReasonNotACrash)
{
    struct Case {
        const char *file;
        const char *entry;
        const char *reason;
    };
    const Case cases[] = {
        {"libCubelogicNoSuchModule.so", hub::kSoundModuleEntry, "missing"},
        {hub::kSoundModuleFile, "NoSuchEntry", "lacks NoSuchEntry"},
    };
    for (const Case &c : cases) {
        QString error;
        EXPECT_EQ(hub::CreateFromModule<hub::SoundPlayer>(c.file, c.entry, &error), nullptr) << c.file;
        // The message must hold the program's folder, where the module was looked for, as well as
        // the reason.
        EXPECT_TRUE(error.contains(QCoreApplication::applicationDirPath())) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.reason))) << error.toStdString();
    }
}

// The copied binary sits in an empty temporary folder, so the sound module is not beside it. The
// child runs only ProgramModulesAlone and must exit with 0 and report exactly one passed test.
TEST(ProgramModules, WithoutTheSoundModuleOneWarningAndNoCrash)
{
    // A copy of this test program in a folder without the modules.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString self = QCoreApplication::applicationFilePath();
    const QString copy = dir.filePath(QStringLiteral("hub_joystick_tests"));
    ASSERT_TRUE(QFile::copy(self, copy));
    QProcess run;
    run.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    run.start(copy, {QStringLiteral("--gtest_filter=ProgramModulesAlone.*")});
    // The child may take up to 60000 ms, which is one minute.
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardOutput().toStdString() << run.readAllStandardError().toStdString();
    EXPECT_TRUE(run.readAllStandardOutput().contains("[  PASSED  ] 1 test"));
}

// Run only by the test above, from a folder without the modules.
TEST(ProgramModulesAlone, AnnouncementWithoutTheSoundModule)
{
    // A normal run has the module beside it and skips. In the copy a skip would print 0 passed
    // tests and fail the parent's check.
    if (QFileInfo::exists(QDir(QCoreApplication::applicationDirPath()).filePath(hub::kSoundModuleFile)))
        GTEST_SKIP() << "runs from a folder without the modules";
    platform::ScriptedDialogs dialogs;
    platform::SetDialogProvider(&dialogs);
    hub::Needs().ShowHottSpeech = [] { return true; };
    hub::Needs().SpeakTelemetryData = [] { return true; };
    TFHottSpeak w;
    // Any index with a sound file: make one.
    QTemporaryDir dir;
    const QString wav = dir.filePath("1.wav");
    QFile f(wav);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // Every announcement slot points at the same empty wav file, so whichever index is announced
    // has a file.
    for (QString &s : w.AnnouncementSounds)
        s = wav;
    w.Announce(1);
    w.Announce(2);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.LMessage->text().isEmpty());
    // The test makes two announcements and expects one warning, so a missing module is reported
    // once.
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.contains(hub::kSoundModuleFile));
    platform::SetDialogProvider(nullptr);
}

} // namespace
