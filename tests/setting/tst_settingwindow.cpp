// The settings window end to end: a person signs in against a private
// Prosody with the camera simulator online, opens the window from the
// navigation bar and drives its pages with the mouse and keyboard. What
// reached the camera is read back from the simulator's command log and
// state file.
#include "BackgroundFrame.h"
#include "CamSimProcess.h"
#include "FreePorts.h"
#include "Language.h"
#include "LanguageSettingDialog.h"
#include "LoginDialog.h"
#include "LoginDriver.h"
#include "CameraView.h"
#include "Main_Window.h"
#include "MessageDialog.h"
#include "NaviBar.h"
#include "OxaClient.h"
#include "RecordSettingDialog.h"
#include "SINADialog.h"
#include "ServiceStack.h"
#include "ViewerTestSetup.h"
#include "SettingDialog.h"
#include "SysToolsDialog.h"
#include "TitleBar.h"
#include "WirelessSettingDialog.h"
#include "accountSettingDialog.h"
#include "accountsCache.h"
#include "capturesettingDlg.h"
#include "updateSettingDialog.h"
#include "vItem.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

#include <memory>

#include <QXmppClient.h>

namespace {

// Drives the viewer's settings window through its real widgets and checks each change against what
// the camera simulator logged or stored. Before each test slot, init gives it a fresh temporary
// folder, points the data and configuration variables at it, and builds a new BackgroundFrame.
// Most slots then call openSettings, which chains newCamera, signIn, a wait for the camera to come
// online and pressSetting. Results are read back through the simulator: actions and params filter
// its command log in arrival order, and camState and camStatus read sections of its state file.
// The message panel is answered through answer, or recorded with a QSignalSpy and wasShown when a
// message may be replaced before it can be checked.
const QString k_password = QStringLiteral("cam-pass-1");
// Waits on the network or the simulator: generous, for a loaded machine
// and the sanitizer build.
constexpr int k_waitMs = 30000;

} // namespace

// Qt Test fixture: initTestCase runs once, while init and cleanup run around every test slot and
// around every data row of a data-driven slot.
class TestSettingWindow : public QObject
{
    Q_OBJECT

private:
    // One server stack for the whole run, prepared in initTestCase; accounts added to it stay for
    // later tests, which is why account names keep counting up.
    ServiceStack m_stack;
    // Simulator of the current camera; newCamera replaces it, and cleanup stops it after the frame
    // is gone.
    std::unique_ptr<CamSimProcess> m_cam;
    // The top-level frame; window() reads the main window through it on each call, so a window
    // replaced after a logout is picked up.
    std::unique_ptr<BackgroundFrame> m_frame;
    // Per-test folder holding the data directory and the configuration folder; resetting it
    // removes both.
    std::unique_ptr<QTemporaryDir> m_data;
    // Account name of the current camera, also the local part of its JID.
    QString m_user;
    // Port returned by prepareViewerTest; 0 until initTestCase has succeeded.
    quint16 m_streamPort = 0;
    // Counter behind unique account names: the first camera is 400001, the second 400002, and so
    // on across the whole run.
    int m_accounts = 0;

    // Needs m_frame, which init always sets before a slot runs.
    Main_Window *window() const { return m_frame->mainWindow(); }
    // For example "400001@" followed by the stack's domain.
    QString cameraJid() const { return m_user + QLatin1Char('@') + m_stack.domain(); }
    MessageDialog *panel() const { return window()->messageDialog(); }
    // Reads the panel's plain text from its "textBrowser" child, which must exist.
    QString panelText() const { return panel()->findChild<QTextBrowser *>(QStringLiteral("textBrowser"))->toPlainText(); }

    // Builds a window the same way for every test, at a fixed size so click positions are
    // repeatable.
    void newWindow()
    {
        m_frame = std::make_unique<BackgroundFrame>();
        m_frame->resize(722, 517);
        m_frame->show();
        // Waits until the frame is exposed, since mouse clicks sent to an unexposed window can be
        // lost.
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
        // prepare is also called on its own for a window that replaced this one after a logout.
        prepare();
    }
    void prepare()
    {
        // The stream helper port reserved in initTestCase.
        window()->setHelperPort(m_streamPort);
        window()->camera()->setAudioEnabled(false);
        // A no-op opener, so asking to open a folder does nothing during tests.
        window()->setFolderOpener([](const QString &) {});
    }

    // A new camera account with its simulator online, its state file
    // overriding the given sections.
    bool newCamera(const QJsonObject &state = {}, const QString &password = k_password)
    {
        // Pre-increment, so the first call yields 400001.
        m_user = QString::number(400000 + ++m_accounts);
        // Stops before any simulator starts when the server refuses the account.
        if (!m_stack.addUser(m_user, password))
            return false;
        m_cam = std::make_unique<CamSimProcess>();
        // An empty state writes nothing; otherwise the sections are written before start, so the
        // simulator begins with them.
        if (!state.isEmpty() && !m_cam->writeState(state))
            return false;
        // True only when the process started and reported itself online within k_waitMs.
        return m_cam->start(m_stack, m_user, password, {QStringLiteral("--reboot-ms"), QStringLiteral("500")})
            && m_cam->waitOnline(k_waitMs);
    }

    // Types a name and password into the login dialog and presses Login;
    // true when the dialog went away (signed in).
    bool signIn(const QString &password, int waitMs = k_waitMs, bool save = false)
    {
        // signInThroughDialog takes the save choice as 1 or 0.
        return signInThroughDialog(window()->loginDialog(), m_user, password, waitMs, save ? 1 : 0);
    }

