#pragma once

#include <QDialog>

class TFTelemetryDisplay : public QDialog {
    Q_OBJECT
public:
    explicit TFTelemetryDisplay(QWidget *parent = nullptr);
};

extern TFTelemetryDisplay *FTelemetryDisplay;
