// The hub window's rules that need no board: scope, stored choices, keys,
// version handling.
#include "HubFixture.h"
#include "../support/WaitUntil.h"

#include "hub/windows/ScopeChart.h"
#include "hub/windows/ScopeGraph.h"
#include "../support/WriteFaultInjection.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QThread>
#include <QTimer>

#include <QtTest/QTest>

namespace {
QByteArray debugRecord(std::int16_t base)
{
    QByteArray p(66, '\0');
    p[0] = 0x01;
    for (int i = 0; i < 32; ++i) {
        const std::int16_t v = std::int16_t(base + i);
        p[2 + 2 * i] = char(v & 0xFF);
        p[3 + 2 * i] = char((v >> 8) & 0xFF);
    }
    return p;
}
boardlink::FramePayload framePayload(const QByteArray &b) { return {reinterpret_cast<const std::uint8_t *>(b.constData()), int(b.size())}; }

// The points the chart draws for a series: those its time axis shows and the
// one on either side.
std::vector<std::pair<double, double>> drawnPoints(TFDebug &h, int series)
{
    std::vector<std::pair<double, double>> points;
    for (const QCPGraphData &p : static_cast<hub::ScopeGraph *>(h.Chart1->graph(series))->PointsInView())
        points.push_back({p.key, p.value});
    return points;
}

// The chart as the window paints it.
QImage chartPicture(QCustomPlot *chart)
{
    chart->replot(QCustomPlot::rpImmediateRefresh);
    return chart->grab().toImage();
}

// The same chart drawn by plain graphs holding every point in their own data
// (as a chart given each point as it came), in place of the shown series,
// through QCustomPlot's own buffers.
QImage pictureWithEveryPoint(QCustomPlot *chart, const std::map<int, QCPGraphDataContainer> &every)
{
    auto *scope = dynamic_cast<hub::ScopeChart *>(chart);
    if (scope)
        scope->SetOneOpaqueBuffer(false);
    std::vector<QCPGraph *> plain, hidden;
    const int n = chart->graphCount();
    for (int s = 0; s < n; ++s) {
        QCPGraph *g = chart->graph(s);
        if (!g->visible())
            continue;
        auto *p = new QCPGraph(g->keyAxis(), g->valueAxis());
        p->setPen(g->pen());
        p->setLineStyle(g->lineStyle());
        p->setAdaptiveSampling(g->adaptiveSampling());
        if (auto it = every.find(s); it != every.end())
            *p->data() = it->second;
        g->setVisible(false);
        hidden.push_back(g);
        plain.push_back(p);
    }
    const QImage picture = chartPicture(chart);
    for (QCPGraph *p : plain)
        chart->removeGraph(p);
    for (QCPGraph *g : hidden)
        g->setVisible(true);
    if (scope)
        scope->SetOneOpaqueBuffer(true);
    return picture;
}

// The two pictures alike pixel for pixel, and lines of the shown series in them.
void expectSamePicture(QCustomPlot *chart, const std::map<int, QCPGraphDataContainer> &every, bool lines = true)
{
    const QImage shown = chartPicture(chart), expected = pictureWithEveryPoint(chart, every);
    ASSERT_EQ(shown.size(), expected.size());
    EXPECT_TRUE(shown == expected) << "view " << chart->xAxis->range().lower << ".." << chart->xAxis->range().upper;
    std::set<QRgb> pens;
    for (int s = 0; s < chart->graphCount(); ++s)
        if (chart->graph(s)->visible())
            pens.insert(chart->graph(s)->pen().color().rgb());
    int lit = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            lit += pens.count(shown.pixel(x, y) | 0xFF000000u);
    EXPECT_EQ(lit > 100, lines) << "lines drawn";
}
} // namespace

TEST_F(HubFixture, ActiveSeriesSurvivesARestart)
{
    TFDebug &h = makeHub();
    EXPECT_EQ(h.ActiveSeriesMask(), 0xFFFFu);   // the default
    h.LWert1MouseDown(3, Qt::RightButton, Qt::NoModifier);   // off
    h.GroupBox3Click();                                      // labels show 16..31
    h.LWert1MouseDown(4, Qt::RightButton, Qt::NoModifier);   // channel 20 on
    const quint32 mask = (0xFFFFu & ~(1u << 3)) | (1u << 20);
    EXPECT_EQ(h.ActiveSeriesMask(), mask);
    h.FormCloseQuery();
    hubWindow.reset();
    EXPECT_EQ(makeHub().ActiveSeriesMask(), mask);
    // Ctrl with the right button switches all off.
    hubWindow->LWert1MouseDown(0, Qt::RightButton, Qt::ControlModifier);
    EXPECT_EQ(hubWindow->ActiveSeriesMask(), 0u);
}

TEST_F(HubFixture, ScopePauseKeepsStopClears)
{
    TFDebug &h = makeHub();
    h.BStartClick();
    EXPECT_EQ(h.BStart->text(), "PAUSE");
    for (int i = 0; i < 3; ++i) {
        h.UpdateScopeAxis();
        h.ShowDebugData(framePayload(debugRecord(std::int16_t(-45 + i))));
    }
    EXPECT_EQ(h.SeriesPointCount(0), 3);
    EXPECT_EQ(h.SeriesValue(0, 0), -45);
    h.BStartClick();   // PAUSE
    EXPECT_FALSE(h.ScopeRunning);
    h.BStartClick();   // START continues
    h.UpdateScopeAxis();
    h.ShowDebugData(framePayload(debugRecord(0)));
    EXPECT_EQ(h.SeriesPointCount(0), 4);
    h.BStopClick();
    h.BStartClick();   // START after STOP starts again
    EXPECT_EQ(h.SeriesPointCount(0), 0);
    EXPECT_EQ(h.ScopeSampleIndex, 1);
}