    // A password the server refuses: true when the login dialog said so and
    // stayed. The refusal is awaited as it is put up, not as a time without
    // a sign-in.
    bool signInRefused(const QString &password)
    {
        LoginDialog *dialog = window()->loginDialog();
        // The dialog of a freshly built window may appear only after some delay.
        if (!QTest::qWaitFor([dialog] { return dialog->isVisible(); }, k_waitMs))
            return false;
        // The spy exists before the click, so the refusal is counted even if another message
        // replaces it at once.
        QSignalSpy shown(panel(), &MessageDialog::messageShown);
        auto *account = child<QLineEdit>(dialog, "account_lineEdit");
        auto *passwordEdit = child<QLineEdit>(dialog, "password_lineEdit");
        // Both fields are cleared first because they may already hold text from an earlier
        // sign-in.
        account->clear();
        passwordEdit->clear();
        QTest::keyClicks(account, m_user);
        QTest::keyClicks(passwordEdit, password);
        auto *login = child(dialog, "loginButton");
        // Login may stay disabled for a while after typing; clicking it too early would do
        // nothing.
        if (!QTest::qWaitFor([login] { return login->isEnabled(); }, k_waitMs))
            return false;
        QTest::mouseClick(login, Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return wasShown(shown, QStringLiteral("Invalid username or password.")); }, k_waitMs))
            return false;
        // Dismisses the refusal so the panel is free for later messages.
        QTest::mouseClick(child(panel(), "okButton"), Qt::LeftButton);
        // The refused connection closes after the refusal is shown; a new
        // sign-in is for a closed one.
        return dialog->isVisible() && QTest::qWaitFor([this] {
                   // True only when the dialog is still up and the client has reached
                   // DisconnectedState.
                   return client()->xmppClient()->state() == QXmppClient::DisconnectedState;
               }, k_waitMs);
    }
    // Whether the message panel put up a text containing part since the
    // spy (on messageShown) began: a later message may have replaced it.
    static bool wasShown(const QSignalSpy &shown, const QString &part)
    {
        // Argument 1 of each recorded messageShown emission is the text; for example, a recorded
        // "Invalid username or password." matches the part "Invalid username".
        return std::any_of(shown.cbegin(), shown.cend(),
                           [&](const QList<QVariant> &message) { return message.at(1).toString().contains(part); });
    }

    // What the account store remembers as the password of the account.
    QString storedPassword() const
    {
        // A separate store loaded from disk, so it shows what was saved, not what the window holds
        // in memory.
        accountsCache store;
        store.load();
        // The spy is attached before the request; if passwordReady fired during requestPassword
        // itself, the spy already holds it and no wait is needed.
        QSignalSpy ready(&store, &accountsCache::passwordReady);
        store.requestPassword(m_user);
        if (ready.isEmpty() && !ready.wait(k_waitMs))
            return QStringLiteral("(no answer)");
        // Argument 1 of the first emission is the password.
        return ready.first().at(1).toString();
    }

    // Signed in with the camera online; the settings window open.
    SettingDialog *openSettings(const QJsonObject &state = {})
    {
        // Returns nullptr on any failed step, so callers only need QVERIFY(settings).
        if (!newCamera(state) || !signIn(k_password))
            return nullptr;
        // The setting item is pressed only after the camera is online.
        if (!QTest::qWaitFor([this] { return window()->camera()->cameraOnline(); }, k_waitMs))
            return nullptr;
        return pressSetting();
    }
    SettingDialog *pressSetting()
    {
        // Null also when the setting item is not visible.
        if (!pressItem("setting"))
            return nullptr;
        SettingDialog *dialog = window()->settingDialog();
        // Null when the click opened no dialog or left it hidden.
        return dialog && dialog->isVisible() ? dialog : nullptr;
    }
    // Clicks an item of the navigation bar; false when it is not shown.
    bool pressItem(const char *name)
    {
        // Looks up the navigation bar item by name; null or hidden means nothing is clicked.
        vItem *item = window()->naviBar()->item(QLatin1String(name));
        if (!item || !item->isVisible())
            return false;
        // Graphics items get their mouse events through the view's viewport, so the item's centre
        // is mapped from item to scene to view coordinates and the press and release go there.
        QGraphicsView *view = window();
        const QPoint at = view->mapFromScene(item->mapToScene(item->boundingRect().center()));
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        return true;
    }

    template <typename T = QPushButton>
    static T *child(QWidget *parent, const char *name)
    {
        // The warning names the missing widget; the null pointer is returned to the caller all the
        // same.
        T *w = parent->findChild<T *>(QString::fromLatin1(name));
        if (!w)
            qWarning("no widget %s", name);
        return w;
    }
    static void click(QWidget *parent, const char *name)
    {
        // Qt's QVERIFY returns from click only; the test is already marked failed but carries on
        // in its caller.
        QAbstractButton *button = child<QAbstractButton>(parent, name);
        QVERIFY(button);
        QVERIFY2(button->isEnabled(), name);
        // Clicks 4 pixels from the left edge at mid-height, a point inside the button whatever its
        // width.
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(4, button->height() / 2));
    }
    // The message panel is up with this text; OK (or Cancel) pressed.
    void answer(const QString &textPart, bool ok = true)
    {
        // Waits until the panel shows a text containing textPart; a different message already up
        // does not count.
        QTRY_VERIFY_WITH_TIMEOUT(panel()->isVisible() && panelText().contains(textPart), k_waitMs);
        // ok chooses the OK button, otherwise Cancel.
        QTest::mouseClick(child(panel(), ok ? "okButton" : "cancelButton"), Qt::LeftButton);
    }

    QStringList actions() const
    {
        QStringList out;
        // One entry per logged command, in the order the simulator received them.
        for (const QJsonObject &c : m_cam->commands())
            out << c.value(QStringLiteral("action")).toString();
        return out;
    }
    QStringList params(const QString &action, const char *name) const
    {
        QStringList out;
        // A command that lacks the parameter adds an empty string; for example, after one flip
        // change params("stream_vedio_mirror_flip", "mirror_flip") gives {"11"}.
        for (const QJsonObject &c : m_cam->commands())
            if (c.value(QStringLiteral("action")).toString() == action)
                out << c.value(QStringLiteral("params")).toObject().value(QLatin1String(name)).toString();
        return out;
    }
    QJsonObject camState(const char *section) const
    {
        // A missing section gives an empty object.
        return m_cam->stateSection(QLatin1String(section)).toObject();
    }
    // Gives -1 when the status section lacks the key or holds something other than a number.
    int camStatus(const char *key) const { return camState("status").value(QLatin1String(key)).toInt(-1); }

    // The camera's answers, as the session relays them, for what the
    // simulator cannot be made to say.
    OxaClient *client() const { return window()->client(); }

