#pragma once

#include "hub/model/StatusReport.h"
#include "link/protocol/FrameLink.h"
#include "link/protocol/FrameSubscriptions.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <array>
#include <cstdint>

class QPlainTextEdit;
class QPushButton;
namespace hub { class StatusChoice; }

// The board names of the status window, by address 0..5; untranslated.
extern const QStringList StatusBoardNames;
// The first seven bytes of the last matching version answer.
extern std::array<std::uint8_t, hub::StatusRecord::kSize> StatusRecord;

// "Status-Information": asks one board for its version with 'v' and explains
// the error bits of its answer. While it waits, answers 'V' come here instead
// of to the hub's version decoder.
class TFStatusInfo : public QDialog {
    Q_OBJECT
public:
    explicit TFStatusInfo(QWidget *parent = nullptr);
    ~TFStatusInfo() override;

    // Takes the 'V' answers of this link while it waits, and asks through it.
    void AttachLink(boardlink::FrameLink *link);

    // Set through SetAwaitingVersion: the window subscribes to 'V' only then.
    bool AwaitingVersion = false;
    void SetAwaitingVersion(bool on);
    std::uint8_t StatusTarget = 0;   // board address to ask: 1, 5, 2 or 3
    // Takes the board the hub chose and follows its choice.
    void Follow(const hub::StatusChoice &choice);

    // Starts a request (on every show, and "Refresh").
    void FormShow();
    void BRefreshClick() { FormShow(); }
    void HandleVersionReply(boardlink::FramePayload record, std::uint8_t address);
    void BHelpClick();

    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *BRefresh = nullptr;
    QPushButton *BHelp = nullptr;
    QPushButton *BClose = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    QString tr_(const QString &text) const;
    void addLine(const QString &line);

    QPointer<boardlink::FrameLink> m_link;
    boardlink::FrameSubscriptions m_handlers;
    const hub::StatusChoice *m_choice = nullptr;
};

extern TFStatusInfo *FStatusInfo;
