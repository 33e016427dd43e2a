#pragma once

#include "platform/FileState.h"

namespace boardlink {

// The state of a file, as the platform layer takes it: what the auto-update
// watch compares with the state of the file when it was flashed.
using platform::FileState;
using platform::FileStateOf;

} // namespace boardlink
