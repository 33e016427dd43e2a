#pragma once

#include "UMain.h"

// The update dialog keeps the chosen file and its folder; the dialogue
// works on its own copy for the time of a command.
struct TFMain::OpenDialog2Sync {
    TFMain &m;
    explicit OpenDialog2Sync(TFMain &main) : m(main)
    {
        m.Flash.FirmwareFileName = m.OpenDialog2.FileName;
        m.Flash.FirmwareInitialDir = m.OpenDialog2.InitialDir;
    }
    ~OpenDialog2Sync()
    {
        m.OpenDialog2.FileName = m.Flash.FirmwareFileName;
        m.OpenDialog2.InitialDir = m.Flash.FirmwareInitialDir;
    }
};
