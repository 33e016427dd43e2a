#pragma once

#include <QDialog>

class TFWPGenerator : public QDialog {
    Q_OBJECT
public:
    explicit TFWPGenerator(QWidget *parent = nullptr);
};

extern TFWPGenerator *FWPGenerator;
