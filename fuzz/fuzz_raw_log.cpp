// A raw data log played back: the reader cuts the file into lines and hands
// each to the frame receiver as a packet text, whatever its length; the OSD
// decoder and the raw log itself take what the receiver routes.
//
// Input: the log file's bytes.

#include "FuzzFrameSlots.h"

#include "link/protocol/FrameLink.h"
#include "navigation/model/OsdDisplay.h"
#include "navigation/model/RawLog.h"

#include <QBuffer>
#include <QCoreApplication>

using boardlink::FrameLink;
using boardlink::FramePayload;

namespace {

FrameLink *g_link = nullptr;
nav::OsdDecoder *g_osd = nullptr;
long long g_textBytes = 0;

void CheckInSlot(FramePayload p) { fuzz::CheckInSlot(*g_link, p); }

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static int appArgc = 1;
    static char appName[] = "fuzz_raw_log";
    static char *appArgv[] = {appName, nullptr};
    new QCoreApplication(appArgc, appArgv);
    g_link = new FrameLink();
    g_osd = new nav::OsdDecoder;
    static std::vector<boardlink::FrameSubscription> subscriptions;
    subscriptions.push_back(g_link->Subscribe(boardlink::kEveryPacketText, [](FramePayload p) {
        FUZZ_CHECK(p.size < nav::RawLogReader::kMaxLine);
        g_textBytes += p.size;
    }));
    subscriptions.push_back(g_link->Subscribe({'O', boardlink::Sender::WayBoard}, [](FramePayload p) {
        CheckInSlot(p);
        nav::OsdView view;
        g_osd->DecodeOsdData(p.data, p.size, view);
    }));
    subscriptions.push_back(g_link->Subscribe({'K'}, [](FramePayload p) {
        CheckInSlot(p);
        nav::DecodeMotorStatus(p.data, p.size, *g_osd);
    }));
    for (char letter : {'X', 'C', 'D', 'A', 'H', 'P', 'S', '0'})
        subscriptions.push_back(g_link->Subscribe({letter}, [](FramePayload p) { CheckInSlot(p); }));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    nav::RawLogReader reader(&file);
    QByteArray line;
    long long before = g_textBytes, handed = 0;
    while (reader.Next(line)) {
        FUZZ_CHECK(!line.isEmpty() && line.size() < nav::RawLogReader::kMaxLine);
        FUZZ_CHECK(!line.contains('\r') && !line.contains('\n'));
        handed += line.size();
        g_link->ComDataPacket1Packet(line);
        QCoreApplication::sendPostedEvents();
    }
    FUZZ_CHECK(g_textBytes - before == handed);
    FUZZ_CHECK(handed <= qsizetype(size));
    return 0;
}
