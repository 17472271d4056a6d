#pragma once

#include "SessionTypes.h"

#include <QGraphicsView>
#include <QPointer>
#include <QTimer>
#include <QTranslator>

#include <functional>

class AlarmNotifier;
class AlterDialog;
class CameraView;
class CameraWall;
class LoginDialog;
class MessageDialog;
class MidStatusDialog;
class NaviBar;
class OxaClient;
class OxaPlayer;
class QGraphicsScene;
class QGraphicsSimpleTextItem;
class SINADialog;
class SensorDialog;
class SettingDialog;
class StatusOverlay;
class TitleBar;
class TolvexDownloadDialog;
class UpnpControl;
class WizardDialog;
class vGraphicsPixmapItem;
class vShowImage;

// The viewer's window: the chrome (title bar, navigation bar, the message
// panel), sign-in and log-out, the camera's arrival after sign-in, the
// panels over the view (settings, share, home automation, alarm record,
// upgrade, the wireless wizard), the Weibo binding and the language. The
// camera itself, its view and its stream belong to the CameraView it
// places in the scene. Lives on the GUI thread.
class Main_Window : public QGraphicsView
{
    Q_OBJECT

public:
    static constexpr int k_tickMs = 100;        // the login timer
    static constexpr int k_presenceTicks = 50;  // 5 s for the camera to show up

    explicit Main_Window(QWidget *parent = nullptr);
    ~Main_Window() override;

    OxaClient *client() const { return m_client; }
    // The camera the single view shows: the window's own, or one lent by
    // the wall.
    CameraView *camera() const { return m_camera; }
    // The wall of several cameras; null until first opened.
    CameraWall *wall() const { return m_wall; }
    // The wall is on screen (not a camera of it opened in the single view).
    bool wallShown() const;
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
    // The title bar's status line: the session's and the camera's state.
    QString statusText() const { return m_statusText; }
    // The signed-in account's folders, native paths ending in a separator.
    QString downloadDir() const { return m_downloadDir; }
    QString snapshotDir() const { return m_snapshotDir; }
    UpnpControl *upnp() const { return m_upnp; }
    SettingDialog *settingDialog() const { return m_settingDlg; }
    TolvexDownloadDialog *downloadDialog() const { return m_downloadDlg; }
    // The alarm record over the view, null when closed.
    AlterDialog *alarmRecord() const;
    AlarmNotifier *alarmNotifier() const { return m_alarmNotifier; }
    // The home-automation view, made on the camera's first answer or when opened.
    SensorDialog *sensorDialog() const { return m_sensorDlg; }
    // The wireless set-up wizard while it is open.
    WizardDialog *wizard() const { return m_wizard; }
    SINADialog *shareDialog() const { return m_shareDlg; }
    // The binding dialog while it is open (a Weibo login with no camera).
    SINADialog *bindDialog() const;
    bool isWeiboLogin() const { return m_weiboLogin; }

    // The first port of the local stream pair (36184); tests use a free one.
    void setHelperPort(int port);
    // Opens a folder on the desktop; tests record the request instead.
    void setFolderOpener(std::function<void(const QString &)> opener) { m_openFolder = std::move(opener); }

    // The wall of the signed-in account's cameras, over the single view;
    // closeWall() stops all it started and the single view goes on.
    void openWall();
    void closeWall();

