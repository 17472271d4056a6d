// libFuzzer: any bytes, in any block sizes, into two assemblers that share a
// ring as the receivers of a pair do.
#include "PacketAssembler.h"
#include "StreamRing.h"

#include <QtGlobal>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // The first byte chooses the block size, the second the detection rule.
    const int block = 1 + data[0] * 37;
    const bool passThrough = data[1] & 1;
    data += 2;
    size -= 2;
    StreamRing ring(QString(), 1 << 18);
    PacketAssembler first(&ring, passThrough);
    PacketAssembler second(&ring, !passThrough);
    char sink[4096];
    for (size_t at = 0; at < size;) {
        const int n = int(std::min<size_t>(size_t(block), size - at));
        PacketAssembler &a = (at / size_t(block)) % 2 ? second : first;
        const int taken = a.feedBytes(reinterpret_cast<const char *>(data + at), n);
        if (a.fill() < 0 || a.fill() > PacketAssembler::k_capacity || ring.used() > ring.capacity())
            std::abort();
        if (taken == 0)
            while (ring.read(sink, sizeof sink) > 0) {
            }
        at += size_t(taken > 0 ? taken : n);
    }
    return 0;
}
