/*
 * Runs the "jv" stream helper through HelperProcess and turns each status line it prints into the
 * viewer's signals. start() builds the command line with arguments(), lets HelperProcess pick the
 * local port, and feeds the password through standard input. takeStatus() parses each line with
 * HelperStatus; for downloads it tracks the current file name, so that a new name reports the
 * previous file as finished. HelperProcess failures are passed straight on as s_HelperFailed.
 */
#include "CJingleView.h"

namespace {
const QString k_program = QStringLiteral("jv");
const QString k_debugLog = QStringLiteral(".\\debug.log");
} // namespace

CJingleView::CJingleView(QObject *parent) : QObject(parent), m_helper(k_program, this)
{
    connect(&m_helper, &HelperProcess::failed, this, &CJingleView::s_HelperFailed);
    connect(&m_helper, &HelperProcess::lineReceived, this, &CJingleView::takeStatus);
}

CJingleView::~CJingleView() = default;

// Example: jid "me@x", server "s", camera "c", no session text, port 36184, second number 2 and no
// debug give -j me@x -p - -S s -c c -H 36184 -P 2; the "-" makes the helper read the password from
// standard input.
QStringList CJingleView::arguments(const QString &jid, const QString &server, const QString &camera,
                                   const QString &sessionText, int localPort, int secondNumber, bool debug)
{
    QStringList args{QStringLiteral("-j"), jid,
                     QStringLiteral("-p"), QStringLiteral("-"),
                     QStringLiteral("-S"), server,
                     QStringLiteral("-c"), camera,
                     QStringLiteral("-H"), QString::number(localPort),
                     QStringLiteral("-P"), QString::number(secondNumber)};
    if (!sessionText.isEmpty())
        args << QStringLiteral("-s") << sessionText;
    if (debug)
        args << QStringLiteral("-D") << k_debugLog;
    return args;
}

void CJingleView::start(const QString &jid, const QString &password, const QString &server, const QString &camera,
                        const QString &sessionText, int localPort, int secondNumber, bool debug)
{
    // Cleared so that the first download of the new session is not taken as the end of a file from
    // the previous one.
    m_fileName.clear();
    // The lambda runs inside startOnPort(), before this call returns, so its captured references
    // stay valid. The password line comes first on standard input, and HelperProcess adds the
    // session key after it.
    m_localPort = m_helper.startOnPort(
        localPort,
        [&](int port) { return arguments(jid, server, camera, sessionText, port, secondNumber, debug); },
        password.toUtf8() + '\n');
}

void CJingleView::stop()
{
    m_helper.stop();
}

void CJingleView::takeStatus(const QByteArray &datagram)
{
    const std::optional<HelperStatus::Datagram> d = HelperStatus::parseDatagram(datagram);
    if (!d)
        return;
    // The signals take non-const references, so the fields are copied into locals first.
    QString jid = d->jid;
    JID_SESSION_ST status = d->status;
    if (!d->download) {
        emit s_JVSessionStatusChanged(jid, status);
        return;
    }
    QString position = d->position;
    QString rangeEnd = d->rangeEnd;
    QString fileName = d->fileName();
    emit s_JVDownloadingStatus(jid, status, position, rangeEnd, fileName);
    // Files arrive one after another. The first datagram naming b.mp4 after a.mp4 reports b's
    // status, then reports a as finished; the very first file of a start finishes nothing.
    if (fileName != m_fileName) {
        if (!m_fileName.isEmpty()) {
            QString previous = m_fileName;
            emit s_JVDownloadingFileFinished(jid, previous);
        }
        m_fileName = fileName;
    }
}
