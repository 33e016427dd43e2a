#pragma once

#include <QDialog>

class QPushButton;
class QSpinBox;
class QTimer;
namespace missions { class SendRange; }

// Chooses the rows of the mission list that go to the WayBoard: from
// EStartPoint to EEndPoint. Shown modally by the list; stays on top.
class TFSendPoints : public QDialog {
    Q_OBJECT
public:
    explicit TFSendPoints(QWidget *parent = nullptr);

    QSpinBox *EStartPoint = nullptr;
    QSpinBox *EEndPoint = nullptr;
    QPushButton *BStartSending = nullptr;
    QTimer *Timer1 = nullptr;   // brings the dialog to the front every second while shown

    // The range set to every row of a list of `count` points.
    void SetRangeToAll(int count);
    // Takes the range the list set last and follows it.
    void FollowRange(const missions::SendRange &range);

    void EStartPointError();
    void EEndPointError();
    void BStartSendingClick();
    void Timer1Timer();

protected:
    void showEvent(QShowEvent *event) override;   // FormShow
    void closeEvent(QCloseEvent *event) override; // FormClose
    void hideEvent(QHideEvent *event) override;

private:
    const missions::SendRange *m_range = nullptr;
};

extern TFSendPoints *FSendPoints;
