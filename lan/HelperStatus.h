#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The stream helper's session status, one digit 0..6 in its status
// datagrams. The helpers (tools/helpers) send these values:
using JID_SESSION_ST = int;

namespace HelperStatus {

enum : JID_SESSION_ST {
    Closed = 0,         // the session ended on request (EXIT, or the camera closed it)
    SigningIn = 1,      // signing in to the XMPP server
    Negotiating = 2,    // offer sent to the camera; waiting for its answer and the ICE checks
    Connected = 3,      // the ICE stream is up; media flows (download: data is arriving)
    Failed = 4,         // the camera refused, did not answer, or the ICE stream failed
    SignallingLost = 5, // the XMPP connection dropped; a running ICE stream goes on
    Finished = 6,       // download: the whole recorded range has arrived
};

// One status datagram, a line of the helper's standard output (without its
// end), text fields joined by "::":
//   session:  JID :: 0 :: digit
//   download: JID :: 1 :: digit :: position :: range end :: path of the file
// position and range end are "yyyy/MM/dd hh:mm:ss" of the recording's clock;
// the last "/" piece of path is the name of the file being downloaded.
struct Datagram
{
    QString jid;
    bool download = false;
    JID_SESSION_ST status = Closed;
    QString position;
    QString rangeEnd;
    QString path;

    QString fileName() const { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }
};

// nullopt for anything that does not follow the format: an unknown kind,
// a status that is not one digit 0..6, a download with fewer than 6 fields.
std::optional<Datagram> parseDatagram(const QByteArray &bytes);
QByteArray sessionDatagram(const QString &jid, JID_SESSION_ST status);
QByteArray downloadDatagram(const QString &jid, JID_SESSION_ST status, const QString &position,
                            const QString &rangeEnd, const QString &path);

} // namespace HelperStatus
