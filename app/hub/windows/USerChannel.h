#pragma once

#include <QDialog>

class TFSerChannel : public QDialog {
    Q_OBJECT
public:
    explicit TFSerChannel(QWidget *parent = nullptr);
};

extern TFSerChannel *FSerChannel;
