/*
 * Shows a dialog where the user picks the first and last waypoint indices to send to the WayBoard.
 * The edits' bounds follow the waypoint count: on every show they reset to the whole list, and
 * they also reset when the followed SendRange emits SetAll. While visible, a one-second timer
 * keeps raising the window. The send button hides and closes the dialog, then hands the range to
 * the waypoint list window's StartSending.
 */
#include "USendPoints.h"

#include "NavCommandLook.h"

#include "UWaypointList.h"

#include "common/translation/MultiLang.h"
#include "missions/model/SendRange.h"
#include "platform/widgets/OnScreen.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <utility>

TFSendPoints *FSendPoints = nullptr;

namespace {

// Period, in milliseconds, for re-raising and activating the dialog while it is shown.
constexpr int kFrontMs = 1000;

// A value typed beyond the edit's range becomes its bound.
void keepInRange(QSpinBox *edit)
{
    bool ok = false;
    const int typed = edit->cleanText().toInt(&ok);
    if (!ok)
        return;
    edit->setValue(std::clamp(typed, edit->minimum(), edit->maximum()));
}

} // namespace

TFSendPoints::TFSendPoints(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FSendPoints");
    setWindowTitle(QStringLiteral("Send to WayBoard"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint);

    auto *outer = new QVBoxLayout(this);
    auto *range = new QHBoxLayout;
    auto *index = new QLabel(QStringLiteral("Index"), this);
    index->setObjectName("Label1");
    EStartPoint = new QSpinBox(this);
    EStartPoint->setObjectName("EStartPoint");
    auto *between = new QLabel(QStringLiteral("..."), this);
    between->setObjectName("Label2");
    EEndPoint = new QSpinBox(this);
    EEndPoint->setObjectName("EEndPoint");
    for (QSpinBox *edit : {EStartPoint, EEndPoint}) {
        // Both edits start at 1..1 until a waypoint count is known.
        edit->setRange(1, 1);
        edit->setAlignment(Qt::AlignRight);
        edit->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    }
    range->addWidget(index);
    range->addWidget(EStartPoint, 1);
    range->addWidget(between);
    range->addWidget(EEndPoint, 1);
    outer->addLayout(range);
    BStartSending = new QPushButton(QStringLiteral("Send to WayBoard"), this);
    BStartSending->setObjectName("BStartSending");
    outer->addWidget(BStartSending);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(kFrontMs);
    connect(Timer1, &QTimer::timeout, this, &TFSendPoints::Timer1Timer);
    connect(EStartPoint, &QSpinBox::editingFinished, this, &TFSendPoints::EStartPointError);
    connect(EEndPoint, &QSpinBox::editingFinished, this, &TFSendPoints::EEndPointError);
    connect(BStartSending, &QPushButton::clicked, this, &TFSendPoints::BStartSendingClick);

    missions::ApplyDarkLook(this);
    if (TMultiLang *tr = ProgramTranslator())
        tr->TranslateForm(this);
    platform::FixSizeForContents(this, QSize(244, 91));
}

// A repeat call with the same range does nothing, so SetAll is connected once per range. A count
// the range already holds is applied at once.
void TFSendPoints::FollowRange(const missions::SendRange &range)
{
    if (m_range == &range)
        return;
    m_range = &range;
    if (range.LastCount())
        SetRangeToAll(*range.LastCount());
    connect(&range, &missions::SendRange::SetAll, this, &TFSendPoints::SetRangeToAll);
}

void TFSendPoints::SetRangeToAll(int count)
{
    // A count of 0 still gives rows 1, so both edits stay at 1. A count of 12 gives 1..12, with
    // start 1 and end 12.
    const int rows = std::max(count, 1);
    EStartPoint->setRange(1, rows);
    EStartPoint->setValue(1);
    EEndPoint->setRange(1, rows);
    EEndPoint->setValue(rows);
}

void TFSendPoints::EStartPointError() { keepInRange(EStartPoint); }

void TFSendPoints::EEndPointError() { keepInRange(EEndPoint); }

void TFSendPoints::showEvent(QShowEvent *event)
{
    // Each show resets the choice to the whole list; count 0 is used when there is no waypoint
    // list window.
    SetRangeToAll(FWaypointList ? FWaypointList->PointCount() : 0);
    EEndPoint->setMinimum(EStartPoint->minimum());
    // The dialog is centred on the primary screen's available area.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    Timer1->start();
    QDialog::showEvent(event);
}

void TFSendPoints::closeEvent(QCloseEvent *event)
{
    Timer1->stop();
    QDialog::closeEvent(event);
}

void TFSendPoints::hideEvent(QHideEvent *event)
{
    Timer1->stop();
    QDialog::hideEvent(event);
}

void TFSendPoints::Timer1Timer()
{
    // Raises the window only while it is visible, in case a timeout arrives after it is hidden.
    if (!isVisible())
        return;
    raise();
    activateWindow();
}

void TFSendPoints::BStartSendingClick()
{
    // An end below the start pulls the start down: start 7 and end 4 send only point 4.
    if (EEndPoint->value() < EStartPoint->value())
        EStartPoint->setValue(EEndPoint->value());
    const int first = EStartPoint->value(), last = EEndPoint->value();
    if (FWaypointList)
        FWaypointList->show();
    // The timer is also stopped by the hide and close events; the range is taken before hiding, so
    // StartSending gets what was shown.
    hide();
    close();
    Timer1->stop();
    // No stream stop before a range.
    if (FWaypointList)
        FWaypointList->StartSending(first, last);
}

#include "moc_USendPoints.cpp"
