// The GPS receiver's bytes as the GPS monitor reads them: four UBX splitters
// on the same stream cut their packets, each packet is checked and decoded as
// its handler does, and every satellite is given its look. The same stream
// read in one piece must give the same packets.
//
// Input: byte 0 the size of each read from the port (0: everything in one
// read); the rest is the stream.

#include "FuzzSupport.h"

#include "navigation/model/Ubx.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace {

QString same(const QString &t) { return t; }

void handle(const QByteArray &start, const QByteArray &packet)
{
    FUZZ_CHECK(packet.startsWith(start) && packet.endsWith(nav::kUbxSync));
    FUZZ_CHECK(packet.size() <= nav::kUbxSplitterBuffer + start.size() + 2);
    // A copy of its own, exactly as long: reading past it shows.
    const std::unique_ptr<char[]> copy(new char[size_t(packet.size())]);
    std::copy(packet.begin(), packet.end(), copy.get());
    const std::optional<QByteArray> payload = nav::UbxPayload(QByteArray::fromRawData(copy.get(), packet.size()));
    if (!payload)
        return;
    FUZZ_CHECK(packet.size() <= nav::kUbxPacketCopySize);
    FUZZ_CHECK(payload->size() == packet.size() - 10);
    const QByteArray own(*payload);   // detached from the copy, exactly as long
    if (start == nav::kUbxNavSolStart) {
        if (const auto sol = nav::DecodeNavSol(own)) {
            FUZZ_CHECK(nav::GpsUtcTimeOfDay(sol->iTOW, sol->flags).isValid());
            nav::FixModeText(sol->gpsFix, sol->flags, same);
        }
    } else if (start == nav::kUbxNavSvInfoStart) {
        if (const auto info = nav::DecodeNavSvInfo(own)) {
            FUZZ_CHECK(int(info->channels.size()) <= std::min(info->numCh, nav::kUbxShownChannels));
            FUZZ_CHECK(8 + 12 * int(info->channels.size()) <= own.size());
            for (const nav::SvChannel &ch : info->channels) {
                const nav::SatelliteLook look = nav::LookOf(ch, same);
                FUZZ_CHECK(look.hint.endsWith(QStringLiteral("dB")) && look.color.isValid());
                FUZZ_CHECK(look.number >= 0 && look.number <= 255 && look.flagIndex >= -1 && look.flagIndex <= 3);
            }
        }
    } else if (start == nav::kUbxMonVerStart) {
        const nav::MonVer v = nav::DecodeMonVer(own);
        FUZZ_CHECK(v.swVersion.size() <= 4 && v.hwVersion.size() <= 9);
    } else if (const auto pos = nav::DecodeNavPosLlh(own)) {
        FUZZ_CHECK(pos->lon >= -215 && pos->lon <= 215 && pos->lat >= -215 && pos->lat <= 215);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static int appArgc = 1;
    static char appName[] = "fuzz_ubx";
    static char *appArgv[] = {appName, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(appArgc, appArgv);
    if (size < 1)
        return 0;
    const std::size_t step = data[0] ? data[0] : size;
    // The same bytes read in pieces of `step` and in one read give the same packets.
    std::array<std::vector<QByteArray>, 4> byStep, inOne;
    auto splittersInto = [](std::array<std::vector<QByteArray>, 4> &packets, bool decode) {
        std::array<std::unique_ptr<nav::UbxSplitter>, 4> splitters{
            std::make_unique<nav::UbxSplitter>(nav::kUbxNavSolStart), std::make_unique<nav::UbxSplitter>(nav::kUbxNavSvInfoStart),
            std::make_unique<nav::UbxSplitter>(nav::kUbxMonVerStart), std::make_unique<nav::UbxSplitter>(nav::kUbxNavPosLlhStart)};
        for (std::size_t i = 0; i < splitters.size(); ++i)
            splitters[i]->OnPacket = [start = splitters[i]->Start(), &out = packets[i], decode](const QByteArray &p) {
                if (decode)
                    handle(start, p);
                out.push_back(p);
            };
        return splitters;
    };
    auto feed = [&](std::array<std::unique_ptr<nav::UbxSplitter>, 4> &splitters, std::size_t piece) {
        for (std::size_t at = 1; at < size; at += piece) {
            const int n = int(std::min(piece, size - at));
            for (auto &s : splitters)
                s->Packets.RxBuf(reinterpret_cast<const char *>(data + at), n);
            QCoreApplication::sendPostedEvents();
        }
        QCoreApplication::sendPostedEvents();
    };
    auto stepwise = splittersInto(byStep, true);
    feed(stepwise, step);
    auto whole = splittersInto(inOne, false);
    feed(whole, size);
    FUZZ_CHECK(byStep == inOne);
    return 0;
}
