#pragma once

#include <QDialog>

class TFJetiBox : public QDialog {
    Q_OBJECT
public:
    explicit TFJetiBox(QWidget *parent = nullptr);
};

extern TFJetiBox *FJetiBox;
