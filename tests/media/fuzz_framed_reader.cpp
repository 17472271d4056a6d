// libFuzzer: any bytes behind a MediaFrame magic into the framed reader.
#include "MediaFrame.h"
#include "StreamIOContext.h"
#include "StreamRing.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The ring holds 64 KiB, and the input is capped to the same size.
    StreamRing ring(QString(), 1 << 16);
    char magic[4];
    // The stream always starts with the MediaFrame magic, so open() is expected to choose the
    // framed reader.
    qToLittleEndian<quint32>(MediaFrameHead::k_magic, reinterpret_cast<uchar *>(magic));
    {
        QMutexLocker lock(ring.mutex());
        int held = ring.write(magic, 4);
        // held counts the bytes the ring actually stored, so the padding below tops up to the
        // probe window.
        held += ring.write(reinterpret_cast<const char *>(data), int(std::min<size_t>(size, 1 << 16)));
        // Short inputs are padded to the probe window, so that every input
        // reaches the reader.
        static const char zeros[StreamIOContext::k_probeSize] = {};
        if (held < StreamIOContext::k_probeSize)
            ring.write(zeros, StreamIOContext::k_probeSize - held);
    }
    StreamIOContext io;
    // Any other outcome of open() for a magic-led stream aborts the fuzz run.
    if (io.open(&ring, QString()) != StreamIOContext::Framed)
        std::abort();
    // The loop ends after eight null returns from nextFrame.
    for (int idle = 0; idle < 8;) {
        int length = -1;
        quint32 kind = 0;
        qint64 ts = 0;
        const char *frame = io.nextFrame(&length, &kind, &ts);
        if (!frame) {
            ++idle;
            continue;
        }
        // A frame length outside the reader's buffer, less the head size, counts as a failure.
        if (length < 0 || length > StreamIOContext::k_framedBuffer - MediaFrameHead::k_size)
            std::abort();
        // Reading the last claimed byte through a volatile makes the sanitizer check the far end
        // of the returned frame.
        volatile char touch = length > 0 ? frame[length - 1] : 0;
        (void)touch;
    }
    return 0;
}
