#pragma once

#include "platform/widgets/FormStorage.h"

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// "Dial up": the modem strings of the GSM link. "Call...." closes it with OK,
// "Abort" with abort; the three strings are kept between starts.
class TFDialUp : public QDialog {
    Q_OBJECT
public:
    explicit TFDialUp(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QLineEdit *EModemInit = nullptr;     // sent first when not empty
    QLabel *Di = nullptr;
    QLineEdit *EDialCommand = nullptr;   // "ATD"
    QLabel *Label2 = nullptr;
    QLineEdit *EPhoneNumber = nullptr;
    QPushButton *Button1 = nullptr;      // "Call...."
    QPushButton *Button2 = nullptr;      // "Abort"

    platform::TFormStorage FormStorage1{"Modem_Setup"};
    void RestoreFormStorage();
    void SaveFormStorage();

    // Modal results of the two buttons.
    static constexpr int kResultOk = 1;
    static constexpr int kResultAbort = 3;

    void FormCreate();
    void Button2Click();

    void done(int result) override;

protected:
    void showEvent(QShowEvent *e) override;
};

extern TFDialUp *FDialUp;