    void openSettings();
    // The share settings of the current camera: the Weibo dialog on its
    // share page, with the camera asked for its share state.
    void openShare();

signals:
    // The title bar's status line changed.
    void statusChanged(const QString &text);
    void view_logout();
    void view_resize(int width, int height);

public slots:
    void doLogin();
    void on_logout_slot();
    void on_language_setting(int index);
    void on_item_clicked(const QString &text);
    void openHomeAutomation();
    void openAlarmRecords();
    void slot_check_update();
    // The settings' new capture folders.
    void on_dl_flag_path_changed(const QString &path, const QString &snap);
    // The person let go of the playback slider: the view seeks there.
    void on_slider_released();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void onLoginFinished(int result);
    void onLoginTick();
    void onConnectionStateChanged(ConnectionState state, int secondsUntilRetry);
    void onPresenceChanged(const QString &bareJid, const QString &resource);
    void onDeviceStatus(const QString &jid);
    void onCameraArrived();
    void onCameraTitle();
    void onPlaybackRange(const QDateTime &start, const QDateTime &end);
    void onPlaybackPosition(int seconds);
    void onCommand(const QString &word);
    void onPanelClosed();
    void onUpgradeSignal(const QString &what);
    void onAlarm();
    // Every home-automation answer of the session; the camera's alarm among them.
    void onHomeResponse(const QString &jid, const QString &type, const QString &parameter);
    void openAlarmRecordOf(const QString &cameraJid);
    void onWizardPresence(const QString &bareJid, const QString &resource);
    void onWizardFinished(int result);
    void onRosterChanged(const QString &jid);
    void onBoundCameraReady(const QString &jid, const QString &password);
    void onAddFinished(bool ok);
    void onWallOpen(CameraView *view);
    void onWallAlarm(const QString &cameraJid);
    void onWallPresence(const QString &cameraJid, bool online);

private:
    // The desktop notifier, made on first use.
    AlarmNotifier *notifier();
    void retranslate();
    // The single view follows this camera: its signals reach the chrome.
    void attach(CameraView *camera);
    // Back from a wall camera in the single view to the wall.
    void backToWall();
    void chooseWallCameras();
    // Stops the wall and all it started, the single view left as it is.
    void shutWall();
    void placeWall();
    void setStatus(const QString &text);
    void placeStatus();
    // Title texts are kept untranslated so that a language switch redoes them.
    void setTitle(const char *text, const QString &suffix = QString());
    void showMidStatus(bool show);
    void showOverlay(bool show);
    void placeWelcome();
    void placePanel(QWidget *panel);
    // Closes the panel over the view, if one is open.
    bool closePanel();
    bool viewCovered() const;
    void tell(const QString &title, const QString &text, bool warning = false);
    // The camera is online: the view starts, or the account page asks for a
    // new password first.
    void cameraReady();
    void cameraNotOnline();
    void askSdFormat();
    void tellRebooting();
    void toggleVoice();
    void switchLight();
    void showPlaybackLabels(int seconds);
    SensorDialog *ensureSensorDialog();
    // The camera did not come online: the wireless set-up by sound.
    void runWizard();
    // The Weibo account's camera did not show within the presence wait.
    void bindOrWait();
    void openBindDialog();
    void onWeiboCameraOnline(const QString &jid);
    void showWeiboStatus();

    QTranslator m_translator;
    OxaClient *m_client = nullptr;           // owned
    MessageDialog *m_msgDlg = nullptr;       // owned, shared with the dialogs
    LoginDialog *m_loginDialog = nullptr;    // owned
    UpnpControl *m_upnp = nullptr;           // owned (child), one per window
    CameraView *m_ownCamera = nullptr;       // owned (child)
    CameraView *m_camera = nullptr;          // the single view's: m_ownCamera or the wall's
    QList<QMetaObject::Connection> m_cameraLinks;
    CameraWall *m_wall = nullptr;            // owned (child), made when first opened

    QGraphicsScene *m_scene = nullptr;
    QGraphicsSimpleTextItem *m_statusItem = nullptr;
    vShowImage *m_showImage = nullptr;       // scene items, owned by the scene
    TitleBar *m_titleBar = nullptr;
    NaviBar *m_naviBar = nullptr;
    vGraphicsPixmapItem *m_welcome = nullptr;
    MidStatusDialog *m_midStatus = nullptr;  // owned (child)
    StatusOverlay *m_overlay = nullptr;      // owned (child)

    // Panels, owned (children): made on first use.
    SettingDialog *m_settingDlg = nullptr;
    SINADialog *m_shareDlg = nullptr;
    SensorDialog *m_sensorDlg = nullptr;
    TolvexDownloadDialog *m_downloadDlg = nullptr;   // hidden until an upgrade is offered
    WizardDialog *m_wizard = nullptr;                // while open
    QPointer<AlterDialog> m_alarmRecord;             // while open
    QPointer<SINADialog> m_bindDlg;                  // while open; closes and deletes itself
    AlarmNotifier *m_alarmNotifier = nullptr;

    QTimer m_loginTimer;   // the wait for the camera after sign-in
    int m_loginTicks = 0;
    QString m_statusText;
    const char *m_titleText = nullptr;
    QString m_titleSuffix;
    QString m_jid;
    QString m_password;
    QString m_server;
    QString m_downloadDir;
    QString m_snapshotDir;
    bool m_presenceSeen = false;
    ConnectionState m_connectionState = ConnectionState::Offline;
    bool m_muted = false;
    // A camera on its factory password: the view starts once the account
    // page, opened first, is left without a change.
    bool m_viewAfterSettings = false;
    bool m_sdAsked = false;         // the format question, once per sign-in
    bool m_sdFormatSent = false;    // one sd_format per sign-in
    std::function<void(const QString &)> m_openFolder;

    // A Weibo sign-in: the service account "sina_<uid>" has its camera
    // bound as a roster contact.
    bool m_weiboLogin = false;
    QString m_weiboName;
    // The camera the Weibo account's roster holds: bound, maybe offline.
    QString m_rosterCamera;
    // Waiting for the remembered bound camera, then for its binding again.
    bool m_awaitingBoundCamera = false;
    bool m_rebinding = false;
};
