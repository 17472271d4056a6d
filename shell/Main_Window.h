#pragma once

#include "BcpTypes.h"
#include "PanTiltDrag.h"
#include "ReconnectSchedule.h"
#include "SessionTypes.h"
#include "StallSupervisor.h"

#include <QDateTime>

#include <QElapsedTimer>
#include <QGraphicsView>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QTranslator>

#include <functional>
#include <optional>

class AlarmNotifier;
class AlterDialog;
class LoginDialog;
class SensorDialog;
class MessageDialog;
class MidStatusDialog;
class NaviBar;
class QNetworkAccessManager;
class QNetworkReply;
class OxaClient;
class OxaPlayer;
class QGraphicsScene;
class QGraphicsSimpleTextItem;
class SINADialog;
class StatusOverlay;
class TitleBar;
class vGraphicsPixmapItem;
class vShowImage;

// The conductor of the viewer: owns the session, the shared message panel,
// the login dialog (with its account store), the scene items and the
// player of the current view. Signs in through the dialog, follows the
// camera's presence and status, and runs live view (through the stream
// helper, or preview pictures while another viewer has the camera), remote
// playback, snapshots, local recordings, quality and pan/tilt. Lives on the
// GUI thread.
class Main_Window : public QGraphicsView
{
    Q_OBJECT

public:
    // Viewing phases.
    enum Phase { PhaseNone = 0, PhaseStarting = 1, PhaseFirstPicture = 2, PhaseRunning = 3 };
    // Viewing kinds.
    enum Kind { KindLive = 0, KindPlayback = 1 };
    static constexpr int k_tickMs = 100;            // view and login timers
    static constexpr int k_presenceTicks = 50;      // 5 s for the camera to show up
    static constexpr int k_ptzIntervalMs = 100;     // at most one pan/tilt step this often
    static constexpr int k_startRetryTicks = 150;   // 15 s without a first picture: the view restarts
    static constexpr int k_previewTicks = 10;       // a busy camera's picture about once a second

    explicit Main_Window(QWidget *parent = nullptr);
    ~Main_Window() override;

    OxaClient *client() const { return m_client; }
    LoginDialog *loginDialog() const { return m_loginDialog; }
    MessageDialog *messageDialog() const { return m_msgDlg; }
    NaviBar *naviBar() const { return m_naviBar; }
    TitleBar *titleBar() const { return m_titleBar; }
    vShowImage *showImage() const { return m_showImage; }
    MidStatusDialog *midStatusDialog() const { return m_midStatus; }
    // The picture shown while no one is signed in.
    vGraphicsPixmapItem *welcomeItem() const { return m_welcome; }
    // "Downloading..." over a view whose picture stalled.
    StatusOverlay *statusOverlay() const { return m_overlay; }
    OxaPlayer *player() const { return m_player; }
    QString cameraJid() const { return m_cameraJid; }
    bool cameraOnline() const { return m_cameraOnline; }
    int viewPhase() const { return m_phase; }
    // The title bar's status line: the session's and the camera's state.
    QString statusText() const { return m_statusText; }
    int viewKind() const { return m_kind; }
    // The camera streams to another viewer: this view shows its preview pictures.
    bool viewBusy() const { return m_busy; }
    bool isRecording() const { return m_recording; }
    int bitrateLevel() const { return m_supervisor.level(); }
    // The recorded range of the current playback, invalid outside one.
    QDateTime playbackStart() const { return m_rangeStart; }
    QDateTime playbackEnd() const { return m_rangeEnd; }
    bool reconnecting() const { return m_retryTimer.isActive(); }
    // The stream supervision's clock (one tick per 100 ms); tests count its ticks.
    QTimer *viewTimer() { return &m_viewTimer; }
    // The signed-in account's folders, native paths ending in a separator.
    QString downloadDir() const { return m_downloadDir; }
    QString snapshotDir() const { return m_snapshotDir; }
    QString lastSnapshotPath() const { return m_lastSnapshot; }
    QString lastRecordingPath() const { return m_lastRecording; }

