// Frame coding and dispatch must never be what limits the link: compare the
// byte rates with a 1,000,000 baud line (100,000 bytes/s at 10 bits a byte).
#include "link/protocol/FrameLink.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdint>

using namespace boardlink;

namespace {
QByteArray payload1122()
{
    QByteArray p(1122, '\0');
    for (int i = 0; i < p.size(); ++i)
        p[i] = char(i * 37 + 11);
    return p;
}
} // namespace

static void BM_EncodeFrame(benchmark::State &state)
{
    const QByteArray p = payload1122();
    char out[FrameLength(1122)];
    for (auto _ : state) {
        const int n = BuildFrame('D', 1, reinterpret_cast<const std::uint8_t *>(p.constData()), std::size_t(p.size()), out);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(state.iterations() * FrameLength(1122));
}
BENCHMARK(BM_EncodeFrame);

static void BM_DecodeAndDispatch(benchmark::State &state)
{
    FrameLink link;
    std::uint64_t sum = 0;
    link.Handlers.ShowDebugData = [&](FramePayload p) { sum += p.data[p.size - 1]; };
    const QByteArray frame = BuildFrame('D', 1, payload1122());
    const QByteArray packet = frame.mid(1, frame.size() - 4);
    for (auto _ : state)
        link.ComDataPacket1Packet(packet);
    benchmark::DoNotOptimize(sum);
    state.SetBytesProcessed(state.iterations() * frame.size());
    state.counters["x_1Mbaud"] = benchmark::Counter(double(state.iterations()) * frame.size() / 100000.0,
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeAndDispatch);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