TEST_F(HubFixture, TheChartHoldsThePointsInViewOfTheRecording)
{
    // The chart draws only the recorded points its time axis shows, and
    // after a jump far back it draws what it would with every point; it
    // copies none of them into the graphs' own data.
    TFDebug &h = makeHub();
    h.BStartClick();
    const int samples = 3000;
    for (int i = 0; i < samples; ++i) {
        h.UpdateScopeAxis();
        h.ShowDebugData(framePayload(debugRecord(std::int16_t(i % 1000 - 500))));
    }
    EXPECT_EQ(h.SeriesPointCount(7), samples);
    for (auto [lo, hi] : std::vector<std::pair<double, double>>{{samples - 200.0, double(samples)}, {100.0, 300.0}, {1.5, 50.5}}) {
        SCOPED_TRACE(lo);
        h.Chart1->xAxis->setRange(lo, hi);
        h.Chart1->replot(QCustomPlot::rpImmediateRefresh);
        for (int s : {0, 7, 15}) {
            EXPECT_TRUE(h.Chart1->graph(s)->data()->isEmpty()) << "nothing copied";
            // Sample i has the key i + 2 (the axis steps before each frame);
            // channel s carries the record's value + s.
            std::vector<std::pair<double, double>> expected;
            for (int k = std::max(2, int(std::ceil(lo)) - 1); k <= std::min(samples + 1, int(std::floor(hi)) + 1); ++k)
                expected.push_back({double(k), double((k - 2) % 1000 - 500 + s)});
            EXPECT_EQ(drawnPoints(h, s), expected) << "series " << s;
            // Placed where the axes place them, to the last bit.
            auto *g = static_cast<hub::ScopeGraph *>(h.Chart1->graph(s));
            const QVector<QPointF> pixels = g->PixelsInView();
            ASSERT_EQ(pixels.size(), qsizetype(expected.size()));
            for (qsizetype i = 0; i < pixels.size(); ++i) {
                EXPECT_EQ(pixels[i].x(), h.Chart1->xAxis->coordToPixel(expected[size_t(i)].first));
                EXPECT_EQ(pixels[i].y(), h.Chart1->yAxis2->coordToPixel(expected[size_t(i)].second));
            }
        }
    }
}

TEST_F(HubFixture, AfterAnHourTheChartShowsWhatItWouldWithEveryPoint)
{
    // An hour at the smallest interval; the reference holds every point, as a
    // chart given each point as it came would. The chart draws the points in
    // view and one on either side of them: those and the picture must be the
    // same, whether the view jumps there by the scroll bar, is dragged, or
    // narrows or widens (up to the whole hour, where lines are thinned out).
    TFDebug &h = makeHub();
    h.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&h));
    const std::vector<int> shown = {0, 9, 31};
    for (int s = 0; s < 32; ++s)
        h.SetSeriesActive(s, std::find(shown.begin(), shown.end(), s) != shown.end());
    std::map<int, QCPGraphDataContainer> reference;
    h.BStartClick();
    for (int i = 0; i < 72000; ++i) {
        h.UpdateScopeAxis();
        const std::int16_t base = std::int16_t((i * 37) % 2000 - 1000);
        h.ShowDebugData(framePayload(debugRecord(base)));
        for (int s : shown)
            reference[s].add(QCPGraphData(h.ScopeSampleIndex, base + s));
    }
    h.BStartClick();   // PAUSE: the scroll bar moves the view
    ASSERT_TRUE(h.ChartScrollBar1->isEnabled());
    auto expectSameAsReference = [&](const char *what) {
        SCOPED_TRACE(what);
        h.Chart1->replot(QCustomPlot::rpImmediateRefresh);
        const QCPRange r = h.Chart1->xAxis->range();
        for (int s : shown) {
            const QCPGraphDataContainer &ref = reference[s];
            std::vector<std::pair<double, double>> want;
            for (auto it = ref.findBegin(r.lower), end = ref.findEnd(r.upper); it != end; ++it)
                want.push_back({it->key, it->value});
            ASSERT_FALSE(want.empty());
            EXPECT_EQ(drawnPoints(h, s), want) << "series " << s << " view " << r.lower << ".." << r.upper;
        }
        expectSamePicture(h.Chart1, reference);
    };
    expectSameAsReference("the last 200 samples");
    h.ChartScrollBar1->setValue(36000);
    expectSameAsReference("half an hour back");
    h.ChartScrollBar1->setValue(h.ChartScrollBar1->maximum());
    expectSameAsReference("back at the hour");
    const QCPRange atTheHour = h.Chart1->xAxis->range();
    h.Chart1->xAxis->setRange(atTheHour.lower - 1234.37, atTheHour.upper - 1234.37);   // as a drag leaves it
    expectSameAsReference("dragged back");
    h.SetSeriesActive(9, false);
    expectSamePicture(h.Chart1, reference);
    h.SetSeriesActive(9, true);
    h.SEAnzahlPunkte->setValue(50);
    expectSameAsReference("zoomed in");
    h.SEAnzahlPunkte->setValue(5000);
    expectSameAsReference("zoomed out, thinned");
    h.SEAnzahlPunkte->setValue(72000);
    expectSameAsReference("the whole hour");
    EXPECT_GE(drawnPoints(h, 9).size(), 72000u);
    EXPECT_TRUE(h.Chart1->graph(9)->data()->isEmpty()) << "nothing kept after a thinned draw";
}

