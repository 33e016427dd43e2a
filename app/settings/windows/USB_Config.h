#pragma once

#include <QDialog>

class TFSB_Config : public QDialog {
    Q_OBJECT
public:
    explicit TFSB_Config(QWidget *parent = nullptr);
};

extern TFSB_Config *FSB_Config;
