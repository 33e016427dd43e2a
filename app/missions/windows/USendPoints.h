#pragma once

#include <QDialog>

class QPushButton;
class QSpinBox;
class QTimer;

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
    // Made on its first use: the last range the list set before that is set
    // when it is built.
    static void SetRangeToAllUnbuilt(int count);
    static void EndUnbuilt();

    void EStartPointError();
    void EEndPointError();
    void BStartSendingClick();
    void Timer1Timer();

protected:
    void showEvent(QShowEvent *event) override;   // FormShow
    void closeEvent(QCloseEvent *event) override; // FormClose
    void hideEvent(QHideEvent *event) override;
};

extern TFSendPoints *FSendPoints;
