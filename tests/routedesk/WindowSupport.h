#pragma once

// The exchange window against the stand-in service, with scripted dialogs, a
// secret store in memory and the library's settings in a folder of the test.

#include "RoutedeskServer.h"

#include "routedesk/model/StoredLogin.h"
#include "routedesk/model/WplFiles.h"
#include "routedesk/windows/ULogin.h"
#include "routedesk/windows/UMain.h"

#include "platform/Dialogs.h"
#include "../support/ScriptedDialogs.h"
#include "../support/WaitUntil.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <utility>

namespace routedesk_test {

class MemorySecretStore : public routedesk::SecretStore {
public:
    std::optional<QString> Read() override { return secret; }
    bool Write(const QString &s) override
    {
        secret = s;
        return true;
    }
    std::optional<QString> secret;
};

// Scripted dialogs that also keep the folder and name a save dialog proposed,
// and answer the question before the secret goes out over plain http apart
// from every other box (the stand-in service speaks plain http).
class RecordingDialogs : public platform::ScopedScriptedDialogs {
public:
    QStringList proposedSaves;
    int plainAddressQuestions = 0;
    int plainAddressAnswer = platform::IDYES;
    int MessageBox(QWidget *w, const platform::ShownMessage &msg) override
    {
        if (msg.buttons == platform::MB_YESNO && msg.text.contains("is not encrypted (http)")) {
            ++plainAddressQuestions;
            return plainAddressAnswer;
        }
        return ScriptedDialogs::MessageBox(w, msg);
    }
    QString SaveFileName(QWidget *w, const QString &c, const QString &dir, const QString &f, const QString &suffix) override
    {
        proposedSaves.append(dir);
        return ScriptedDialogs::SaveFileName(w, c, dir, f, suffix);
    }
};

// Runs `action` once `ready` holds, from the event loop (also inside another
// window's modal loop).
inline void WhenReady(std::function<bool()> ready, std::function<void()> action, int tries = 250)
{
    QTimer::singleShot(20, [ready, action, tries] {
        if (ready())
            action();
        else if (tries > 0)
            WhenReady(ready, action, tries - 1);
    });
}

// Runs `then` after the next paint of `window` and the calls that the paint
// queued: what the window does upon a paint is done by then.
inline void AfterNextPaint(QWidget *window, std::function<void()> then)
{
    struct PaintWatch : QObject {
        PaintWatch(QWidget *w, std::function<void()> f) : QObject(w), then(std::move(f)) {}
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint && then) {
                // Two hops: the first runs before the calls the paint queues.
                QMetaObject::invokeMethod(this, [this, f = std::exchange(then, nullptr)] {
                    QMetaObject::invokeMethod(this, f, Qt::QueuedConnection);
                }, Qt::QueuedConnection);
            }
            return false;
        }
        std::function<void()> then;
    };
    window->installEventFilter(new PaintWatch(window, std::move(then)));
}

inline QStringList RowTexts(const QTreeWidget *list, int column)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out.append(list->topLevelItem(i)->text(column));
    return out;
}

inline void SelectFile(QTreeWidget *list, const QString &number)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(3) == number)
            list->setCurrentItem(list->topLevelItem(i));
}

class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_GT(server.port, 0);
        routedesk::FirstPaint() = true;
        routedesk::ListSort() = routedesk::SortState();
        routedesk::PlainAddressesConfirmed().clear();
        settings.SetAddresses(server.ScriptAddress());
    }
    void TearDown() override
    {
        window.reset();
    }
    void StoreLogin(const QString &user, const QString &secret)
    {
        settings.Settings().setValue(QStringLiteral("EUserID.Text"), user);
        store.secret = secret;
    }
    // Opens the window as the library does and waits for the first list.
    TFRoutedesk &Open(const QString &caption = QStringLiteral("/missions"))
    {
        window = std::make_unique<TFRoutedesk>(store);
        FRoutedesk = window.get();
        window->FCaptionText = caption;
        window->show();
        return *window;
    }
    // A click on the window, to the end of the requests it starts.
    bool Click(void (TFRoutedesk::*click)())
    {
        (window.get()->*click)();
        return waitUntil([&] { return !window->Busy(); }, 60000);
    }
    bool ListShows(int rows)
    {
        return waitUntil([&] { return !window->Busy() && window->ListView->topLevelItemCount() == rows
                                      && window->BDownload->isEnabled(); });
    }

    RoutedeskServer server{StandardFiles()};
    SettingsFolder settings;
    MemorySecretStore store;
    RecordingDialogs dialogs;
    QTemporaryDir scratch;
    std::unique_ptr<TFRoutedesk> window;
};

} // namespace routedesk_test
