// The main window's firmware commands: "Update Software (serial)...", the
// recent-files list, the auto-update watch and the bootloader dialogue that
// other commands (Lens-Board data) open through the main window.
#include "UMain.h"

#include "link/flash/Bootloader.h"

#include "link/model/LinkNeeds.h"
#include "OpenDialog2Sync.h"

namespace {

// The main window as the firmware path sees it.
class MainFlashEnvironment : public boardlink::FlashEnvironment {
public:
    // Holds only a reference to the main window, so the main window must outlive this environment;
    // InitFirmwareUpdate keeps it in the window's own FlashEnv.
    explicit MainFlashEnvironment(TFMain &m) : main(m) {}

    void SetButtonsEnabled(bool on) override
    {
        // Covers the ISP, update, debug and reset buttons; a widget that is null is skipped rather
        // than touched.
        for (QWidget *w : {static_cast<QWidget *>(main.Button1), static_cast<QWidget *>(main.Button2),
                           static_cast<QWidget *>(main.BDebug), static_cast<QWidget *>(main.BReset)})
            if (w)
                w->setEnabled(on);
    }
    // On true the terminal shows ComPort1 again; on false it is taken off the port.
    void BindTerminal(bool on) override { main.ComTerminal1->SetComPort(on ? &main.ComPort1 : nullptr); }
    void ShowAndClearTerminal() override
    {
        main.PTerm->show();
        main.ComTerminal1->ClearScreen();
    }
    // Timer1's timeout runs Timer1Timer, the auto-update watch, so stopping it pauses the watch.
    void SetAutoUpdateTimer(bool on) override
    {
        if (on)
            main.Timer1->start();
        else
            main.Timer1->stop();
    }
    void AddRecentFile(const QString &name) override { main.MRUManager1->Add(name); }
    QString ChooseFirmwareFile(const QString &initialDir) override
    {
        // The folder is set before the dialog opens; cancelling returns an empty string.
        main.OpenDialog2.InitialDir = initialDir;
        return main.OpenDialog2.ExecuteOpen(&main) ? main.OpenDialog2.FileName : QString();
    }
    void RemoveRecentFile(const QString &name) override { main.MRUManager1->Remove(name); }
    QString ChooseLensBoardFile() override
    {
        // Cancelling returns an empty string instead of the dialog's last file name.
        return main.SaveDialog1.ExecuteSave(&main) ? main.SaveDialog1.FileName : QString();
    }
    platform::BaudRate SavedBaud() const override { return ::SavedBaud; }
    // Without the SEAdresse spin box the target address is 0.
    int TargetAddress() const override { return main.SEAdresse ? main.SEAdresse->value() : 0; }
    bool HighestTransferSpeed() const override { return main.STRxspeedup1->isChecked(); }
    bool AvrProgramVerify() const override { return ::AvrVerify; }
    bool AutoUpdate() const override { return main.AutoUpdate1->isChecked(); }
    void SetAutoUpdate(bool on) override { main.AutoUpdate1->setChecked(on); }

private:
    TFMain &main;
};

} // namespace

// Flash gets its environment before any button is connected, so no click reaches the firmware path
// without one.
void TFMain::InitFirmwareUpdate()
{
    FlashEnv = std::make_unique<MainFlashEnvironment>(*this);
    Flash.SetEnvironment(FlashEnv.get());
    connect(Button2, &QPushButton::clicked, this, [this] { BFirmwareupdateClick(); });
    InitReflash();
    InitLensBoard();
    // A new speed, another port or the lamp would close the port under a
    // running transfer: they wait until the dialogue ends.
    boardlink::WatchRawDialogue(this, [this](bool active) {
        for (QWidget *w : {static_cast<QWidget *>(ComComboBox1), static_cast<QWidget *>(CBBaudrate),
                           static_cast<QWidget *>(ComLed1)})
            if (w)
                w->setEnabled(!active);
    });
}

bool TFMain::ConnectBootloader(bool CheckFileName)
{
    // The sync object lives until Flash returns, so it spans the whole connection.
    const OpenDialog2Sync sync(*this);
    return Flash.ConnectBootloader(CheckFileName);
}

void TFMain::LeaveBootloader() { Flash.LeaveBootloader(); }

void TFMain::BFirmwareupdateClick()
{
    const OpenDialog2Sync sync(*this);
    Flash.BFirmwareupdateClick();
}

void TFMain::MRUManager1Click(const QString &fileName)
{
    // A recent-file pick goes through the same sync as the update button.
    const OpenDialog2Sync sync(*this);
    Flash.MRUManager1Click(fileName);
}
