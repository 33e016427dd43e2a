// The hub's scope: series, value axis, recording, full-size view, CSV files.
#include "UDebug.h"

#include "link/protocol/FrameLink.h"
#include "platform/TextFormat.h"
#include "platform/widgets/ProgramControl.h"

#include "common/translation/MultiLang.h"
#include "platform/DataPath.h"
#include "platform/Delay.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/widgets/SetFromCode.h"

#include <qcustomplot.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

void TFDebug::UpdateScopeAxis()
{
    if (!ScopeReady)
        return;
    if (ScopeRecording && ScopeData.Rows() >= hub::kMaxScopeRows) {
        stopFullRecording();
        return;
    }
    if (ScopeRecording)
        ++ScopeSampleIndex;
    const QCPRange r = Chart1->xAxis->range();
    if (ScopeSampleIndex > r.upper) {
        const double max = ScopeSampleIndex - 1;
        const int shown = SEAnzahlPunkte->value();
        setAxis(shown < max ? max - shown : r.lower, max);
    }
}

void TFDebug::stopFullRecording()
{
    // A longer recording could not be loaded again, and would take the
    // memory without end. Said after the frame's handler has returned.
    BStopClick();
    QMetaObject::invokeMethod(this, [this] {
        platform::ShowMessage(this,
                              platform::FormatText(tr_("The scope holds %d samples, as many as a file of it can load.\n"
                                                       "The recording stopped: export it, then START a new one."),
                                                   {(long long)hub::kMaxScopeRows}),
                              tr_("INFORMATION"), platform::MsgIcon::Information);
    }, Qt::QueuedConnection);
}

void TFDebug::setAxis(double min, double max)
{
    Chart1->xAxis->setRange(min, max);
    scheduleReplot();
}

void TFDebug::fitValueAxis()
{
    ValueRange all;
    for (int i = 0; i < Chart1->graphCount() && i < 32; ++i) {
        const ValueRange &r = m_valueRange[size_t(i)];
        if (!r.any || !Chart1->graph(i)->visible())
            continue;
        all.Add(r.min);
        all.Add(r.max);
    }
    if (!all.any)
        return;
    if (all.min == all.max) {
        all.min -= 1;
        all.max += 1;
    }
    Chart1->yAxis2->setRange(all.min, all.max);
}

void TFDebug::scheduleReplot()
{
    // The chart is drawn at most about every kReplotMs however fast the data come.
    if (m_replotTimer->isActive())
        return;
    const qint64 since = m_sinceReplot.isValid() ? m_sinceReplot.elapsed() : qint64(kReplotMs);
    m_replotTimer->start(int(std::max<qint64>(0, kReplotMs - since)) + kReplotLateMs);
}

void TFDebug::replotIfDue()
{
    if (m_replotTimer->isActive() && (!m_sinceReplot.isValid() || m_sinceReplot.elapsed() >= kReplotMs - kReplotEarlyMs))
        replotNow();
}

void TFDebug::replotNow()
{
    m_replotTimer->stop();
    m_sinceReplot.start();
    fitValueAxis();
    // A hidden or minimised hub draws nothing; its chart catches up when shown.
    if (!Chart1->isVisible() || isMinimized()) {
        m_replotWhenShown = true;
        return;
    }
    m_replotWhenShown = false;
    // Drawn into the chart's buffer now; the window paints it with whatever
    // else changed in the same pass.
    Chart1->replot(QCustomPlot::rpRefreshHint);
}

QString TFDebug::SeriesTitle(int i) const { return Chart1->graphCount() > i ? Chart1->graph(i)->name() : QString(); }

void TFDebug::SetSeriesTitle(int i, const QString &title)
{
    if (i < 0 || i >= Chart1->graphCount())
        return;
    Chart1->graph(i)->setName(title);
    if (QListWidgetItem *item = ChartListBox1->item(i)) {
        m_fillingList = true;
        item->setText(title);
        item->setToolTip(title);
        m_fillingList = false;
    }
}

bool TFDebug::SeriesActive(int i) const { return i >= 0 && i < Chart1->graphCount() && Chart1->graph(i)->visible(); }

void TFDebug::SetSeriesActive(int i, bool on)
{
    if (i < 0 || i >= Chart1->graphCount())
        return;
    Chart1->graph(i)->setVisible(on);
    if (QListWidgetItem *item = ChartListBox1->item(i)) {
        m_fillingList = true;
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        m_fillingList = false;
    }
    scheduleReplot();
}

int TFDebug::SeriesPointCount(int i) const
{
    return i >= 0 && i < Chart1->graphCount() && i < hub::ScopeStore::kSeries ? ScopeData.PointCount(i) : 0;
}

double TFDebug::SeriesValue(int i, int point) const { return ScopeData.Value(i, point); }

