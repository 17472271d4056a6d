// The Z-Wave answer parse on arbitrary text.
#include "ZwaveResponse.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    const QVector<ZwaveResponse> responses = ZwaveResponse::parse(text);
    // Every answer is one of the three kinds.
    for (const ZwaveResponse &r : responses) {
        if (r.type != QLatin1String("device") && r.type != QLatin1String("defense") && r.type != QLatin1String("scene"))
            __builtin_trap();
    }
    return 0;
}
