#pragma once

#include <qt6keychain/keychain.h>

// A job of the desktop keychain (Secret Service, through qtkeychain) run to
// its end, for the program's passwords and the Routedesk library's secret.
namespace keychain {

// Starts `job` and waits for it through short waits that keep the program
// alive, at most `deadlineMs`: the keychain answers over D-Bus, and a bus
// that never answers must not hang us. The job is never deleted by itself
// and never falls back to storing in the clear. OtherError when it did not
// end in time or the program is closing.
QKeychain::Error RunJob(QKeychain::Job &job, int deadlineMs);

} // namespace keychain
