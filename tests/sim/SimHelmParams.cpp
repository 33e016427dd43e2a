/*
 * Answers the HelmBoard's parameter set and mixer requests, reading and writing set and mixer
 * arrays it holds by reference, which must outlive it. Handle logs each request in Order and its
 * own lists, updates the stored data, and passes the answer to reply. reply silences, skips or
 * delays it by the per-letter Answer settings, then calls the sender and AfterAnswer with that
 * letter's running count.
 */
#include "SimHelmParams.h"

#include <QTimer>

namespace sim {
namespace {
constexpr int kSetBytes = 179;
constexpr int kMixerBytes = 77;

int slot(char letter)
{
    // Index of the answer counter; 'M' and any other letter share slot 3.
    switch (letter) {
    case 'Q': return 0;
    case 'N': return 1;
    case 'S': return 2;
    default: return 3;
    }
}
} // namespace

SimHelmParams::SimHelmParams(std::array<QByteArray, 5> &sets, QByteArray &mixer)
    : m_sets(sets)
    , m_mixer(mixer)
{
}

// Byte 0 holds the set number, byte 1 the value 115, bytes 2 to 13 the values 1 to 12, and
// "Default" starts at offset 167.
QByteArray SimHelmParams::FactorySet(int n)
{
    QByteArray s(kSetBytes, '\0');
    s[0] = char(n);
    s[1] = char(115);
    for (int j = 0; j < 12; ++j)
        s[2 + j] = char(j + 1);
    const QByteArray name("Default");
    s.replace(167, name.size(), name);
    return s;
}

void SimHelmParams::reply(Answer &how, char letter, QByteArray payload, const Sender &send)
{
    if (how.Silent)
        return;
    if (how.SkipNext > 0) {
        --how.SkipNext;
        return;
    }
    // Captures copies so a delayed answer keeps its payload; a delayed call runs in the context of
    // m_timers and is dropped if that object is destroyed first.
    auto go = [this, letter, payload, send] {
        send(letter, payload);
        // The letter's count rises only when the answer is actually sent.
        const int n = ++m_sent[std::size_t(slot(letter))];
        if (AfterAnswer)
            AfterAnswer(letter, n);
    };
    if (how.DelayMs > 0)
        QTimer::singleShot(how.DelayMs, &m_timers, go);
    else
        go();
}

bool SimHelmParams::Handle(const SimFrame &f, const Sender &send)
{
    switch (f.letter) {
    case 'q': {
        Order.push_back('q');
        const int code = f.payload.isEmpty() ? -1 : std::uint8_t(f.payload[0]);
        SetRequests.push_back(code);
        int set = 0;
        // Codes 1 to 5 read a set and 255 the active one; 11 to 15 and 21 to 25 reset set code %
        // 10 to factory values, the 11 to 15 range keeping the stored bytes 2 to 13. Example: code
        // 13 resets set 3 but keeps its bytes 2 to 13.
        if (code >= 1 && code <= 5) {
            set = code;
        } else if (code == 255) {
            set = ActiveSet;
        } else if ((code >= 11 && code <= 15) || (code >= 21 && code <= 25)) {
            set = code % 10;
            QByteArray fresh = FactorySet(set);
            if (code < 20)
                fresh.replace(2, 12, m_sets[std::size_t(set - 1)].mid(2, 12));
            m_sets[std::size_t(set - 1)] = fresh;
        } else {
            return true;   // no such request: no answer
        }
        QByteArray answer = m_sets[std::size_t(set - 1)];
        // A non-negative SetRevision overrides byte 1 of the answer only, not the stored set.
        if (SetRevision >= 0)
            answer[1] = char(SetRevision);
        reply(Q, 'Q', answer, send);
        return true;
    }
    case 'n': {
        Order.push_back('n');
        ++MixerRequests;
        QByteArray answer = m_mixer;
        if (MixerRevision >= 0)
            answer[0] = char(MixerRevision);
        reply(N, 'N', answer, send);
        return true;
    }
    case 's': {
        Order.push_back('s');
        const QByteArray set = f.payload.left(kSetBytes);
        SetWrites.push_back(set);
        // A short write is logged but not answered; a number outside 1 to 5 is answered without
        // being stored.
        if (set.size() < kSetBytes)
            return true;
        const int number = std::uint8_t(set[0]);
        if (RefusedSets.count(number))
            return true;
        if (number >= 1 && number <= 5)
            m_sets[std::size_t(number - 1)] = set;
        reply(S, 'S', QByteArray(1, char(SetWrittenByte)), send);
        return true;
    }
    case 'm': {
        Order.push_back('m');
        const QByteArray mixer = f.payload.left(kMixerBytes);
        MixerWrites.push_back(mixer);
        if (mixer.size() < kMixerBytes)
            return true;
        // The mixer is stored only when the answer byte is 1; the answer is sent either way.
        if (MixerWrittenByte == 1)
            m_mixer = mixer;
        reply(M, 'M', QByteArray(1, char(MixerWrittenByte)), send);
        return true;
    }
    default:
        return false;
    }
}

} // namespace sim
