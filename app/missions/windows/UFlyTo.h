#pragma once

#include <QDialog>

class TFFlyTo : public QDialog {
    Q_OBJECT
public:
    explicit TFFlyTo(QWidget *parent = nullptr);
};

extern TFFlyTo *FFlyTo;
