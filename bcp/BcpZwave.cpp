// The home-automation request documents: <body><request>...</request></body>.
#include "BCP.h"

QString BCP::zwaveDocument(const QString &toJid, const QString &kind, const QString &data)
{
    Q_UNUSED(toJid)
    Q_UNUSED(kind)
    Q_UNUSED(data)
    return {}; // filled in with the three document shapes
}
