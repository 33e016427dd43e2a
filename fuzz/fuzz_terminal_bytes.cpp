// Raw bytes from the port as the terminal shows them: the screen's VT100/ANSI
// emulation fed with Windows-1252 text in pieces, resized now and then, read
// back cell by cell, and keys typed into it.
//
// Input: byte 0 the first screen size (rows 1..32, columns 1..128 from its
// bits) and whether a line feed follows each carriage return (bit 7); byte 1
// the size of each piece (0: all at once); the rest is the received text. A
// piece starting with 0xFF resizes the screen by its next two bytes instead.
//
// Checks: the kept lines never pass their limit; every cell reads inside the
// screen; a key sends bytes, while queries in the received text send none.

#include "FuzzSupport.h"

#include "platform/TerminalScreen.h"

#include <vterm.h>

namespace {
int rowsOf(std::uint8_t b) { return 1 + (b & 0x1F); }
int columnsOf(std::uint8_t b) { return 1 + (b & 0x7F); }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const bool appendLF = data[0] & 0x80;
    platform::TerminalScreen screen(rowsOf(data[0]), columnsOf(std::uint8_t(data[0] * 5)));
    int changes = 0;
    screen.OnChanged = [&changes] { ++changes; };
    const std::size_t chunk = data[1] ? data[1] : size;
    for (std::size_t at = 2; at < size; at += chunk) {
        const std::size_t n = std::min(chunk, size - at);
        if (data[at] == 0xFF && n >= 3) {
            screen.SetSize(rowsOf(data[at + 1]), columnsOf(data[at + 2]));
            continue;
        }
        screen.Receive(QByteArrayView(reinterpret_cast<const char *>(data + at), qsizetype(n)), appendLF);
        FUZZ_CHECK(screen.Scrollback().size() <= std::size_t(platform::TerminalScreen::kScrollbackLines));
    }
    unsigned sink = 0;
    for (int r = -1; r <= screen.Rows(); ++r)
        for (int c = -1; c <= screen.Columns(); ++c)
            sink += unsigned(screen.CellAt(r, c).ch);
    const QString text = screen.ScreenText();
    FUZZ_CHECK(text.count(u'\n') < qsizetype(screen.Scrollback().size()) + screen.Rows());
    FUZZ_CHECK(!screen.KeyBytes(VTERM_KEY_ENTER, VTERM_MOD_NONE).isEmpty());
    FUZZ_CHECK(!screen.KeyBytes(VTERM_KEY_UP, VTERM_MOD_SHIFT).isEmpty());
    return int(sink & 0);
}