    // The first port of the local stream pair (36184); tests use a free one.
    void setHelperPort(int port);
    // Whether views play sound (tests and machines without a sound device).
    void setAudioEnabled(bool enabled) { m_audioEnabled = enabled; }
    // Opens a folder on the desktop; tests record the request instead.
    void setFolderOpener(std::function<void(const QString &)> opener) { m_openFolder = std::move(opener); }
    // Back-off of a view that lost its picture (tests shorten it).
    void setViewRetryPolicy(const ReconnectPolicy &policy) { m_retrySchedule.setPolicy(policy); }

signals:
    // The title bar's status line changed.
    void statusChanged(const QString &text);
    void view_logout();
    void view_resize(int width, int height);

public slots:
    void doLogin();
    void on_logout_slot();
    void on_language_setting(int index);
    void on_presenceChanged(const QString &bareJid, const QString &resource);
    void on_status_changed(const QString &jid);
    void on_login_timer_timeout();
    void slot_presence_online();
    void slot_presence_offline();
    void on_item_clicked(const QString &text);
    void start_live_view();
    void start_remote_playback();
    void start_snapshot();
    void start_record();
    void set_view_voice();
    void stop_view_playing();
    void showItem_update(const QImage &image);
    void on_jv_received();
    void stop_vara_sream();
    void on_player_error();
    void on_timer_timeout();
    void on_cmd_delivery(const QString &word);
    void on_need_reconnect();
    void on_start_audio_play();
    void on_mouse_move(int dx, int dy);
    void streamRecordSearchValidTimesResponseSlot(const QString &jid, const QString &document);
    void on_slider_valueChanged(int value);
    void on_slider_pressed();
    void on_slider_released();
    void on_rp_time_break(int seconds);
    void show_preview(QNetworkReply *reply);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    void onLoginFinished(int result);
    void onConnectionStateChanged(ConnectionState state, int secondsUntilRetry);
    void onStreamEnded(int reason);
    void onPtzTick();
    void onRetryTick();
    void onHelperStatus(const QString &jid, JID_SESSION_ST status);
    void onHelperFailed(const QString &program, const QString &reason);
    void onHelperUnreachable();
    // The camera answered the view's stream request with a refusal.
    void onStreamRefused(const QString &jid);
    void onPlaybackPicture(qint64 timestampMs);

private:
    void retranslate();
    void setStatus(const QString &text);
    void placeStatus();
    // Title texts are kept untranslated so that a language switch redoes them.
    void setTitle(const char *text, const QString &suffix = QString());
    void showMidStatus(bool show);
    void showOverlay(bool show);
    void placeWelcome();
    // Closes the panel over the view, if one is open.
    bool closePanel();
    // A panel covers the view (settings, share): its sound waits.
    void coverView();
    bool viewCovered() const;
    void tell(const QString &title, const QString &text, bool warning = false);
    QString cameraId() const;
    // The camera's stream: asked for, and given up. The one place that
    // knows how a live stream is requested.
    void startLiveView();
    void stopLiveView();
    // A fresh player for the view that starts; the old one goes.
    void newPlayer();
    void connectPlayer();
    void requestPreview();
    void startPlaybackStream();
    void showPlaybackPosition(int seconds);
    void placeSlider(int seconds);
    // Stem of a capture's file name: the wall clock in live view, the
    // picture's recorded time in playback.
    QString captureStem() const;
    void disposePlayer();
    void syncTimezone(const QString &jid);
    void askSdFormat(const QString &jid);
    void setQuality(const QString &name);
    void switchLight();
    // The view lost its picture: try again after the next back-off wait.
    void cameraLost();
    void scheduleViewRetry(const QString &reason);
    void cancelViewRetry();
    void showRetryText();

    QTranslator m_translator;
    OxaClient *m_client = nullptr;           // owned
    MessageDialog *m_msgDlg = nullptr;       // owned, shared with the dialogs
    LoginDialog *m_loginDialog = nullptr;    // owned

    QGraphicsScene *m_scene = nullptr;
    QGraphicsSimpleTextItem *m_statusItem = nullptr;
    vShowImage *m_showImage = nullptr;       // scene items, owned by the scene
    TitleBar *m_titleBar = nullptr;
    NaviBar *m_naviBar = nullptr;
    MidStatusDialog *m_midStatus = nullptr;  // owned
    StatusOverlay *m_overlay = nullptr;      // owned (child)
    vGraphicsPixmapItem *m_welcome = nullptr; // owned by the scene
    OxaPlayer *m_player = nullptr;           // owned, one per view

