// A new user's first start: the port chosen (typed, in the terms window or
// the main window) is the port used, whatever other ports come and go, and
// every window lies on the screen.
#include "StartupFixture.h"
#include "FirstUseWindows.h"

#include "PtyPeer.h"
#include "hub/windows/UDebug.h"

#include "platform/PortList.h"
#include "platform/widgets/OnScreen.h"
#include "platform/widgets/PortChooser.h"

#include <QApplication>
#include <QDateTime>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

TEST(PortList, AdaptersFirstLegacyPortsLastNumbersInOrder)
{
    const QStringList machine = {"/dev/ttyS1",        "/dev/ttyS0",    "/dev/ttyUSB10", "/dev/ttyAMA0",
                                 "/dev/ttyUSB2",      "/dev/ttyACM0",  "/dev/ttyS10",   "/dev/ttyS2",
                                 "/dev/serial/by-id/usb-FTDI_FT232R_A50285BI-if00-port0",
                                 "/dev/ttyUSB2",      "/dev/ttyS0"};
    EXPECT_EQ(platform::OrderedPorts(machine),
              QStringList({"/dev/ttyUSB2", "/dev/ttyUSB10", "/dev/ttyACM0",
                           "/dev/serial/by-id/usb-FTDI_FT232R_A50285BI-if00-port0", "/dev/ttyAMA0", "/dev/ttyS0",
                           "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS10"}));
    EXPECT_TRUE(platform::OrderedPorts({}).isEmpty());

    // The stable names of a by-id folder, as full paths; no folder, no names.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QFile::link("/dev/null", dir.filePath("usb-Silicon_Labs_CP2102-if00-port0")));
    ASSERT_TRUE(QFile::link(dir.filePath("gone"), dir.filePath("usb-dangling")));   // listed all the same
    EXPECT_EQ(platform::PortLinksIn(dir.path()),
              QStringList({dir.filePath("usb-Silicon_Labs_CP2102-if00-port0"), dir.filePath("usb-dangling")}));
    EXPECT_TRUE(platform::PortLinksIn(dir.filePath("none")).isEmpty());
}

TEST(PortChooser, TheStoredPathWinsTheIndexIsTheFallback)
{
    struct Case {
        const char *what;
        QString path;
        int index;
        QString chosen;
        int count;
    };
    const QStringList listed = {"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyS0"};
    const Case cases[] = {
        {"listed path, index of another device", "/dev/ttyUSB1", 2, "/dev/ttyUSB1", 3},
        {"typed path not listed: added, never another device", "/tmp/pty-link", 0, "/tmp/pty-link", 4},
        {"adapter out just now: still the choice", "/dev/ttyUSB7", 1, "/dev/ttyUSB7", 4},
        {"no path: the index", "", 2, "/dev/ttyS0", 3},
        {"no path, index -1: no choice", "", -1, "", 3},
        {"no path, index past the list: the current one stays", "", 3, "/dev/ttyUSB1", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QComboBox box;
        box.setEditable(true);
        box.addItems(listed);
        box.setCurrentIndex(1);
        int changes = 0;
        QObject::connect(&box, &QComboBox::currentIndexChanged, [&] { ++changes; });
        platform::SelectStoredPort(&box, c.path, c.index);
        EXPECT_EQ(box.currentText(), c.chosen);
        EXPECT_EQ(box.count(), c.count);
        EXPECT_EQ(changes, 0) << "set from code: no change handler";
    }
}

class FirstStart : public StartupFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartupFixture::SetUp());
        start.environment.serialPorts = [this] {
            ++portListings;
            return machinePorts;
        };
    }
    // The first show without the hub; then the program ends and stores.
    void StartAndEnd(const std::function<void()> &whileRunning = {})
    {
        // Checked today: no online check during these starts.
        Store("LastUpdateCheck", DateTimeToDays(QDateTime::currentDateTime()));
        ASSERT_TRUE(startup::CreateWindows(start));
        FMain->show();
        FMain->TimerStartDebug->stop();
        if (whileRunning)
            whileRunning();
        FMain->close();
    }

    QStringList machinePorts;
    int portListings = 0;   // the machine's ports asked for (each costs a device scan)
};

