// "Export Lens-Board data to file..." and "Import  Lens-Board data from
// file...": the camera board's EEPROM through its bootloader, with the
// terminal menu's dialogs.
#include "UMain.h"

#include "OpenDialog2Sync.h"

#include "link/flash/LensBoardData.h"

void TFMain::InitLensBoard()
{
    connect(ReadLensBoardData, &QAction::triggered, this, [this] { ReadLensBoardDataClick(); });
    connect(WriteLensBoardData, &QAction::triggered, this, [this] { WriteLensBoardDataClick(); });
}

void TFMain::ReadLensBoardDataClick()
{
    // The connection takes its target hint from the last firmware file.
    const OpenDialog2Sync sync(*this);
    boardlink::ExportLensBoardData(Flash);
}

void TFMain::WriteLensBoardDataClick()
{
    const OpenDialog2Sync sync(*this);
    boardlink::ImportLensBoardData(Flash, [this] { return OpenDialog3.ExecuteOpen(this) ? OpenDialog3.FileName : QString(); });
}
