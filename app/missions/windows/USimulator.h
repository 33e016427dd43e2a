#pragma once

#include <QDialog>

class TFSimulator : public QDialog {
    Q_OBJECT
public:
    explicit TFSimulator(QWidget *parent = nullptr);
};

extern TFSimulator *FSimulator;