TEST_F(HubFixture, AnImportedFileWithGapsDrawsAsAChartHoldingEveryPoint)
{
    // Values a file leaves out or cannot give (unreadable, nan, inf) and
    // fractions: the picture is that of plain graphs holding every point read.
    TFDebug &h = makeHub();
    h.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&h));
    QByteArray csv = "\"Index\";\"A\";\"B\";\"C\"\r\n";
    std::map<int, QCPGraphDataContainer> every;
    for (int line = 1; line <= 600; ++line) {
        const double a = std::sin(line / 17.0) * 300.5, b = (line * 7) % 90 - 45, c = line % 50 < 25 ? 10.25 : -3;
        const bool noA = line % 97 < 5, nanB = line % 61 == 0, infC = line % 151 == 0;
        csv += QByteArray::number(line - 1) + ';' + (noA ? QByteArray("-") : QByteArray::number(a, 'g', 17)) + ';'
               + (nanB ? QByteArray("nan") : QByteArray::number(b)) + ';' + (infC ? QByteArray("inf") : QByteArray::number(c)) + "\r\n";
        if (!noA)
            every[0].add(QCPGraphData(line, double(float(a))));
        // What is no finite number is a gap of its series alone.
        if (!nanB)
            every[1].add(QCPGraphData(line, b));
        if (!infC)
            every[2].add(QCPGraphData(line, c));
    }
    const QString file = dir.filePath("gaps.csv");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(csv);
    f.close();
    dialogs.openNames.push_back(file);
    h.BLoadCSVClick();
    ASSERT_TRUE(waitUntil([&] { return !h.ScopeFileLoading(); }));
    ASSERT_EQ(h.SeriesPointCount(1), every[1].size());
    h.Chart1->yAxis2->setRange(-400, 400);
    for (auto [lo, hi] : std::vector<std::pair<double, double>>{{1, 200}, {150.5, 350.5}, {97, 103}, {-50, 700}, {590, 800}}) {
        SCOPED_TRACE(lo);
        h.Chart1->xAxis->setRange(lo, hi);
        expectSamePicture(h.Chart1, every);
    }
    // Every point before the view, or behind it: a single point, no line.
    for (auto [lo, hi] : std::vector<std::pair<double, double>>{{700, 900}, {-300, -100}}) {
        h.Chart1->xAxis->setRange(lo, hi);
        expectSamePicture(h.Chart1, every, false);
    }
}

TEST_F(HubFixture, ExportAndImportThroughTheWindow)
{
    TFDebug &h = makeHub();
    h.BExportCSVClick();
    ASSERT_TRUE(dialogs.last());
    EXPECT_EQ(dialogs.last()->text, "No data to export.");

    h.BStartClick();
    for (int i = 0; i < 3; ++i) {
        h.UpdateScopeAxis();
        h.ShowDebugData(framePayload(debugRecord(std::int16_t(10 * i))));
    }
    h.BStopClick();
    // Only channels 2 and 5 switched on, export answering "only visible".
    for (int i = 0; i < 32; ++i)
        h.SetSeriesActive(i, i == 2 || i == 5);
    const QString file = dir.filePath("scope.csv");
    dialogs.saveNames.push_back(file);
    dialogs.answers.push_back(platform::IDYES);
    h.BExportCSVClick();
    // Written beside the event loop as well.
    ASSERT_TRUE(waitUntil([&] { return !h.ScopeFileSaving(); }));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("\"Index\";\"Analog2\";\"Analog5\"\r\n0;2;5\r\n1;12;15\r\n2;22;25\r\n"));

    dialogs.openNames.push_back(file);
    h.BLoadCSVClick();
    // The load runs beside the event loop: the click returns before it ends.
    EXPECT_TRUE(h.ScopeFileLoading());
    ASSERT_EQ(h.findChildren<QProgressDialog *>().size(), 1);
    ASSERT_TRUE(waitUntil([&] { return !h.ScopeFileLoading(); }));
    // Its progress goes with the load, before the report.
    EXPECT_TRUE(h.findChildren<QProgressDialog *>().isEmpty());
    EXPECT_EQ(dialogs.last()->text, "3 records loaded.\n0 values skipped.");
    // The file shown from its start.
    EXPECT_EQ(h.Chart1->xAxis->range().lower, 1);
    EXPECT_EQ(h.Chart1->xAxis->range().upper, h.SEAnzahlPunkte->value());
    EXPECT_EQ(h.SeriesTitle(0), "Analog2");
    EXPECT_EQ(h.SeriesTitle(1), "Analog5");
    EXPECT_EQ(h.ActiveSeriesMask(), 0x3u);
    EXPECT_EQ(h.SeriesPointCount(1), 3);
    EXPECT_EQ(h.SeriesValue(1, 2), 25);
    // An import is not stored at close, until the scope runs again.
    h.FormCloseQuery();
    hubWindow.reset();
    EXPECT_NE(makeHub().ActiveSeriesMask(), 0x3u);
}

namespace {
// A file of these bytes, made `size` long when given (sparse: no disk taken).
bool writeFile(const QString &path, const QByteArray &bytes, qint64 size = -1)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && (size < 0 || f.resize(size));
}
} // namespace

// A title from a file is cut beside the chart and whole in its tip: the
// hub's contents stay as wide as they were, its buttons where they were.
TEST_F(HubFixture, ALongScopeTitleWidensNoWindow)
{
    TFDebug &h = makeHub();
    h.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&h));
    // The right edge of the rightmost button, in the hub's own coordinates
    // (a hub larger than the screen scrolls: its contents widen instead).
    const auto rightmost = [&h] {
        // A layout request climbs one parent per pass.
        for (int pass = 0; pass < 20; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        int right = 0;
        for (const QPushButton *b : h.findChildren<QPushButton *>())
            if (b->isVisibleTo(&h))
                right = std::max(right, b->mapTo(&h, QPoint(b->width(), 0)).x());
        return right;
    };
    const int width = h.width();
    const int right = rightmost();
    const QString title = QString(u'W').repeated(1024);
    const QString file = dir.filePath("long.csv");
    ASSERT_TRUE(writeFile(file, "Index;" + title.toLatin1() + "\r\n0;1\r\n1;2\r\n"));
    dialogs.openNames.push_back(file);
    h.BLoadCSVClick();
    ASSERT_TRUE(waitUntil([&] { return !h.ScopeFileLoading(); }));
    ASSERT_EQ(h.SeriesTitle(0), title);
    EXPECT_EQ(rightmost(), right);
    EXPECT_EQ(h.width(), width);
    EXPECT_EQ(h.AnalogNameLabels[0]->text(), title);
    EXPECT_EQ(h.AnalogNameLabels[0]->toolTip(), title);
    EXPECT_EQ(h.ChartListBox1->item(0)->toolTip(), title);
}

