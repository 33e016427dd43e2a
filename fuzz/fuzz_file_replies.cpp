// The WayBoard's answers 'F' to the memory card's file requests, as the frame
// receiver hands them over, and the expansion of compressed blocks.
//
// Input: a sequence of answers, each a length byte and that many payload
// bytes (the rest of the input when fewer are left). After an answer 6 the
// block is also expanded with the dictionary the answers built so far.
//
// Checks: a block's data length never passes what the frame carried nor the
// block; the dictionary holds at most 200 words; an expanded block fits the
// block; the payload is only read inside its receive slot.

#include "FuzzSupport.h"

#include "missions/model/MemoryCard.h"

#include "platform/Delay.h"
#include "platform/Dialogs.h"
#include "../tests/support/ScriptedDialogs.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
missions::MemoryCard *g_card = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static int appArgc = 1;
    static char appName[] = "fuzz_file_replies";
    static char *appArgv[] = {appName, nullptr};
    new QCoreApplication(appArgc, appArgv);
    platform::SetDialogProvider(new platform::ScriptedDialogs);
    g_card = new missions::MemoryCard;
    g_card->DebugLevel = 2;
    QObject::connect(g_card, &missions::MemoryCard::InfoLine, [](const QString &line) { FUZZ_CHECK(!line.isNull()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    missions::MemoryCard &card = *g_card;
    card.FtpDictionary = missions::FtpDictionaryT{};
    for (std::size_t at = 0; at < size;) {
        const std::size_t n = std::min<std::size_t>(data[at], size - at - 1);
        // Exactly the payload in its own buffer: ASan sees any read beyond it.
        std::vector<std::uint8_t> payload(data + at + 1, data + at + 1 + n);
        at += 1 + n;
        card.HandleFileReply({payload.data(), int(payload.size())});
        FUZZ_CHECK(card.FtpDictionary.WordCount <= missions::kDictionaryWords);
        if (!payload.empty() && payload[0] == missions::ReadBlock) {
            const int carried = std::max(0, int(payload.size()) - 4);
            FUZZ_CHECK(card.FtpReplyArea.Amount <= carried && card.FtpReplyArea.Amount <= missions::kMaxBlockData);
            const std::uint16_t expanded =
                missions::ExpandDictionaryText(card.BlockData(), card.FtpReplyArea.Amount, card.FtpDictionary);
            FUZZ_CHECK(expanded <= missions::kMaxBlockData);
        }
    }
    return 0;
}
