// "Auto Update": after a good update through the bootloader the main window
// watches the flashed file once a second and flashes it again when its time
// changes. The watch and the re-flash are the firmware path's; here they meet
// the main window's timer and update dialog.
#include "UMain.h"

#include "OpenDialog2Sync.h"

void TFMain::InitReflash()
{
    // The form's timer keeps its default second; only a good update with
    // "Auto Update" ticked starts it.
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
}

void TFMain::Timer1Timer()
{
    // The watched file is the update dialog's.
    const OpenDialog2Sync sync(*this);
    Flash.Timer1Timer();
}
