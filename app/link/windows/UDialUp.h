#pragma once

#include <QDialog>
#include <QString>

// The modem dial dialog of the GSM link.
class TFDialUp : public QDialog {
    Q_OBJECT
public:
    explicit TFDialUp(QWidget *parent = nullptr);

    // The texts the dialling reads.
    QString InitString;
    QString PhoneNumber;
};

extern TFDialUp *FDialUp;
