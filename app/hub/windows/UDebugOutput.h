#pragma once

#include <QDialog>

class TFDebugOutput : public QDialog {
    Q_OBJECT
public:
    explicit TFDebugOutput(QWidget *parent = nullptr);
};

extern TFDebugOutput *FDebugOutput;
