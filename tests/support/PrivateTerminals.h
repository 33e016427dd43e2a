#pragma once

namespace testsupport {

// Gives this test process pseudo-terminals of its own: a new instance of the
// terminals' file system in a mount namespace of its own, so no other process
// on the machine can open the simulated boards' line. A program elsewhere that
// watches for a terminal that has gone would otherwise open the next one that
// gets its number, a simulated board's, and poll it beside the program under
// test. The serial ports' lock files, named after the terminals, go private
// with them. Where the process may not mount (not root), terminals stay shared.
// Call first in main(), before any thread starts.
bool UsePrivateTerminals();

} // namespace testsupport