private slots:
    void initTestCase()
    {
        QString error;
        // Prepares the shared stack once; on failure the port is 0 and the error text becomes the
        // failure message.
        m_streamPort = prepareViewerTest(m_stack, &error);
        QVERIFY2(m_streamPort > 0, qPrintable(error));
    }

    void init()
    {
        // A new folder for every slot, so stored accounts, folders and the language choice do not
        // leak between tests.
        m_data = std::make_unique<QTemporaryDir>();
        // Set before the window is built, so everything created during this test reads this
        // folder.
        qputenv("ORVANE_DATA_DIR", m_data->path().toUtf8());
        // A language picked goes to this test's own configuration folder.
        qputenv("XDG_CONFIG_HOME", m_data->filePath(QStringLiteral("config")).toUtf8());
        // Every slot starts with a new window on the login dialog.
        newWindow();
    }

    void cleanup()
    {
        // The window goes first, while its camera and its folder still exist.
        m_frame.reset();
        m_cam.reset();
        m_data.reset();
    }

    // --- System tools ---------------------------------------------------

    void systemToolsReachTheCamera()
    {
        // The status section gives the page starting values to show: mirror and flip, on-screen
        // display, privacy and mains frequency.
        SettingDialog *settings = openSettings({{"status", QJsonObject{{"mirror_flip", 10}, {"osd_state", 1},
                                                                       {"priv_mode", 0}, {"freq", 50}}}});
        QVERIFY(settings);
        // The menu entry opens the tools page inside the settings dialog.
        click(settings, "systemtools");
        SysToolsDialog *tools = settings->sysToolsPage();
        QVERIFY(tools->isVisible());
        // 10: mirrored, not flipped.
        QVERIFY(child<QCheckBox>(tools, "checkBox_Mirror")->isChecked());
        QVERIFY(!child<QCheckBox>(tools, "checkBox_Flip")->isChecked());
        QVERIFY(child<QRadioButton>(tools, "radio_std_50")->isChecked());
        QVERIFY(child<QRadioButton>(tools, "radio_osd_on")->isChecked());
        QVERIFY(child<QRadioButton>(tools, "radio_priv_off")->isChecked());
        // Showing the values sent nothing.
        QVERIFY(!actions().contains(QStringLiteral("stream_vedio_freq")));

        // Adding flip to mirror changes the combined value from 10 to 11, sent once as a string.
        click(tools, "checkBox_Flip");
        QTRY_COMPARE_WITH_TIMEOUT(params(QStringLiteral("stream_vedio_mirror_flip"), "mirror_flip"),
                                  QStringList{QStringLiteral("11")}, k_waitMs);
        // The simulator's state file takes the new value as well.
        QTRY_COMPARE_WITH_TIMEOUT(camStatus("mirror_flip"), 11, k_waitMs);
        click(tools, "radio_osd_off");
        QTRY_COMPARE_WITH_TIMEOUT(camStatus("osd_state"), 0, k_waitMs);
        click(tools, "radio_priv_on");
        QTRY_COMPARE_WITH_TIMEOUT(camStatus("priv_mode"), 1, k_waitMs);
        click(tools, "radio_std_60");
        QTRY_COMPARE_WITH_TIMEOUT(camStatus("freq"), 60, k_waitMs);
        // The settings dialog keeps its own copy in step with what was sent.
        QCOMPARE(settings->mirrorFlip(), QStringLiteral("11"));
    }

    void timeOffsetGoesAsZone()
    {
        SettingDialog *settings = openSettings();
        QVERIFY(settings);
        // The camera's clock is now in UTC+0; the page measures against a
        // fixed "now", so the table holds whatever the wall clock does.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The page takes its time from this function instead of the wall clock, so every row
        // measures against the same moment.
        settings->sysToolsPage()->setClock([now] { return now; });
        click(settings, "systemtools");
        SysToolsDialog *tools = settings->sysToolsPage();
        QCOMPARE(tools->offsetHours(), 0);
        auto *edit = child<QDateTimeEdit>(tools, "dateTimeEdit");
        // The current hour rounded down: at 14:37 UTC it is 14:00, so 65 minutes ahead is 15:05,
        // one hour ahead of the camera.
        const QDateTime hour(now.date(), QTime(now.time().hour(), 0));

        struct Row
        {
            // Offset of the edited time from the rounded hour.
            int minutesAhead;
            QStringList zonesSent;   // all set_timezone so far
        };
        // 65 minutes ahead sends GMT+1; 100 minutes ahead is still one hour ahead, so nothing new
        // is sent; 23 hours 5 minutes ahead is read as one hour behind and sends GMT-1.
        const Row rows[] = {
            {60 + 5, {"GMT+1"}},
            {60 + 40, {"GMT+1"}},              // same hour again: nothing
            {23 * 60 + 5, {"GMT+1", "GMT-1"}}, // 23 hours ahead is one behind
        };
        for (const Row &row : rows) {
            // Focus and Return commit the edit the way a person would.
            edit->setFocus();
            edit->setDateTime(hour.addSecs(row.minutesAhead * 60));
            QTest::keyClick(edit, Qt::Key_Return);
            // A command sent behind it marks when the camera has seen all
            // that the edit sent.
            const int freqs = params(QStringLiteral("stream_vedio_freq"), "freq").size();
            // Toggles the frequency to whichever radio is not checked, so each row is sure to send
            // one new stream_vedio_freq command.
            click(tools, child<QRadioButton>(tools, "radio_std_60")->isChecked() ? "radio_std_50" : "radio_std_60");
            // Once that command is logged, any set_timezone sent before it is logged too.
            QTRY_COMPARE_WITH_TIMEOUT(params(QStringLiteral("stream_vedio_freq"), "freq").size(), freqs + 1, k_waitMs);
            // Compares the whole list, so a repeated or extra zone command fails the row.
            QCOMPARE(params(QStringLiteral("set_timezone"), "timezone"), row.zonesSent);
        }
        // After the last row the state file's clock section holds GMT-1.
        QTRY_COMPARE_WITH_TIMEOUT(camState("clock").value(QStringLiteral("timezone")).toString(), QStringLiteral("GMT-1"),
                                  k_waitMs);
    }

    void rebootAsksThenCameraComesBack()
    {
        SettingDialog *settings = openSettings();
        QVERIFY(settings);
        click(settings, "systemtools");
        click(settings->sysToolsPage(), "rebootcamera");
        // Clicking reboot hides the tools page before the question appears.
        QVERIFY(!settings->sysToolsPage()->isVisible());
        // The note that the camera restarts may give way to whatever the
        // camera's return brings: it is recorded as it is put up.
        QSignalSpy shown(panel(), &MessageDialog::messageShown);
        answer(QStringLiteral("reboot the remote camera"));
        QTRY_VERIFY_WITH_TIMEOUT(wasShown(shown, QStringLiteral("restarting")), k_waitMs);
        // Exactly one reboot command, however long the question and its answers take.
        QTRY_COMPARE_WITH_TIMEOUT(actions().count(QStringLiteral("device_reboot")), 1, k_waitMs);
        // Offline, then signed in again.
        QVERIFY2(m_cam->waitOnline(k_waitMs), qPrintable(m_cam->output()));
        // "offline" in the simulator's output shows it really went down before coming back.
        QTRY_VERIFY_WITH_TIMEOUT(m_cam->output().contains(QLatin1String("offline")), k_waitMs);
    }

    void firmwareCheckThenUpdate()
    {
        SettingDialog *settings = openSettings();
        QVERIFY(settings);
        click(settings, "firmware_update");
        // The button becomes enabled only when the version check has come back.
        auto *fw = child(settings->updatePage(), "check_fw_btn");
        QTRY_VERIFY_WITH_TIMEOUT(fw->isEnabled(), k_waitMs);
        // The button text names the available version.
        QVERIFY(fw->text().contains(QLatin1String("1.3.0")));
        // Opening the page already asked the camera to check.
        QVERIFY(actions().contains(QStringLiteral("device_do_fwchecking")));
        click(settings->updatePage(), "check_fw_btn");
        // Confirming the update; the question names the current and the available version.
        answer(QStringLiteral("Current Version:1.2.0\nAvailable Version:1.3.0"));
        // The simulator's identity section moves to the new version.
        QTRY_COMPARE_WITH_TIMEOUT(camState("identity").value(QStringLiteral("fw_version")).toString(),
                                  QStringLiteral("1.3.0"), k_waitMs);
        // The camera goes offline and comes back after the update, as after a reboot.
        QVERIFY2(m_cam->waitOnline(k_waitMs), qPrintable(m_cam->output()));
        QTRY_VERIFY_WITH_TIMEOUT(m_cam->output().contains(QLatin1String("offline")), k_waitMs);
    }

    void captureFoldersStoredNative()
    {
        SettingDialog *settings = openSettings();
        QVERIFY(settings);
        const QString before = window()->downloadDir();
        click(settings, "capture_setting");
        capturesettingDlg *page = settings->capturePage();
        // The page starts with the window's current download folder.
        QCOMPARE(child<QLineEdit>(page, "rcd_path_LineEdit")->text(), before);
        // Unchanged folders raise nothing.
        QSignalSpy raised(page, &capturesettingDlg::dl_flag_path_changed);
        // Pressing OK without any change emits no path signal.
        click(page, "ok_pushButton");
        QCOMPARE(raised.count(), 0);

        click(settings, "capture_setting");
        const QString root = m_data->path();
        // Stands in for the folder chooser: the snapshot button gets root/snaps without showing a
        // dialog.
        page->setChooser([root](QWidget *, const QString &, const QString &) { return root + QStringLiteral("/snaps"); });
        auto *rcd = child<QLineEdit>(page, "rcd_path_LineEdit");
        rcd->clear();
        // Typed with doubled slashes; with root /tmp/x this gives /tmp/x//rec//camera, kept as
        // /tmp/x/rec/camera/ on a Unix system.
        QTest::keyClicks(rcd, root + QStringLiteral("//rec//camera"));
        click(page, "snap_path_btn");
        click(page, "ok_pushButton");
        // Expected paths are cleaned, end with a separator and use the platform's native
        // separators.
        const QString rec = QDir::toNativeSeparators(root + QStringLiteral("/rec/camera/"));
        const QString snaps = QDir::toNativeSeparators(root + QStringLiteral("/snaps/"));
        QCOMPARE(window()->downloadDir(), rec);
        QCOMPARE(window()->snapshotDir(), snaps);
        accountsCache store;
        // The store is reloaded until the saved folder shows up on disk.
        QTRY_VERIFY_WITH_TIMEOUT(store.load() && store.downloadDir(m_user) == rec, k_waitMs);
        QCOMPARE(store.snapshotDir(m_user), snaps);
    }

    // --- Recording and FTP ----------------------------------------------

    void ftpProfileKeepsFolder()
    {
        // The camera stores host and folder as one value; the page has to split it for display.
        SettingDialog *settings = openSettings({{"ftp", QJsonObject{{"ftp_ip", "10.0.0.5/cams/front"},
                                                                    {"ftp_user_name", "bob"},
                                                                    {"ftp_passwd", "ftp-secret"},
                                                                    {"ftp_flag", "enable"}}}});
        QVERIFY(settings);
        click(settings, "recording_setting");
        RecordSettingDialog *page = settings->recordPage();
        QTRY_COMPARE_WITH_TIMEOUT(child<QLineEdit>(page, "ftp_ip_edit")->text(), QStringLiteral("10.0.0.5"), k_waitMs);
        QCOMPARE(child<QLineEdit>(page, "ftp_path_edit")->text(), QStringLiteral("/cams/front"));
        QCOMPARE(child<QLineEdit>(page, "ftp_user_edit")->text(), QStringLiteral("bob"));
        // The stored password is present but hidden.
        QCOMPARE(child<QLineEdit>(page, "ftp_passwd_edit")->echoMode(), QLineEdit::Password);
        QVERIFY(child<QCheckBox>(page, "ftpcheck")->isChecked());
        // With FTP enabled the fields are editable.
        QVERIFY(child<QLineEdit>(page, "ftp_ip_edit")->isEnabled());

        click(page, "ok_btn");
        // On save, host and path are joined back into one value, sent once.
        QTRY_COMPARE_WITH_TIMEOUT(params(QStringLiteral("set_recording_ftp"), "ftp_ip"),
                                  QStringList{QStringLiteral("10.0.0.5/cams/front")}, k_waitMs);
        answer(QStringLiteral("Your ftp is success!"));
        // The success answer closes the page.
        QVERIFY(!page->isVisible());
        QCOMPARE(camState("ftp").value(QStringLiteral("ftp_ip")).toString(), QStringLiteral("10.0.0.5/cams/front"));
    }

    void ftpSaveWhileRecordingIsRefused()
    {
        SettingDialog *settings = openSettings();
        QVERIFY(settings);
        click(settings, "recording_setting");
        RecordSettingDialog *page = settings->recordPage();
        QVERIFY(page->isVisible());
        QVERIFY(!page->recording());
        // Another viewer starts the card recording; the record learns it.
        client()->command(&BCP::sendStreamRecordStart, cameraJid());
        // Waits for the session's record of the camera to show recording.
        QTRY_VERIFY_WITH_TIMEOUT(client()->deviceRecord(cameraJid())->recording, k_waitMs);
        click(page, "ok_btn");
        // The exact text, trailing space included.
        QTRY_COMPARE_WITH_TIMEOUT(panelText(), QStringLiteral("Please stop SD Card recording first! "), k_waitMs);
        // The busy label stays hidden: no request goes out.
        QVERIFY(!page->findChild<QLabel *>(QStringLiteral("busy_label"))->isVisible());
        answer(QStringLiteral("Please stop"));

        // Started from the page itself: refused by the page.
        click(settings, "recording_setting");
        // The reopened page now shows the recording as running.
        QTRY_VERIFY_WITH_TIMEOUT(page->recording(), k_waitMs);
        click(page, "ok_btn");
        answer(QStringLiteral("Please stop SD Card recording first! "));
        // Neither refusal sent the FTP settings to the camera.
        QVERIFY(!actions().contains(QStringLiteral("set_recording_ftp")));
    }

    void recordingButtonsAndAudio()
    {
        SettingDialog *settings = openSettings();
        QVERIFY(settings);
        click(settings, "recording_setting");
        RecordSettingDialog *page = settings->recordPage();
        // Before recording starts, stop is disabled.
        QVERIFY(!child(page, "stop_rcd")->isEnabled());
        click(page, "start_rcd");
        // The page marks recording at the click, before the camera answers.
        QVERIFY(page->recording());
        QVERIFY(!child(page, "start_rcd")->isEnabled() && child(page, "stop_rcd")->isEnabled());
        // The simulator and the session both record the start.
        QTRY_COMPARE_WITH_TIMEOUT(camStatus("recording"), 1, k_waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(client()->deviceRecord(cameraJid())->recording, k_waitMs);

        // Audio was on: switching it off while recording restarts the recording.
        const int before = m_cam->commands().size();
        click(page, "disableaudio");
        // The live view underneath sends commands of its own meanwhile.
        const auto recordActions = [&] {
            QStringList out;
            for (const QString &action : actions().mid(before)) {
                if (action.startsWith(QLatin1String("stream_record")))
                    out << action;
            }
            return out;
        };
        // Setup, stop and start, in that order, and nothing else from the recording group.
        QTRY_COMPARE_WITH_TIMEOUT(recordActions(),
                                  (QStringList{"stream_record_setup", "stream_record_stop", "stream_record_start"}),
                                  k_waitMs);
        // The last setup sent no audio in the recording.
        QCOMPARE(params(QStringLiteral("stream_record_setup"), "muxaudio").last(), QStringLiteral("0"));
        // The audio buttons swap their enabled state.
        QVERIFY(!child(page, "disableaudio")->isEnabled() && child(page, "enableaudio")->isEnabled());
        // The state file keeps the audio choice.
        QTRY_COMPARE_WITH_TIMEOUT(camState("record_config").value(QStringLiteral("muxaudio")).toInt(), 0, k_waitMs);
    }

    void cardErrorAsksToFormatOnce()
    {
        // The main window asks once, when the camera's status tells of the
        // card; whenever that comes, it is recorded, and left unanswered.
        QSignalSpy shown(panel(), &MessageDialog::messageShown);
        // The status section gives the camera a card state that leads to the format question.
        SettingDialog *settings = openSettings({{"status", QJsonObject{{"sd_state", 2}}}});
        QVERIFY(settings);
        QTRY_VERIFY_WITH_TIMEOUT(wasShown(shown, QStringLiteral("format storage device")), k_waitMs);
        // No, at first: cancelling closes the panel.
        QTest::mouseClick(child(panel(), "cancelButton"), Qt::LeftButton);
        QVERIFY(!panel()->isVisible());
        click(settings, "recording_setting");
        // The recording page's question comes later, once the page has heard from the camera, not
        // at the click itself.
        QVERIFY(!panel()->isVisible());
        // Only messages after the cleared spy count from here on.
        shown.clear();
        answer(QStringLiteral("format storage device"));
        QTRY_VERIFY_WITH_TIMEOUT(wasShown(shown, QStringLiteral("restarting")), k_waitMs);
        // The format command is sent once, and stays once after the camera returns.
        QTRY_COMPARE_WITH_TIMEOUT(actions().count(QStringLiteral("sd_format")), 1, k_waitMs);
        QVERIFY2(m_cam->waitOnline(k_waitMs), qPrintable(m_cam->output()));
        QCOMPARE(actions().count(QStringLiteral("sd_format")), 1);
        // The card state reads 0 after formatting.
        QTRY_COMPARE_WITH_TIMEOUT(camStatus("sd_state"), 0, k_waitMs);
    }

    // --- Wireless ---------------------------------------------------------

    void wirelessProfile_data()
    {
        // conType is the camera's connection type, key the password typed, status the page's
        // status text after saving, message the panel text, and ssidAfter the network that the
        // state file names at the end.
        QTest::addColumn<QString>("conType");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("ssidAfter");
        QTest::newRow("right key") << "wireless" << "neighbour-key" << "Status:  Set Neighbour successfully!"
                                   << "Your current set is OK!" << "Neighbour";
        // The simulator refuses this key and falls back to the network it had before.
        QTest::newRow("wrong key") << "wireless" << "guess" << "Status:  Recovery HomeNet successfully!"
                                   << "Recovery succeed!" << "HomeNet";
        // On a cable the camera stays reachable: no reconnect, nothing marked.
        QTest::newRow("wired camera") << "0" << "neighbour-key" << "Status:  Set Neighbour successfully!"
                                      << "Your current set is OK!" << "Neighbour";
    }

    void wirelessProfile()
    {
        QFETCH(QString, conType);
        QFETCH(QString, key);
        QFETCH(QString, status);
        QFETCH(QString, message);
        QFETCH(QString, ssidAfter);
        SettingDialog *settings = openSettings({{"network", QJsonObject{{"con_type", conType}}}});
        // "0" is the cable row, as its data row says.
        const bool wired = conType == QLatin1String("0");
        QVERIFY(settings);
        click(settings, "wireless_setting");
        WirelessSettingDialog *page = settings->wirelessPage();
        auto *list = child<QComboBox>(page, "ssid_box");
        // The page is filled once the camera's list of three access points arrives.
        QTRY_COMPARE_WITH_TIMEOUT(list->count(), 3, k_waitMs);
        QCOMPARE(page->statusText(), QStringLiteral("Status: Got AP list from camera."));
        // Strongest first; the current network marked and not offered.
        QCOMPARE(list->itemText(0), wired ? QStringLiteral("HomeNet")
                                          : QStringLiteral("HomeNet") + QString(13, QLatin1Char(' ')) + QStringLiteral("connected"));
        QCOMPARE(list->itemText(1), QStringLiteral("Cafe"));
        QCOMPARE(list->itemText(2), QStringLiteral("Neighbour"));
        // The weakest network gets the lowest signal icon.
        QCOMPARE(list->itemData(2, AccessPointList::k_iconRole).toString(), QStringLiteral(":/image/signal-0-en.png"));
        // OK stays disabled until a network is chosen.
        QVERIFY(!child(page, "btn_ok")->isEnabled());

        list->setCurrentIndex(2);
        auto *passwd = child<QLineEdit>(page, "passwd_edit");
        QVERIFY(passwd->isEnabled());
        // The password field opens for the chosen network, but OK stays disabled while it is
        // empty.
        QVERIFY(!child(page, "btn_ok")->isEnabled());
        QTest::keyClicks(passwd, key);
        // A camera on wireless drops off: the main window is told to reconnect.
        QSignalSpy reconnect(settings, &SettingDialog::need_reconnect);
        click(page, "btn_ok");
        // Emitted once for a wireless camera, never for a wired one.
        QCOMPARE(reconnect.count(), wired ? 0 : 1);
        QTRY_COMPARE_WITH_TIMEOUT(page->statusText(), status, k_waitMs);
        answer(message);
        QVERIFY(!page->isVisible());
        // Exactly one profile command, naming the chosen network, in every row.
        QCOMPARE(params(QStringLiteral("add_wireless_profile"), "SSID"), QStringList{QStringLiteral("Neighbour")});
        QCOMPARE(camState("network").value(QStringLiteral("ssid")).toString(), ssidAfter);
    }

    // --- Account, password, language ------------------------------------

    void passwordFieldsAndWrongOldPassword()
    {
        SettingDialog *settings = openSettings();
        QVERIFY(settings);
        click(settings, "account_setting");
        accountSettingDialog *page = settings->accountPage();
        auto *oldEdit = child<QLineEdit>(page, "oldpasswd_lineEdit");
        // Only letters and digits can be typed.
        QTest::keyClicks(oldEdit, QStringLiteral("cam pass-1"));
        // Space and hyphen are dropped as they are typed.
        QCOMPARE(oldEdit->text(), QStringLiteral("campass1"));
        oldEdit->clear();
        QTest::keyClicks(oldEdit, QStringLiteral("campass1"));
        QTest::keyClicks(child<QLineEdit>(page, "newpasswd_lineEdit"), QStringLiteral("NewPass2"));
        QTest::keyClicks(child<QLineEdit>(page, "confirmpasswd_lineEdit"), QStringLiteral("NewPass2"));
        // A wrong old password: the camera answers once, "FAILED".
        click(page, "ok_pushButton");
        answer(QStringLiteral("the camera did not change its password"));
        // After the failure, OK can be pressed again.
        QVERIFY(child(page, "ok_pushButton")->isEnabled());
    }

    void passwordChangeCompletes_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::newRow("account saved with its password") << true;
        QTest::newRow("account saved without it") << false;
    }

    void passwordChangeCompletes()
    {
        QFETCH(bool, saved);
        // The page takes letters and digits only; so does this password.
        m_user = QString::number(400000 + ++m_accounts);
        QVERIFY(m_stack.addUser(m_user, QStringLiteral("OldPass1")));
        m_cam = std::make_unique<CamSimProcess>();
        QVERIFY(m_cam->start(m_stack, m_user, QStringLiteral("OldPass1")));
        QVERIFY2(m_cam->waitOnline(k_waitMs), qPrintable(m_cam->output()));
        // saved decides whether the login dialog stores the password.
        QVERIFY(signIn(QStringLiteral("OldPass1"), k_waitMs, saved));
        QTRY_VERIFY_WITH_TIMEOUT(window()->camera()->cameraOnline(), k_waitMs);
        SettingDialog *settings = pressSetting();
        QVERIFY(settings);
        click(settings, "account_setting");
        accountSettingDialog *page = settings->accountPage();
        QTest::keyClicks(child<QLineEdit>(page, "oldpasswd_lineEdit"), QStringLiteral("OldPass1"));
        QTest::keyClicks(child<QLineEdit>(page, "newpasswd_lineEdit"), QStringLiteral("NewPass2"));
        QTest::keyClicks(child<QLineEdit>(page, "confirmpasswd_lineEdit"), QStringLiteral("NewPass2"));
        click(page, "ok_pushButton");
        answer(QStringLiteral("Your password is changed."));
        // Logged out: the login dialog of a new window.
        QTRY_VERIFY_WITH_TIMEOUT(window() && window()->loginDialog()->isVisible(), k_waitMs);
        // Remembered only where the old one was.
        QCOMPARE(storedPassword(), saved ? QStringLiteral("NewPass2") : QString());
        // The new window needs the same setup before it is signed in.
        prepare();
        // The server now refuses the old password and accepts the new one.
        QVERIFY(signInRefused(QStringLiteral("OldPass1")));
        QVERIFY(signIn(QStringLiteral("NewPass2")));
    }

    void passwordAnswersCountOnlyForTheChange()
    {
        SettingDialog *settings = openSettings();
        QVERIFY(settings);
        click(settings, "recording_setting");   // the FTP page knows the camera
        click(settings, "account_setting");
        accountSettingDialog *page = settings->accountPage();
        // The camera goes away: its answers are played here.
        m_cam->stop();
        const QString jid = cameraJid();

        // A stray "OK" before any change counts for nothing.
        emit client()->OnPasswdChangeResult(jid, QStringLiteral("OK"));
        // Six characters, the shortest new password the page accepts.
        QTest::keyClicks(child<QLineEdit>(page, "oldpasswd_lineEdit"), QStringLiteral("a1"));
        QTest::keyClicks(child<QLineEdit>(page, "newpasswd_lineEdit"), QStringLiteral("b2c3d4"));
        QTest::keyClicks(child<QLineEdit>(page, "confirmpasswd_lineEdit"), QStringLiteral("b2c3d4"));
        click(page, "ok_pushButton");
        QVERIFY(page->changePending());
        emit client()->OnPasswdChangeResult(jid, QStringLiteral("OK"));
        QVERIFY(page->changePending());
        QVERIFY(!panel()->isVisible());

        // "OK" then "FAILED" fails the change.
        emit client()->OnPasswdChangeResult(jid, QStringLiteral("FAILED"));
        QVERIFY(!page->changePending());
        answer(QStringLiteral("the camera did not change its password"));

        // A second change counts its own answers, once each.
        click(page, "ok_pushButton");
        QVERIFY(page->changePending());
        emit client()->OnPasswdChangeResult(jid, QStringLiteral("OK"));
        QVERIFY(page->changePending());
        QVERIFY(!panel()->isVisible());

        // An FTP answer's "close" during a change does not log out.
        emit client()->OnFtpRecordSetResponse(jid, 0);
        answer(QStringLiteral("Your ftp is success!"));
        QVERIFY(!window()->loginDialog()->isVisible());
        QVERIFY(page->isVisible());
        QVERIFY(page->changePending());
        // The change's second OK completes it, and the session logs out.
        emit client()->OnPasswdChangeResult(jid, QStringLiteral("OK"));
        answer(QStringLiteral("Your password is changed."));
        QTRY_VERIFY_WITH_TIMEOUT(window() && window()->loginDialog()->isVisible(), k_waitMs);
    }

    void factoryPasswordAsksForANewOne_data()
    {
        QTest::addColumn<bool>("change");
        QTest::newRow("left without a change") << false;
        QTest::newRow("changed") << true;
    }

    // A camera still on its factory password: the account page asks for a
    // new one as soon as it is online, before anything is viewed. Leaving
    // it starts the live view; changing the password logs out unviewed.
    void factoryPasswordAsksForANewOne()
    {
        QFETCH(bool, change);
        // The camera's account uses this password, which the page treats as the factory one.
        const QString factory = QStringLiteral("583046");
        QVERIFY(newCamera({}, factory));
        QVERIFY(signIn(factory));
        // The settings window opens by itself after sign-in, on the account page.
        QTRY_VERIFY_WITH_TIMEOUT(window()->settingDialog() && window()->settingDialog()->isVisible(), k_waitMs);
        SettingDialog *settings = window()->settingDialog();
        QTRY_VERIFY_WITH_TIMEOUT(settings->accountPage()->isVisible(), k_waitMs);
        // No player, view phase PhaseNone and the settings title: nothing has been viewed yet.
        QVERIFY(!window()->camera()->player());
        QCOMPARE(window()->camera()->viewPhase(), int(CameraView::PhaseNone));
        QCOMPARE(window()->titleBar()->title(), QStringLiteral("Setting"));
        if (!change) {
            // Leaving the settings without a change starts the live view.
            click(settings, "pushButton_ok");
            QTRY_VERIFY_WITH_TIMEOUT(!settings->isVisible(), k_waitMs);
            QTRY_VERIFY_WITH_TIMEOUT(actions().contains(QStringLiteral("stream_start")), k_waitMs);
            QCOMPARE(window()->titleBar()->title(), QStringLiteral("Live View"));
            QVERIFY(window()->loginDialog()->isHidden());
            return;
        }
        accountSettingDialog *page = settings->accountPage();
        QTest::keyClicks(child<QLineEdit>(page, "oldpasswd_lineEdit"), factory);
        QTest::keyClicks(child<QLineEdit>(page, "newpasswd_lineEdit"), QStringLiteral("NewPass6"));
        QTest::keyClicks(child<QLineEdit>(page, "confirmpasswd_lineEdit"), QStringLiteral("NewPass6"));
        click(page, "ok_pushButton");
        answer(QStringLiteral("Your password is changed."));
        QTRY_VERIFY_WITH_TIMEOUT(window() && window()->loginDialog()->isVisible(), k_waitMs);
        // The camera saw the change and no stream request (its commands
        // arrive in the order they were sent).
        QVERIFY(actions().contains(QStringLiteral("change_password")));
        // Prints the whole log on failure.
        QVERIFY2(!actions().contains(QStringLiteral("stream_start")), qPrintable(actions().join(QLatin1Char(' '))));
    }

    void shortNewPasswordIsNeverSent_data()
    {
        QTest::addColumn<QString>("newPassword");
        QTest::newRow("empty") << QString();
        // One character short of the six the page requires.
        QTest::newRow("five characters") << QStringLiteral("Ab345");
    }

    // The right old password and a new one too short to keep anyone out:
    // refused on the page, with a message saying why, and never sent.
    void shortNewPasswordIsNeverSent()
    {
        QFETCH(QString, newPassword);
        const QString oldPassword = QStringLiteral("RightPw1");
        QVERIFY(newCamera({}, oldPassword));
        QVERIFY(signIn(oldPassword));
        QTRY_VERIFY_WITH_TIMEOUT(window()->camera()->cameraOnline(), k_waitMs);
        SettingDialog *settings = pressSetting();
        QVERIFY(settings);
        click(settings, "account_setting");
        accountSettingDialog *page = settings->accountPage();
        auto *oldEdit = child<QLineEdit>(page, "oldpasswd_lineEdit");
        auto *newEdit = child<QLineEdit>(page, "newpasswd_lineEdit");
        auto *confirmEdit = child<QLineEdit>(page, "confirmpasswd_lineEdit");
        QTest::keyClicks(oldEdit, oldPassword);
        QTest::keyClicks(newEdit, newPassword);
        QTest::keyClicks(confirmEdit, newPassword);
        click(page, "ok_pushButton");
        // The refusal is already up when the click returns: the page refuses without asking the
        // camera.
        QVERIFY(panel()->isVisible());
        QCOMPARE(panelText(), QStringLiteral("Sorry, the new password must have at least 6 letters or digits."));
        QVERIFY(!page->changePending());
        QTest::mouseClick(child(panel(), "okButton"), Qt::LeftButton);
        QVERIFY(child(page, "ok_pushButton")->isEnabled());

        // A long enough one goes out; the camera sees that change alone
        // (its commands arrive in the order they were sent).
        for (QLineEdit *edit : {newEdit, confirmEdit}) {
            edit->clear();
            QTest::keyClicks(edit, QStringLiteral("NewPass6"));
        }
        click(page, "ok_pushButton");
        answer(QStringLiteral("Your password is changed."));
        // One change command: the refused attempt sent nothing.
        QCOMPARE(actions().count(QStringLiteral("change_password")), 1);
        QTRY_VERIFY_WITH_TIMEOUT(window() && window()->loginDialog()->isVisible(), k_waitMs);
    }

    void rebootAndUnbindAskYesOrNo_data()
    {
        QTest::addColumn<bool>("reboot");
        QTest::newRow("reboot") << true;
        QTest::newRow("unbind") << false;
    }

    // Both questions are answered "Yes" or "No"; "No" changes nothing.
    void rebootAndUnbindAskYesOrNo()
    {
        QFETCH(bool, reboot);
        SettingDialog *settings = openSettings();
        QVERIFY(settings);
        // Brings up either question from its own page.
        const auto ask = [&] {
            if (reboot) {
                click(settings, "systemtools");
                click(settings->sysToolsPage(), "rebootcamera");
            } else {
                click(settings, "account_setting");
                click(settings->accountPage(), "btn_delete");
            }
        };
        const QString question = reboot ? QStringLiteral("Do you really want to reboot the remote camera?")
                                        : QStringLiteral("Do you really want to delete the remote camera?");
        ask();
        QVERIFY(panel()->isVisible());
        QCOMPARE(panelText(), question);
        QCOMPARE(child(panel(), "okButton")->text(), QStringLiteral("Yes"));
        QCOMPARE(child(panel(), "cancelButton")->text(), QStringLiteral("No"));
        // Answering No closes the panel, leaves the session signed in and keeps the account
        // stored.
        QTest::mouseClick(child(panel(), "cancelButton"), Qt::LeftButton);
        QVERIFY(!panel()->isVisible());
        QVERIFY(!window()->loginDialog()->isVisible());
        {
            accountsCache store;
            QVERIFY(store.load());
            QVERIFY(store.accounts().contains(m_user));
        }
        // A command sent after the answer reaches the camera after anything
        // the answer sent: by then it has seen no reboot.
        click(settings, "systemtools");
        // A frequency change serves as a marker sent after the answer.
        click(settings->sysToolsPage(), "radio_std_60");
        QTRY_VERIFY_WITH_TIMEOUT(actions().contains(QStringLiteral("stream_vedio_freq")), k_waitMs);
        // Prints the whole log on failure.
        QVERIFY2(!actions().contains(QStringLiteral("device_reboot")), qPrintable(actions().join(QLatin1Char(' '))));
    }

    void unbindForgetsTheCamera()
    {
        SettingDialog *settings = openSettings();
        QVERIFY(settings);
        {
            accountsCache store;
            QVERIFY(store.load());
            QVERIFY(store.accounts().contains(m_user));
        }
        click(settings, "account_setting");
        // Deleting asks first; answering OK logs out.
        click(settings->accountPage(), "btn_delete");
        answer(QStringLiteral("delete the remote camera"));
        QTRY_VERIFY_WITH_TIMEOUT(window() && window()->loginDialog()->isVisible(), k_waitMs);
        accountsCache store;
        QVERIFY(store.load());
        // A fresh load shows the account removed from the store.
        QVERIFY(!store.accounts().contains(m_user));
    }

    // --- Weibo share ------------------------------------------------------

    void shareItemShowsTheCamerasShare()
    {
        // A camera that already shares for a Weibo account.
        const QJsonObject weibo{{"token", "tok-1"}, {"name", "Bo"}, {"token_time", "4102444800"}, {"enable", "1"},
                                {"interval", "1800"}, {"cycle", "10800"}, {"text", "\"hello\""}};
        // The state file holds the share section before the camera starts.
        QVERIFY(newCamera(QJsonObject{{"weibo", weibo}}));
        QVERIFY(signIn(k_password));
        QTRY_VERIFY_WITH_TIMEOUT(window()->camera()->cameraOnline(), k_waitMs);
        QVERIFY(pressItem("share"));
        SINADialog *share = window()->shareDialog();
        QVERIFY(share && share->isVisible());
        // A camera that already shares opens the window on the stack's second page.
        QCOMPARE(child<QStackedWidget>(share, "stackedWidget")->currentIndex(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>(share, "name_label")->text(), QStringLiteral("Bo"), k_waitMs);
        // The stored interval 1800 shows as 30 and the cycle 10800 as 3, that is 1800 / 60 and
        // 10800 / 3600.
        QTRY_COMPARE_WITH_TIMEOUT(child<QComboBox>(share, "frequecy_comboBox")->currentText(), QStringLiteral("30"),
                                  k_waitMs);
        QCOMPARE(child<QLineEdit>(share, "cycle_edit")->text(), QStringLiteral("3"));
        // While sharing, stop is enabled and taken is not.
        QVERIFY(child(share, "stop_btn")->isEnabled());
        QVERIFY(!child(share, "taken_btn")->isEnabled());
        // Opening the window asked the camera for its share status.
        QVERIFY(actions().contains(QStringLiteral("status_weibo")));
        // Stopped from the window, then closed: the title of the view again.
        click(share, "stop_btn");
        // Stopping from the window sets enable to "0" in the state file.
        QTRY_COMPARE_WITH_TIMEOUT(camState("weibo").value(QStringLiteral("enable")).toString(), QStringLiteral("0"),
                                  k_waitMs);
        // The "pushButton" closes the window.
        click(share, "pushButton");
        QVERIFY(!share->isVisible());
    }

    void languageSwitchesAndBack()
    {
        SettingDialog *settings = openSettings();
        QVERIFY(settings);
        auto *menuEntry = child(settings, "systemtools");
        // The menu starts in English.
        QVERIFY(menuEntry->text().startsWith(QLatin1String("System Tools")));
        click(settings, "lang_setting");
        auto *combo = child<QComboBox>(settings->languagePage(), "language_comboBox");
        QCOMPARE(combo->currentIndex(), 0);
        // Index 1 switches the whole settings window to Chinese straight away.
        combo->setCurrentIndex(1);
        QTRY_VERIFY_WITH_TIMEOUT(menuEntry->text().startsWith(QStringLiteral("系统工具")), k_waitMs);
        QCOMPARE(child(settings->languagePage(), "btn_ok")->text(), QStringLiteral("返回"));
        // Because XDG_CONFIG_HOME was set in init, the choice file lies inside this test's folder.
        QFile lang(Language::choiceFile());
        QVERIFY(lang.fileName().startsWith(m_data->path()));
        QVERIFY(lang.open(QIODevice::ReadOnly));
        // The first line of the file names the chosen language.
        QCOMPARE(lang.readLine().trimmed(), QByteArray("lang_zh_cn"));
        lang.close();
        // Switching back writes lang_en and puts the English texts back.
        combo->setCurrentIndex(0);
        QTRY_VERIFY_WITH_TIMEOUT(menuEntry->text().startsWith(QLatin1String("System Tools")), k_waitMs);
        QVERIFY(lang.open(QIODevice::ReadOnly));
        QCOMPARE(lang.readLine().trimmed(), QByteArray("lang_en"));
    }
};

// Creates the application object and runs every private slot of the fixture.
QTEST_MAIN(TestSettingWindow)
#include "tst_settingwindow.moc"
