#pragma once

#include <QDialog>

class TFDevMap : public QDialog {
    Q_OBJECT
public:
    explicit TFDevMap(QWidget *parent = nullptr);
};

extern TFDevMap *FDevMap;
