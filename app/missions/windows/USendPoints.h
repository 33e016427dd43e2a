#pragma once

#include <QDialog>

class TFSendPoints : public QDialog {
    Q_OBJECT
public:
    explicit TFSendPoints(QWidget *parent = nullptr);
};

extern TFSendPoints *FSendPoints;
