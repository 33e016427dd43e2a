#pragma once

#include <QDialog>

class TFJoystick : public QDialog {
    Q_OBJECT
public:
    explicit TFJoystick(QWidget *parent = nullptr);
};

extern TFJoystick *FJoystick;
