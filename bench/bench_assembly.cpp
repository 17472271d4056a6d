// Packet assembly plus the ring against the same copies without framing:
// both sides copy each receive into a buffer (what recv() does), then into a
// 4 MiB ring, then out of it; both rings are made once.
#include "PacketAssembler.h"
#include "RatioReporter.h"
#include "StreamRing.h"

#include <QtEndian>

#include <cstring>
#include <vector>

namespace {

constexpr int k_payload = 1400; // a typical helper packet
constexpr int k_block = 65536; // one receive

// 4 MiB of Net_Packet framing around 1,400-byte payloads.
const std::vector<char> &stream()
{
    static std::vector<char> bytes = [] {
        std::vector<char> out;
        for (quint32 index = 1; out.size() < (4u << 20); ++index) {
            char head[8];
            qToLittleEndian<quint32>(index, reinterpret_cast<uchar *>(head));
            qToLittleEndian<quint16>(k_payload, reinterpret_cast<uchar *>(head) + 4);
            qToLittleEndian<quint16>(0x1115, reinterpret_cast<uchar *>(head) + 6);
            out.insert(out.end(), head, head + 8);
            out.insert(out.end(), k_payload, char(index));
        }
        return out;
    }();
    return bytes;
}

void assemblyIntoRing(benchmark::State &state)
{
    const std::vector<char> &bytes = stream();
    std::vector<char> sink(1 << 20);
    StreamRing ring;
    PacketAssembler assembler(&ring, true);
    for (auto _ : state) {
        {
            // Each pass is the same stream again: its indices start at 1.
            QMutexLocker lock(ring.mutex());
            ring.setExpectedIndex(1);
        }
        for (size_t at = 0; at < bytes.size();) {
            int window = 0;
            char *target = assembler.writeWindow(&window);
            const int n = int(std::min<size_t>(size_t(std::min(window, k_block)), bytes.size() - at));
            std::memcpy(target, bytes.data() + at, size_t(n)); // what recv() does
            assembler.feed(n);
            at += size_t(n);
            while (ring.read(sink.data(), int(sink.size())) > 0) {
            }
        }
        benchmark::DoNotOptimize(sink.data());
    }
    state.SetBytesProcessed(qint64(state.iterations()) * qint64(bytes.size()));
}

// The peer: the same three copies through a plain byte ring of the same size,
// without framing, locking or arrival marks.
void plainRing(benchmark::State &state)
{
    const std::vector<char> &bytes = stream();
    std::vector<char> buffer(k_block);
    std::vector<char> ring(StreamRing::k_capacity);
    std::vector<char> sink(1 << 20);
    size_t writePos = 0;
    auto copyAround = [&](char *to, const char *from, size_t n, size_t pos, bool into) {
        const size_t first = std::min(n, ring.size() - pos);
        if (into) {
            std::memcpy(ring.data() + pos, from, first);
            std::memcpy(ring.data(), from + first, n - first);
        } else {
            std::memcpy(to, ring.data() + pos, first);
            std::memcpy(to + first, ring.data(), n - first);
        }
        return (pos + n) % ring.size();
    };
    for (auto _ : state) {
        for (size_t at = 0; at < bytes.size(); at += k_block) {
            const size_t n = std::min<size_t>(k_block, bytes.size() - at);
            std::memcpy(buffer.data(), bytes.data() + at, n);
            const size_t readPos = writePos;
            writePos = copyAround(nullptr, buffer.data(), n, writePos, true);
            copyAround(sink.data(), nullptr, n, readPos, false);
        }
        benchmark::DoNotOptimize(sink.data());
    }
    state.SetBytesProcessed(qint64(state.iterations()) * qint64(bytes.size()));
}

} // namespace

BENCHMARK(assemblyIntoRing)->Unit(benchmark::kMillisecond);
BENCHMARK(plainRing)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return runWithRatios(argc, argv, { { "assemblyIntoRing", "plainRing" } });
}
