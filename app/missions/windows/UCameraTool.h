#pragma once

#include <QDialog>

class TFCameraTool : public QDialog {
    Q_OBJECT
public:
    explicit TFCameraTool(QWidget *parent = nullptr);
};

extern TFCameraTool *FCameraTool;
