// The mission list's exchange with the WayBoard: sending, reading back and
// clearing the board's list, each a job of the list's exchange, and what the
// user is told about it.
#include "UWaypointList.h"
#include "USendPoints.h"

#include "missions/model/MissionFiles.h"
#include "missions/model/MissionsNeeds.h"
#include "missions/model/SendRange.h"

#include "platform/Delay.h"
#include "platform/Dialogs.h"
#include "platform/FirstUse.h"
#include "platform/ProgramFolder.h"
#include "platform/TextFormat.h"
#include "platform/widgets/ModalShow.h"

#include <QAbstractItemDelegate>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableView>

namespace mp = missions;
using missions::ExchangeEnd;
using missions::Tr;

namespace {

// The pause before and after the fly-to target is sent; a wait that returns false was interrupted,
// and the job then reports that end.
constexpr int kFlyToWaitMs = 100;

// Both the text and the caption go through Tr before they are shown, and the box's answer is
// returned.
int showBox(QWidget *owner, const char *text, const char *caption, platform::MsgIcon icon)
{
    return platform::ShowMessage(owner, Tr(QLatin1String(text)), Tr(QLatin1String(caption)), icon);
}

} // namespace

// ---------------------------------------------------------------- handlers

void TFWaypointList::SendWPListClick()
{
    // An empty list sends nothing and leaves the send window's range as it was.
    if (PointCount() == 0)
        return;
    setSendRangeToAll();
    // Inside the job, InJob is true, so SendAllToWayBoard sends instead of queuing itself again.
    Exchange.RunJob(this, [this] { SendAllToWayBoard(); });
}

void TFWaypointList::SendtoWayBoard1Click()
{
    // Made on its first use; its show sets the range to the whole list.
    if (platform::Built(FSendPoints))
        platform::ShowModal(FSendPoints);
}

void TFWaypointList::StartSending(int first, int last)
{
    // The rows are checked only when the job runs, against the list as it is then, not as it was
    // when the send was asked for.
    Exchange.RunJob(this, [this, first, last] { SendToWayBoard(first, last); });
}

void TFWaypointList::ReceiveWPListClick()
{
    // Asked before the board is: a Cancel leaves the list and sends nothing.
    if (Exchange.PortChosen() && !MayReplacePoints(Replacement::WayBoardList))
        return;
    // The question is asked only when a port is chosen; without one, this job returns at once and
    // nothing was asked.
    Exchange.RunJob(this, [this] {
        if (!Exchange.PortChosen())
            return;
        // The board's streams are stopped before its list is read; any other end is reported, and
        // the board is not read.
        const ExchangeEnd end = Exchange.StopStreams();
        if (end != ExchangeEnd::Done) {
            reportEnd(end);
            return;
        }
        // False: the pilot has already been asked, so unsaved points are not written to a file of
        // their own.
        readBoardList(false);
    });
}

void TFWaypointList::DeleteWayBoard1Click()
{
    // No question is asked here; Deleteboth1Click asks before it calls this.
    Exchange.RunJob(this, [this] { ClearWayBoard(); });
}

void TFWaypointList::Deleteboth1Click()
{
    const int answer = platform::ShowMessage(this, Tr(QStringLiteral("Are you sure ?")),
                                             Tr(QStringLiteral("Delete ALL waypoints (in WayBoard and local)")),
                                             platform::MsgIcon::Question, platform::MB_YESNO);
    // Only Yes goes on; No or a closed box changes nothing.
    if (answer != platform::IDYES)
        return;
    // The local list is cleared at once, while the board's clear waits its turn in the exchange
    // queue.
    ClearList();
    DeleteWayBoard1Click();
}