TEST_F(HubFixture, AScopeFileOverTheLimitIsRefusedByNameAndLimit)
{
    TFDebug &h = makeHub();
    const QString file = dir.filePath("huge.csv");
    ASSERT_TRUE(writeFile(file, "\"Index\";\"A\"\r\n0;1\r\n", hub::kMaxScopeCsvBytes + 1));
    h.SetSeriesTitle(0, "Kept");
    dialogs.openNames.push_back(file);
    h.BLoadCSVClick();
    ASSERT_TRUE(waitUntil([&] { return !h.ScopeFileLoading(); }));
    ASSERT_TRUE(dialogs.last());
    EXPECT_EQ(dialogs.last()->icon, platform::MsgIcon::Error);
    EXPECT_EQ(dialogs.last()->text, QStringLiteral("The file %1 is larger than a scope export can be (%2 MB, %3 lines).")
                                        .arg(file)
                                        .arg(hub::kMaxScopeCsvBytes / 1000000)
                                        .arg(hub::kMaxScopeCsvRecords));
    EXPECT_EQ(h.SeriesTitle(0), "Kept");
}

// The hub closed while a file loads: the read ends with it, nothing is heard
// afterwards.
TEST_F(HubFixture, ClosingTheHubEndsALoadStillRunning)
{
    TFDebug &h = makeHub();
    const QString file = dir.filePath("long.csv");
    ASSERT_TRUE(writeFile(file, "Index;A;B\n" + QByteArray("1;2;3\n").repeated(2000000)));
    dialogs.openNames.push_back(file);
    h.BLoadCSVClick();
    ASSERT_TRUE(h.ScopeFileLoading());
    hubWindow.reset();
    EXPECT_TRUE(waitForQueuedCalls());
    EXPECT_TRUE(dialogs.messages.empty());
}

// An export over an old file on a disk that fails: the old file stays byte
// for byte, nothing else is left, and the box says the system's reason. So
// it does for Cancel pressed while the new file is synced (seconds on a slow
// card, the bar full), with no box.
TEST_F(HubFixture, AFailedExportKeepsTheOldFileAndSaysWhy)
{
    TFDebug &h = makeHub();
    h.BStartClick();
    h.UpdateScopeAxis();
    h.ShowDebugData(framePayload(debugRecord(7)));
    h.BStopClick();
    QTemporaryDir out;
    const QString file = out.filePath("scope.csv");
    const QByteArray old = "\"Index\";\"Analog0\"\r\n0;1\r\n1;2\r\n";
    const struct {
        WriteFault fault;
        const char *reason;
    } rows[] = {{WriteFaultDiskFull, "No space left on device"}, {WriteFaultWrite, "Input/output error"},
                {WriteFaultFsync, "Input/output error"}, {WriteFaultClose, "Input/output error"},
                {WriteFaultRename, "Input/output error"}, {WriteFaultSlowFsync, nullptr}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.fault);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old);
        f.close();
        dialogs.messages.clear();
        dialogs.saveNames.push_back(file);
        dialogs.answers.push_back(platform::IDNO);
        ArmWriteFault(QFile::encodeName(QFileInfo(out.path()).canonicalFilePath()).constData(), row.fault, 0);
        h.BExportCSVClick();
        if (!row.reason) {
            QProgressDialog *box = h.findChild<QProgressDialog *>();
            ASSERT_TRUE(box);
            ASSERT_TRUE(waitUntil([] { return SlowFsyncsWaiting() > 0; }));
            QPushButton *cancel = box->findChild<QPushButton *>();
            ASSERT_TRUE(cancel);
            cancel->click();
            ReleaseSlowFsync();
        }
        ASSERT_TRUE(waitUntil([&] { return !h.ScopeFileSaving(); }));
        DisarmWriteFault();
        EXPECT_TRUE(waitForQueuedCalls());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), old);
        EXPECT_EQ(QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"scope.csv"});
        if (!row.reason) {
            EXPECT_EQ(dialogs.messages.size(), 1u);   // the question alone
            continue;
        }
        ASSERT_TRUE(dialogs.last());
        EXPECT_TRUE(dialogs.last()->text.contains(QLatin1String(row.reason))) << dialogs.last()->text.toStdString();
        EXPECT_TRUE(dialogs.last()->text.contains(file)) << dialogs.last()->text.toStdString();
    }
}

TEST_F(HubFixture, MotorTestKeys)
{
    TFDebug &h = makeHub();
    QKeyEvent three(QEvent::KeyPress, Qt::Key_3, Qt::NoModifier, "3");
    QApplication::sendEvent(h.ChkMotorTest, &three);
    EXPECT_TRUE(h.ChkMotorTest->isChecked());
    EXPECT_EQ(h.CBMotorAddress->currentIndex(), 3);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_3, Qt::NoModifier, "3");
    QApplication::sendEvent(h.ChkMotorTest, &release);
    EXPECT_FALSE(h.ChkMotorTest->isChecked());

    h.ChkMotorTest->setChecked(true);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(h.Slider_ALLE, &esc);
    EXPECT_FALSE(h.ChkMotorTest->isChecked());
    h.ChkMotorTest->setChecked(true);
    QApplication::sendEvent(h.CBMotorAddress, &esc);
    EXPECT_FALSE(h.ChkMotorTest->isChecked());
    EXPECT_EQ(h.CBMotorAddress->count(), 18);
    EXPECT_EQ(h.CBMotorAddress->itemText(17), "Run ALL");
}

