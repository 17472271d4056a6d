#include "CJingleView.h"

#include <QDebug>
#include <QNetworkDatagram>

namespace {
const QString k_program = QStringLiteral("jv");
const QString k_debugLog = QStringLiteral(".\\debug.log");
} // namespace

CJingleView::CJingleView(QObject *parent, quint16 statusPort)
    : QObject(parent), m_helper(k_program, this), m_udp(this)
{
    // Loopback only: nobody else on the network may feed the viewer status.
    m_listening = m_udp.bind(QHostAddress::LocalHost, statusPort);
    if (m_listening) {
        connect(&m_udp, &QUdpSocket::readyRead, this, &CJingleView::on_udp_readable);
    } else {
        // A second viewer on this computer: say it once per run, then view without status.
        static bool said = false;
        if (!said)
            qWarning("CJingleView: helper status port %u is in use (%s); viewing goes on without helper status",
                     unsigned(statusPort), qPrintable(m_udp.errorString()));
        said = true;
    }
    if (statusPort != HelperStatus::k_statusPort) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(HelperStatus::k_statusPortVariable), QString::number(statusPort));
        m_helper.setEnvironment(environment);
    }
    connect(&m_helper, &HelperProcess::failed, this, &CJingleView::s_HelperFailed);
}

CJingleView::~CJingleView() = default;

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
    m_fileName.clear();
    m_helper.start(arguments(jid, server, camera, sessionText, localPort, secondNumber, debug),
                   password.toUtf8() + '\n');
}

void CJingleView::stop()
{
    m_helper.stop();
}

void CJingleView::on_udp_readable()
{
    while (m_udp.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_udp.receiveDatagram();
        if (!datagram.isValid() || datagram.senderAddress() != QHostAddress(QHostAddress::LocalHost))
            continue;
        const std::optional<HelperStatus::Datagram> d = HelperStatus::parseDatagram(datagram.data());
        if (!d)
            continue;
        QString jid = d->jid;
        JID_SESSION_ST status = d->status;
        if (!d->download) {
            emit s_JVSessionStatusChanged(jid, status);
            continue;
        }
        QString position = d->position;
        QString rangeEnd = d->rangeEnd;
        QString fileName = d->fileName();
        emit s_JVDownloadingStatus(jid, status, position, rangeEnd, fileName);
        if (fileName != m_fileName) {
            if (!m_fileName.isEmpty()) {
                QString previous = m_fileName;
                emit s_JVDownloadingFileFinished(jid, previous);
            }
            m_fileName = fileName;
        }
    }
}