    QTimer m_viewTimer;    // stream supervision
    QTimer m_loginTimer;   // the wait for the camera after sign-in
    QTimer m_ptzTimer;     // paces pan/tilt steps
    QTimer m_retryTimer;   // counts down to the next view attempt, once a second
    QTimer m_streamWait;   // connects the player if the helper never reports
    ReconnectSchedule m_retrySchedule;
    PanTiltDrag m_drag;
    QElapsedTimer m_goodSince;   // picture flowing since; 60 s of it reset the back-off
    StallSupervisor m_supervisor;
    QNetworkAccessManager *m_net = nullptr;   // owned; preview pictures
    QPointer<QNetworkReply> m_previewReply;    // the preview request still open

    QString m_statusText;
    const char *m_titleText = nullptr;
    QString m_titleSuffix;
    QString m_jid;
    QString m_password;
    QString m_server;
    QString m_cameraJid;
    QString m_downloadDir;
    QString m_snapshotDir;
    QString m_lastSnapshot;
    QString m_lastRecording;
    bool m_cameraOnline = false;
    bool m_presenceSeen = false;
    ConnectionState m_connectionState = ConnectionState::Offline;

    int m_loginTicks = 0;
    int m_phase = PhaseNone;
    bool m_viewing = false;         // a live view is wanted (until stopped)
    bool m_streamRequested = false; // stream_start went out, stream_stop not yet
    bool m_playerConnected = false;
    bool m_recording = false;
    bool m_muted = false;
    // A camera on its factory password: the view starts once the account
    // page, opened first, is left without a change.
    bool m_viewAfterSettings = false;
    bool m_refusalTold = false;     // the camera's refusal shown, no picture since
    bool m_sdAsked = false;         // the format question, once per sign-in
    bool m_sdFormatSent = false;    // one sd_format per sign-in
    bool m_timezoneSynced = false;
    int m_kind = KindLive;
    bool m_busy = false;            // preview pictures only
    bool m_sliderHeld = false;      // the person drags the playback slider
    int m_resolution = 2;
    int m_startTicks = 0;   // ticks spent waiting for the first picture
    int m_previewTicks = 0; // ticks since the last preview request
    QDateTime m_rangeStart; // the recorded range being played back
    QDateTime m_rangeEnd;
    int m_playbackSeconds = 0; // position in the range shown by the slider
    std::optional<qint64> m_playbackBase; // timestamp of the playback's first picture
    int m_retrySeconds = 0; // countdown shown while reconnecting
    QImage m_lastImage;
    int m_helperPort = 36184;
    bool m_audioEnabled = true;
    std::function<void(const QString &)> m_openFolder;

    // --- Settings window (Main_WindowSetting.cpp) ----------------------
public:
    void openSettings();
    class SettingDialog *settingDialog() const { return m_settingDlg; }

public slots:
    void on_setting_finished();
    void on_dl_flag_path_changed(const QString &path, const QString &snap);
    void on_flipmirror_set(const QString &mirrorFlip);
    void on_delete_camera_slot();

private:
    class SettingDialog *m_settingDlg = nullptr;   // owned (child), made on first use

    // --- Application upgrade (Main_WindowUpgrade.cpp) ------------------
public:
    class TolvexDownloadDialog *downloadDialog() const { return m_downloadDlg; }

public slots:
    void slot_check_update();
    void on_upgrade_signal(const QString &what);

private:
    void setupUpgrade();

    class TolvexDownloadDialog *m_downloadDlg = nullptr;   // owned (child), hidden until an upgrade is offered

