#pragma once

#include "SimFrameCodec.h"

#include <QByteArray>
#include <QObject>

#include <array>
#include <functional>
#include <set>
#include <vector>

namespace sim {

// The HelmBoard's five parameter sets (179 bytes each) and its motor mixer
// (77 bytes), answering
//   'q' code  -> 'Q' set: 1..5 that set, 255 the active one, 11..15 / 21..25
//                reset set code-10 / code-20 to the board's defaults (keeping /
//                replacing the channel map bytes 2..13) and answer it
//   'n'       -> 'N' mixer
//   's' set   -> stores it when bytes 0 = 1..5, answers 'S' [1]
//   'm' mixer -> stores it, answers 'M' [1]
// Each kind of answer can be delayed, withheld or altered so that the
// editor's waits and messages can be driven; every payload received is kept.
class SimHelmParams {
public:
    using Sender = std::function<void(char letter, const QByteArray &payload)>;

    SimHelmParams(std::array<QByteArray, 5> &sets, QByteArray &mixer);

    struct Answer {
        int DelayMs = 0;     // real milliseconds before the answer goes out
        int SkipNext = 0;    // the next requests of this kind that get no answer
        bool Silent = false; // no answer at all
    };
    Answer Q, N, S, M;

    int ActiveSet = 1;                 // the set 'q' 255 answers
    int SetRevision = -1;              // >= 0: byte 1 of every 'Q' instead of the set's own
    int MixerRevision = -1;            // >= 0: byte 0 of every 'N' instead of the mixer's own
    int SetWrittenByte = 1;            // byte 0 of 'S'
    int MixerWrittenByte = 1;          // byte 0 of 'M'
    std::set<int> RefusedSets;         // 's' for these sets gets no answer
    // Called after each answer went out, with its letter and how many of that
    // letter were sent so far.
    std::function<void(char letter, int count)> AfterAnswer;

    // What the program sent, payloads cut to their record size.
    std::vector<int> SetRequests;          // code byte of each 'q'
    int MixerRequests = 0;
    std::vector<QByteArray> SetWrites;     // each 's' in order
    std::vector<QByteArray> MixerWrites;   // each 'm' in order
    std::vector<char> Order;               // letters of 'q', 'n', 's', 'm' as they came

    // The board's defaults for set n (what the reset codes restore).
    static QByteArray FactorySet(int n);

    // Handles 'q', 'n', 's' and 'm'; false for any other letter.
    bool Handle(const SimFrame &f, const Sender &send);

private:
    void reply(Answer &how, char letter, QByteArray payload, const Sender &send);

    std::array<QByteArray, 5> &m_sets;
    QByteArray &m_mixer;
    std::array<int, 4> m_sent{};   // 'Q', 'N', 'S', 'M'
    QObject m_timers;              // pending delayed answers die with the board
};

} // namespace sim
