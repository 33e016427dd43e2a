#pragma once

#include "link/protocol/FrameSubscriptions.h"
#include "missions/model/NavCommands.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

// "Save Waypoints": sends the whole list and has the WayBoard save it as a
// mission file on its memory card.
class TFSaveToSDcard : public QDialog {
    Q_OBJECT
public:
    explicit TFSaveToSDcard(QWidget *parent = nullptr);

    QSpinBox *EIndex = nullptr;
    QLineEdit *EName = nullptr;
    QCheckBox *CBOverwrite = nullptr;
    QPushButton *BStartSending = nullptr;

    missions::NavCommands Commands;

    void BStartSendingClick();
    void FormShow();
    // The answer 'I' from the WayBoard.
    void HandleSaveReply(boardlink::FramePayload payload);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void showOutcome(const missions::SaveOutcome &outcome);

    boardlink::FrameSubscriptions m_handlers;
};

extern TFSaveToSDcard *FSaveToSDcard;
