#pragma once

#include "platform/Dialogs.h"

namespace platform {

// Makes Qt's message boxes and file dialogs the ones the program shows. The
// program and the test runner call it once at start.
void InstallQtDialogs();

} // namespace platform
