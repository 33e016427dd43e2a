// The library as the program uses it: loaded by absolute path, asked for its
// interface version, and called with a modal window that a user drives.
#include "RoutedeskServer.h"

#include "routedesk/RoutedeskExports.h"

#include "../support/FileDialogs.h"
#include "../support/WaitUntil.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QLibrary>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>

#include <gtest/gtest.h>

using namespace routedesk_test;

namespace {

// Acts once `find` returns a widget, from the event loop (the library's
// window runs its own modal loop meanwhile).
template <typename W>
void WhenShown(std::function<W *()> find, std::function<void(W *)> act, int tries = 400)
{
    QTimer::singleShot(25, [find, act, tries] {
        if (W *w = find())
            act(w);
        else if (tries > 0)
            WhenShown<W>(find, act, tries - 1);
    });
}

template <typename W>
W *TopLevel(const char *name)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QLatin1String(name))
            return qobject_cast<W *>(w);
    return nullptr;
}

class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_GT(server.port, 0);
        settings.SetAddresses(server.ScriptAddress());
        lib.setFileName(QStringLiteral(ROUTEDESK_LIBRARY));
        ASSERT_TRUE(QFileInfo(lib.fileName()).isAbsolute());
        ASSERT_TRUE(lib.load()) << lib.errorString().toStdString();
        version = reinterpret_cast<routedesk_api::VersionFunc>(lib.resolve(routedesk_api::VersionName));
        execute = reinterpret_cast<routedesk_api::ExecuteFunc>(lib.resolve(routedesk_api::ExecuteName));
        ASSERT_TRUE(version && execute);
        // The stand-in service speaks plain http: the user agrees to send the
        // secret there when the library asks.
        QObject::connect(&agreeToPlainHttp, &QTimer::timeout, [this] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<QMessageBox *>(w);
                    box && box->isVisible() && box->text().contains("is not encrypted (http)")) {
                    ++plainAddressQuestions;
                    box->button(QMessageBox::Yes)->click();
                }
        });
        agreeToPlainHttp.start(25);
    }
    QString Execute(const QByteArray &caption) { return QString::fromUtf16(execute(caption.constData())); }

    RoutedeskServer server{StandardFiles()};
    SettingsFolder settings;
    QTemporaryDir scratch;
    QLibrary lib;
    routedesk_api::VersionFunc version = nullptr;
    routedesk_api::ExecuteFunc execute = nullptr;
    QTimer agreeToPlainHttp;
    int plainAddressQuestions = 0;
};

TEST_F(LibraryTest, OffersVersionOneAndOnlyItsEntries)
{
    EXPECT_EQ(version(), 1);
    // The library's own units stay inside it.
    EXPECT_EQ(lib.resolve("_ZN11TFRoutedeskC1EP7QWidget"), nullptr);
    EXPECT_EQ(lib.resolve("_ZN8platform5DelayEi"), nullptr);
}

TEST_F(LibraryTest, LoginListDownloadAndTheNextCallRestoresTheLogin)
{
    const QString target = scratch.filePath("lake.wpl");
    // The save dialog gets the name typed into its field.
    const testsupport::FileDialogAnswer saveAs(target);
    // The first call has no login: the user fills the dialog.
    WhenShown<QDialog>([] { return TopLevel<QDialog>("FLogin"); }, [](QDialog *d) {
        d->findChild<QLineEdit *>("EUserID")->setText(kUser);
        d->findChild<QLineEdit *>("ESecret")->setText(kKey);
        d->findChild<QPushButton *>("OKBtn")->click();
    });
    // Then picks the lake file and downloads it.
    WhenShown<QDialog>(
        [] {
            auto *w = TopLevel<QDialog>("FRoutedesk");
            auto *list = w ? w->findChild<QTreeWidget *>("ListView") : nullptr;
            return list && list->topLevelItemCount() == 3 && w->isEnabled() ? w : nullptr;
        },
        [](QDialog *w) {
            EXPECT_EQ(w->windowTitle(), QString::fromUtf8("Route-Desk Interface - /home/pilot/Missionen \xc3\xa4"));
            auto *list = w->findChild<QTreeWidget *>("ListView");
            list->setCurrentItem(list->findItems("17", Qt::MatchExactly, 3).value(0));
            w->findChild<QToolButton *>("BDownload")->click();
        });
    const QString result = Execute("/home/pilot/Missionen \xc3\xa4");
    EXPECT_TRUE(saveAs.Answered());
    EXPECT_EQ(result, target);
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), StandardFiles()[0].bytes);

    // The second call lists at once with the stored login; closed without a
    // download it returns an empty text.
    bool listed = false;
    WhenShown<QDialog>(
        [] {
            auto *w = TopLevel<QDialog>("FRoutedesk");
            auto *list = w ? w->findChild<QTreeWidget *>("ListView") : nullptr;
            return list && list->topLevelItemCount() == 3 && w->isEnabled() ? w : nullptr;
        },
        [&listed](QDialog *w) {
            listed = true;
            w->close();
        });
    EXPECT_EQ(Execute(""), QString());
    EXPECT_TRUE(listed);
    // Asked once in the library's lifetime.
    EXPECT_EQ(plainAddressQuestions, 1);
    EXPECT_FALSE(settings.FileBytes().contains("s3cret"));
}

} // namespace
