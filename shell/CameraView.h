#pragma once

#include "PanTiltDrag.h"
#include "ReconnectSchedule.h"
#include "SessionTypes.h"
#include "StallSupervisor.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>

class OxaClient;
class OxaPlayer;
class QNetworkAccessManager;
class QNetworkReply;
class StreamChannel;
class UpnpControl;
class vShowImage;

// One watched camera: its JID and whether it is online, its view (live
// through the stream helper or straight from its LAN port, the busy
// camera's preview pictures, or playback of its memory card), the player
// and the surface it paints, sound, snapshots and recordings, the stall
// supervision and the back-off reconnection of its stream, pan/tilt and
// quality. It knows nothing of the window around it: what concerns the
// chrome (title, messages, recording, the playback range) goes out as
// signals. Lives on the GUI thread.
class CameraView : public QObject
{
    Q_OBJECT

public:
    // Viewing phases.
    enum Phase { PhaseNone = 0, PhaseStarting = 1, PhaseFirstPicture = 2, PhaseRunning = 3 };
    // Viewing kinds.
    enum Kind { KindLive = 0, KindPlayback = 1 };
    // What a glance at the camera tells, for tiles and the title.
    enum class State { Offline, Connecting, Live, Refused, Reconnecting };

    static constexpr int k_tickMs = 100;            // supervision clock
    static constexpr int k_ptzIntervalMs = 100;     // at most one pan/tilt step this often
    static constexpr int k_startRetryTicks = 150;   // 15 s without a first picture: the view restarts
    static constexpr int k_previewTicks = 10;       // a busy camera's picture about once a second
    static constexpr int k_lanLivePort = 10547;
    static constexpr int k_lanPlaybackPort = 10548;

    // A title text untranslated (in the window's context) and its suffix.
    struct Title
    {
        const char *text = nullptr;
        QString suffix;
    };

    // The camera's session, the stream channel its views use (the
    // session's first one, or one of its own), the window's LAN discovery
    // and the surface to paint.
    CameraView(OxaClient *client, StreamChannel *channel, UpnpControl *upnp, vShowImage *surface,
               QObject *parent = nullptr);
    ~CameraView() override;

    void setCameraJid(const QString &jid) { m_cameraJid = jid; }
    QString cameraJid() const { return m_cameraJid; }
    // The camera's serial: its JID's user part.
    QString cameraId() const;
    bool cameraOnline() const { return m_cameraOnline; }
    State state() const;

    OxaClient *client() const { return m_client; }
    StreamChannel *channel() const { return m_channel; }
    OxaPlayer *player() const { return m_player; }
    vShowImage *surface() const { return m_showImage; }
    int viewPhase() const { return m_phase; }
    int viewKind() const { return m_kind; }
    bool viewing() const { return m_viewing; }
    // The camera streams to another viewer: this view shows its preview pictures.
    bool viewBusy() const { return m_busy; }
    // The current view's stream comes straight from the camera on the LAN.
    bool viewOnLan() const { return m_lanView; }
    bool isRecording() const { return m_recording; }
    int bitrateLevel() const { return m_supervisor.level(); }
    bool reconnecting() const { return m_retryTimer.isActive(); }
    // The recorded range of the current playback, invalid outside one.
    QDateTime playbackStart() const { return m_rangeStart; }
    QDateTime playbackEnd() const { return m_rangeEnd; }
    int playbackSeconds() const { return m_playbackSeconds; }
    // What the title bar says of this view; no text when nothing is viewed.
    Title title() const;
    // The supervision clock (one tick per 100 ms); tests count its ticks.
    QTimer *viewTimer() { return &m_viewTimer; }
    QString lastSnapshotPath() const { return m_lastSnapshot; }
    QString lastRecordingPath() const { return m_lastRecording; }

    // The folders captures go to, native paths ending in a separator.
    void setCaptureDirs(const QString &downloadDir, const QString &snapshotDir);
    // Whether views play sound (tests and machines without a sound device).
    void setAudioEnabled(bool enabled) { m_audioEnabled = enabled; }
    // Back-off of a view that lost its picture (tests shorten it).
    void setRetryPolicy(const ReconnectPolicy &policy) { m_retrySchedule.setPolicy(policy); }

    // A new sign-in: nothing of the last one's camera state counts.
    void signIn();
    // The session is up: the supervision clock runs until signOut().
    void startSupervision();
    void signOut();
    // The camera's own resource came online or went away.
    void presenceChanged(bool online);

