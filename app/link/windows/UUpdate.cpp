#include "UUpdate.h"

#include "USplashScreen.h"

#include "platform/InitSteps.h"

#include <QVBoxLayout>

TFUpdate *FUpdate = nullptr;

TFUpdate::TFUpdate(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FUpdate");
    setWindowTitle("Online-Versions");
    auto *v = new QVBoxLayout(this);
    CBCheckForUpdates = new QCheckBox("Check for Updates Automatically", this);
    CBCheckForUpdates->setObjectName("CBCheckForUpdates");
    CBCheckForUpdates->setChecked(true);
    CBShowUpdateInfo = new QCheckBox("Show Update Info", this);
    CBShowUpdateInfo->setObjectName("CBShowUpdateInfo");
    CBShowUpdateInfo->setChecked(true);
    v->addWidget(CBCheckForUpdates);
    v->addWidget(CBShowUpdateInfo);
    platform::ShowInitStep(4, "Update");
}

void TFUpdate::RestoreFormStorage()
{
    CBCheckForUpdates->setChecked(FormStorage1.ReadBool("CBCheckForUpdates.Checked", CBCheckForUpdates->isChecked()));
    CBShowUpdateInfo->setChecked(FormStorage1.ReadBool("CBShowUpdateInfo.Checked", CBShowUpdateInfo->isChecked()));
}

void TFUpdate::SaveFormStorage()
{
    FormStorage1.WriteBool("CBCheckForUpdates.Checked", CBCheckForUpdates->isChecked());
    FormStorage1.WriteBool("CBShowUpdateInfo.Checked", CBShowUpdateInfo->isChecked());
}

void TFUpdate::BCheckForUpdatesClick() { ++CheckRequests; }
