#pragma once

#include <QtEndian>

// The stream's headers are little-endian on the wire; these read one field
// in place from a byte buffer, whatever its alignment.
inline quint16 u16At(const char *p)
{
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar *>(p));
}

inline quint32 u32At(const char *p)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(p));
}
