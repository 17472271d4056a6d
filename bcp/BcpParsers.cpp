// Parsers of the camera's answers, one per command class.
#include "BCP.h"

void BCP::parseSettings(const QString &jid, const QString &text)
{
    Q_UNUSED(text)
    ensureDeviceRecord(jid);
    emit deviceStatusChanged(jid);
}

void BCP::parseStreamings(const QString &, const QString &) {}
void BCP::parseFtpResponse(const QString &, const QString &) {}
void BCP::parseOxaeye(const QString &, const QString &) {}
void BCP::parseSinaWeibo(const QString &, const QString &) {}
