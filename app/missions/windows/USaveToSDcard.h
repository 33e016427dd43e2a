#pragma once

#include <QDialog>

class TFSaveToSDcard : public QDialog {
    Q_OBJECT
public:
    explicit TFSaveToSDcard(QWidget *parent = nullptr);
};

extern TFSaveToSDcard *FSaveToSDcard;