TEST_F(FirstStart, TheChosenPortIsFoundByItsPathWhenPortsComeAndGo)
{
    sim::PtyPeer peer(dir.filePath("tty"));
    ASSERT_TRUE(peer.Open());
    const QString link = peer.DevicePath();
    // Stored when the list was ttyUSB0, ttyS0 and the typed link (index 2);
    // now a second adapter is in and index 2 is the legacy port. Settings of
    // older versions hold no path beside the index: the port name stands for
    // it, unless they say no port was chosen (-1).
    struct Case {
        const char *what;
        bool pathStored;
        int index;
        QString choice;      // the chooser's text after the first show
        int indexAtExit;
    };
    const Case cases[] = {
        {"path stored", true, 2, link, 3},
        {"older settings", false, 2, link, 3},
        {"older settings, no choice", false, -1, "", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        platform::OpenSettingsStore()->clear();
        Store("InstallerVersion", "V2.22a");
        Store("ComPort1.Port", link);
        Store("ComComboBox1.Tag", c.index);
        if (c.pathStored)
            Store("ComComboBox1.Text", link);
        machinePorts = {"/dev/ttyS0", "/dev/ttyUSB1", "/dev/ttyUSB0"};
        portListings = 0;
        bool connected = false;
        QStringList listed;
        StartAndEnd([&] {
            EXPECT_EQ(portListings, 1) << "the ports are listed once up to the first show";
            connected = FMain->ComPort1.Connected();
            for (int i = 0; i < FMain->ComComboBox1->count(); ++i)
                listed << FMain->ComComboBox1->itemText(i);
            EXPECT_EQ(FMain->PortChoice(), c.choice);
            EXPECT_EQ(FMain->ComPort1.Port(), link) << "the stored name is opened";
        });
        EXPECT_TRUE(connected);
        EXPECT_EQ(listed, QStringList({"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyS0", link}));
        EXPECT_EQ(Stored("ComPort1.Port").toString(), link) << "saved at exit";
        EXPECT_EQ(Stored("ComComboBox1.Text").toString(), c.choice);
        EXPECT_EQ(Stored("ComComboBox1.Tag").toInt(), c.indexAtExit) << "the index, for older versions";
        startup::DestroyWindows();
    }
}

TEST_F(FirstStart, APathTypedInTheTermsWindowIsThePortOfTheFirstStart)
{
    sim::PtyPeer peer(dir.filePath("tty"));
    ASSERT_TRUE(peer.Open());
    // A machine with only a legacy port; nothing stored yet.
    machinePorts = {"/dev/ttyS0"};
    QString preselected;
    modal = [&](QDialog *d) {
        if (d != FAcceptLicense)
            return 1;
        d->show();
        QComboBox *ports = FAcceptLicense->CBComport;
        preselected = ports->currentText();
        EXPECT_NE(ports->lineEdit(), nullptr) << "the port list takes a typed path";
        if (ports->lineEdit())
            ports->lineEdit()->setText(peer.DevicePath());   // typed, no Enter
        FAcceptLicense->Timer1Timer();
        FAcceptLicense->Button1->click();
        return d->result();
    };
    bool connected = false;
    StartAndEnd([&] {
        connected = FMain->ComPort1.Connected();
        EXPECT_EQ(FMain->PortChoice(), peer.DevicePath());
        EXPECT_EQ(FMain->ComPort1.Port(), peer.DevicePath());
    });
    EXPECT_EQ(modalShown, QStringList{"FAcceptLicense"});
    EXPECT_EQ(preselected, "/dev/ttyS0");
    EXPECT_TRUE(dialogs.messages.empty()) << "a typed path is a chosen port";
    EXPECT_TRUE(connected);
    EXPECT_EQ(Stored("ComComboBox1.Text").toString(), peer.DevicePath());
    EXPECT_EQ(Stored("ComPort1.Port").toString(), peer.DevicePath());

    // The next start, with an adapter plugged in before the legacy port,
    // opens the same link, and the terms window of a later version offers it.
    startup::DestroyWindows();
    machinePorts = {"/dev/ttyS0", "/dev/ttyACM0"};
    Store("InstallerVersion", "V1.0");
    TFAcceptLicense::FirstShow = true;
    modalShown.clear();
    StartAndEnd([&] { EXPECT_TRUE(FMain->ComPort1.Connected()); });
    EXPECT_EQ(preselected, peer.DevicePath());
    EXPECT_EQ(FMain->ComComboBox1->itemText(0), "/dev/ttyACM0");
}

QScrollArea *ScrollAreaAround(QWidget *w)
{
    for (QWidget *p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(p))
            return area;
    return nullptr;
}

// Every window of the program: the frame within the screen's available area
// when shown; a window larger than the area scrolls.
TEST_F(FirstStart, EveryWindowLiesWithinTheScreen)
{
    Store("InstallerVersion", "V2.22a");
    Store("ComPort1.Port", dir.filePath("no-such-tty"));
    Store("Left", 5000);   // the main window's place on a screen that is gone
    Store("Top", -400);
    Store("Width", 769);
    Store("Height", 521);
    ASSERT_TRUE(startup::CreateWindows(start));
    // The windows made on their first use too.
    for (const FirstUseWindow &w : FirstUseWindows())
        ASSERT_NE(w.built(), nullptr) << w.name;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize hubNeeds = FDebug->minimumSizeHint();
    const bool hubScrolls = hubNeeds.width() > area.width() || hubNeeds.height() > area.height();
    FMain->show();
    FMain->TimerStartDebug->stop();
    QList<QWidget *> windows{FMain};
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != FMain && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog)
            && w->objectName().startsWith('F'))
            windows << w;
    // Tool windows (the mission list, fly-to, simulator) are not counted here.
    ASSERT_GT(windows.size(), 18);
    for (QWidget *w : windows) {
        SCOPED_TRACE(w->objectName().toStdString());
        w->show();
        platform::ProcessMessages();
        EXPECT_TRUE(area.contains(w->frameGeometry()))
            << w->frameGeometry().x() << "," << w->frameGeometry().y() << " " << w->frameGeometry().width() << "x"
            << w->frameGeometry().height() << " in " << area.width() << "x" << area.height();
        if (w != FMain)
            w->hide();
    }
    // A hub larger than this screen scrolls its lower controls into view; one
    // that fits shows them whole.
    FDebug->show();
    QScrollArea *scroll = ScrollAreaAround(FDebug->BSwitchToHB);
    if (!hubScrolls) {
        for (QWidget *target : std::initializer_list<QWidget *>{FDebug->BSwitchToHB, FDebug->BSwitchToGPS})
            EXPECT_TRUE(area.contains(QRect(target->mapToGlobal(QPoint(0, 0)), target->size())))
                << target->objectName().toStdString();
    } else {
    ASSERT_NE(scroll, nullptr);
    for (QWidget *target : std::initializer_list<QWidget *>{FDebug->BSwitchToHB, FDebug->BSwitchToGPS}) {
        scroll->ensureWidgetVisible(target);
        const QRect onScreen(target->mapToGlobal(QPoint(0, 0)), target->size());
        EXPECT_TRUE(area.contains(onScreen)) << target->objectName().toStdString();
        EXPECT_TRUE(QRect(scroll->viewport()->mapToGlobal(QPoint(0, 0)), scroll->viewport()->size()).contains(onScreen));
    }
    }
    FDebug->hide();

    // A window that fits when shown and grows past the screen's edge once
    // its contents are filled in (the hub on a 1280 x 1024 screen).
    QDialog grows;
    auto *tall = new QWidget;
    tall->setMinimumSize(200, 100);
    (new QVBoxLayout(&grows))->addWidget(tall);
    grows.move(area.topLeft() + QPoint(10, 60));
    grows.show();
    platform::ProcessMessages();
    ASSERT_TRUE(area.contains(grows.frameGeometry()));
    tall->setMinimumSize(area.width() / 2, area.height() + 30);
    platform::ProcessMessages();
    EXPECT_TRUE(area.contains(grows.frameGeometry()))
        << grows.frameGeometry().y() << " " << grows.frameGeometry().height();
    EXPECT_NE(ScrollAreaAround(tall), nullptr);

    // Wrapped while shown, the contents are there at once, not only after
    // the next queued calls (which a modal wait may hold back long).
    QDialog wrapped;
    auto *inside = new QLabel("inside");
    (new QVBoxLayout(&wrapped))->addWidget(inside);
    wrapped.move(area.topLeft() + QPoint(10, 60));
    wrapped.show();
    platform::ProcessMessages();
    inside->setMinimumSize(area.width() / 2, area.height() + 30);
    platform::KeepOnScreen(&wrapped);
    ASSERT_NE(ScrollAreaAround(inside), nullptr);
    EXPECT_TRUE(ScrollAreaAround(inside)->isVisible());
    EXPECT_TRUE(inside->isVisible());

    // A window whose controls are placed by coordinates, taller than the screen.
    QDialog placed;
    auto *low = new QPushButton("low", &placed);
    low->setGeometry(10, area.height() + 40, 80, 24);
    placed.resize(300, area.height() + 80);
    placed.show();
    platform::ProcessMessages();
    EXPECT_TRUE(area.contains(placed.frameGeometry()));
    QScrollArea *around = ScrollAreaAround(low);
    ASSERT_NE(around, nullptr);
    around->ensureWidgetVisible(low);
    EXPECT_TRUE(area.contains(QRect(low->mapToGlobal(QPoint(0, 0)), low->size())));
}

