#pragma once

// A carrier line the test drives, in place of the device's: a
// pseudo-terminal has no modem lines.
#include "platform/ComPort.h"

struct FakeModemLines : platform::ModemLines {
    bool carrier = true;
    bool CarrierDetect(QSerialPort &, bool *ok) override
    {
        *ok = true;
        return carrier;
    }
};
