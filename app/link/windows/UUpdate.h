#pragma once

#include "platform/widgets/FormStorage.h"

#include <QCheckBox>
#include <QDialog>

// The online versions window "Online-Versions".
class TFUpdate : public QDialog {
    Q_OBJECT
public:
    explicit TFUpdate(QWidget *parent = nullptr);

    platform::TFormStorage FormStorage1{"Update"};
    QCheckBox *CBCheckForUpdates = nullptr;
    QCheckBox *CBShowUpdateInfo = nullptr;

    // Loads the stored states of the window's check boxes.
    void RestoreFormStorage();
    void SaveFormStorage();
    // Starts the online check without showing the window.
    void BCheckForUpdatesClick();
    // Times the check was started (the online check itself comes later).
    int CheckRequests = 0;
};

extern TFUpdate *FUpdate;
