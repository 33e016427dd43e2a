// The map window hands the user over to the exchange library and opens the
// mission it hands back: against stand-in libraries, and the real library
// against the stand-in service, driven as a user would.
#include "RoutedeskServer.h"

#include "navigation/model/NavNeeds.h"
#include "navigation/windows/UNav.h"

#include "platform/DataPath.h"
#include "platform/Dialogs.h"
#include "../support/ScriptedDialogs.h"
#include "platform/ProgramFolder.h"

#include "../support/FileDialogs.h"
#include "../support/Named.h"
#include "../support/PrivateUserFolders.h"
#include "../support/WaitUntil.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>
#include <optional>

#include <gtest/gtest.h>

using namespace routedesk_test;

namespace {

template <typename W>
W *Shown(const char *name = nullptr)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *t = qobject_cast<W *>(w); t && t->isVisible() && (!name || w->objectName() == QLatin1String(name)))
            return t;
    return nullptr;
}

// Acts once `ready` holds, from the event loop (inside the library's modal loop).
void WhenReady(std::function<bool()> ready, std::function<void()> act, int tries = 1200)
{
    QTimer::singleShot(25, [ready, act, tries] {
        if (ready())
            act();
        else if (tries > 0)
            WhenReady(ready, act, tries - 1);
    });
}

class HandOver : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        program = dir.filePath("program/");
        missions = dir.filePath("missions");
        QDir().mkpath(program);
        QDir().mkpath(missions);
        nav::Needs().MissionStartFolder = [this] { return missions; };
        nav::Needs().LoadMissionFile = [this](const QString &file) { loaded.append(file); };
    }
    void TearDown() override
    {
        w.reset();
        moved.reset();
    }
    void Open(const char *library)
    {
        ASSERT_TRUE(QFile::copy(QLatin1String(library), program + "libRoutedesk.so"));
        moved.emplace(program);
        w = std::make_unique<TFNav>();
        w->show();
        ASSERT_FALSE(Named<QToolButton>(w.get(), "BRoutedesk")->isHidden());
        ASSERT_TRUE(Named<QAction>(w.get(), "Routedeskinterface")->isVisible());
        EXPECT_EQ(Named<QAction>(w.get(), "Routedeskinterface")->text(), "Route Desk interface...");
        EXPECT_EQ(Named<QToolButton>(w.get(), "BRoutedesk")->toolTip(), "Route Desk interface...");
    }

    QTemporaryDir dir;
    QString program, missions;
    std::optional<platform::ScopedProgramFolder> moved;
    std::unique_ptr<TFNav> w;
    QStringList loaded;
};

void touch(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
}

TEST_F(HandOver, OnlyAnExistingMissionFileIsOpened)
{
    struct Case {
        const char *library;
        const char *file;      // made in the start folder (none: nothing made)
        bool opened;
    } cases[] = {
        {FAKE_ECHO, "mission.wpl", true},
        {FAKE_ECHO, nullptr, false},
        {FAKE_NOTES, "notes.txt", false},
    };
    for (const Case &c : cases) {
        platform::ScopedScriptedDialogs dialogs;
        loaded.clear();
        QFile::remove(program + "libRoutedesk.so");
        for (const char *name : {"mission.wpl", "notes.txt"})
            QFile::remove(missions + '/' + name);
        if (c.file)
            touch(missions + '/' + c.file);
        Open(c.library);
        // The start folder is the list's folder itself.
        Named<QToolButton>(w.get(), "BRoutedesk")->click();
        ASSERT_TRUE(waitUntil([&] { return !loaded.isEmpty() || !dialogs.messages.empty(); })) << c.library;
        if (c.opened) {
            EXPECT_EQ(loaded, QStringList{missions + "/mission.wpl"});
            EXPECT_TRUE(dialogs.messages.empty());
        } else {
            EXPECT_TRUE(loaded.isEmpty());
            ASSERT_EQ(dialogs.messages.size(), 1u);
            EXPECT_TRUE(dialogs.last()->text.startsWith("The Route-Desk interface handed back no mission file"));
        }
        w.reset();
        moved.reset();
    }
}

// The real library: the user gives the addresses and the login in the
// dialog (no settings file edited), lists, downloads, and the mission opens.
class RealLibrary : public HandOver {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HandOver::SetUp());
        ASSERT_GT(server.port, 0);
        settings.SetAddresses(QString(), QString());
        // The stand-in speaks plain http: the user agrees when asked.
        QObject::connect(&agree, &QTimer::timeout, [this] {
            if (auto *box = Shown<QMessageBox>(); box && box->text().contains("is not encrypted (http)")) {
                ++plainQuestions;
                box->button(QMessageBox::Yes)->click();
            }
        });
        agree.start(25);
    }
    void FillLogin(const QString &user)
    {
        WhenReady([] { return Shown<QDialog>("FLogin") != nullptr; }, [this, user] {
            QDialog *d = Shown<QDialog>("FLogin");
            d->findChild<QLineEdit *>("EUserID")->setText(user);
            d->findChild<QLineEdit *>("ESecret")->setText(kKey);
            d->findChild<QLineEdit *>("EServiceScriptAddress")->setText(server.ScriptAddress());
            d->findChild<QLineEdit *>("EServiceWebAddress")->setText("https://desk.example");
            d->findChild<QPushButton *>("OKBtn")->click();
        });
    }
    // Logs in, lists, downloads file 17 and saves it: `name` typed into the
    // save dialog (none: its proposal kept).
    void DownloadSeventeen(std::optional<QString> name)
    {
        saveAs.emplace(std::move(name));
        FillLogin(kUser);
        WhenReady([] { return ListedWindow() != nullptr; }, [] {
            QDialog *rd = ListedWindow();
            auto *list = rd->findChild<QTreeWidget *>("ListView");
            list->setCurrentItem(list->findItems("17", Qt::MatchExactly, 3).value(0));
            rd->findChild<QToolButton *>("BDownload")->click();
        });
    }
    static QDialog *ListedWindow()
    {
        auto *rd = Shown<QDialog>("FRoutedesk");
        auto *list = rd ? rd->findChild<QTreeWidget *>("ListView") : nullptr;
        return list && list->topLevelItemCount() == 3 && rd->isEnabled() && list->findItems("17", Qt::MatchExactly, 3).size() == 1
            ? rd
            : nullptr;
    }

    RoutedeskServer server{StandardFiles()};
    SettingsFolder settings;
    QTimer agree;
    int plainQuestions = 0;
    std::optional<testsupport::FileDialogAnswer> saveAs;
};

