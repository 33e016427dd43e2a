#pragma once

// Every test of a Qt test program runs under a watchdog. A test that shows a
// modal window waits inside that window's own loop, where its own deadline is
// never checked: a box nobody answers would hang it. Past its deadline the
// watchdog fails the test with what is on screen and closes the boxes and
// windows, again and again until the test has ended, so a fault ends as a
// failure. Its timer runs on the user-interface thread and so fires inside
// any loop that processes events; a thread ends the program with a message
// when the test does not end a while after that (a loop that processes none).
//
// The deadline of a test is CUBELOGIC_TEST_DEADLINE_MS (100 s when unset,
// below ctest's 120 s). Where ctest runs a whole program as one test,
// CUBELOGIC_TEST_RUN_DEADLINE_MS bounds the whole run as well.

#include <chrono>

namespace testsupport {

// Installs the watchdog for the tests that RUN_ALL_TESTS runs next; removed
// with this object. Needs the QApplication, and goes before it.
class TestWatchdog {
public:
    TestWatchdog();
    ~TestWatchdog();
    TestWatchdog(const TestWatchdog &) = delete;
    TestWatchdog &operator=(const TestWatchdog &) = delete;
};

// Gives the running test a deadline `fromNow` from now instead of its own.
// It also ends the closing that a passed deadline started.
void SetTestDeadline(std::chrono::milliseconds fromNow);

} // namespace testsupport
