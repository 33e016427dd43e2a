#pragma once

#include <QDialog>

class TFFTPServer : public QDialog {
    Q_OBJECT
public:
    explicit TFFTPServer(QWidget *parent = nullptr);
};

extern TFFTPServer *FFTPServer;