quint32 TFDebug::ActiveSeriesMask() const
{
    quint32 mask = 0;
    for (int i = 0; i < Chart1->graphCount() && i < 32; ++i)
        if (Chart1->graph(i)->visible())
            mask |= 1u << i;
    return mask;
}

bool TFDebug::seriesRecorded(int i) const
{
    // Out of the legend only after a load, for the series the file lacks.
    const QVariant inLegend = Chart1->graph(i)->property("inLegend");
    return !inLegend.isValid() || inLegend.toBool();
}

void TFDebug::refreshSeriesList()
{
    m_fillingList = true;
    for (int i = 0; i < Chart1->graphCount() && i < ChartListBox1->count(); ++i) {
        QListWidgetItem *item = ChartListBox1->item(i);
        item->setText(Chart1->graph(i)->name());
        item->setToolTip(Chart1->graph(i)->name());
        item->setCheckState(Chart1->graph(i)->visible() ? Qt::Checked : Qt::Unchecked);
        item->setHidden(!seriesRecorded(i));
    }
    m_fillingList = false;
}

void TFDebug::UpdateAnalogNameLabels()
{
    const int first = UpperChannelsShown ? 16 : 0;
    for (int b = first; b < first + 16 && b < Chart1->graphCount(); ++b)
        if (QLabel *l = AnalogNameLabels[size_t(b - first)]) {
            const QColor color = SeriesActive(b) ? kActiveNameColor : kNameColor;
            if (l->palette().color(QPalette::WindowText) != color)
                setLabelColor(l, color);
        }
    ChartListBox1->update();
}

void TFDebug::showLastValues()
{
    // What the debug records left while the hub was minimised.
    const int first = UpperChannelsShown ? 16 : 0;
    for (int i = 0; i < 16; ++i)
        if (hub::ValueLabel *label = AnalogValueLabels[size_t(i)]; label && !AnalogValueTexts[first + i].isEmpty())
            label->SetValue(AnalogValueTexts[first + i]);
    if (RxActivityStep > 0)
        LRxDaten->SetValue(hub::ActivityChar(RxActivityStep - 1));
}

void TFDebug::setLabelColor(QLabel *label, const QColor &color)
{
    // A palette colour, not a style sheet: the values repaint with every
    // debug record, a style sheet is looked up on every paint, and setting
    // one polishes the label anew.
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
}

void TFDebug::ChartListBox1Exit()
{
    const int first = UpperChannelsShown ? 16 : 0;
    for (int i = 0; i < 16; ++i)
        if (AnalogNameLabels[size_t(i)])
            AnalogNameLabels[size_t(i)]->SetWholeText(SeriesTitle(first + i));
    UpdateAnalogNameLabels();
}

void TFDebug::GroupBox3Click()
{
    UpperChannelsShown = !UpperChannelsShown;
    const int first = UpperChannelsShown ? 16 : 0;
    for (int i = 0; i < 16; ++i) {
        if (AnalogNameLabels[size_t(i)])
            AnalogNameLabels[size_t(i)]->SetWholeText(SeriesTitle(first + i));
        if (AnalogValueLabels[size_t(i)])
            setLabelColor(AnalogValueLabels[size_t(i)], valueColor(first + i));
    }
    UpdateAnalogNameLabels();
}

void TFDebug::LWert1MouseDown(int tag, Qt::MouseButton button, Qt::KeyboardModifiers mods)
{
    const int channel = tag + (UpperChannelsShown ? 16 : 0);
    if (button == Qt::RightButton && (mods & Qt::ControlModifier)) {
        for (int i = 0; i < 32; ++i)
            SetSeriesActive(i, false);
    } else if (button == Qt::RightButton && channel >= 0 && channel < 32) {
        SetSeriesActive(channel, !SeriesActive(channel));
    }
    UpdateAnalogNameLabels();
}

void TFDebug::BStartClick()
{
    if (BStart->text() == tr_("START")) {
        ScopeRecording = true;
        if (!StoreActiveSeries) {
            State.NextLabelIndex = 0;
            State.LabelFetchPending = true;
            StoreActiveSeries = true;
        }
        if (ScopeClearOnStart) {
            ScopeSampleIndex = 1;
            ScopeData.Clear();
            for (int i = 0; i < Chart1->graphCount(); ++i)
                Chart1->graph(i)->setProperty("inLegend", true);
            m_valueRange.fill({});
            refreshSeriesList();
        }
        const int n = SEAnzahlPunkte->value();
        if (n < ScopeSampleIndex)
            setAxis(ScopeSampleIndex - n, ScopeSampleIndex);
        else
            setAxis(1, n);
        ScopeRunning = true;
        ChartScrollBar1->setEnabled(false);
        ChartScrollBar1->setRange(1, ScopeSampleIndex + 1);
        ChartScrollBar1->setValue(ScopeSampleIndex + 1);
        BStart->setText(tr_("PAUSE"));
    } else {
        ScopeRecording = false;
        BStart->setText(tr_("START"));
        platform::ProcessMessages();
        ScopeRunning = false;
        ChartScrollBar1->setRange(1, ScopeSampleIndex + 1);
        ChartScrollBar1->setValue(ScopeSampleIndex + 1);
        ChartScrollBar1->setEnabled(true);
        ScopeClearOnStart = false;
    }
}