// A window filled in by its first show (the hub adds its value rows then) is
// mapped at its final size, with the new rows shown: not mapped small and
// then grown row by row by queued calls, each a new size for the X server.
struct FillsOnFirstShow : QDialog {
    QWidget *panel = new QWidget;
    QList<QLabel *> rows;
    QLabel *hiddenOnPurpose = nullptr;
    FillsOnFirstShow()
    {
        (new QVBoxLayout(this))->addWidget(panel);
        new QGridLayout(panel);
    }
    void showEvent(QShowEvent *e) override
    {
        QDialog::showEvent(e);
        auto *grid = static_cast<QGridLayout *>(panel->layout());
        for (int i = 0; i < 12; ++i) {
            rows << new QLabel(QStringLiteral("row %1").arg(i), panel);
            rows.last()->setMinimumHeight(20);
            grid->addWidget(rows.last(), i, 0);
        }
        hiddenOnPurpose = new QLabel(QStringLiteral("not now"), panel);
        hiddenOnPurpose->setVisible(false);
        grid->addWidget(hiddenOnPurpose, 12, 0);
        platform::KeepOnScreen(this);
    }
};

TEST(OnScreenPlacement, AWindowFilledByItsFirstShowIsMappedAtItsFinalSize)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    FillsOnFirstShow w;
    w.move(area.topLeft() + QPoint(10, 10));
    w.show();
    const QSize atShow = w.size();
    int shownRows = 0;
    for (QLabel *row : w.rows)
        shownRows += row->isVisible();
    platform::ProcessMessages();
    EXPECT_EQ(shownRows, 12);
    EXPECT_GE(atShow.height(), 12 * 20);
    EXPECT_EQ(w.size(), atShow);
    EXPECT_FALSE(w.hiddenOnPurpose->isVisible());
}

} // namespace