    // --- Home automation and alarms (Main_WindowHome.cpp)
public:
    // The alarm record over the view, null when closed.
    AlterDialog *alarmRecord() const;
    AlarmNotifier *alarmNotifier() const { return m_alarmNotifier; }
    // The home-automation view, made on the camera's first answer or when opened.
    SensorDialog *sensorDialog() const { return m_sensorDlg; }

public slots:
    void openHomeAutomation();
    void openAlarmRecords();
    void on_alarm_happend();

private slots:
    // Every home-automation answer of the session; the camera's alarm among them.
    void onHomeResponse(const QString &jid, const QString &type, const QString &parameter);
    void openAlarmRecordOf(const QString &cameraJid);

private:
    SensorDialog *ensureSensorDialog();

    SensorDialog *m_sensorDlg = nullptr;       // owned
    QPointer<AlterDialog> m_alarmRecord;       // owned by this window while open
    AlarmNotifier *m_alarmNotifier = nullptr;  // owned

    // --- LAN discovery and the direct view (Main_WindowLan.cpp) --------
public:
    static constexpr int k_lanLivePort = 10547;
    static constexpr int k_lanPlaybackPort = 10548;
    class UpnpControl *upnp() const { return m_upnp; }
    // The current view's stream comes straight from the camera on the LAN.
    bool viewOnLan() const { return m_lanView; }
    // The wireless set-up wizard while it is open.
    class WizardDialog *wizard() const { return m_wizard; }

private slots:
    void onLanConnected();
    void onLanFailed(const QString &reason);
    void onLanCameraKept(const QString &serial);
    void onLanSearchOver();
    void onWizardPresence(const QString &bareJid, const QString &resource);
    void onWizardFinished(int result);

private:
    void initLan();
    // Live view straight from the camera's LAN port when discovery knows
    // the camera; false: the caller goes on with the cloud's route.
    bool startLanView();
    // Playback of the recorded range from the camera's port 10548 on the
    // LAN, into the player just made; seeks then go by UPnP.
    bool startLanPlayback();
    bool seekOnLan();
    bool connectLan(int port);
    // A quality change in a LAN live view of a camera no one else watches
    // also sets the frame rate when the resolution changed.
    void sendLanFrameRate(int previousResolution);
    // The camera did not come online: the wireless set-up by sound.
    void runWizard();

    class UpnpControl *m_upnp = nullptr; // owned (child), one per window
    bool m_lanView = false;
    bool m_lanRefused = false; // the LAN port failed: this start goes through the cloud
    // A live view waits for discovery that has only just begun, at most
    // k_lanWaitMs, before it takes the cloud's route.
    static constexpr int k_lanWaitMs = 5000;
    QTimer m_lanWait;
    bool m_lanWaiting = false;
    bool m_lanWaitOver = false; // this start takes the cloud's route without waiting
    QString m_lanFailedCamera;  // its LAN port failed: not moved there when found again
    class WizardDialog *m_wizard = nullptr; // owned (child) while open

    // --- Weibo share (Main_WindowWeibo.cpp) ------------------------------
public:
    // The share settings of the current camera: the Weibo dialog on its
    // share page, with the camera asked for its share state.
    void openShare();
    class SINADialog *shareDialog() const { return m_shareDlg; }

private slots:
    void on_share_finished();

private:
    class SINADialog *m_shareDlg = nullptr; // owned (child), made on first use

    // --- Weibo sign-in and binding (Main_WindowBind.cpp) ------------------
public:
    bool isWeiboLogin() const { return m_weiboLogin; }
    // The binding dialog while it is open (a Weibo login with no camera).
    class SINADialog *bindDialog() const;

public slots:
    void relogin();
    void on_rosterChanged(const QString &jid);
    void need_bind_slot_right_now();
    void slot_got_sinaname();
    void on_add_process_finished(bool ok);

private:
    void startWeiboLogin();
    void onWeiboCameraOnline(const QString &jid);
    // The remembered bound camera, read for a binding again.
    void onBoundCameraReady(const QString &jid, const QString &password);
    void openBindDialog();

    bool m_weiboLogin = false;
    QString m_weiboName;
    // The camera the Weibo account's roster holds: bound, maybe offline.
    QString m_rosterCamera;
    // Waiting for the remembered bound camera, then for its binding again.
    bool m_awaitingBoundCamera = false;
    bool m_rebinding = false;
    // Owned (a child) while open; it closes itself and is deleted then.
    QPointer<SINADialog> m_bindDlg;
};