TEST_F(HubFixture, IncompatibleBoardStopsPollingAndKeepsSettingsDisabled)
{
    TFDebug &h = makeHub();
    h.Timer1->start();
    link->LastFrameAddress = 1;
    const QByteArray v = QByteArray::fromHex("02050a03000000000000");
    h.ShowVersionInfo(framePayload(v));
    EXPECT_FALSE(h.Timer1->isActive());
    EXPECT_EQ(h.LCD_Zeile3->Text(), "   INCOMPATIBLE     ");
    EXPECT_FALSE(h.SV_WriteParam->isEnabled());
    // The warning comes once the frame's handler has returned.
    EXPECT_TRUE(dialogs.messages.empty());
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(dialogs.last());
    EXPECT_EQ(dialogs.last()->caption, "WARNING");
    EXPECT_EQ(h.LHBVersion->text(), "V2.05a");
    EXPECT_TRUE(h.State.VersionKnown);

    // A LensBoard is never tested and hides the motor test.
    link->LastFrameAddress = 6;
    dialogs.messages.clear();
    h.ShowVersionInfo(framePayload(QByteArray::fromHex("01000300000000000000")));
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_FALSE(h.PageControl1->isTabVisible(h.PageControl1->indexOf(h.TabSheet10)));
    // Short records are ignored.
    h.State.VersionKnown = false;
    h.ShowVersionInfo(framePayload(v.left(9)));
    EXPECT_FALSE(h.State.VersionKnown);
}

TEST_F(HubFixture, StrayNameFrameHintOnlyOnce)
{
    TFDebug &h = makeHub();
    const QByteArray name(16, 'x');
    h.ShowAnalogLabel('I', framePayload(name));
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Hardware is NOT compatible with Hovra-Tool  - please update...");
    h.ShowAnalogLabel('W', framePayload(name));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(h.State.NextLabelIndex, 0);
    h.ShowAnalogLabel(0, framePayload(QByteArray("  Speed   ")));
    EXPECT_EQ(h.State.NextLabelIndex, 1);
    EXPECT_EQ(h.SeriesTitle(0), "Speed");
    EXPECT_EQ(h.AnalogNameLabels[0]->text(), "Speed");
}

TEST_F(HubFixture, DisplayLampsAndValues)
{
    TFDebug &h = makeHub();
    QByteArray page(80, ' ');
    page[41] = char(0xE1);
    h.ShowDisplayText(framePayload(page));
    EXPECT_EQ(h.LCD_Zeile3->Text().at(1), QChar(0xE4));
    h.ShowDisplayText(framePayload(page.left(79)));   // too short: ignored
    EXPECT_EQ(h.LCD_Zeile3->Text().at(1), QChar(0xE4));

    QByteArray rec = debugRecord(-1);
    rec[0] = 0x05;
    rec[1] = 0x04;
    h.ShowDebugData(framePayload(rec));
    EXPECT_EQ(h.AnalogValueTexts[0], "-1");
    EXPECT_EQ(h.AnalogValueTexts[31], "30");
    EXPECT_EQ(h.AnalogValueLabels[0]->Value(), "-1");
    EXPECT_TRUE(h.StatusLED[0]->Active());
    EXPECT_EQ(h.StatusLED[2]->Color(), QColor(255, 0, 0));
    EXPECT_FALSE(h.StatusLED[1]->Active());
    EXPECT_FALSE(h.BStatusDetails[2]->isHidden());
    h.GroupBox3Click();
    h.ShowDebugData(framePayload(rec));
    EXPECT_EQ(h.AnalogValueLabels[0]->Value(), "15");   // channel 16
    h.ShowDebugData(framePayload(rec.left(65)));            // short: ignored

    // Minimised, the hub keeps the values; restored, it shows the last ones.
    h.showMinimized();
    ASSERT_TRUE(h.isMinimized());
    const QString indicator = h.LRxDaten->Value();
    h.ShowDebugData(framePayload(debugRecord(100)));
    h.ShowDebugData(framePayload(debugRecord(200)));
    EXPECT_EQ(h.AnalogValueTexts[16], "216");
    h.showNormal();
    EXPECT_EQ(h.AnalogValueLabels[0]->Value(), "216");   // channel 16
    EXPECT_EQ(h.AnalogValueLabels[15]->Value(), "231");
    EXPECT_NE(h.LRxDaten->Value(), indicator);
    EXPECT_EQ(h.LRxDaten->Value(), QString(hub::ActivityChar(h.RxActivityStep - 1)));
}

// The analog names are silver, yellow while their series is shown: each
// looks as a label with that colour sheet on the panel's black, after the
// set-up and after every switch.
TEST_F(HubFixture, AnalogNamesLookAsColouredBySheet)
{
    TFDebug &h = makeHub();
    auto picture = [](QLabel &l) {
        QImage image(l.size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        l.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    QWidget panel;
    panel.setFont(h.Panel4->font());
    QLabel sheet(&panel);
    auto expectNamesAsSheets = [&](const char *step) {
        SCOPED_TRACE(step);
        const int first = h.UpperChannelsShown ? 16 : 0;
        for (int i = 0; i < 16; ++i) {
            SCOPED_TRACE(i);
            QLabel *name = h.AnalogNameLabels[size_t(i)];
            ASSERT_TRUE(name);
            sheet.setText(name->text());
            sheet.setStyleSheet(h.SeriesActive(first + i) ? QStringLiteral("color: yellow;") : QStringLiteral("color: silver;"));
            sheet.resize(name->size());
            EXPECT_TRUE(picture(*name) == picture(sheet));
        }
    };
    h.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&h));
    expectNamesAsSheets("set up");
    h.LWert1MouseDown(3, Qt::RightButton, Qt::NoModifier);
    h.LWert1MouseDown(9, Qt::RightButton, Qt::NoModifier);
    expectNamesAsSheets("two switched off");
    h.GroupBox3Click();
    h.LWert1MouseDown(4, Qt::RightButton, Qt::NoModifier);
    expectNamesAsSheets("upper channels, one switched on");
    h.LWert1MouseDown(0, Qt::RightButton, Qt::ControlModifier);
    expectNamesAsSheets("all off");
    h.GroupBox3Click();
    h.LWert1MouseDown(9, Qt::RightButton, Qt::NoModifier);
    expectNamesAsSheets("lower channels, one on again");
    // Renamed: the new names alike.
    h.SetSeriesTitle(9, QStringLiteral("Gyro Nick"));
    h.ChartListBox1Exit();
    expectNamesAsSheets("renamed");
}

