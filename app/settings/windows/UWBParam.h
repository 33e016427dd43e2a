#pragma once

#include <QDialog>

class TFWBParam : public QDialog {
    Q_OBJECT
public:
    explicit TFWBParam(QWidget *parent = nullptr);
};

extern TFWBParam *FWBParam;
