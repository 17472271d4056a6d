// The main window end to end: a person signs in through the login dialog
// against a private Prosody and the service's picture server, the camera
// simulator comes online and streams its test picture through the real
// stream helper, and the window is driven through its navigation bar with
// the mouse. What the window asked of the camera is read back from the
// simulator's command log.
#include "BackgroundFrame.h"
#include "CamSimProcess.h"
#include "FreePorts.h"
#include "LoginDialog.h"
#include "Main_Window.h"
#include "MessageDialog.h"
#include "MidStatusDialog.h"
#include "NaviBar.h"
#include "ServiceStack.h"
#include "TitleBar.h"
#include "vItem.h"
#include "vShowImage.h"

#include <QElapsedTimer>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QString k_password = QStringLiteral("cam-pass-1");
constexpr int k_waitMs = 15000;

ServiceStack::Options withService()
{
    ServiceStack::Options options;
    options.withService = true;   // the preview pictures of a busy camera
    return options;
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    ServiceStack m_stack{withService()};
    std::unique_ptr<CamSimProcess> m_cam;
    std::unique_ptr<BackgroundFrame> m_frame;
    QTemporaryDir *m_data = nullptr;
    QString m_user;
    quint16 m_streamPort = 0;
    int m_accounts = 0;
    QStringList m_openedFolders;


    Main_Window *window() const { return m_frame->mainWindow(); }

    void prepare(Main_Window *w)
    {
        w->setHelperPort(m_streamPort);
        w->setAudioEnabled(false);
        w->setFolderOpener([this](const QString &folder) { m_openedFolders << folder; });
    }

    // A new camera account; its simulator runs unless told otherwise.
    bool newCamera(bool start, const QJsonObject &state = {})
    {
        m_user = QString::number(300000 + ++m_accounts);
        if (!m_stack.addUser(m_user, k_password))
            return false;
        m_cam = std::make_unique<CamSimProcess>();
        if (!start)
            return true;
        if (!state.isEmpty()) {
            QFile f(m_cam->statePath());
            if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(state).toJson()) < 0)
                return false;
        }
        return m_cam->start(m_stack, m_user, k_password, {QStringLiteral("--reboot-ms"), QStringLiteral("500")})
            && m_cam->waitOnline();
    }

    // Types the camera's name and password and presses Login.
    void signIn()
    {
        LoginDialog *dialog = window()->loginDialog();
        QTRY_VERIFY(dialog->isVisible());
        auto *account = dialog->findChild<QLineEdit *>(QStringLiteral("account_lineEdit"));
        auto *password = dialog->findChild<QLineEdit *>(QStringLiteral("password_lineEdit"));
        auto *login = dialog->findChild<QPushButton *>(QStringLiteral("loginButton"));
        QVERIFY(account && password && login);
        account->clear();
        QTest::keyClicks(account, m_user);
        QTest::keyClicks(password, k_password);
        QTRY_VERIFY(login->isEnabled());
        QTest::mouseClick(login, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), k_waitMs);
    }

    void press(QGraphicsItem *item, Qt::MouseButton button = Qt::LeftButton)
    {
        QGraphicsView *view = window();
        const QPoint at = view->mapFromScene(item->mapToScene(item->boundingRect().center()));
        QTest::mousePress(view->viewport(), button, Qt::NoModifier, at);
        QTest::mouseRelease(view->viewport(), button, Qt::NoModifier, at);
    }
    void pressItem(const QString &name, Qt::MouseButton button = Qt::LeftButton)
    {
        vItem *item = window()->naviBar()->item(name);
        QVERIFY2(item && item->isVisible(), qPrintable(name));
        press(item, button);
    }

    QVector<QJsonObject> commands(const QString &action) const
    {
        QVector<QJsonObject> out;
        for (const QJsonObject &c : m_cam->commands())
            if (c.value(QStringLiteral("action")).toString() == action)
                out << c;
        return out;
    }
    static QString param(const QJsonObject &command, const char *name)
    {
        return command.value(QStringLiteral("params")).toObject().value(QLatin1String(name)).toString();
    }

    // Signed in, the camera online and its moving picture shown.
    void liveView()
    {
        QVERIFY(newCamera(true));
        signIn();
        QTRY_VERIFY_WITH_TIMEOUT(window()->cameraOnline(), k_waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!window()->showImage()->picture().isNull(), k_waitMs);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(CamSimProcess::program()), "orvane-camsim is not built");
        QVERIFY2(m_stack.start(), qPrintable(m_stack.errorString()));
        m_stack.exportToEnvironment();
        qunsetenv("ORVANE_DEMO_ACCOUNT");
        m_streamPort = freePortPair();
        QVERIFY(m_streamPort > 0);
        // The helpers report to this test's window, not to a viewer's.
        const quint16 statusPort = freeUdpPort();
        QVERIFY(statusPort > 0);
        qputenv("ORVANE_HELPER_STATUS_PORT", QByteArray::number(statusPort));
    }

    void init()
    {
        m_data = new QTemporaryDir;
        qputenv("ORVANE_DATA_DIR", m_data->path().toUtf8());
        m_openedFolders.clear();
        m_frame = std::make_unique<BackgroundFrame>();
        m_frame->resize(722, 517);
        m_frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
        prepare(window());
    }

    void cleanup()
    {
        m_frame.reset();
        m_cam.reset();
        delete m_data;
        m_data = nullptr;
    }

    void signInThenPresenceWithinFiveSeconds()
    {
        QVERIFY(newCamera(true));
        QElapsedTimer clock;
        signIn();
        clock.start();
        // The waiting panel shows until the camera is seen.
        QTRY_VERIFY_WITH_TIMEOUT(window()->cameraOnline(), 5000);
        QVERIFY(clock.elapsed() < 5000);
        QVERIFY(!window()->midStatusDialog()->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(window()->titleBar()->title(), QStringLiteral("Live View"), k_waitMs);
        QVERIFY(!commands(QStringLiteral("device_info")).isEmpty());
        QVERIFY(!commands(QStringLiteral("get_device_cap")).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!commands(QStringLiteral("stream_start")).isEmpty(), k_waitMs);
    }

    void noPresenceOpensOfflinePath()
    {
        QVERIFY(newCamera(false));   // the account exists, its camera is off
        QElapsedTimer clock;
        signIn();
        clock.start();
        QTRY_VERIFY(window()->midStatusDialog()->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(window()->titleBar()->title(), QStringLiteral("Setting"), 8000);
        QVERIFY(clock.elapsed() >= 4500);
        QVERIFY(!window()->midStatusDialog()->isVisible());
        QVERIFY(window()->messageDialog()->isVisible());
        QVERIFY(!window()->cameraOnline());
        QVERIFY(!window()->player());
    }

    void liveViewShowsMovingPictures()
    {
        liveView();
        const QImage first = window()->showImage()->picture();
        QTRY_VERIFY_WITH_TIMEOUT(window()->showImage()->picture() != first, 5000);
        QCOMPARE(param(commands(QStringLiteral("stream_start")).first(), "url"), QStringLiteral("jv://127.0.0.1"));
        QVERIFY(window()->showImage()->statusText().isEmpty());
    }

    void snapshotIsJpegOfPictureSize()
    {
        liveView();
        const QSize size = window()->showImage()->picture().size();
        pressItem(QStringLiteral("snapshot"));
        const QString first = window()->lastSnapshotPath();
        QVERIFY(QFile::exists(first));
        QVERIFY(QFileInfo(first).fileName().startsWith(QLatin1String("LIVE_")));
        QImageReader reader(first);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QCOMPARE(reader.read().size(), size);
        QVERIFY(window()->messageDialog()->isVisible());
        // Taken again at once: a new file, never the first one overwritten.
        const QDateTime firstWritten = QFileInfo(first).lastModified();
        pressItem(QStringLiteral("snapshot"));
        const QString second = window()->lastSnapshotPath();
        QVERIFY(second != first);
        QVERIFY(QFile::exists(second));
        QCOMPARE(QFileInfo(first).lastModified(), firstWritten);
        if (QFileInfo(second).fileName().startsWith(QFileInfo(first).completeBaseName()))
            QVERIFY(second.endsWith(QLatin1String("_2.jpg")));
        // The right button opens the camera's snapshot folder.
        pressItem(QStringLiteral("snapshot"), Qt::RightButton);
        QCOMPARE(m_openedFolders, QStringList{QFileInfo(first).absolutePath() + QLatin1Char('/')});
    }

    void recordingPassesFfprobe()
    {
        liveView();
        pressItem(QStringLiteral("save"));
        QVERIFY(window()->isRecording());
        QCOMPARE(window()->naviBar()->item(QStringLiteral("save"))->iconName(), QStringLiteral(":/image/record_on.png"));
        const QString path = window()->lastRecordingPath();
        QVERIFY(path.endsWith(QLatin1String(".mkv")));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > 20000, k_waitMs);
        pressItem(QStringLiteral("save"));
        QVERIFY(!window()->isRecording());
        QCOMPARE(window()->naviBar()->item(QStringLiteral("save"))->iconName(), QStringLiteral(":/image/record.png"));

        QProcess probe;
        probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                                QStringLiteral("stream=codec_name,width,height"), QStringLiteral("-of"),
                                                QStringLiteral("csv=p=0"), path});
        QVERIFY(probe.waitForFinished(20000));
        const QByteArray out = probe.readAllStandardOutput();
        QCOMPARE(probe.exitCode(), 0);
        QVERIFY2(probe.readAllStandardError().isEmpty(), out.constData());
        QVERIFY2(out.contains("h264"), out.constData());
        QProcess decode;
        decode.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                                                QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
        QVERIFY(decode.waitForFinished(30000));
        QCOMPARE(decode.exitCode(), 0);
        QCOMPARE(decode.readAllStandardError(), QByteArray());
    }

    void qualityAndPanTiltReachTheCamera()
    {
        liveView();
        pressItem(QStringLiteral("video_mode"));
        QVERIFY(window()->naviBar()->qualityPanelVisible());
        const int resolutionsBefore = commands(QStringLiteral("stream_video_resolution")).size();
        press(window()->naviBar()->item(QStringLiteral("Qos_SD")));
        QTRY_COMPARE_WITH_TIMEOUT(commands(QStringLiteral("stream_video_resolution")).size(), resolutionsBefore + 1, k_waitMs);
        QCOMPARE(param(commands(QStringLiteral("stream_video_resolution")).last(), "resolution"), QStringLiteral("2"));
        QTRY_COMPARE_WITH_TIMEOUT(param(commands(QStringLiteral("stream_video_bitsrate")).last(), "bitsrate"),
                                  QStringLiteral("1"), k_waitMs);
        QCOMPARE(window()->naviBar()->item(QStringLiteral("video_mode"))->caption(), QStringLiteral("SD"));

        // A drag of three and a half steps to the right, then two up.
        QGraphicsView *view = window();
        const int step = int(window()->showImage()->width() * 0.04);
        const QPoint from(view->width() / 2, view->height() / 2);
        auto drag = [&](QPoint delta) {
            QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, from);
            QPoint at = from;
            for (int i = 0; i < 4; ++i) {
                at += delta / 4;
                QMouseEvent move(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton,
                                 Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(view->viewport(), &move);
            }
            QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        };
        drag(QPoint(step * 7 / 2 / 4 * 4, 0));
        QTRY_COMPARE_WITH_TIMEOUT(commands(QStringLiteral("stream_ptz")).size(), 3, k_waitMs);
        drag(QPoint(0, -2 * step / 4 * 4 - 4));
        QTRY_COMPARE_WITH_TIMEOUT(commands(QStringLiteral("stream_ptz")).size(), 5, k_waitMs);
        const QVector<QJsonObject> ptz = commands(QStringLiteral("stream_ptz"));
        QStringList directions;
        for (const QJsonObject &c : ptz)
            directions << param(c, "direction");
        QCOMPARE(directions, (QStringList{"7", "7", "7", "5", "5"}));
        // Paced: one step per 100 ms at most (the log's clock is the camera's).
        for (int i = 1; i < 3; ++i) {
            const QDateTime a = QDateTime::fromString(ptz[i - 1].value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
            const QDateTime b = QDateTime::fromString(ptz[i].value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
            QVERIFY2(a.msecsTo(b) >= 80, qPrintable(QString::number(a.msecsTo(b))));
        }
    }

    void sdFormatAskedOnceAndSentOnce()
    {
        QJsonObject status{{"sd_state", 1}};
        QVERIFY(newCamera(true, QJsonObject{{"status", status}}));
        signIn();
        MessageDialog *panel = window()->messageDialog();
        QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible() && panel->command() == QLatin1String("SD_Format"), k_waitMs);
        QTest::mouseClick(panel->findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(commands(QStringLiteral("sd_format")).size(), 1, k_waitMs);
        // The camera reboots and reports again: no second question, no second format.
        QVERIFY(m_cam->waitOnline());
        QTRY_VERIFY_WITH_TIMEOUT(commands(QStringLiteral("device_info")).size() >= 2, k_waitMs);
        QTest::qWait(300);
        QVERIFY(panel->command() != QLatin1String("SD_Format"));
        QCOMPARE(commands(QStringLiteral("sd_format")).size(), 1);
    }

    void logoutWithModalOpenReturnsToLogin()
    {
        liveView();
        QPointer<Main_Window> old = window();
        bool returned = true;
        // The panel's own loop runs; the person presses "user" meanwhile.
        bool pressedWhileModal = false;
        QTimer::singleShot(0, this, [&] {
            returned = old->messageDialog()->showModalMessage(QStringLiteral("Note"), QStringLiteral("modal"));
        });
        QTimer::singleShot(300, this, [&] {
            pressedWhileModal = old->messageDialog()->isVisible();
            pressItem(QStringLiteral("user"));
        });
        QTRY_VERIFY_WITH_TIMEOUT(old.isNull(), k_waitMs);
        QVERIFY(pressedWhileModal);
        QTRY_VERIFY(!returned);
        QVERIFY(window());
        QTRY_VERIFY(window()->loginDialog()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!commands(QStringLiteral("stream_stop")).isEmpty(), k_waitMs);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
