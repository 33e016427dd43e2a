// Every save dialog of the program, as the pilot meets it: a name typed
// without its extension where the file with it exists. The dialog asks about
// that file by its full name before anything is written; No, then Cancel,
// leave it whole.
#include "StartupFixture.h"

#include "hub/windows/UDebug.h"
#include "missions/windows/UWaypointList.h"
#include "navigation/windows/UNav.h"

#include "../support/FileDialogs.h"
#include "../support/Named.h"
#include "../support/SaveRefusals.h"
#include "../support/WaitUntil.h"

#include <QAction>
#include <QMessageBox>
#include <QPushButton>

#include <functional>

namespace {

// The program's save dialogs and how the pilot opens each.
struct SaveDialog {
    const char *what;
    const char *suffix;
    std::function<void()> open;
};

const SaveDialog kSaveDialogs[] = {
    {"mission list, Save To File", "wpl", [] { startup::Built(FWaypointList)->SaveToFile1->trigger(); }},
    {"mission list, Export to CSV", "csv", [] { startup::Built(FWaypointList)->Export1->trigger(); }},
    {"parameter editor, parameters", "svp", [] { testsupport::Editor().BParamSaveClick(); }},
    {"parameter editor, mixer", "svm", [] { testsupport::Editor().BsaveMixerClick(); }},
    {"hub, scope export", "csv",
     [] {
         FDebug->ScopeSampleIndex = 3;
         FDebug->BExportCSV->click();
     }},
    {"main window, Lens-Board data", "cid", [] { FMain->SaveDialog1.ExecuteSave(FMain); }},
    {"map, raw data log", "log", [] { Named<QAction>(FNav, "Startlogging1")->trigger(); }},
};

// Message boxes scripted as at the start; the save dialogs the real ones.
struct RealSaveDialogs : RecordingDialogs {
    platform::DialogProvider *real = nullptr;
    QString SaveFileName(QWidget *owner, const QString &caption, const QString &folder, const QString &filter,
                         const QString &suffix) override
    {
        return real->SaveFileName(owner, caption, folder, filter, suffix);
    }
};

QMessageBox *ShownBox()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            return box;
    return nullptr;
}

QByteArray Bytes(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class SaveDialogs : public StartupFixture {};

TEST_F(SaveDialogs, ANameTypedWithoutItsExtensionIsAskedAboutByItsFullName)
{
    Store("InstallerVersion", "V2.22a");
    Store("ComPort1.Port", dir.filePath("no-such-tty"));
    ASSERT_TRUE(startup::CreateWindows(start));
    platform::SetDialogProvider(nullptr);
    platform::DialogProvider &qt = platform::Dialogs();
    RealSaveDialogs boxes;
    boxes.real = &qt;
    QDir files(dir.filePath("files"));
    ASSERT_TRUE(files.mkpath("."));

    for (const SaveDialog &c : kSaveDialogs) {
        SCOPED_TRACE(c.what);
        const QString keep = files.filePath(QStringLiteral("keep.") + QLatin1String(c.suffix));
        {
            QFile f(keep);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        QString question;
        bool typed = false, done = false;
        // The question runs its own loop inside the Enter that asked it.
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (QMessageBox *box = ShownBox()) {
                answer.stop();
                question = box->text();
                box->button(QMessageBox::No)->click();
            }
        });
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QPointer<QFileDialog> d = testsupport::ShownFileDialog();
            if (!d)
                return;
            poll.stop();
            answer.start(20);
            typed = testsupport::TypeIntoShownFileDialog(d, files.filePath("keep"));
            answer.stop();
            // Still open after No; without a question it took the name as typed.
            if (d && d->isVisible()) {
                QTest::keyClick(d->focusWidget() ? d->focusWidget() : d.data(), Qt::Key_Escape);
                waitUntil([&] { return !d || !d->isVisible(); }, 30000);
            }
            done = true;
        });
        poll.start(20);
        c.open();
        const bool shown = waitUntil([&] { return done; }, 60000);
        for (const platform::ShownMessage &m : boxes.messages)
            ADD_FAILURE() << "a box instead: " << m.text.toStdString();
        ASSERT_TRUE(shown) << "no save dialog";
        platform::ProcessMessages();
        EXPECT_TRUE(typed);
        EXPECT_EQ(question, QFileInfo(keep).fileName() + " already exists.\nDo you want to replace it?");
        EXPECT_EQ(Bytes(keep), "old");
        EXPECT_EQ(files.entryList(QDir::Files), QStringList{QFileInfo(keep).fileName()});
        QFile::remove(keep);
    }
}

} // namespace
