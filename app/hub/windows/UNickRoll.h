#pragma once

#include <QDialog>

class TFNickRoll : public QDialog {
    Q_OBJECT
public:
    explicit TFNickRoll(QWidget *parent = nullptr);
};

extern TFNickRoll *FNickRoll;
