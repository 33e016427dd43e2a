#pragma once

#include "settings/model/WBParamRecords.h"

#include "link/protocol/FrameSubscriptions.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QSpinBox;

// "Temperature settings": the altitude sensor's temperature compensation,
// the WayBoard's parameter 255. A value is written only after the board has
// reported the current one.
class TFSettingTemperature : public QDialog {
    Q_OBJECT
public:
    explicit TFSettingTemperature(QWidget *parent = nullptr, boardlink::FrameLink *link = nullptr);
    ~TFSettingTemperature() override;

    // Takes the link's answers 'J' for parameter 255.
    void AttachLink(boardlink::FrameLink *link);

    void FormCreate();
    void FormShow();
    void BWriteClick();
    void Button1Click();
    void HandleTempReply(boardlink::FramePayload payload);

    settings::WBParamRequest Request;

    QLabel *Label1 = nullptr;
    QSpinBox *EValue = nullptr;
    QLabel *LUnit = nullptr;
    QPushButton *BWrite = nullptr;
    QPushButton *Button1 = nullptr;

    static constexpr int kMinValue = -500;   // cm/°C
    static constexpr int kMaxValue = 500;
    static constexpr int kClientWidth = 360;
    static constexpr int kClientHeight = 150;

protected:
    void showEvent(QShowEvent *e) override;

private:
    boardlink::FrameSubscriptions m_handlers;
};

extern TFSettingTemperature *FSettingTemperature;