TEST_F(HubFixture, ValueAxisFollowsTheSwitchedOnSeries)
{
    TFDebug &h = makeHub();
    h.BStartClick();
    QByteArray rec = debugRecord(1000);            // channel i carries 1000 + i
    rec[2 + 2 * 20] = char(30000 & 0xFF);          // channel 20 (off) far above
    rec[3 + 2 * 20] = char(30000 >> 8);
    h.UpdateScopeAxis();
    h.ShowDebugData(framePayload(rec));
    h.UpdateScopeAxis();
    h.ShowDebugData(framePayload(debugRecord(-500)));
    const auto waitRange = [&](double lower, double upper) {
        // The axis is fitted when the chart is drawn next (at most every 100 ms).
        for (int i = 0; i < 50; ++i) {
            QEventLoop loop;
            QTimer::singleShot(10, &loop, &QEventLoop::quit);
            loop.exec();
            const QCPRange r = h.Chart1->yAxis2->range();
            if (r.lower == lower && r.upper == upper)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(waitRange(-500, 1015));
    h.LWert1MouseDown(4, Qt::RightButton, Qt::NoModifier);   // channel 4 off: no change
    h.GroupBox3Click();
    h.LWert1MouseDown(4, Qt::RightButton, Qt::NoModifier);   // channel 20 on
    EXPECT_TRUE(waitRange(-500, 30000));
    // START after STOP starts the axis afresh with the new points.
    h.BStopClick();
    h.BStartClick();
    h.UpdateScopeAxis();
    h.ShowDebugData(framePayload(debugRecord(7)));
    EXPECT_TRUE(waitRange(7, 27));   // channels 0..15 but 4, and 20
}

TEST_F(HubFixture, EveryPaintTakesTheCaptionAndGsmMode)
{
    bool gsm = false;
    hub::Needs().GsmOn = [&] { return gsm; };
    hub::Needs().MainCaption = [] { return QStringLiteral("Hovra-Tool V2.22a"); };
    TFDebug &h = makeHub();
    h.show();
    h.Timer1->stop();
    h.State.LabelFetchPending = false;
    const auto paint = [&] {
        QPaintEvent e(h.rect());
        QCoreApplication::sendEvent(&h, &e);
    };
    paint();
    EXPECT_EQ(h.windowTitle().toStdString(), "Hovra-Tool V2.22a");
    EXPECT_EQ(h.LVersion->text(), " Hovra-Tool V2.22a");
    gsm = true;
    paint();
    EXPECT_EQ(h.windowTitle().toStdString(), "Hovra-Tool V2.22a (GSM Mode) ");
}

TEST_F(HubFixture, SpinBoardHelpPageUsesTheLanguagePath)
{
    TFDebug &h = makeHub();
    h.LSBVersion->setText("V0.99");
    h.LSBVersionClick();
    EXPECT_TRUE(dialogs.openedUrls.isEmpty());
    h.LSBVersion->setText("V1.02 !!!");
    h.LSBVersionClick();
    ASSERT_EQ(dialogs.openedUrls.size(), 1);
    EXPECT_TRUE(dialogs.openedUrls[0].endsWith(hub::HelpPathText + "spinboard_versions.html")) << dialogs.openedUrls[0].toStdString();
    EXPECT_TRUE(hub::HelpPathText.endsWith("/en/"));
}

TEST_F(HubFixture, HelpPagesOpenOnlyAtAWebAddress)
{
    TFDebug &h = makeHub();
    h.LSBVersion->setText("V1.02");
    platform::TFormStorage("Debug").WriteString("HelpBaseAddress", "file:///tmp/");
    h.LHBVersionClick();
    h.LSBVersionClick();
    EXPECT_TRUE(dialogs.openedUrls.isEmpty());

    platform::TFormStorage("Debug").WriteString("HelpBaseAddress", "https://help.example/");
    h.LHBVersionClick();
    ASSERT_EQ(dialogs.openedUrls.size(), 1);
    EXPECT_EQ(dialogs.openedUrls[0], "https://help.example/firmware.html");
}

namespace {
// The scope's export as the window writes it, all series.
QByteArray exported(TFDebug &h, platform::ScriptedDialogs &d, const QString &path)
{
    d.saveNames.push_back(path);
    d.answers.push_back(platform::IDNO);
    h.BExportCSVClick();
    if (!waitUntil([&] { return !h.ScopeFileSaving(); }))
        return "(still saving)";
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(no file)");
}

// A file that takes long to read and little disk: just under the size limit,
// sparse, with a line end every 250,000 bytes; text where the import looks
// for binary data.
bool writeSlowFile(const QString &path)
{
    QFile f(path);
    const QByteArray text = "Index;A\n" + QByteArray("0;1\n").repeated(25000);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        return false;
    const qint64 size = hub::kMaxScopeCsvBytes - 1000;
    for (qint64 at = 250000; at < size; at += 250000)
        if (!f.seek(at) || f.write("\n") != 1)
            return false;
    return f.resize(size);
}

// Three samples of the board's 32 values, recorded as the scope runs.
void recordThree(TFDebug &h)
{
    h.BStartClick();
    for (int i = 0; i < 3; ++i) {
        h.UpdateScopeAxis();
        h.ShowDebugData(framePayload(debugRecord(std::int16_t(10 * i))));
    }
    h.BStopClick();
}

// A recording of a million samples, as long as an export gets.
void recordMillion(TFDebug &h)
{
    std::array<std::int16_t, hub::ScopeStore::kSeries> v{};
    for (int i = 1; i <= 1000000; ++i) {
        v[size_t(i % 32)] = std::int16_t(i);
        h.ScopeData.Append(i, v);
    }
    h.ScopeSampleIndex = 1000001;
}

// Presses the progress box's Cancel as the end of the job is about to be
// handled: the user's click came in after the thread had finished.
class CancelAtTheEnd : public QObject {
public:
    explicit CancelAtTheEnd(QProgressDialog *box) : m_box(box) {}
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::MetaCall && m_box)
            if (QPushButton *cancel = m_box->findChild<QPushButton *>())
                cancel->click();
        return false;
    }

private:
    QPointer<QProgressDialog> m_box;
};
} // namespace

