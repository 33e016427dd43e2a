#pragma once

// A program start in a temporary folder: the user's settings and data
// folder and the program folder in a temp dir, scripted message boxes, modal
// windows and relaunches caught by the start's environment.
#include "startup/Startup.h"
#include "link/windows/UAcceptLicense.h"
#include "link/windows/UMain.h"
#include "link/windows/USVToolConfig.h"
#include "link/windows/USplashScreen.h"

#include "common/translation/MultiLang.h"
#include "platform/Delay.h"
#include "platform/Dialogs.h"
#include "../support/ScriptedDialogs.h"
#include "platform/widgets/FormStorage.h"
#include "platform/ProgramFolder.h"

#include "../support/PrivateUserFolders.h"
#include "../support/PrintQString.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>

// Records whether the splash window existed when a message box came, and
// the box's owner.
struct RecordingDialogs : platform::ScopedScriptedDialogs {
    std::vector<bool> splashExisted;
    QStringList owners;
    int MessageBox(QWidget *owner, const platform::ShownMessage &msg) override
    {
        splashExisted.push_back(FSplashScreen != nullptr);
        owners << (owner ? owner->objectName() : QString());
        return ScriptedDialogs::MessageBox(owner, msg);
    }
};

class StartupFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = dir.filePath("prog");
        QDir().mkpath(folder);
        userFolders.emplace(dir.path());
        programFolder.emplace(folder);
        platform::SetDelayScale(0.01);
        platform::SetTerminating(false);
        TFAcceptLicense::FirstShow = true;
        TFAcceptLicense::TermsAccepted = false;
        TFSVToolConfig::FirstShow = true;
        start.environment.arguments = {};
        start.environment.showModal = [this](QDialog *d) {
            modalShown << d->objectName();
            return modal ? modal(d) : 1;
        };
        start.environment.relaunch = [this](const QString &path) { relaunched << path; };
        // The machine's own serial ports stay out of a test: a first show
        // would open the first listed, which another run may hold, and keep
        // the hub closed; a test that wants ports lists its own.
        start.environment.serialPorts = [] { return QStringList(); };
        // The 3D library lies beside the program unless a test says otherwise.
        WriteFile("libSkyvane.so", "x");
    }
    void TearDown() override
    {
        startup::DestroyWindows();
        programFolder.reset();
        userFolders.reset();
        platform::SetTerminating(false);
    }

    void WriteFile(const QString &name, const QByteArray &content)
    {
        QFile f(folder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    void Store(const QString &key, const QVariant &v) { platform::OpenSettingsStore()->setValue("Setup/" + key, v); }
    QVariant Stored(const QString &key) { return platform::OpenSettingsStore()->value("Setup/" + key); }

    QTemporaryDir dir;
    QString folder;
    std::optional<PrivateUserFolders> userFolders;
    std::optional<platform::ScopedProgramFolder> programFolder;
    // The start CreateWindows is handed: no parameters, modal windows and
    // relaunches caught.
    startup::ProgramStart start;
    RecordingDialogs dialogs;
    QStringList modalShown;
    QStringList relaunched;
    std::function<int(QDialog *)> modal;
};
