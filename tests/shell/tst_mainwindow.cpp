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
#include "LoginDriver.h"
#include "CameraView.h"
#include "Main_Window.h"
#include "MessageDialog.h"
#include "MidStatusDialog.h"
#include "NaviBar.h"
#include "ServiceStack.h"
#include "SettingDialog.h"
#include "SoundMonitor.h"
#include "StatusOverlay.h"
#include "ViewerTestSetup.h"
#include "TitleBar.h"
#include "vGraphicsPixmapItem.h"
#include "vItem.h"
#include "vShowImage.h"
#include "WindowDriver.h"
#include "WizardDialog.h"

#include "BCP.h"
#include "CJingleView.h"
#include "DeviceRecord.h"
#include "OxaClient.h"
#include "OxaPlayer.h"

#include <QElapsedTimer>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QSlider>
#include <QXmppClient.h>
#include <QXmppConfiguration.h>
#include <QtTest>

#include <cmath>
#include <csignal>
#include <memory>

namespace {

const QString k_password = QStringLiteral("cam-pass-1");
constexpr int k_waitMs = 15000;

// Logs a widget's showing and hiding ("show", "hide") as it happens.
class EventLog : public QObject
{
public:
    EventLog(QWidget *widget, QStringList *log) : m_log(log) { widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            *m_log << QStringLiteral("show");
        else if (event->type() == QEvent::Hide)
            *m_log << QStringLiteral("hide");
        return false;
    }

private:
    QStringList *m_log;
};

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    ServiceStack m_stack{ServiceStack::withService()};
    std::unique_ptr<CamSimProcess> m_cam;
    std::unique_ptr<BackgroundFrame> m_frame;
    QTemporaryDir *m_data = nullptr;
    QString m_user;
    quint16 m_streamPort = 0;
    int m_accounts = 0;
    QStringList m_openedFolders;
    // Every text the first window showed, in order, as it happened: over
    // the picture, and on the title bar's status line.
    QStringList m_pictureTexts;
    QStringList m_statusLines;


    Main_Window *window() const { return m_frame->mainWindow(); }

    void prepare(Main_Window *w)
    {
        connect(w->showImage(), &vShowImage::statusTextChanged, this, [this](const QString &t) { m_pictureTexts << t; });
        connect(w, &Main_Window::statusChanged, this, [this](const QString &t) { m_statusLines << t; });
        // The waiting overlay over the picture counts among its texts when
        // it shows, marked when its wheel stands still.
        StatusOverlay *overlay = w->statusOverlay();
        connect(overlay, &StatusOverlay::visibilityChanged, this, [this, overlay](bool visible) {
            if (visible)
                m_pictureTexts << (overlay->isAnimating() ? QString() : QStringLiteral("still ")) + overlay->text();
        });
        w->setHelperPort(m_streamPort);
        w->camera()->setAudioEnabled(false);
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
        if (!state.isEmpty() && !m_cam->writeState(state))
            return false;
        return m_cam->start(m_stack, m_user, k_password, {QStringLiteral("--reboot-ms"), QStringLiteral("500")})
            && m_cam->waitOnline();
    }

    // Types the camera's name and password and presses Login.
    void signIn() { QVERIFY(signInThroughDialog(window()->loginDialog(), m_user, k_password, k_waitMs)); }

    void press(QGraphicsItem *item, Qt::MouseButton button = Qt::LeftButton) { pressSceneItem(window(), item, button); }
    void pressItem(const QString &name, Qt::MouseButton button = Qt::LeftButton)
    {
        QVERIFY2(pressNaviItem(window(), name, button), qPrintable(name));
    }

    QString cameraJid() const { return m_user + QLatin1Char('@') + m_stack.domain(); }

    // Whether one of `texts` from index `from` on starts with `prefix`
    // (waited for on a log, a text that is soon replaced is never missed).
    static bool shown(const QStringList &texts, const QString &prefix, int from = 0)
    {
        for (int i = from; i < texts.size(); ++i)
            if (texts.at(i).startsWith(prefix))
                return true;
        return false;
    }
    static int indexOf(const QStringList &texts, const QString &prefix, int from = 0)
    {
        for (int i = from; i < texts.size(); ++i)
            if (texts.at(i).startsWith(prefix))
                return i;
        return -1;
    }

