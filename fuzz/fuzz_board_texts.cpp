// The debug texts and status answers of the boards (payloads of '0' and 'V'):
// the first input byte is the sender's address, the rest the payload.

#include "FuzzSupport.h"

#include "hub/model/StatusReport.h"

#include <bit>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t address = data[0];
    const boardlink::FramePayload p{data + 1, int(size - 1)};

    if (const auto text = hub::DebugTextRecord::Parse(p)) {
        FUZZ_CHECK(text->text.size() < p.size);
        FUZZ_CHECK(!text->text.contains('\0'));
        const QByteArray line = hub::DebugTextLine(address, *text);
        FUZZ_CHECK(line.startsWith(hub::DebugTextPrefix(address)));
        FUZZ_CHECK(line.endsWith("\n\r") != text->NoLineEnd() || text->text.endsWith("\n\r"));
        (void)hub::DebugTextColorOf(text->flags);
    } else {
        FUZZ_CHECK(p.size < 1);
    }

    if (const auto status = hub::StatusRecord::Parse(p)) {
        (void)hub::StatusVersionLine(*status);
        FUZZ_CHECK(hub::StatusErrorCodeLine(*status).size() == 21);
        const QStringList texts = hub::StatusErrorTexts(address, *status);
        FUZZ_CHECK(texts.size() <= std::popcount(unsigned(status->bytes[5])) + std::popcount(unsigned(status->bytes[6])));
    } else {
        FUZZ_CHECK(p.size < hub::StatusRecord::kSize);
    }
    return 0;
}