    void startLive();
    void startPlayback();
    // Ends the view (and its recording); the picture stays.
    void stop();
    // Try again at once, as the person asks.
    void restart();
    void snapshot();
    void toggleRecording();
    // One of the quality rows ("Qos_HD", "Qos_SD", "Qos_Smooth").
    bool setQuality(const QString &name);
    void setMuted(bool muted);
    // A panel covers the view: its sound waits.
    void setCovered(bool covered);
    // A drag over the picture, in pixels.
    void drag(int dx, int dy);
    // The playback slider: held by the person, and where it was let go.
    void setSliderHeld(bool held) { m_sliderHeld = held; }
    void seek(int seconds);
    // Where the pictures go from now on; the last one and the text over it
    // move along.
    void setSurface(vShowImage *surface);
    // A small tile asks the camera for its lowest resolution and bitrate;
    // back in full size, the chosen quality again.
    void setSmall(bool small);
    bool small() const { return m_small; }
    // The language changed: texts on the picture are said again.
    void retranslate();
    // The surface changed size: pictures come at the new size.
    void surfaceResized();

signals:
    // The camera reported in, online, for the first time since it was away.
    void arrived();
    void titleChanged();
    void stateChanged();
    // Something the person should read: in the window's message panel.
    void message(const QString &title, const QString &text, bool warning);
    // A view started: live (playback false) or playback.
    void viewStarted(bool playback);
    void recordingChanged(bool recording);
    // Playback: the recorded range, and the position within it.
    void playbackRange(const QDateTime &start, const QDateTime &end);
    void playbackPosition(int seconds);
    // The picture has been missing for a second, or is back.
    void stalled(bool stalled);

private slots:
    void onDeviceStatus(const QString &jid);
    void onConnectionState(ConnectionState state);
    void onHelperStatus(const QString &jid, JID_SESSION_ST status);
    void onHelperFailed(const QString &program, const QString &reason);
    void onHelperUnreachable();
    void onStreamRefused(const QString &jid);
    void onRecordRange(const QString &jid, const QString &document);
    void onPicture(const QImage &image);
    void onRunning();
    void onPlayerError();
    void onStreamEnded(int reason);
    void onPreview(QNetworkReply *reply);
    void onPlaybackPicture(qint64 timestampMs);
    void onTimeBreak(int seconds);
    void onTick();
    void onPtzTick();
    void onRetryTick();
    void onLanConnected();
    void onLanFailed(const QString &reason);
    void onLanCameraKept(const QString &serial);
    void onLanSearchOver();

private:
    // The resolution and bitrate level to ask for: the chosen ones, or the
    // lowest for a small tile.
    void sendQuality();
    // The camera went away, or the session did: the view waits for it.
    void cameraLost();
    // The camera's stream: asked for, and given up. The one place that
    // knows how a live stream is requested.
    void requestLiveStream();
    void releaseStream();
    // A fresh player for the view that starts; the old one goes.
    void newPlayer();
    void connectPlayer();
    void disposePlayer();
    void requestPreview();
    void startPlaybackStream();
    void placePosition(int seconds);
    // Stem of a capture's file name: the wall clock in live view, the
    // picture's recorded time in playback.
    QString captureStem() const;
    void syncTimezone();
    void scheduleRetry(const QString &reason);
    void showRetryText();
    void tell(const QString &title, const QString &text, bool warning = false);
    // Live view straight from the camera's LAN port when discovery knows
    // the camera; false: the caller goes on with the cloud's route.
    bool startLanView();
    // Playback of the recorded range from the camera's LAN port, into the
    // player just made; seeks then go by UPnP.
    bool startLanPlayback();
    bool connectLan(int port);
    // A quality change in a LAN live view of a camera no one else watches
    // also sets the frame rate when the resolution changed.
    void sendLanFrameRate(int previousResolution);

    OxaClient *m_client;
    StreamChannel *m_channel;
    UpnpControl *m_upnp;
    vShowImage *m_showImage;
    OxaPlayer *m_player = nullptr;           // owned, one per view
    QNetworkAccessManager *m_net = nullptr;  // owned; preview pictures
    QPointer<QNetworkReply> m_previewReply;   // the preview request still open

    QTimer m_viewTimer;    // stream supervision
    QTimer m_ptzTimer;     // paces pan/tilt steps
    QTimer m_retryTimer;   // counts down to the next view attempt, once a second
    QTimer m_streamWait;   // connects the player if the helper never reports
    QTimer m_lanWait;      // a live view waits this long for discovery
    ReconnectSchedule m_retrySchedule;
    PanTiltDrag m_drag;
    QElapsedTimer m_goodSince;   // picture flowing since; 60 s of it reset the back-off
    StallSupervisor m_supervisor;

    QString m_cameraJid;
    QString m_downloadDir;
    QString m_snapshotDir;
    QString m_lastSnapshot;
    QString m_lastRecording;
    ConnectionState m_connectionState = ConnectionState::Offline;
    bool m_cameraOnline = false;
    bool m_timezoneSynced = false;
    int m_phase = PhaseNone;
    int m_kind = KindLive;
    bool m_viewing = false;         // a view is wanted (until stopped)
    bool m_streamRequested = false; // the stream's start went out, its stop not yet
    bool m_playerConnected = false;
    bool m_recording = false;
    bool m_muted = false;
    bool m_covered = false;
    bool m_small = false;
    bool m_audioEnabled = true;
    bool m_refusalTold = false;     // the camera's refusal shown, no picture since
    bool m_refused = false;         // the last attempt was refused
    bool m_showing = false;         // this view has shown a picture
    bool m_busy = false;            // preview pictures only
    bool m_sliderHeld = false;
    int m_resolution = 2;
    int m_startTicks = 0;   // ticks spent waiting for the first picture
    int m_previewTicks = 0; // ticks since the last preview request
    int m_retrySeconds = 0; // countdown shown while reconnecting
    QDateTime m_rangeStart; // the recorded range being played back
    QDateTime m_rangeEnd;
    int m_playbackSeconds = 0; // position in the range
    std::optional<qint64> m_playbackBase; // timestamp of the playback's first picture
    QImage m_lastImage;

    bool m_lanView = false;
    bool m_lanRefused = false;  // the LAN port failed: this start goes through the cloud
    bool m_lanWaiting = false;
    bool m_lanWaitOver = false; // this start takes the cloud's route without waiting
    bool m_lanFailed = false;   // its LAN port failed: not moved there when found again
};
