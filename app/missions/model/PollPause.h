#pragma once

namespace missions {

// Pauses the hub's poll while any pause lives; the last one to go ends the
// pause, whichever way its holder ends. The steps' own pauses nest inside.
class PollPause {
public:
    PollPause();
    ~PollPause();
    PollPause(const PollPause &) = delete;
    PollPause &operator=(const PollPause &) = delete;
    static int Holders();

    // The line the exchange held is lost, which ends the exchange: the poll
    // is the link's again at once, so the reconnect brings it back while the
    // exchange still says why it ended. A pause taken afterwards holds it again.
    static void LineLost();
};

} // namespace missions