void TFWaypointList::FlyTo1Click()
{
    const int row = CurrentRow();
    // Row 0 (no row chosen) and row 1 send nothing.
    if (row < 2)
        return;
    Exchange.RunJob(this, [this, row] {
        // The row was taken when the job was queued, so the list may have shrunk below it by the
        // time the job runs.
        if (!Exchange.PortChosen() || row > PointCount())
            return;
        const mp::MissionPoint &point = Points()[std::size_t(row - 1)];
        // A bad cell is selected and named, and nothing is sent.
        if (const std::optional<mp::CellFault> fault = mp::CheckTargetRow(point, row)) {
            reportBadCell(*fault);
            return;
        }
        // The target comes from the point; altitude, heading, event flag and auto-trigger are
        // zeroed, and index and status are set to 1.
        mp::WaypointRecord &b = Exchange.PointSendBuffer;
        mp::WriteTargetToRecord(b, point);
        b.Altitude = 0;
        b.Index = 1;
        b.Status = 1;
        b.Heading = 0;
        b.EventFlag = 0;
        b.AutoTrigger = 0;
        // 's' goes out only when the first wait ran its full time; a second wait follows it.
        if (Exchange.Wait(kFlyToWaitMs)) {
            Exchange.SendBuffer('s');
            Exchange.Wait(kFlyToWaitMs);
        }
        // An interruption during either wait is reported; a full run shows nothing.
        if (const std::optional<ExchangeEnd> end = Exchange.Interrupted())
            reportEnd(*end);
    });
}

// ---------------------------------------------------------------- steps

ExchangeEnd TFWaypointList::SendAllToWayBoard()
{
    // Called outside a job, it queues the menu's job and returns Queued; that job calls it again
    // with InJob true.
    if (!Exchange.InJob()) {
        SendWPListClick();
        return ExchangeEnd::Queued;
    }
    if (PointCount() == 0)
        return ExchangeEnd::Done;
    if (!Exchange.PortChosen())
        return ExchangeEnd::NoPort;
    setSendRangeToAll();
    // After the streams stop comes a pause of kStreamStopToSendMs; when the pause is cut short,
    // its end is taken from Interrupted.
    ExchangeEnd end = Exchange.StopStreams();
    if (end == ExchangeEnd::Done && !Exchange.Wait(mp::WaypointExchange::kStreamStopToSendMs))
        end = *Exchange.Interrupted();
    if (end != ExchangeEnd::Done) {
        reportEnd(end);
        return end;
    }
    // The whole list goes out: rows 1..PointCount.
    return SendToWayBoard(1, PointCount());
}

