#pragma once

#include "settings/model/WBParamRecords.h"

#include "link/protocol/FrameSubscriptions.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

// "WB-Parameter": reads and writes one numbered WayBoard parameter at a
// time. Answers are taken whenever they come, shown or not.
class TFWBParam : public QDialog {
    Q_OBJECT
public:
    explicit TFWBParam(QWidget *parent = nullptr, boardlink::FrameLink *link = nullptr);
    ~TFWBParam() override;

    // Takes the link's answers 'J' other than the temperature compensation.
    void AttachLink(boardlink::FrameLink *link);

    void BReadClick();
    void BWriteClick();
    void CBParameterChange(int index);
    void EIDChange();
    void OnParameterReply(boardlink::FramePayload payload);

    settings::WBParamRequest Request;
    // The system beep of every change of the number (tests count it).
    std::function<void()> Beep;

    QLabel *LID = nullptr;
    QLabel *LValue = nullptr;
    QSpinBox *EID = nullptr;
    QSpinBox *EValue = nullptr;
    QComboBox *CBParameter = nullptr;
    QPushButton *BRead = nullptr;
    QPushButton *BWrite = nullptr;

    static constexpr int kNameRows = 10;
    static constexpr int kClientWidth = 380;
    static constexpr int kClientHeight = 90;

protected:
    void showEvent(QShowEvent *e) override;

private:
    boardlink::FrameSubscriptions m_handlers;
};

extern TFWBParam *FWBParam;
