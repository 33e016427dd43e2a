#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <vector>

namespace platform {

// Stands between the received text and libvterm 0.1.4 (Debian 12), whose
// parser and state trust their input further than a serial port deserves:
// - REP (ESC [ n b) before any character was printed repeats a glyph of
//   width 0 and never ends;
// - a C1 control taken as text (the five unused Windows-1252 codes 0x81,
//   0x8D, 0x8F, 0x90, 0x9D) is a glyph of width -1: the cursor walks off the
//   left edge, the next erase writes outside the screen, REP never ends;
// - a control sequence with more than 16 parameters writes past the parser's
//   array, and a long run of digits overflows its sum.
// The guard follows the parser's state across calls and passes on what shows
// the same on screen without those: REP with nothing printed before is
// dropped, a C1 control shows as U+FFFD, parameters past the 16th are left
// out and each value stops at kMaxParameter (far past any screen size).
class TerminalInputGuard {
public:
    static constexpr int kMaxParameters = 16;
    static constexpr long kMaxParameter = 99999;

    // Text as received; returns the UTF-8 bytes for vterm_input_write. A
    // control sequence not yet complete is held back for the next call.
    QByteArray Pass(QStringView text);
    // The bytes that bring the parser back to plain text, for a sequence of
    // the screen's own; a sequence under way is given up.
    QByteArray Interrupt();
    // Whether scroll margins (DECSTBM, DECSLRM) or a saved cursor (DECSC,
    // modes 1048/1049) came since the last Interrupt(): a resize leaves them
    // as they were, possibly outside the screen.
    bool ResizeNeedsRepair() const { return m_resizeNeedsRepair; }

private:
    enum class State { Normal, Escape, CsiLeader, CsiArgs, CsiIntermediates, String, EscapeInString };

    void startCsi();
    void csiByte(char16_t c, QString &out);
    QString heldCsi() const;

    State m_state = State::Normal;
    bool m_printed = false;
    // The sequence after ESC: leader, parameters (-1: missing) with whether
    // a ':' follows each, intermediates.
    QString m_leader;
    std::vector<long> m_args;
    std::vector<bool> m_subArgFollows;
    QString m_intermediates;
    bool m_extraArgs = false;
    bool m_resizeNeedsRepair = false;
};

} // namespace platform