// The recording stays until a file has taken its place: a cancelled dialog, a
// Cancel in the progress box (also one that comes in as the read ends, before
// its result is taken), a refused or unreadable file, a file of one line and
// files that give no value leave it to export as before, byte for byte.
TEST_F(HubFixture, ARecordingStaysUntilAFileTakesItsPlace)
{
    TFDebug &h = makeHub();
    recordThree(h);
    const QByteArray before = exported(h, dialogs, dir.filePath("before.csv"));
    ASSERT_TRUE(before.startsWith("\"Index\";\"Analog0\""));
    const QString huge = dir.filePath("huge.csv"), one = dir.filePath("one.csv"), slow = dir.filePath("slow.csv");
    ASSERT_TRUE(writeFile(huge, "Index;A\n1;2\n", hub::kMaxScopeCsvBytes + 1));
    ASSERT_TRUE(writeFile(one, "\"Index\";\"A\"\r\n"));
    ASSERT_TRUE(writeSlowFile(slow));
    const QString two = dir.filePath("two.csv");
    ASSERT_TRUE(writeFile(two, "Index;A\n1;2\n2;3\n"));
    // Files that are no recording (each once loaded as an empty one).
    const QString hex = dir.filePath("firmware.hex"), gpx = dir.filePath("track.gpx"), note = dir.filePath("note.txt"),
                  blank = dir.filePath("blank.csv"), binary = dir.filePath("picture.bin");
    ASSERT_TRUE(writeFile(hex, ":100000000C9434000C9446000C9446000C944600A6\r\n:00000001FF\r\n"));
    ASSERT_TRUE(writeFile(gpx, "<?xml version=\"1.0\"?>\n<gpx>\n<trkpt lat=\"52.5\" lon=\"13.4\"/>\n</gpx>\n"));
    ASSERT_TRUE(writeFile(note, "Remember, Tuesday:\ncharge the batteries, 4 packs\nprops 10x4.5\n"));
    ASSERT_TRUE(writeFile(blank, "\"Index\";\"A\"\r\n\r\n"));
    QByteArray bytes(4096, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 97) % 256 == '\r' ? 0 : (i * 97) % 256);
    ASSERT_TRUE(writeFile(binary, bytes));
    enum Cancel { Never, AtOnce, AtTheEnd };   // Cancel in the progress box
    const struct {
        const char *name;
        QString file;   // empty: the dialog cancelled
        Cancel cancel;
        const char *box;
    } rows[] = {
        {"dialog cancelled", {}, Never, nullptr},
        {"progress cancelled", slow, AtOnce, nullptr},
        {"progress cancelled as the read ends", two, AtTheEnd, nullptr},
        {"refused", huge, Never, "is larger than a scope export can be"},
        {"unreadable", dir.path(), Never, "Cannot read"},
        {"one line", one, Never, "0 records loaded."},
        {"firmware HEX", hex, Never, "is not loaded: its first line \":100000000C9434000C9446000C9446000C944600A6\" names no series"},
        {"GPX track", gpx, Never, "names no series"},
        {"a note", note, Never, "is not loaded: none of its 2 lines after the first gives a value"},
        {"a header and a blank line", blank, Never, "none of its 1 lines after the first gives a value"},
        {"binary without a CR", binary, Never, "is not loaded: it holds binary data (byte 0x00 at offset 0)"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        dialogs.messages.clear();
        if (!row.file.isEmpty())
            dialogs.openNames.push_back(row.file);
        h.BLoadCSVClick();
        if (row.cancel == AtOnce) {
            ASSERT_EQ(h.findChildren<QProgressDialog *>().size(), 1);
            QPushButton *cancel = h.findChild<QProgressDialog *>()->findChild<QPushButton *>();
            ASSERT_TRUE(cancel);
            cancel->click();
        }
        CancelAtTheEnd late(h.findChild<QProgressDialog *>());
        auto *load = h.findChild<hub::ScopeCsvLoad *>();
        if (row.cancel == AtTheEnd)
            load->installEventFilter(&late);
        ASSERT_TRUE(waitUntil([&] { return !h.ScopeFileLoading(); }));
        load->removeEventFilter(&late);
        EXPECT_TRUE(waitForQueuedCalls());
        if (row.box) {
            ASSERT_EQ(dialogs.messages.size(), 1u);
            EXPECT_TRUE(dialogs.messages[0].text.contains(QLatin1String(row.box))) << dialogs.messages[0].text.toStdString();
        } else {
            EXPECT_TRUE(dialogs.messages.empty());
        }
        EXPECT_EQ(h.ScopeSampleIndex, 4);
        EXPECT_EQ(exported(h, dialogs, dir.filePath("after.csv")), before);
    }
}

// A file with gaps loaded over a recording of 32 series exports byte for
// byte: no value moves to another line, no column of the recording before
// stays. Nothing shown and "only visible" chosen: nothing is written.
TEST_F(HubFixture, ALoadedFileExportsAsItWasAndNothingToWriteWritesNothing)
{
    TFDebug &h = makeHub();
    recordThree(h);
    const QByteArray file = "\"Index\";\"A\";\"B\"\r\n0;1;10\r\n1;;11\r\n2;3;12\r\n3;4;\r\n4;;\r\n5;6.25;-3\r\n";
    const QString gaps = dir.filePath("gaps.csv");
    ASSERT_TRUE(writeFile(gaps, file));
    dialogs.openNames.push_back(gaps);
    h.BLoadCSVClick();
    ASSERT_TRUE(waitUntil([&] { return !h.ScopeFileLoading(); }));
    ASSERT_TRUE(dialogs.last());
    EXPECT_EQ(dialogs.last()->text, "6 records loaded.\n4 values skipped.");
    EXPECT_EQ(exported(h, dialogs, dir.filePath("again.csv")), file);
    EXPECT_EQ(h.SeriesTitle(2), "Analog2");

    for (int i = 0; i < 32; ++i)
        h.SetSeriesActive(i, false);
    const QString none = dir.filePath("none.csv");
    dialogs.messages.clear();
    dialogs.saveNames.push_back(none);
    dialogs.answers.push_back(platform::IDYES);
    h.BExportCSVClick();
    EXPECT_FALSE(h.ScopeFileSaving());
    ASSERT_EQ(dialogs.messages.size(), 2u);   // the question, then the answer
    EXPECT_EQ(dialogs.messages[1].text, "No series is shown.\nNo data to export.");
    EXPECT_FALSE(QFile::exists(none));
}

