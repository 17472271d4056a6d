#pragma once

#include "HelperProcess.h"
#include "HelperStatus.h"

#include <QObject>
#include <QString>

// Owns the peer-to-peer stream helper "jv" and reads its status datagrams,
// one a line, from the helper's standard output: any local user could send
// a datagram to a UDP port, nobody else writes to this pipe. GUI thread.
//
// The account password never appears on the helper's command line (any
// local user can read it there): the helper gets "-p -" and reads the
// password from the first line of its standard input, the session key
// (HelperProcess) from the second.
class CJingleView : public QObject
{
    Q_OBJECT

public:
    explicit CJingleView(QObject *parent = nullptr);
    ~CJingleView() override;

    // Starts "jv" (after stopping a running one). localPort: where it offers
    // the stream (36184; a free one when that is taken, see localPort());
    // secondNumber: "-P"; sessionText: "-s" when not empty; debug: "-D"
    // with the log file.
    void start(const QString &jid, const QString &password, const QString &server, const QString &camera,
               const QString &sessionText, int localPort, int secondNumber, bool debug);
    // "EXIT\n", then a kill after 1000 ms; nothing when no helper runs.
    void stop();
    bool isRunning() const { return m_helper.isRunning(); }

    // The command line start() uses, in order.
    static QStringList arguments(const QString &jid, const QString &server, const QString &camera,
                                 const QString &sessionText, int localPort, int secondNumber, bool debug);

    // Where the latest start's helper offers the stream; 0 before it.
    int localPort() const { return m_localPort; }
    HelperProcess &helper() { return m_helper; }
    // Takes one status datagram (a line of the helper's output).
    void takeStatus(const QByteArray &datagram);

signals:
    void s_JVSessionStatusChanged(QString &jid, JID_SESSION_ST &status);
    void s_JVDownloadingStatus(QString &jid, JID_SESSION_ST &status, QString &position, QString &rangeEnd,
                               QString &fileName);
    void s_JVDownloadingFileFinished(QString &jid, QString &fileName);
    // The helper could not be started or ended on its own.
    void s_HelperFailed(const QString &program, const QString &reason);

private:
    HelperProcess m_helper;
    int m_localPort = 0;
    QString m_fileName; // of the download in progress; empty before the first
};
