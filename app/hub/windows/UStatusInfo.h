#pragma once

#include <QDialog>

class TFStatusInfo : public QDialog {
    Q_OBJECT
public:
    explicit TFStatusInfo(QWidget *parent = nullptr);
};

extern TFStatusInfo *FStatusInfo;
