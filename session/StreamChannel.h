#pragma once

#include "SessionTypes.h"

#include <QObject>
#include <QString>

class BCP;
class OxaClient;
class CJingleView;
class CVaraView;

// One camera's stream requests and the local helpers that carry them: the
// camera commands that start and stop a stream, the peer-to-peer helper
// "jv" with its local port, the relay helpers, and whether the camera
// refused what was asked last. The session's first channel offers the
// stream on the fixed port pair (36184); every further camera watched at
// the same time gets a channel of its own on free ports. GUI thread.
class StreamChannel : public QObject
{
    Q_OBJECT

public:
    // Commands go out on the session, whose account the helpers sign in
    // with. helperPort 0: a free port, chosen when the helper starts.
    StreamChannel(OxaClient *session, int helperPort, QObject *parent = nullptr);
    ~StreamChannel() override;

    // Each checks its camera (and, where the stream goes to this account,
    // the own JID): on failure a diagnostic line, nothing sent, -1. The
    // command goes first and the helper starts after it; on stop the helper
    // is stopped before the stop command.
    int requestLive(const QString &camera, const QString &extra, bool helperSwitch);
    int stopLive(const QString &camera);
    int requestPlayback(const QString &camera, const QString &startTime, const QString &endTime);
    int stopPlayback(const QString &camera);
    int requestRelay(const QString &camera);
    int stopRelay(const QString &camera);
    int requestVaraReceiver(const QString &camera);
    int requestVaraSender(const QString &camera);
    // Stops whatever this channel streams, and its helpers.
    void stopAll();

    QString streamingCamera() const { return m_streamingCamera; }
    // The first port of the local stream pair; 0: a free one.
    void setHelperPort(int port) { m_helperPort = port; }
    int helperPort() const { return m_helperPort; }
    CJingleView *jingleView() const { return m_jingle; }
    CVaraView *varaView() const { return m_vara; }

signals:
    void helperStatus(const QString &jid, JID_SESSION_ST status);
    void downloadingStatus(QString &jid, JID_SESSION_ST &status, QString &position, QString &rangeEnd,
                           QString &fileName);
    // The camera refused the stream this channel asked for last (its
    // stream_start or stream_recording_dl_start answered other than "OK").
    void refused(const QString &jid);
    // The helper could not be started or ended on its own.
    void helperFailed(const QString &program, const QString &reason);

private:
    // The stream request whose answer tells whether the camera streams.
    void awaitAnswer(const QString &camera, const QString &action);
    void onAnswer(const QString &jid, const QString &action, int result);
    bool checkCamera(const QString &camera, bool needOwnJid, const QString &operation, const QString &text) const;
    void startHelper();
    int startVara(const QString &camera, const QString &operation,
                  void (CVaraView::*start)(const QString &, const QString &));

    OxaClient *m_session;
    BCP *m_bcp;
    CJingleView *m_jingle = nullptr;   // owned: the peer-to-peer helper
    CVaraView *m_vara = nullptr;       // owned: the relay helpers
    QString m_streamingCamera;         // bare JID whose stream is current; empty when none
    QString m_helperCamera;            // handed to the peer-to-peer helper
    QString m_helperExtra;             // its "-s" text
    bool m_helperSwitch = false;       // its debug switch
    int m_helperPort = 0;              // where it offers the stream
    bool m_helperStreamActive = false; // live view or playback through the helper
    bool m_relayActive = false;        // a "mob" relay stream
    // The stream request whose answer is still out: the camera and the
    // action ("stream_start", "stream_recording_dl_start"); empty when none.
    QString m_awaitedCamera;
    QString m_awaitedAction;
};
