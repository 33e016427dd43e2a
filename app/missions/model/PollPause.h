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
};

} // namespace missions