    // The next picture the window shows after this call.
    bool newPicture(int timeoutMs = k_waitMs)
    {
        const QImage before = window()->showImage()->picture();
        return QTest::qWaitFor([&] { return window()->showImage()->picture() != before; }, timeoutMs);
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
    void liveView(const QJsonObject &state = {})
    {
        QVERIFY(newCamera(true, state));
        signIn();
        QTRY_VERIFY_WITH_TIMEOUT(window()->camera()->cameraOnline(), k_waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!window()->showImage()->picture().isNull(), k_waitMs);
        // In its maximum form: the items are where they are pressed.
        QTRY_COMPARE_WITH_TIMEOUT(window()->size(), m_frame->screen()->availableGeometry().size(), k_waitMs);
    }

private slots:
    void initTestCase()
    {
        QString error;
        m_streamPort = prepareViewerTest(m_stack, &error);
        QVERIFY2(m_streamPort > 0, qPrintable(error));
    }

    void init()
    {
        m_data = new QTemporaryDir;
        qputenv("ORVANE_DATA_DIR", m_data->path().toUtf8());
        m_openedFolders.clear();
        m_pictureTexts.clear();
        m_statusLines.clear();
        m_frame = std::make_unique<BackgroundFrame>();
        m_frame->resize(722, 517);
        m_frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
        prepare(window());
    }

    void cleanup()
    {
        m_frame.reset();
        QDir::setCurrent(QStringLiteral(ORVANE_BIN_DIR));
        m_cam.reset();
        delete m_data;
        m_data = nullptr;
    }

    void signInThenPresenceWithinFiveSeconds()
    {
        // A camera whose clock runs in another zone than the computer's: seen
        // through the cloud it may well be elsewhere, so its zone is kept.
        QVERIFY(newCamera(true, QJsonObject{{QStringLiteral("clock"),
                                             QJsonObject{{QStringLiteral("timezone"), zoneAheadOfComputer(3)}}}}));
        signIn();
        // The waiting panel shows until the camera is seen, well inside the
        // five seconds after which the window takes the offline path
        // (which would show the set-up wizard and the "Setting" title).
        QTRY_VERIFY_WITH_TIMEOUT(window()->camera()->cameraOnline(), k_waitMs);
        QVERIFY(!window()->midStatusDialog()->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(window()->titleBar()->title(), QStringLiteral("Live View"), k_waitMs);
        QVERIFY(!window()->wizard() || !window()->wizard()->isVisible());
        QVERIFY(!commands(QStringLiteral("device_info")).isEmpty());
        QVERIFY(!commands(QStringLiteral("get_device_cap")).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!commands(QStringLiteral("stream_start")).isEmpty(), k_waitMs);
        QVERIFY(commands(QStringLiteral("set_timezone")).isEmpty());
    }

    void noPresenceOpensOfflinePath()
    {
        QVERIFY(newCamera(false));   // the account exists, its camera is off
        // The waiting panel shows for a while and goes: watched as it
        // happens, a poll could miss either.
        QStringList panel;
        EventLog panelLog(window()->midStatusDialog(), &panel);
        QElapsedTimer clock;
        signIn();
        clock.start();
        QTRY_COMPARE_WITH_TIMEOUT(window()->titleBar()->title(), QStringLiteral("Setting"), 8000 + k_waitMs);
        // At least the five seconds the camera is given (a slow machine
        // only adds to them).
        QVERIFY2(clock.elapsed() >= 4500, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!window()->midStatusDialog()->isVisible());
        QCOMPARE(panel, (QStringList{"show", "hide"}));
        // The wireless set-up by sound, on its offline notice.
        QTRY_VERIFY(window()->wizard() && window()->wizard()->isVisible());
        QCOMPARE(window()->wizard()->page(), 0);
        QVERIFY(!window()->camera()->cameraOnline());
        QVERIFY(!window()->camera()->player());
    }

    // The welcome picture fills the view while no one is signed in: before
    // the first sign-in and from a log-out on.
    void welcomeShowsWhileNoOneIsSignedIn()
    {
        QVERIFY(newCamera(true));
        QTRY_VERIFY_WITH_TIMEOUT(window()->loginDialog()->isVisible(), k_waitMs);
        const auto checkWelcome = [](Main_Window *w) {
            vGraphicsPixmapItem *welcome = w->welcomeItem();
            QVERIFY(welcome->isVisible());
            QVERIFY(!welcome->pixmap().isNull());
            // Inside the view, below the title bar.
            const QRectF at = welcome->sceneBoundingRect();
            QVERIFY2(QRectF(0, TitleBar::k_height, w->width(), w->height() - TitleBar::k_height).contains(at),
                     qPrintable(QStringLiteral("%1,%2 %3x%4").arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height())));
        };
        checkWelcome(window());
        if (QTest::currentTestFailed())
            return;
        signIn();
        QVERIFY(!window()->welcomeItem()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!window()->showImage()->picture().isNull(), k_waitMs);
        QVERIFY(!window()->welcomeItem()->isVisible());

        QPointer<Main_Window> old = window();
        pressItem(QStringLiteral("user"));
        // Shown at once by the log-out, then in the window that follows.
        QVERIFY(old);
        checkWelcome(old);
        QTRY_VERIFY_WITH_TIMEOUT(old.isNull() && window(), k_waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(window()->loginDialog()->isVisible(), k_waitMs);
        checkWelcome(window());
    }

    // The live view fills the available desktop area, the picture as large
    // as the view allows in its own proportions and centred; a double
    // click on the title bar toggles back to the size from before and
    // again; a log-out brings the login back in that size.
    void liveViewFillsTheDesktop()
    {
        const QRect normal = m_frame->geometry();
        const QRect desktop = m_frame->screen()->availableGeometry();
        QVERIFY(normal.size() != desktop.size());
        liveView();
        QTRY_COMPARE_WITH_TIMEOUT(m_frame->geometry(), desktop, k_waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(window()->size(), desktop.size(), k_waitMs);
        QCOMPARE(window()->titleBar()->windowForm(), QStringLiteral("maximum"));
        QCOMPARE(window()->titleBar()->boundingRect().width(), qreal(desktop.width()));
        const auto checkPicture = [this] {
            vShowImage *show = window()->showImage();
            QTRY_VERIFY_WITH_TIMEOUT(show->boundingRect().size() == QSizeF(window()->size()), k_waitMs);
            // A new picture, delivered for the area as it is now.
            QVERIFY(newPicture());
            const QRectF area = show->sceneBoundingRect();
            const QRectF shown = show->pictureItem()->sceneBoundingRect();
            const QString where = QStringLiteral("%1,%2 %3x%4 in %5x%6")
                                      .arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())
                                      .arg(area.width()).arg(area.height());
            // Touching two opposite sides, centred between the other two.
            const bool fullWidth = qAbs(shown.width() - area.width()) < 1;
            const bool fullHeight = qAbs(shown.height() - area.height()) < 1;
            QVERIFY2(fullWidth || fullHeight, qPrintable(where));
            QVERIFY2(qAbs(shown.center().x() - area.center().x()) < 1 && qAbs(shown.center().y() - area.center().y()) < 1,
                     qPrintable(where));
            const QSize picture = show->picture().size();
            QVERIFY2(qAbs(shown.width() / shown.height() - qreal(picture.width()) / picture.height()) < 0.02,
                     qPrintable(where));
        };
        checkPicture();
        if (QTest::currentTestFailed())
            return;

        TitleBar *title = window()->titleBar();
        const QPoint onBar = window()->mapFromScene(title->mapToScene(QPointF(title->boundingRect().width() / 2, 10)));
        // As the mouse makes one: press, release, the double click, release.
        const auto doubleClick = [this](const QPoint &at) {
            QWidget *viewport = window()->viewport();
            QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at);
        };
        doubleClick(onBar);
        QTRY_COMPARE_WITH_TIMEOUT(m_frame->geometry(), normal, k_waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(window()->size(), normal.size(), k_waitMs);
        QCOMPARE(title->windowForm(), QStringLiteral("normal"));
        checkPicture();
        if (QTest::currentTestFailed())
            return;
        doubleClick(onBar);
        QTRY_COMPARE_WITH_TIMEOUT(m_frame->geometry(), desktop, k_waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(window()->size(), desktop.size(), k_waitMs);

        pressItem(QStringLiteral("user"));
        QTRY_VERIFY_WITH_TIMEOUT(window() && window()->loginDialog()->isVisible(), k_waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_frame->geometry(), normal, k_waitMs);
    }

    void titleBarItemsGoThroughTheWindow_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("settingsOpen");
        QTest::newRow("minimum") << QStringLiteral("minimum") << false;
        QTest::newRow("close over the settings") << QStringLiteral("close") << true;
        QTest::newRow("close over the view") << QStringLiteral("close") << false;
    }

    // The title bar's items are the window's commands: "minimum" minimises
    // it, "close" leaves an open panel for the view, and with none open
    // closes the window.
    void titleBarItemsGoThroughTheWindow()
    {
        QFETCH(QString, item);
        QFETCH(bool, settingsOpen);
        liveView();
        if (settingsOpen) {
            pressItem(QStringLiteral("setting"));
            QTRY_VERIFY_WITH_TIMEOUT(window()->settingDialog() && window()->settingDialog()->isVisible(), k_waitMs);
            QCOMPARE(window()->titleBar()->title(), QStringLiteral("Setting"));
        }
        QSignalSpy pressed(window()->titleBar(), &TitleBar::item_pressed);
        press(window()->titleBar()->item(item));
        QCOMPARE(pressed.size(), 1);
        QCOMPARE(pressed.first().first().toString(), item + QStringLiteral("::left"));
        if (item == QLatin1String("minimum")) {
            QTRY_VERIFY_WITH_TIMEOUT(m_frame->isMinimized(), k_waitMs);
            QVERIFY(m_frame->isVisible());
            return;
        }
        if (settingsOpen) {
            QVERIFY(!window()->settingDialog()->isVisible());
            QCOMPARE(window()->titleBar()->title(), QStringLiteral("Live View"));
            QVERIFY(m_frame->isVisible());
            QVERIFY(newPicture());
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!m_frame->isVisible(), k_waitMs);
    }

    void liveViewShowsMovingPictures()
    {
        liveView();
        const QImage first = window()->showImage()->picture();
        QTRY_VERIFY_WITH_TIMEOUT(window()->showImage()->picture() != first, k_waitMs);
        QCOMPARE(param(commands(QStringLiteral("stream_start")).first(), "url"), QStringLiteral("jv://127.0.0.1"));
        QVERIFY(window()->showImage()->statusText().isEmpty());
    }

    void slowHelperStillGivesTheFirstPicture()
    {
        // The stream helper takes longer to start listening than the wait
        // after which the player goes to its port unasked: the player goes
        // again, and the first picture comes without the view's restart.
        QTemporaryDir programs;
        QVERIFY(programs.isValid());
        QFile slow(programs.filePath(QStringLiteral("jv")));
        QVERIFY(slow.open(QIODevice::WriteOnly));
        slow.write("#!/bin/sh\nsleep 3\nexec '" + QCoreApplication::applicationDirPath().toUtf8() + "/jv' \"$@\"\n");
        slow.close();
        QVERIFY(slow.setPermissions(slow.permissions() | QFile::ExeOwner));
        window()->client()->jingleView()->helper().setProgramDirectory(programs.path());
        liveView();
        QVERIFY2(indexOf(m_pictureTexts, QStringLiteral("Reconnecting")) < 0, qPrintable(m_pictureTexts.join(" | ")));
        QVERIFY(newPicture());
    }

    void liveViewReadsOnlyItsOwnHelper()
    {
        // Another local user listens where a relay helper would offer the
        // stream; this viewer started none there.
        QTcpServer intruder;
        QVERIFY(intruder.listen(QHostAddress::LocalHost, m_streamPort + 1));
        liveView();
        QVERIFY(newPicture());
        QVERIFY(!intruder.waitForNewConnection(0));
    }

    // Runs under tests/support/with-sound: what the window plays reaches a
    // private PulseAudio null sink, recorded from its monitor.
    void liveViewPlaysSound()
    {
        window()->camera()->setAudioEnabled(true);
        SoundMonitor sound;
        QVERIFY2(sound.isRecording(), "run through tests/support/with-sound");
        liveView();
        QTRY_VERIFY_WITH_TIMEOUT(window()->camera()->player()->hasAudioOutput(), k_waitMs);
        QVector<double> heard = sound.untilLevel(300, 10);
        QVERIFY2(heard.last() >= 300, qPrintable(SoundMonitor::describe(heard)));
        // The voice item mutes it, and again brings it back.
        pressItem(QStringLiteral("voice"));
        sound.nextSecond();   // what was under way
        const double muted = sound.nextSecond();
        QVERIFY2(muted >= 0 && muted < 30, qPrintable(QString::number(muted)));
        pressItem(QStringLiteral("voice"));
        heard = sound.untilLevel(300, 5);
        QVERIFY2(heard.last() >= 300, qPrintable(SoundMonitor::describe(heard)));
        // The settings cover the view: its sound waits, and comes back
        // after they are left.
        pressItem(QStringLiteral("setting"));
        QTRY_VERIFY_WITH_TIMEOUT(window()->settingDialog() && window()->settingDialog()->isVisible(), k_waitMs);
        sound.nextSecond();
        const double covered = sound.nextSecond();
        QVERIFY2(covered >= 0 && covered < 30, qPrintable(QString::number(covered)));
        auto *back = window()->settingDialog()->findChild<QPushButton *>(QStringLiteral("pushButton_ok"));
        QVERIFY(back);
        QTest::mouseClick(back, Qt::LeftButton);
        QVERIFY(!window()->settingDialog()->isVisible());
        heard = sound.untilLevel(300, 5);
        QVERIFY2(heard.last() >= 300, qPrintable(SoundMonitor::describe(heard)));
    }

    void anotherResourceChangesNothing()
    {
        liveView();
        const QString title = window()->titleBar()->title();
        const int infos = commands(QStringLiteral("device_info")).size();
        const int starts = commands(QStringLiteral("stream_start")).size();
        // The same account signs in elsewhere, then leaves again.
        QXmppClient other;
        QXmppConfiguration config;
        config.setJid(cameraJid() + QStringLiteral("/laptop"));
        config.setPassword(k_password);
        config.setHost(QStringLiteral("127.0.0.1"));
        config.setPort(m_stack.xmppPort());
        config.setCaCertificates(QSslCertificate::fromPath(m_stack.caFile()));
        other.connectToServer(config);
        OxaClient *client = window()->client();
        QTRY_VERIFY_WITH_TIMEOUT(client->presences(cameraJid()).value(QStringLiteral("laptop")).statusType == 1, k_waitMs);
        other.disconnectFromServer();
        QTRY_VERIFY_WITH_TIMEOUT(client->presences(cameraJid()).value(QStringLiteral("laptop")).statusType != 1, k_waitMs);
        QVERIFY(newPicture());
        QVERIFY(window()->camera()->cameraOnline());
        QCOMPARE(window()->titleBar()->title(), title);
        QCOMPARE(commands(QStringLiteral("device_info")).size(), infos);
        QCOMPARE(commands(QStringLiteral("stream_start")).size(), starts);
        QCOMPARE(window()->camera()->viewPhase(), int(CameraView::PhaseRunning));
    }

    void viewRecoversWhenTheCameraReturns()
    {
        window()->camera()->setRetryPolicy(ReconnectPolicy{1000, 4000, 60000, 0.0});
        liveView();
        // A frozen camera: the picture stops, the view gives up after 8 s
        // and counts down to its next attempt over the last picture.
        const QString stalled = QStringLiteral("Downloading...");
        const QString countdown = QStringLiteral("Reconnecting in");
        int from = m_pictureTexts.size();
        ::kill(pid_t(m_cam->pid()), SIGSTOP);
        QTRY_VERIFY_WITH_TIMEOUT(shown(m_pictureTexts, countdown, from), 2 * k_waitMs);
        const int stallAt = indexOf(m_pictureTexts, stalled, from);
        QVERIFY2(stallAt >= 0 && stallAt < indexOf(m_pictureTexts, countdown, from), qPrintable(m_pictureTexts.join('|')));
        QVERIFY(!window()->showImage()->picture().isNull());
        ::kill(pid_t(m_cam->pid()), SIGCONT);
        // Back (after the countdowns still under way): the text goes with
        // the first new picture.
        const QImage frozen = window()->showImage()->picture();
        QTRY_VERIFY_WITH_TIMEOUT(window()->showImage()->picture() != frozen && !window()->showImage()->picture().isNull()
                                     && window()->showImage()->statusText().isEmpty(),
                                 3 * k_waitMs);
        QVERIFY(newPicture());
        QVERIFY(!window()->statusOverlay()->isVisible());

        // The camera goes away altogether, and comes back.
        m_cam->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!window()->camera()->cameraOnline(), k_waitMs);
        // Waited for, past the time a stalled stream is given up: no
        // countdown to attempts that cannot succeed.
        const QString waiting = QStringLiteral("The camera is offline. Waiting for it...");
        QCOMPARE(window()->showImage()->statusText(), waiting);
        // Counted on the window's own supervision clock: more of its ticks
        // than a stalled view is given.
        from = m_pictureTexts.size();
        QSignalSpy ticks(window()->camera()->viewTimer(), &QTimer::timeout);
        QTRY_VERIFY_WITH_TIMEOUT(ticks.count() > StallSupervisor::k_giveUpTicks + 10, 4 * k_waitMs);
        QCOMPARE(m_pictureTexts.mid(from), QStringList());
        QCOMPARE(window()->showImage()->statusText(), waiting);
        QVERIFY(m_cam->start(m_stack, m_user, k_password, {QStringLiteral("--reboot-ms"), QStringLiteral("500")}));
        QVERIFY2(m_cam->waitOnline(), qPrintable(m_cam->output()));
        QTRY_VERIFY_WITH_TIMEOUT(window()->camera()->cameraOnline(), k_waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(window()->showImage()->statusText().isEmpty(), k_waitMs);
        QVERIFY(newPicture());
    }

    void sessionLossIsShownAndViewGoesOn()
    {
        liveView();
        // The server goes down and comes back; the stream, carried by the
        // helper's own path, is not the session's.
        const int from = m_statusLines.size();
        const int pictureFrom = m_pictureTexts.size();
        // The session's states as they come: lost, then online again.
        QList<ConnectionState> states;
        QObject recording; // the recording ends with this function
        connect(window()->client(), &OxaClient::OnConnectionStateChanged, &recording,
                [&states](ConnectionState state, int) { states << state; });
        QVERIFY(m_stack.restartProsody(500));
        QTRY_VERIFY_WITH_TIMEOUT(states.size() >= 2 && states.first() != ConnectionState::Online
                                     && states.last() == ConnectionState::Online,
                                 2 * k_waitMs);
        // The loss was shown while it lasted, and the line no longer tells
        // the session's state (the camera's presence may speak next).
        QVERIFY(shown(m_statusLines, QStringLiteral("Connection lost; reconnecting in"), from));
        QTRY_VERIFY_WITH_TIMEOUT(!window()->statusText().contains(QLatin1String("econnecting")), k_waitMs);
        QVERIFY(!window()->statusText().isEmpty());
        // The camera's presence went with the session: the view waited for
        // the camera over its last picture, and starts again once the camera
        // is heard from on the new session, however long it takes to sign in
        // anew.
        QTRY_VERIFY_WITH_TIMEOUT(window()->camera()->cameraOnline(), 2 * k_waitMs);
        QVERIFY(shown(m_pictureTexts, QStringLiteral("The camera is offline. Waiting for it..."), pictureFrom));
        QVERIFY2(newPicture(4 * k_waitMs),
                 qPrintable(QStringLiteral("picture: %1; status: %2")
                                .arg(m_pictureTexts.mid(pictureFrom).join(QLatin1String(" | ")),
                                     m_statusLines.mid(from).join(QLatin1String(" | ")))));
    }

    void stallsLowerTheBitrateLevel()
    {
        liveView();
        QCOMPARE(window()->camera()->bitrateLevel(), 2);
        // Five times a second and more without a picture: the helper that
        // carries the stream is held still.
        const qint64 helper = window()->client()->jingleView()->helper().processId();
        QVERIFY(helper > 0);
        // Each time held until the window has counted the stall.
        const QString stalled = QStringLiteral("Downloading...");
        for (int i = 0; i < StallSupervisor::k_stallsToLower; ++i) {
            const int stalls = m_pictureTexts.count(stalled);
            ::kill(pid_t(helper), SIGSTOP);
            const bool counted = QTest::qWaitFor([&] { return m_pictureTexts.count(stalled) > stalls; }, k_waitMs);
            ::kill(pid_t(helper), SIGCONT);
            QVERIFY(counted);
            QVERIFY(newPicture());
        }
        // Lowered, and the camera told; a loaded machine may add stalls of
        // its own and lower it once more.
        QTRY_VERIFY(window()->camera()->bitrateLevel() < 2);
        QTRY_COMPARE_WITH_TIMEOUT(param(commands(QStringLiteral("stream_video_bitsrate")).last(), "bitsrate"),
                                  QString::number(window()->camera()->bitrateLevel()), k_waitMs);
    }

    void playbackFetchesTheRangeAndSeeks()
    {
        const QJsonArray recordings{QJsonObject{{"start", "2026/01/01 08:00:00"}, {"end", "2026/01/01 08:10:00"}}};
        liveView(QJsonObject{{"recordings", recordings}});
        pressItem(QStringLiteral("playback"));
        QTRY_VERIFY_WITH_TIMEOUT(window()->camera()->playbackStart().isValid(), k_waitMs);
        QCOMPARE(commands(QStringLiteral("stream_record_search_valid_times")).size(), 1);
        QCOMPARE(window()->titleBar()->title(), QStringLiteral("Remote Playback"));
        QSlider *slider = window()->naviBar()->slider();
        QCOMPARE(slider->maximum(), 600);
        QTRY_VERIFY_WITH_TIMEOUT(!commands(QStringLiteral("stream_recording_dl_start")).isEmpty(), k_waitMs);
        QVERIFY(newPicture());
        // The slider moves with the pictures' clock, not with the camera's
        // sending, which runs well ahead.
        QTRY_VERIFY_WITH_TIMEOUT(slider->value() >= 1, k_waitMs);
        QVERIFY2(slider->value() <= 10, qPrintable(QString::number(slider->value())));

        // The person drags the slider to 08:05:00 and lets go.
        QSignalSpy jumps(window()->camera()->player(), &OxaPlayer::rp_time_break);
        slider->setSliderDown(true);
        slider->setValue(300);
        QCOMPARE(window()->naviBar()->positionLabel(), QStringLiteral("2026/01/01 08:05:00"));
        slider->setSliderDown(false);
        QTRY_VERIFY_WITH_TIMEOUT(!commands(QStringLiteral("stream_seek")).isEmpty(), k_waitMs);
        QCOMPARE(param(commands(QStringLiteral("stream_seek")).last(), "seek_time"), QStringLiteral("2026/01/01 08:05:00"));
        // The pictures' own clock jumps there, and the slider stays with it.
        QTRY_VERIFY_WITH_TIMEOUT(!jumps.isEmpty(), k_waitMs);
        const int landed = jumps.last().first().toInt();
        QVERIFY2(landed >= 299 && landed <= 310, qPrintable(QString::number(landed)));
        QTRY_VERIFY(slider->value() >= 299 && slider->value() <= 320);

        // A snapshot of a recorded picture is named after its recorded time.
        pressItem(QStringLiteral("snapshot"));
        QVERIFY2(QFileInfo(window()->camera()->lastSnapshotPath()).fileName().startsWith(QLatin1String("Record_2026_01_01_08_0")),
                 qPrintable(window()->camera()->lastSnapshotPath()));
        // Back to live: the playback stream ends first.
        pressItem(QStringLiteral("play"));
        QTRY_VERIFY_WITH_TIMEOUT(!commands(QStringLiteral("stream_recording_dl_stop")).isEmpty(), k_waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(window()->titleBar()->title(), QStringLiteral("Live View"), k_waitMs);
        QVERIFY(newPicture());
    }

    void busyCameraShowsPreviewPictures()
    {
        QVERIFY(newCamera(true, QJsonObject{{"other_viewer", QJsonObject{{"live", 1}, {"playback", 1}}}}));
        signIn();
        QTRY_VERIFY_WITH_TIMEOUT(window()->camera()->viewBusy(), k_waitMs);
        QCOMPARE(window()->titleBar()->title(), QStringLiteral("Live View.."));
        QVERIFY(window()->messageDialog()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!commands(QStringLiteral("stream_start")).isEmpty(), k_waitMs);
        QCOMPARE(param(commands(QStringLiteral("stream_start")).first(), "url"), QStringLiteral("mob://127.0.0.1"));
        QVERIFY(!window()->client()->jingleView()->isRunning());
        // About one picture a second, each a new one.
        QTRY_VERIFY_WITH_TIMEOUT(!window()->showImage()->picture().isNull(), k_waitMs);
        QVERIFY(newPicture());
        QCOMPARE(window()->camera()->viewPhase(), int(CameraView::PhaseStarting));
        // Its card is in use as well.
        pressItem(QStringLiteral("playback"));
        QTRY_VERIFY(window()->messageDialog()->isVisible());
        QVERIFY(commands(QStringLiteral("stream_record_search_valid_times")).isEmpty());
        pressItem(QStringLiteral("user"));
        QTRY_VERIFY_WITH_TIMEOUT(!commands(QStringLiteral("stream_stop")).isEmpty(), k_waitMs);
        QCOMPARE(param(commands(QStringLiteral("stream_stop")).first(), "url"), QStringLiteral("mob://127.0.0.1"));
    }

    void titlesFollowTheLanguage()
    {
        // The pick goes to this test's own configuration folder.
        qputenv("XDG_CONFIG_HOME", m_data->filePath(QStringLiteral("config")).toUtf8());
        liveView();
        QCOMPARE(window()->titleBar()->title(), QStringLiteral("Live View"));
        const QString english = window()->naviBar()->item(QStringLiteral("snapshot"))->caption();
        window()->on_language_setting(1);
        QTRY_VERIFY(window()->titleBar()->title() != QLatin1String("Live View"));
        QVERIFY(window()->naviBar()->item(QStringLiteral("snapshot"))->caption() != english);
        window()->on_language_setting(0);
        QTRY_COMPARE(window()->titleBar()->title(), QStringLiteral("Live View"));
        QCOMPARE(window()->naviBar()->item(QStringLiteral("snapshot"))->caption(), english);
    }

    void snapshotIsJpegOfPictureSize()
    {
        liveView();
        // The stream's own size, whatever size the window shows it at.
        const QSize size = window()->camera()->player()->pictureSize();
        QVERIFY(!size.isEmpty());
        pressItem(QStringLiteral("snapshot"));
        const QString first = window()->camera()->lastSnapshotPath();
        QVERIFY(QFile::exists(first));
        QVERIFY(QFileInfo(first).fileName().startsWith(QLatin1String("LIVE_")));
        QImageReader reader(first);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QCOMPARE(reader.read().size(), size);
        QVERIFY(window()->messageDialog()->isVisible());
        // Taken again at once: a new file, never the first one overwritten.
        const QDateTime firstWritten = QFileInfo(first).lastModified();
        pressItem(QStringLiteral("snapshot"));
        const QString second = window()->camera()->lastSnapshotPath();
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
        QVERIFY(window()->camera()->isRecording());
        QCOMPARE(window()->naviBar()->item(QStringLiteral("save"))->iconName(), QStringLiteral(":/image/record_on.png"));
        const QString path = window()->camera()->lastRecordingPath();
        QVERIFY(path.endsWith(QLatin1String(".mkv")));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > 20000, k_waitMs);
        pressItem(QStringLiteral("save"));
        QVERIFY(!window()->camera()->isRecording());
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

    // The light item switches the camera's light, and its icon follows the
    // state the camera reports back.
    void lightSwitchesOnAndOff()
    {
        liveView();
        vItem *light = window()->naviBar()->item(QStringLiteral("light"));
        QCOMPARE(light->iconName(), QStringLiteral(":/image/light_off.png"));
        for (const char *state : {"1", "0"}) {
            const int before = commands(QStringLiteral("stream_light_led")).size();
            pressItem(QStringLiteral("light"));
            QTRY_COMPARE_WITH_TIMEOUT(commands(QStringLiteral("stream_light_led")).size(), before + 1, k_waitMs);
            QCOMPARE(param(commands(QStringLiteral("stream_light_led")).last(), "state"), QLatin1String(state));
            const QString icon = *state == '1' ? QStringLiteral(":/image/light_on.png")
                                               : QStringLiteral(":/image/light_off.png");
            const auto reported = [this] {
                const DeviceRecord *record = window()->client()->bcp()->deviceRecord(cameraJid());
                return record ? record->light_state : -1;
            };
            QTRY_COMPARE_WITH_TIMEOUT(reported(), *state == '1' ? 1 : 0, k_waitMs);
            QCOMPARE(light->iconName(), icon);
        }
    }

    void qualityAndPanTiltReachTheCamera()
    {
        liveView();
        // Each quality with its resolution and bitrate level, ending on SD.
        const struct
        {
            const char *item, *caption, *resolution, *bitsrate;
        } qualities[] = {{"Qos_HD", "HD", "3", "2"}, {"Qos_Smooth", "Smooth", "0", "0"}, {"Qos_SD", "SD", "2", "1"}};
        for (const auto &q : qualities) {
            pressItem(QStringLiteral("video_mode"));
            QVERIFY(window()->naviBar()->qualityPanelVisible());
            const int resolutionsBefore = commands(QStringLiteral("stream_video_resolution")).size();
            const int bitsratesBefore = commands(QStringLiteral("stream_video_bitsrate")).size();
            press(window()->naviBar()->item(QLatin1String(q.item)));
            QTRY_COMPARE_WITH_TIMEOUT(commands(QStringLiteral("stream_video_resolution")).size(), resolutionsBefore + 1,
                                      k_waitMs);
            QCOMPARE(param(commands(QStringLiteral("stream_video_resolution")).last(), "resolution"),
                     QLatin1String(q.resolution));
            QTRY_COMPARE_WITH_TIMEOUT(commands(QStringLiteral("stream_video_bitsrate")).size(), bitsratesBefore + 1,
                                      k_waitMs);
            QCOMPARE(param(commands(QStringLiteral("stream_video_bitsrate")).last(), "bitsrate"), QLatin1String(q.bitsrate));
            QCOMPARE(window()->naviBar()->item(QStringLiteral("video_mode"))->caption(), QLatin1String(q.caption));
        }

        // When the window sent each step, by this process's clock: the
        // camera's log times also carry the delivery's jitter.
        QObject context;
        QElapsedTimer sendClock;
        sendClock.start();
        QList<qint64> ptzSent;
        connect(window()->client(), &OxaClient::OnMessageLog, &context, [&](MESSAGE_TYPE type, const QString &text) {
            if (type == MESSAGE_SENT && text.contains(QLatin1String("stream_ptz")))
                ptzSent << sendClock.elapsed();
        });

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
        // Paced: one step per 100 ms at most, also across the two drags and
        // however late a step went out.
        QCOMPARE(ptzSent.size(), 5);
        for (int i = 1; i < ptzSent.size(); ++i)
            QVERIFY2(ptzSent[i] - ptzSent[i - 1] >= 100, qPrintable(QString::number(ptzSent[i] - ptzSent[i - 1])));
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
        QVERIFY2(m_cam->waitOnline(), qPrintable(m_cam->output()));
        QTRY_VERIFY_WITH_TIMEOUT(commands(QStringLiteral("device_info")).size() >= 2, k_waitMs);
        // The camera answers in order: once the answer to a question asked
        // now is in, so is its report after the reboot.
        QSignalSpy marker(window()->client(), &OxaClient::OnRecordSearchValidTimeResponse);
        window()->client()->command(&BCP::sendRecordSearchValidTimes, cameraJid());
        QVERIFY(marker.wait(k_waitMs));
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
