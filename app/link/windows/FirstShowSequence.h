#pragma once

class TFMain;

// The main window's one-time start-up, run at its first paint: GSM items and
// the 3D library check, the window and terminal, the terms of use at the
// first start of a version, the stored speed and port, the banner, the map at
// start, the hand-over to the hub and the daily online check.
class FirstShowSequence {
public:
    explicit FirstShowSequence(TFMain &main) : m_main(main) {}

    // Runs the steps in their order; stops early when the terms of use end
    // or restart the program.
    void Run();

private:
    void showGsmItems();
    void warnWithout3dLibrary();
    void prepareWindow();
    // False when the window closes (terms refused, or a restart for a new
    // language).
    bool acceptTermsOfUse();
    void openStoredPort();
    void prepareTerminal();
    void runDailyCheck();

    TFMain &m_main;
};
