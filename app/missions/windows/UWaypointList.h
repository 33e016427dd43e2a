#pragma once

#include <QDialog>

class TFWaypointList : public QDialog {
    Q_OBJECT
public:
    explicit TFWaypointList(QWidget *parent = nullptr);
};

extern TFWaypointList *FWaypointList;