ExchangeEnd TFWaypointList::SendToWayBoard(int first, int last)
{
    if (!Exchange.InJob()) {
        StartSending(first, last);
        return ExchangeEnd::Queued;
    }
    if (!Exchange.PortChosen())
        return ExchangeEnd::NoPort;
    // An interruption already recorded ends the step before the grid or the board is touched.
    if (const std::optional<ExchangeEnd> end = Exchange.Interrupted())
        return *end;
    // A cell being edited counts with what it shows.
    if (QWidget *editor = WPList->indexWidget(WPList->currentIndex())) {
        // commitData and closeEditor are protected slots of the view, so they are called directly
        // through the meta-object: the text is written into the model first, then the editor
        // closes.
        QMetaObject::invokeMethod(WPList, "commitData", Qt::DirectConnection, Q_ARG(QWidget *, editor));
        QMetaObject::invokeMethod(WPList, "closeEditor", Qt::DirectConnection, Q_ARG(QWidget *, editor),
                                  Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    }
    // Example: first 0 and last 250 with 12 points gives 1..12; first 13 with 12 points gives 13 >
    // 12, which ends as Done with nothing sent.
    last = std::min(last, PointCount());
    first = std::max(first, 1);
    if (first > last)
        return ExchangeEnd::Done;

    // Every row of the range is checked before the board's list is touched.
    mp::MissionPoints rows = Points();
    // The check works on a copy of the points; where a heading in the copy differs from the grid's
    // cell, the grid takes it before any fault is reported.
    const mp::RangeCheck check = mp::CheckRowsToSend(rows, first, last);
    for (int r = first; r <= last; ++r)
        if (rows[std::size_t(r - 1)].cells[mp::ColHeading] != Cell(r, mp::ColHeading))
            SetCell(r, mp::ColHeading, rows[std::size_t(r - 1)].cells[mp::ColHeading]);
    // A bad cell wins over a heading fault; either way the board's list stays untouched.
    if (check.fault) {
        reportBadCell(*check.fault);
        return ExchangeEnd::Refused;
    }
    if (check.headingRow) {
        selectCell(check.headingRow, mp::ColHeading);
        platform::ShowMessage(this,
                              platform::FormatText(Tr(QStringLiteral("Heading of point P%d out of range !\n\nAllowed range: P%d - P%d.")),
                                                   {(long long)check.headingRow, (long long)first, (long long)last}),
                              Tr(QStringLiteral("ERROR")), platform::MsgIcon::Error);
        return ExchangeEnd::Refused;
    }

    // The board's list is cleared before sending. A clear that does not end as Done has already
    // been reported by ClearWayBoard.
    ExchangeEnd end = ClearWayBoard();
    if (end != ExchangeEnd::Done)
        return end;
    if (!Exchange.Wait(mp::WaypointExchange::kSettleMs)) {
        reportEnd(*Exchange.Interrupted());
        return *Exchange.Interrupted();
    }
    // The count before the range: for rows 5..9 it is 4.
    CountWaypoints(std::uint8_t(first - 1));
    // Each row the callback gets becomes the current row, and a POI ticks "Use POI".
    end = Exchange.SendRows(rows, first, last, [this, &rows](int row) {
        SetCurrentRow(row);
        if (rows[std::size_t(row - 1)].type == std::uint8_t(mp::PointType::POI))
            ChkPOI->setChecked(true);
    });
    // Every end is passed on; reportEnd says nothing for Done.
    reportEnd(end);
    return end;
}

ExchangeEnd TFWaypointList::ClearWayBoard()
{
    if (!Exchange.InJob()) {
        DeleteWayBoard1Click();
        return ExchangeEnd::Queued;
    }
    // The clear's end is reported here, so callers only pass it on.
    const ExchangeEnd end = Exchange.ClearBoardList();
    reportEnd(end);
    return end;
}

ExchangeEnd TFWaypointList::ReceiveFromWayBoard()
{
    // True, because as a step nobody was asked first.
    return readBoardList(true);
}

ExchangeEnd TFWaypointList::readBoardList(bool keepUnsaved)
{
    if (!Exchange.InJob()) {
        // The queued job calls this again with the same keepUnsaved.
        Exchange.RunJob(this, [this, keepUnsaved] { readBoardList(keepUnsaved); });
        return ExchangeEnd::Queued;
    }
    // Points that could not be kept are not replaced: the board's are dropped.
    bool taken = true;
    // Without keepUnsaved, the list is always cleared. With it, the list is cleared only when the
    // unsaved points were written; otherwise taken stays false and Add drops every record.
    auto replace = [this, keepUnsaved, &taken] {
        taken = !keepUnsaved || keepUnsavedPoints();
        if (taken)
            ClearList();
        return taken;
    };
    mp::ReadBackSink sink;
    // Each restart of the read clears the list again and unticks "Use POI", so records from an
    // earlier start are not kept twice.
    sink.Restart = [this, &replace] {
        if (replace())
            ChkPOI->setChecked(false);
    };
    sink.Add = [this, &taken](const mp::WaypointRecord &record) {
        if (taken)
            addReadBackPoint(record);
    };
    bool complete = false;
    const ExchangeEnd end = Exchange.ReadBoardList(sink, &complete);
    // Only a Done, complete read that replaced the list selects row 1, tells the count and marks
    // the list saved.
    if (end == ExchangeEnd::Done && complete && taken) {
        if (PointCount() > 0)
            SetCurrentRow(1);
        const int count = Exchange.ReadBack.ReceivedCount;
        if (count > 0) {
            platform::ShowMessage(this, platform::FormatText(Tr(QStringLiteral("%d waypoints received.")), {(long long)count}),
                                  Tr(QStringLiteral("Mission Plan")), platform::MsgIcon::Information);
            setSendRangeToAll();
            m_mission->SetWaypointsBefore(0);
        } else {
            showBox(this, "Waypoint list in WayBoard is empty.", "Mission Plan", platform::MsgIcon::Information);
            // An empty board leaves an empty list: replace is run here as well.
            replace();
        }
        // The WayBoard holds what the list now shows: replacing it loses nothing.
        m_mission->MarkSaved();
    }
    // The end is reported in every case, also for a read that was incomplete or not taken.
    reportEnd(end);
    return end;
}

// ---------------------------------------------------------------- helpers

void TFWaypointList::addReadBackPoint(const mp::WaypointRecord &record)
{
    // Only a POI with a nonzero status, while "Use POI" is still unticked, sets the POI ticks.
    const bool firstPoi = !ChkPOI->isChecked() && record.Type == 1 && record.Status != 0;
    const bool poi = record.Type == 1;
    // Positions come in 1e-7 units: 473000000 gives 47.3.
    mp::Needs().SetTargetPoint(record.Latitude / 10000000.0, record.Longitude / 10000000.0);
    // The presets take the point's values, as the user would have set them.
    EHaltTime->setValue(record.HoldTime);
    ERadius->setValue(record.Radius);
    EEvent->setValue(record.EventChannel);
    // A zero first name byte leaves the prefix as it was.
    if (record.Name[0] != 0)
        EPrefix->setText(QString(QChar::fromLatin1(record.Name[0])));
    ESpeed->setValue(record.Speed);
    ECamNick->setValue(record.CamNick);
    EAutoTrigger->setValue(record.AutoTrigger);
    // A POI's altitude is in hundredths and others in tenths: 1234 gives 12.34 or 123.4.
    EAltitude->setValue(record.Altitude / (poi ? 100.0 : 10.0));
    EClimbRate->setValue(record.ClimbRate);
    EHeading->setValue(record.Heading);
    // Record types 1..4 become row types 2..5, and any other type becomes a Waypoint.
    const std::uint8_t type = record.Type >= 1 && record.Type <= 4 ? std::uint8_t(record.Type + 1)
                                                                   : std::uint8_t(mp::PointType::Waypoint);
    const int before = PointCount();
    AddPresetPoint(type);
    // The cells are written only when AddPresetPoint added exactly one row.
    if (PointCount() == before + 1) {
        // The cells hold exactly what the board holds, also beyond the presets' ranges.
        const int row = before + 1;
        const std::pair<int, QString> cells[] = {
            {mp::ColLatitude, mp::ScaledText(record.Latitude, 7)},
            {mp::ColLongitude, mp::ScaledText(record.Longitude, 7)},
            {mp::ColTime, QString::number(record.HoldTime)},
            {mp::ColRadius, QString::number(record.Radius)},
            {mp::ColEvent, QString::number(record.EventChannel)},
            {mp::ColAutoTrigger, QString::number(record.AutoTrigger)},
            {mp::ColClimbRate, QString::number(record.ClimbRate)},
            {mp::ColAltitude, mp::ScaledText(record.Altitude, poi ? 2 : 1)},
            {mp::ColHeading, QString::number(record.Heading)},
            {mp::ColSpeed, QString::number(record.Speed)},
            {mp::ColCamNick, QString::number(record.CamNick)},
        };
        // Only cells whose text differs are written.
        for (const auto &[column, text] : cells)
            if (Cell(row, column) != text)
                SetCell(row, column, text);
    }
    if (firstPoi) {
        ChkPOI->setChecked(true);
        ChkPOICamNick->setChecked(record.EventFlag == 1);
    }
}

bool TFWaypointList::keepUnsavedPoints()
{
    // With nothing to lose, no file is written and the read goes on.
    if (!m_mission->WouldLoseChanges())
        return true;
    QString path;
    QString why;
    const bool kept = writeKeptPlan(path, &why);
    // The status either names the kept file, or says the board was not read, with the reason on a
    // second line.
    LStatus->setText(platform::FormatText(
        Tr(kept ? QStringLiteral("Unsaved points kept in %s")
                : QStringLiteral("Unsaved points could not be written to %s: the WayBoard's list was not read into the list.")),
        {QDir::toNativeSeparators(path)}) + (kept ? QString() : QLatin1Char('\n') + why));
    // The tooltip shows the whole text even where the label cuts it off.
    LStatus->setToolTip(LStatus->text());
    LStatus->show();
    return kept;
}

bool TFWaypointList::writeKeptPlan(QString &path, QString *why)
{
    path = mp::KeptPlanPath(missionsFolder(), QDateTime::currentDateTime());
    if (!mp::WriteKeptPlan(path, Points(), State().MapFileName(), why))
        return false;
    // Once written, the points have a file, so later questions do not ask about them again.
    m_mission->MarkSaved();
    return true;
}

QString TFWaypointList::missionsFolder()
{
    const QString start = State().StartFolder();
    // The start folder is used only when it names an existing directory.
    if (!start.isEmpty() && QFileInfo(start).isDir())
        return start;
    // The folder beside the program is created when it is missing.
    const QString beside = platform::BesideProgramForWrite(QStringLiteral("Missions"));
    QDir().mkpath(beside);
    return beside;
}

void TFWaypointList::reportEnd(ExchangeEnd end)
{
    // Done, Queued, NoPort, Refused and other ends show nothing.
    switch (end) {
    case ExchangeEnd::Timeout:
        showBox(this, "Communication timeout!", "ERROR", platform::MsgIcon::Error);
        break;
    case ExchangeEnd::ListFull:
        showBox(this, "Maximum count of waypoints reached!", "ERROR", platform::MsgIcon::Warning);
        break;
    case ExchangeEnd::LineLost:
        // The box shows only when TakeInterruptReport yields a report.
        if (Exchange.TakeInterruptReport())
            showBox(this, "Connection to the WayBoard lost: the transfer was stopped.", "ERROR", platform::MsgIcon::Error);
        break;
    case ExchangeEnd::Stopped:
        // It also stays silent while the program is ending.
        if (Exchange.TakeInterruptReport() && !platform::Terminating())
            showBox(this, "Transfer with the WayBoard stopped.", "INFORMATION", platform::MsgIcon::Information);
        break;
    default:
        break;
    }
}

void TFWaypointList::reportBadCell(const mp::CellFault &fault)
{
    // The cell is selected first, so it is in view behind the box; the column's name comes from
    // the model's header.
    selectCell(fault.row, fault.column);
    const QString column = PointModel().headerData(fault.column, Qt::Horizontal).toString();
    platform::ShowMessage(this,
                          platform::FormatText(Tr(QStringLiteral("Invalid value in point P%d, column \"%s\": \"%s\"\n\nAllowed: %s.")),
                                               {(long long)fault.row, column, fault.text, fault.allowed}),
                          Tr(QStringLiteral("ERROR")), platform::MsgIcon::Error);
}

void TFWaypointList::setSendRangeToAll()
{
    // Until SetSendRange has been called, there is no range to set.
    if (m_sendRange)
        m_sendRange->SetToAll(PointCount());
}

void TFWaypointList::closeEvent(QCloseEvent *event)
{
    // Closing the list ends its exchange.
    if (Exchange.Busy())
        Exchange.Stop();
    // A running exchange is stopped before the dialog's own close handling runs.
    QDialog::closeEvent(event);
}

void TFWaypointList::keyPressEvent(QKeyEvent *event)
{
    // Esc during an exchange stops it and leaves the list open.
    if (event->key() == Qt::Key_Escape && Exchange.Busy()) {
        // Accepting the key keeps QDialog from handling Esc, which would reject and close the
        // list.
        Exchange.Stop();
        event->accept();
        return;
    }
    // Any other key, and Esc with no exchange running, gets QDialog's usual handling.
    QDialog::keyPressEvent(event);
}
