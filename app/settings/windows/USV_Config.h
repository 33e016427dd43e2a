#pragma once

#include <QDialog>

class TFSV_Config : public QDialog {
    Q_OBJECT
public:
    explicit TFSV_Config(QWidget *parent = nullptr);
};

extern TFSV_Config *FSV_Config;
