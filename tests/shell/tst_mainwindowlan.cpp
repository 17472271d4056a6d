// The main window with the camera on the local network: the simulated
// camera announces itself over UPnP and serves its live port on the LAN
// address, and the window views it directly, without the stream helper.
// Runs in a private network namespace (tests/support/with-netns) with its
// own Prosody, all on 127.0.0.1.
#include "BackgroundFrame.h"
#include "CamSimProcess.h"
#include "CJingleView.h"
#include "LoginDriver.h"
#include "ReSetPasswdDialog.h"
#include "CameraView.h"
#include "Main_Window.h"
#include "OxaClient.h"
#include "ServiceStack.h"
#include "TitleBar.h"
#include "UpnpCamera.h"
#include "UpnpControl.h"
#include "ViewerTestSetup.h"
#include "NaviBar.h"
#include "vShowImage.h"

#include <QSlider>

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QString k_password = QStringLiteral("cam-pass-lan");
constexpr int k_waitMs = 15000;

} // namespace

class TestMainWindowLan : public QObject
{
    Q_OBJECT

private:
    ServiceStack m_stack;
    std::unique_ptr<CamSimProcess> m_cam;
    std::unique_ptr<BackgroundFrame> m_frame;
    QTemporaryDir m_data;
    QString m_user;

    Main_Window *window() const { return m_frame->mainWindow(); }

    QStringList actions(const QString &commandClass = QString()) const
    {
        QStringList out;
        for (const QJsonObject &c : m_cam->commands()) {
            if (commandClass.isEmpty() || c.value(QStringLiteral("class")).toString() == commandClass)
                out << CamSimProcess::describe(c);
        }
        return out;
    }

    // One parameter of every command of this action, in order.
    QStringList params(const char *action, const char *name) const
    {
        QStringList out;
        for (const QJsonObject &c : m_cam->commands())
            if (c.value(QStringLiteral("action")).toString() == QLatin1String(action))
                out << c.value(QStringLiteral("params")).toObject().value(QLatin1String(name)).toString();
        return out;
    }