// The scope stops at the longest recording a file of it can load, and says
// so; what it recorded exports and loads again.
TEST_F(HubFixture, TheScopeStopsAtTheLongestRecordingItCanLoad)
{
    TFDebug &h = makeHub();
    h.BStartClick();
    std::array<std::int16_t, hub::ScopeStore::kSeries> v{};
    for (int i = 1; i <= hub::kMaxScopeRows; ++i)
        h.ScopeData.Append(i, v, 1);
    h.ScopeSampleIndex = hub::kMaxScopeRows + 1;
    h.UpdateScopeAxis();
    h.ShowDebugData(framePayload(debugRecord(7)));
    EXPECT_EQ(h.ScopeData.Rows(), hub::kMaxScopeRows);
    EXPECT_FALSE(h.ScopeRunning);
    EXPECT_EQ(h.BStart->text(), "START");
    ASSERT_TRUE(waitUntil([&] { return !dialogs.messages.empty(); }));
    EXPECT_TRUE(dialogs.last()->text.startsWith(QStringLiteral("The scope holds %1 samples").arg(hub::kMaxScopeRows)))
        << dialogs.last()->text.toStdString();
    static_assert(hub::kMaxScopeCsvRecords >= hub::kMaxScopeRows);
}

// Closing the hub and switching to the terminal end a load and an export
// still running: the recording stays, no file is left of the export, and
// nothing is shown after but the word that the export was not written.
TEST_F(HubFixture, TheHubGoingEndsItsFileJobs)
{
    const QString slow = dir.filePath("slow.csv");
    ASSERT_TRUE(writeSlowFile(slow));
    QTemporaryDir out;
    const struct {
        const char *name;
        bool terminal;
        bool load;
    } rows[] = {{"closed while loading", false, true}, {"to the terminal while loading", true, true},
                {"closed while saving", false, false}, {"to the terminal while saving", true, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        TFDebug &h = makeHub();
        h.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&h));
        recordMillion(h);
        if (row.load) {
            dialogs.openNames.push_back(slow);
            h.BLoadCSVClick();
            ASSERT_TRUE(h.ScopeFileLoading());
        } else {
            dialogs.saveNames.push_back(out.filePath("scope.csv"));
            dialogs.answers.push_back(platform::IDNO);
            h.BExportCSVClick();
            ASSERT_TRUE(h.ScopeFileSaving());
        }
        dialogs.messages.clear();
        row.terminal ? h.BitBtn4Click() : h.BitBtn5Click();
        EXPECT_FALSE(h.isVisible());
        EXPECT_FALSE(h.ScopeFileLoading() || h.ScopeFileSaving());
        EXPECT_TRUE(h.findChildren<QProgressDialog *>().isEmpty());
        EXPECT_TRUE(waitForQueuedCalls());
        if (row.load) {
            EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0].text.toStdString();
        } else {
            // The export's box may not have shown yet: the end is said.
            ASSERT_EQ(dialogs.messages.size(), 1u);
            EXPECT_TRUE(dialogs.messages[0].text.contains(out.filePath("scope.csv")))
                << dialogs.messages[0].text.toStdString();
        }
        EXPECT_EQ(h.ScopeSampleIndex, 1000001);
        EXPECT_TRUE(QDir(out.path()).isEmpty());
        hubWindow.reset();
    }
}

// The progress box's tick runs no events of its own: a load that ended in
// them deleted the box inside its own update (the box's setValue runs the
// events while a modal box shows).
TEST_F(HubFixture, TheProgressTickRunsNoEventsOfItsOwn)
{
    TFDebug &h = makeHub();
    h.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&h));
    const QString slow = dir.filePath("slow.csv");
    ASSERT_TRUE(writeSlowFile(slow));
    dialogs.openNames.push_back(slow);
    h.BLoadCSVClick();
    auto *load = h.findChild<hub::ScopeCsvLoad *>();
    QProgressDialog *progress = h.findChild<QProgressDialog *>();
    ASSERT_TRUE(load && progress);
    QTimer *tick = progress->findChild<QTimer *>(QStringLiteral("progressTick"));
    ASSERT_TRUE(tick);
    // Shown at once, however fast the machine reads.
    progress->setMinimumDuration(0);
    ASSERT_TRUE(waitUntil([&] { return progress->isVisible() || !h.ScopeFileLoading(); }));
    ASSERT_TRUE(h.ScopeFileLoading()) << "the load ended before its box showed";
    // The next tick has a new value to show.
    const auto reached = [&] { return int(load->Done() * 1000 / std::max<qint64>(1, load->Total())); };
    const int before = progress->value();
    while (reached() == before && load->Done() < load->Total())
        QThread::yieldCurrentThread();
    bool ran = false;
    QMetaObject::invokeMethod(&h, [&ran] { ran = true; }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(tick, "timeout", Qt::DirectConnection);
    EXPECT_FALSE(ran);
    EXPECT_GT(progress->value(), before);
    QPushButton *cancel = progress->findChild<QPushButton *>();
    ASSERT_TRUE(cancel);
    cancel->click();
    ASSERT_TRUE(waitUntil([&] { return !h.ScopeFileLoading(); }));
    EXPECT_TRUE(waitForQueuedCalls());
    EXPECT_TRUE(ran);
}