void TFDebug::BStopClick()
{
    ScopeRunning = false;
    ChartScrollBar1->setRange(1, ScopeSampleIndex);
    ChartScrollBar1->setValue(ScopeSampleIndex);
    ChartScrollBar1->setEnabled(true);
    ScopeClearOnStart = true;
    BStart->setText(tr_("START"));
    ScopeRecording = false;
}

void TFDebug::SEAnzahlPunkteChange()
{
    if (ScopeRunning || !Chart1)
        return;
    const int n = SEAnzahlPunkte->value();
    const double max = Chart1->xAxis->range().upper;
    if (n > max)
        setAxis(1, n);
    else
        setAxis(max - n, max);
}

void TFDebug::Chart1DblClick()
{
    const bool full = Panel1->isVisible();
    Panel1->setVisible(!full);
    BFullScreen->setVisible(full);
}

void TFDebug::BFullScreenClick()
{
    Panel1->setVisible(true);
    BFullScreen->setVisible(false);
}

void TFDebug::BExportCSVClick()
{
    if (m_csvLoad->Running() || m_csvSave->Running())
        return;
    if (ScopeSampleIndex < 2) {
        platform::ShowMessage(this, tr_("No data to export."), tr_("ERROR"), platform::MsgIcon::Error);
        return;
    }
    const quint64 shown = m_hidden;
    const QString name = platform::Dialogs().SaveFileName(this, QString(), QString(), QStringLiteral("*.csv;;*.*"),
                                                          QStringLiteral("csv"));
    if (name.isEmpty())
        return;
    const bool onlyActive = platform::ShowMessage(this, tr_("Save only active/visible data ? \nYES: only visible\nNO: all data"),
                                                  tr_("Export CSV..."), platform::MsgIcon::Question, platform::MB_YESNO)
                            == platform::IDYES;
    // The boxes are waits: a load or an export may have started inside
    // them, or the hub gone.
    if (m_csvLoad->Running() || m_csvSave->Running() || m_hidden != shown)
        return;
    // All data is the series of the recording: after a load, those of the
    // file, none of an earlier one.
    std::vector<hub::ScopeExportColumn> columns;
    for (int i = 0; i < Chart1->graphCount(); ++i) {
        if (onlyActive ? !SeriesActive(i) : !seriesRecorded(i))
            continue;
        columns.push_back({SeriesTitle(i), i < hub::ScopeStore::kSeries ? i : -1});
    }
    if (hub::ScopeExportLines(ScopeData, columns) == 0) {
        platform::ShowMessage(this, onlyActive ? tr_("No series is shown.\nNo data to export.") : tr_("No data to export."),
                              tr_("ERROR"), platform::MsgIcon::Error);
        return;
    }
    // Written from a copy while the scope goes on; the new file takes the
    // old one's place only once it is whole.
    m_csvSave->Start(name, ScopeData.Copy(), std::move(columns));
    showFileProgress(m_csvSave, platform::FormatText(tr_("Saving %s ..."), {QFileInfo(name).fileName()}),
                     tr_("Export (.csv)"));
}

void TFDebug::csvSaved()
{
    delete m_csvProgress.data();
    const QString name = m_csvSave->Path();
    const hub::ScopeExport result = m_csvSave->TakeResult();
    if (result.status == hub::ScopeExport::Failed)
        platform::ShowMessage(this, tr_("Can't write %1\n%2").arg(name, result.error), tr_("ERROR"), platform::MsgIcon::Error);
}

void TFDebug::BLoadCSVClick()
{
    if (m_csvLoad->Running() || m_csvSave->Running())
        return;
    // The recording stays until a file has taken its place: a cancelled
    // dialog, a refused file or a failed read leave it as it was.
    const quint64 shown = m_hidden;
    const QString file = platform::Dialogs().OpenFileName(this, QString(), QString(), QStringLiteral("*.csv;;*.*"));
    if (file.isEmpty() || m_csvLoad->Running() || m_csvSave->Running() || m_hidden != shown)
        return;
    m_csvLoad->Start(file);
    showFileProgress(m_csvLoad, platform::FormatText(tr_("Loading %s ..."), {QFileInfo(file).fileName()}),
                     tr_("Load (.csv)"));
}