TEST_F(RealLibrary, ADownloadOpensInTheMissionList)
{
    const QString target = missions + "/lake.wpl";
    DownloadSeventeen(target);
    Open(ROUTEDESK_LIBRARY);
    Named<QAction>(w.get(), "Routedeskinterface")->trigger();
    ASSERT_TRUE(waitUntil([&] { return !loaded.isEmpty(); }, 60000));
    EXPECT_TRUE(saveAs->Answered());
    EXPECT_EQ(loaded, QStringList{target});
    EXPECT_EQ(server.Stored("17.wpl"), StandardFiles()[0].bytes);
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), StandardFiles()[0].bytes);
    // The addresses the user typed are kept for the next call.
    EXPECT_EQ(settings.Settings().value("ServiceScriptAddress").toString(), server.ScriptAddress());
    EXPECT_EQ(plainQuestions, 1);
}

// The title has quotes, which the dialog would read as a list of names.
TEST_F(RealLibrary, TheProposedNameIsSavedAsItStands)
{
    DownloadSeventeen(std::nullopt);
    Open(ROUTEDESK_LIBRARY);
    Named<QAction>(w.get(), "Routedeskinterface")->trigger();
    ASSERT_TRUE(waitUntil([&] { return !loaded.isEmpty(); }, 60000));
    EXPECT_TRUE(saveAs->Answered());
    EXPECT_EQ(loaded, QStringList{missions + "/Lake _North_ loop.wpl"});
    QFile f(loaded.value(0));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), StandardFiles()[0].bytes);
}

// The library's window runs a modal loop of its own, which the program's
// count does not see by itself: the program marks the call, so the hub's poll
// goes on behind the window when a tick took up the click that opened it.
TEST_F(RealLibrary, TheWindowCountsAsAModalLoopOfTheProgram)
{
    int loopsWhileOpen = -1;
    FillLogin(kUser);
    WhenReady([] { return ListedWindow() != nullptr; }, [&] {
        loopsWhileOpen = platform::ModalLoopsRunning();
        ListedWindow()->close();
    });
    Open(ROUTEDESK_LIBRARY);
    const int before = platform::ModalLoopsRunning();
    Named<QAction>(w.get(), "Routedeskinterface")->trigger();
    ASSERT_TRUE(waitUntil([&] { return loopsWhileOpen >= 0 && !Shown<QDialog>("FRoutedesk"); }, 60000));
    ASSERT_TRUE(waitForQueuedCalls());
    EXPECT_GT(loopsWhileOpen, before);
    EXPECT_EQ(platform::ModalLoopsRunning(), before);
    EXPECT_TRUE(loaded.isEmpty());
}

TEST_F(RealLibrary, ALineLostMidDownloadEndsInOneMessage)
{
    FillLogin("cutdownload");
    int messages = 0;
    bool usable = false;
    WhenReady([] { return ListedWindow() != nullptr; }, [&] {
        QDialog *rd = ListedWindow();
        auto *list = rd->findChild<QTreeWidget *>("ListView");
        list->setCurrentItem(list->findItems("17", Qt::MatchExactly, 3).value(0));
        WhenReady([] {
            auto *box = Shown<QMessageBox>();
            return box && !box->text().contains("(http)");
        }, [&] {
            QMessageBox *box = Shown<QMessageBox>();
            ++messages;
            EXPECT_TRUE(box->text().startsWith("The download failed; no file was saved.")) << box->text().toStdString();
            box->button(QMessageBox::Ok)->click();
            // The window is usable afterwards: the list is still there, then the user closes it.
            WhenReady([] { return ListedWindow() != nullptr; }, [&] {
                usable = true;
                ListedWindow()->close();
            });
        });
        rd->findChild<QToolButton *>("BDownload")->click();
    });
    Open(ROUTEDESK_LIBRARY);
    Named<QAction>(w.get(), "Routedeskinterface")->trigger();
    ASSERT_TRUE(waitUntil([&] { return usable && !Shown<QDialog>("FRoutedesk"); }, 60000));
    ASSERT_TRUE(waitForQueuedCalls());   // a second box would be on its way
    EXPECT_EQ(messages, 1);
    EXPECT_TRUE(loaded.isEmpty());
    EXPECT_TRUE(QDir(missions).entryList(QDir::Files).isEmpty());
}

} // namespace
