#pragma once

#include <QDialog>

class TFGeoTag : public QDialog {
    Q_OBJECT
public:
    explicit TFGeoTag(QWidget *parent = nullptr);
};

extern TFGeoTag *FGeoTag;
