#pragma once

#include <QDialog>

class TFSettingTemperature : public QDialog {
    Q_OBJECT
public:
    explicit TFSettingTemperature(QWidget *parent = nullptr);
};

extern TFSettingTemperature *FSettingTemperature;
