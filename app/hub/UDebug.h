#pragma once

#include "platform/LedMatrix.h"

#include <QDialog>
#include <QSpinBox>
#include <QStringList>
#include <QTimer>

#include <array>
#include <cstdint>

// The hub window: the user's working window with the boards' live data.
class TFDebug : public QDialog {
    Q_OBJECT
public:
    explicit TFDebug(QWidget *parent = nullptr);
    ~TFDebug() override;

    // The 50 ms poll timer; windows that wait for a board's answer switch it
    // off before and on after.
    QTimer *Timer1 = nullptr;

    platform::TVrMatrix *LCD_Zeile1 = nullptr;
    platform::TVrMatrix *LCD_Zeile2 = nullptr;
    platform::TVrMatrix *LCD_Zeile3 = nullptr;
    platform::TVrMatrix *LCD_Zeile4 = nullptr;

    QSpinBox *REDebugIntervall = nullptr;
    QSpinBox *RERemoteDisplayIntervall = nullptr;

    std::uint8_t FlashInProgress = 0;
    std::int32_t NoDataTicks = 0;
    std::uint8_t ShowMapAtStart = 0;
    bool ScopeRunning = false;

    std::array<std::uint8_t, 10> LastVersionInfo{};
    QStringList AnalogNameLabels;   // the 32 names shown
    QStringList AnalogValueTexts;   // the 32 values shown

    // Restarts the hub: paint set-up, poll timer on, analog names from index 0.
    void FormShow();
};

extern TFDebug *FDebug;
