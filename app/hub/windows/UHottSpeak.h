#pragma once

#include <QDialog>

class TFHottSpeak : public QDialog {
    Q_OBJECT
public:
    explicit TFHottSpeak(QWidget *parent = nullptr);
};

extern TFHottSpeak *FHottSpeak;