    // A camera on the LAN and a window that has found it; unannounced: the
    // camera's ports are there, but it is not announced over UPnP. The
    // caller returns when the test failed here.
    void startCameraAndWindow(const QString &user, const QJsonObject &state = {}, bool announced = true)
    {
        m_user = user;
        QVERIFY(m_stack.addUser(m_user, k_password));
        m_cam = std::make_unique<CamSimProcess>();
        if (!state.isEmpty())
            QVERIFY(m_cam->writeState(state));
        QStringList lan{QStringLiteral("--lan"), QStringLiteral("127.0.0.1")};
        if (!announced)
            lan << QStringLiteral("--lan-no-upnp");
        QVERIFY(m_cam->start(m_stack, m_user, k_password, lan));
        QVERIFY2(m_cam->waitOnline(), qPrintable(m_cam->output()));
        m_frame = std::make_unique<BackgroundFrame>();
        m_frame->show();
        window()->camera()->setAudioEnabled(false);
        if (announced)
            QTRY_COMPARE_WITH_TIMEOUT(window()->upnp()->serials(), QStringList{m_user}, k_waitMs);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariable("ORVANE_IN_NETNS") == QLatin1String("1"),
                 "run in the private network namespace of tests/support/with-netns");
        QVERIFY2(QFile::exists(CamSimProcess::program()), "orvane-camsim is not built");
        QVERIFY2(m_stack.start(), qPrintable(m_stack.errorString()));
        m_stack.exportToEnvironment();
        qunsetenv("ORVANE_DEMO_ACCOUNT");
        qputenv("ORVANE_DATA_DIR", m_data.path().toUtf8());
        qputenv("ORVANE_LAN_ADDRESS", "127.0.0.1");
    }

    void cleanup()
    {
        m_frame.reset();
        m_cam.reset();
    }

    void forgetPasswordShowsTheFetchedPassword()
    {
        startCameraAndWindow(QStringLiteral("410002"));
        if (QTest::currentTestFailed())
            return;
        LoginDialog *dialog = window()->loginDialog();
        QTRY_VERIFY(dialog->isVisible());
        auto *reset = dialog->findChild<QPushButton *>(QStringLiteral("reset_password"));
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("account_lineEdit")), m_user);
        QTest::mouseClick(reset, Qt::LeftButton);
        QTRY_VERIFY(dialog->resetDialog() && dialog->resetDialog()->isVisible());
        ReSetPasswdDialog *shown = dialog->resetDialog();
        auto *password = shown->findChild<QLabel *>(QStringLiteral("passwd_label"));
        QVERIFY(password->text().isEmpty());
        // Nothing was asked of the camera before the button.
        QCOMPARE(actions(QStringLiteral("upnp")), QStringList());
        QTest::mouseClick(shown->findChild<QPushButton *>(QStringLiteral("btn_get")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(password->text(), k_password, k_waitMs);
        QCOMPARE(actions(QStringLiteral("upnp")), QStringList{"GetPassword"});
        // The password is in the dialog only, not in the camera's log.
        for (const QJsonObject &c : m_cam->commands())
            QVERIFY(!QJsonDocument(c).toJson().contains(k_password.toUtf8()));
        auto *apply = shown->findChild<QPushButton *>(QStringLiteral("btn_apply"));
        // A new password cannot be applied here, and the dialog does not pretend it can.
        QVERIFY(!apply->isEnabled());
        QVERIFY(!shown->findChild<QLineEdit *>(QStringLiteral("newpasswd"))->isEnabled());
        QVERIFY(shown->findChild<QLabel *>(QStringLiteral("newpasswd_note"))->isVisible());
        QTest::mouseClick(shown->findChild<QPushButton *>(QStringLiteral("btn_close")), Qt::LeftButton);
        QTRY_VERIFY(!dialog->resetDialog());
        QVERIFY(dialog->isVisible());
    }

    void playbackSeeksThroughUpnp()
    {
        startCameraAndWindow(QStringLiteral("410003"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(signInThroughDialog(window()->loginDialog(), m_user, k_password, k_waitMs));
        QTRY_VERIFY_WITH_TIMEOUT(window()->camera()->viewOnLan() && !window()->showImage()->picture().isNull(), k_waitMs);
        window()->on_item_clicked(QStringLiteral("playback::left"));
        QTRY_VERIFY_WITH_TIMEOUT(window()->camera()->viewKind() == CameraView::KindPlayback && window()->camera()->viewOnLan()
                                     && window()->camera()->playbackStart().isValid(),
                                 k_waitMs);
        const QImage before = window()->showImage()->picture();
        QTRY_VERIFY_WITH_TIMEOUT(window()->showImage()->picture() != before, k_waitMs);
        QVERIFY(!actions().contains(QStringLiteral("stream_start")));
        QVERIFY(!window()->client()->jingleView()->isRunning());

        // Drag the slider to an hour into the range and let go.
        QSlider *slider = window()->naviBar()->slider();
        const int target = 3600;
        QVERIFY(slider->maximum() > target);
        slider->setValue(target);
        window()->on_slider_released();
        const QString position = window()->camera()->playbackStart().addSecs(target).toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
        QTRY_COMPARE_WITH_TIMEOUT(actions(QStringLiteral("upnp")), QStringList{"Seek"}, k_waitMs);
        QJsonObject seek;
        for (const QJsonObject &c : m_cam->commands())
            if (c.value(QStringLiteral("action")).toString() == QLatin1String("Seek"))
                seek = c;
        QCOMPARE(seek.value(QStringLiteral("params")).toObject().value(QStringLiteral("Target")).toString(), position);
        // The camera's pictures jump there, and the slider goes with them
        // after it moved back to where the stream really was.
        slider->setValue(0);
        QTRY_VERIFY_WITH_TIMEOUT(slider->value() >= target && slider->value() < target + 60, k_waitMs);
    }

    void liveViewMovesToTheCameraFoundLater()
    {
        // Discovery has not found the camera when the view starts: the view
        // goes through the cloud, and moves once the camera is found.
        startCameraAndWindow(QStringLiteral("410004"), {}, false);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(signInThroughDialog(window()->loginDialog(), m_user, k_password, k_waitMs));
        // The helper's view is up and showing pictures.
        QTRY_VERIFY_WITH_TIMEOUT(!window()->showImage()->picture().isNull(), k_waitMs);
        QVERIFY(!params("stream_start", "url").isEmpty());
        QVERIFY(window()->client()->jingleView()->isRunning());
        QVERIFY(!window()->camera()->viewOnLan());
        UpnpCamera::Options o;
        o.serial = m_user;
        o.password = k_password;
        UpnpCamera announce(o);
        QString error;
        QVERIFY2(announce.start(&error), qPrintable(error));
        QTRY_VERIFY_WITH_TIMEOUT(window()->camera()->viewOnLan(), k_waitMs);
        // The helper's stream is given back, and the pictures come from the LAN port.
        QTRY_VERIFY_WITH_TIMEOUT(!params("stream_stop", "url").isEmpty(), k_waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!window()->client()->jingleView()->isRunning(), k_waitMs);
        const QImage before = window()->showImage()->picture();
        QTRY_VERIFY_WITH_TIMEOUT(!window()->showImage()->picture().isNull() && window()->showImage()->picture() != before,
                                 k_waitMs);
        QVERIFY(window()->camera()->viewOnLan());
        QCOMPARE(window()->camera()->viewKind(), CameraView::KindLive);
    }

    void liveViewGoesStraightToTheCamera()
    {
        // The camera's clock runs three hours off the computer's zone; being
        // beside the computer, it is given the computer's zone.
        startCameraAndWindow(QStringLiteral("410001"),
                             QJsonObject{{QStringLiteral("clock"),
                                          QJsonObject{{QStringLiteral("timezone"), zoneAheadOfComputer(3)}}}});
        if (QTest::currentTestFailed())
            return;
        QVERIFY(signInThroughDialog(window()->loginDialog(), m_user, k_password, k_waitMs));
        QTRY_VERIFY_WITH_TIMEOUT(window()->camera()->cameraOnline(), k_waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(params("set_timezone", "timezone"), QStringList{zoneAheadOfComputer(0)}, k_waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!window()->showImage()->picture().isNull(), k_waitMs);
        QVERIFY(window()->camera()->viewOnLan());
        QCOMPARE(window()->titleBar()->title(), QStringLiteral("Live View"));
        // No helper, no stream asked of the cloud; the LAN quality was set.
        // The quality goes through the cloud while the pictures come
        // straight from the camera, so either may arrive first.
        QVERIFY(!window()->client()->jingleView()->isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(actions().contains(QStringLiteral("stream_video_fps")), k_waitMs);
        const QStringList asked = actions();
        QVERIFY2(!asked.contains(QStringLiteral("stream_start")), qPrintable(asked.join(QLatin1Char(','))));
        // Looking the camera up asked it nothing over UPnP: no GetPassword.
        QCOMPARE(actions(QStringLiteral("upnp")), QStringList());
        // The picture keeps coming.
        const QImage first = window()->showImage()->picture();
        QTRY_VERIFY_WITH_TIMEOUT(window()->showImage()->picture() != first, k_waitMs);
        QVERIFY(!window()->client()->jingleView()->isRunning());

        // Standard quality over the LAN: 2, 1 and 25 frames; again: no frame rate.
        QCOMPARE(params("stream_video_fps", "fps"), QStringList{"15"});
        window()->on_item_clicked(QStringLiteral("Qos_SD::left"));
        QTRY_COMPARE_WITH_TIMEOUT(params("stream_video_fps", "fps"), (QStringList{"15", "25"}), k_waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(params("stream_video_resolution", "resolution"), (QStringList{"3", "2"}), k_waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(params("stream_video_bitsrate", "bitsrate").value(1), QStringLiteral("1"), k_waitMs);
        window()->on_item_clicked(QStringLiteral("Qos_SD::left"));
        QTRY_COMPARE_WITH_TIMEOUT(params("stream_video_resolution", "resolution").size(), 3, k_waitMs);
        QCOMPARE(params("stream_video_fps", "fps"), (QStringList{"15", "25"}));
    }

};

QTEST_MAIN(TestMainWindowLan)
#include "tst_mainwindowlan.moc"