void TFDebug::showFileProgress(hub::ScopeFileJob *job, const QString &text, const QString &title)
{
    // A large file shows how far it got; the window, the link and the logs
    // go on meanwhile, and Cancel leaves the scope and the files as they were.
    auto *progress = new QProgressDialog(text, tr_("Cancel"), 0, 1000, this);
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(500);
    progress->setWindowTitle(title);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    connect(progress, &QProgressDialog::canceled, job, &hub::ScopeFileJob::Cancel);
    // The tick moves the bar itself: the box's setValue runs the pending
    // events while a modal box shows, and the end of the job among them
    // would delete the box inside its own update.
    auto *bar = new QProgressBar;
    bar->setRange(0, 1000);
    progress->setBar(bar);
    // Shows the box once the job has run its minimum duration.
    progress->setValue(0);
    auto *tick = new QTimer(progress);
    tick->setObjectName(QStringLiteral("progressTick"));
    connect(tick, &QTimer::timeout, bar, [job, bar] {
        const platform::DataPathHandler inHandler("a file job's progress (TFDebug::showFileProgress)");
        if (const qint64 total = job->Total(); total > 0)
            bar->setValue(int(std::min<qint64>(1000, job->Done() * 1000 / total)));
    });
    tick->start(100);
    m_csvProgress = progress;
}

void TFDebug::endFileJobs()
{
    m_csvLoad->Stop();
    m_csvSave->Stop();
    delete m_csvProgress.data();
}

void TFDebug::csvLoaded()
{
    // Gone before the report's box: a dialog left to a later deletion would
    // show itself again while the box's own loop runs.
    delete m_csvProgress.data();
    const QString file = m_csvLoad->Path();
    hub::ScopeValueSpans spans;
    hub::ScopeImport im = m_csvLoad->TakeResult(&spans);
    switch (im.status) {
    case hub::ScopeImport::Cancelled:
        return;
    case hub::ScopeImport::TooLarge:
        platform::ShowMessage(this,
                              platform::FormatText(tr_("The file %s is larger than a scope export can be (%d MB, %d lines)."),
                                                   {file, (long long)(hub::kMaxScopeCsvBytes / 1000000),
                                                    (long long)hub::kMaxScopeCsvRecords}),
                              tr_("ERROR"), platform::MsgIcon::Error);
        return;
    case hub::ScopeImport::Unreadable:
        platform::ShowMessage(this, platform::FormatText(tr_("Cannot read %s: %s"), {file, im.error}), tr_("ERROR"),
                              platform::MsgIcon::Error);
        return;
    case hub::ScopeImport::NoRecording:
        platform::ShowMessage(this,
                              platform::FormatText(tr_("%s is not loaded: %s.\nThe scope keeps its recording."),
                                                   {file, im.error}),
                              tr_("ERROR"), platform::MsgIcon::Error);
        return;
    case hub::ScopeImport::TooFewLines:
    case hub::ScopeImport::Ok:
        break;
    }
    if (im.enoughLines()) {
        BStopClick();
        StoreActiveSeries = false;
        for (int i = 0; i < Chart1->graphCount(); ++i) {
            QCPGraph *g = Chart1->graph(i);
            const bool taken = i < im.titles.size();
            g->setProperty("inLegend", taken);
            g->setVisible(taken);
            // A series the file does not hold keeps no title of an earlier one.
            SetSeriesTitle(i, taken ? im.titles[i] : QStringLiteral("Analog%1").arg(i));
        }
        UpdateAnalogNameLabels();
        m_valueRange.fill({});
        const int series = std::min<int>(Chart1->graphCount(), hub::ScopeStore::kSeries);
        for (int i = 0; i < series; ++i)
            if (const hub::ScopeValueSpan &span = spans[size_t(i)]; span.any) {
                m_valueRange[size_t(i)].Add(span.min);
                m_valueRange[size_t(i)].Add(span.max);
            }
        ScopeData = std::move(im.points);
        ScopeSampleIndex = 1 + im.records;
    }
    // A file of fewer than two lines replaces nothing and reports nothing loaded.
    const int shown = SEAnzahlPunkte->value();
    setAxis(1, shown);
    fitValueAxis();
    {
        // The bar stands at the axis' end, as its moves set it; set here, it
        // leaves the axis at the start of the file.
        const QSignalBlocker quiet(ChartScrollBar1);
        ChartScrollBar1->setRange(1, std::max(1, ScopeSampleIndex - 1));
        ChartScrollBar1->setValue(shown);
    }
    ChartScrollBar1->setEnabled(true);
    const QString report = platform::FormatText(tr_("%d records loaded.\n%d values skipped."),
                                                {(long long)(im.enoughLines() ? im.records : 0),
                                                 (long long)(im.enoughLines() ? im.skipped : 0)});
    platform::ShowMessage(this, report,
                          tr_("INFORMATION"), platform::MsgIcon::Information);
    refreshSeriesList();
    ChartListBox1Exit();
}
