#pragma once

#include <QDialog>

class TFGPS : public QDialog {
    Q_OBJECT
public:
    explicit TFGPS(QWidget *parent = nullptr);
};

extern TFGPS *FGPS;
