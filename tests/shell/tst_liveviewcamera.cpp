// What the live view tells the camera and hears from it, end to end: a
// person signs in through the login dialog against a private Prosody, the
// camera simulator answers, and the window is driven through its
// navigation bar. A camera that refuses the stream is reported at once and
// retried; the sound button switches the camera's sound, which the
// simulator's count of sent units shows.
#include "BackgroundFrame.h"
#include "CamSimProcess.h"
#include "LoginDriver.h"
#include "CameraView.h"
#include "Main_Window.h"
#include "MessageDialog.h"
#include "NaviBar.h"
#include "ServiceStack.h"
#include "ViewerTestSetup.h"
#include "vItem.h"
#include "vShowImage.h"
#include "WindowDriver.h"

#include "BCP.h"
#include "OxaClient.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTextBrowser>
#include <QtTest>

#include <memory>

namespace {

const QString k_password = QStringLiteral("cam-pass-1");
constexpr int k_waitMs = 20000;
const QString k_refused = QStringLiteral("The camera refused to send its stream.");

// What the window showed, recorded as it happens: the text over the
// picture, and the message panel's text while it is visible, each time
// either changes (with whether the view was counting down to a retry).
class ShownTexts : public QObject
{
public:
    explicit ShownTexts(Main_Window *window) : m_window(window)
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, &ShownTexts::sample);
        m_timer.start();
    }
    struct Entry
    {
        QString picture;
        QString panel;
        bool reconnecting = false;
    };
    const QVector<Entry> &entries() const { return m_entries; }
    // The first entry whose panel shows text; null when none did.
    const Entry *firstWithPanel(const QString &text) const
    {
        for (const Entry &e : m_entries)
            if (e.panel == text)
                return &e;
        return nullptr;
    }

private:
    void sample()
    {
        MessageDialog *panel = m_window->messageDialog();
        auto *text = panel->findChild<QTextBrowser *>();
        Entry now{m_window->showImage()->statusText(),
                  panel->isVisible() && text ? text->toPlainText() : QString(), m_window->camera()->reconnecting()};
        if (m_entries.isEmpty() || m_entries.last().picture != now.picture || m_entries.last().panel != now.panel
            || m_entries.last().reconnecting != now.reconnecting)
            m_entries << now;
    }

    Main_Window *m_window;
    QTimer m_timer;
    QVector<Entry> m_entries;
};

} // namespace

class TestLiveViewCamera : public QObject
{
    Q_OBJECT

private:
    ServiceStack m_stack{ServiceStack::withService()};
    std::unique_ptr<CamSimProcess> m_cam;
    std::unique_ptr<BackgroundFrame> m_frame;
    std::unique_ptr<QTemporaryDir> m_data;
    QString m_user;
    quint16 m_streamPort = 0;
    int m_accounts = 0;

    Main_Window *window() const { return m_frame->mainWindow(); }
    QString cameraJid() const { return m_user + QLatin1Char('@') + m_stack.domain(); }

    // A new camera account with its simulator online, from this state.
    bool newCamera(const QJsonObject &state)
    {
        m_user = QString::number(310000 + ++m_accounts);
        if (!m_stack.addUser(m_user, k_password))
            return false;
        m_cam = std::make_unique<CamSimProcess>();
        if (!state.isEmpty() && !m_cam->writeState(state))
            return false;
        return m_cam->start(m_stack, m_user, k_password) && m_cam->waitOnline();
    }

    void pressItem(const QString &name) { QVERIFY2(pressNaviItem(window(), name), qPrintable(name)); }

    // The values of one parameter of a logged command, in order.
    QStringList params(const QString &action, const char *name) const
    {
        QStringList out;
        for (const QJsonObject &c : m_cam->commands())
            if (c.value(QStringLiteral("action")).toString() == action)
                out << c.value(QStringLiteral("params")).toObject().value(QLatin1String(name)).toString();
        return out;
    }

    // The simulator's count of what its streams sent (its state's "sent"
    // section); empty until a stream ran or the sound was switched.
    QJsonObject sent() const
    {
        return m_cam->stateSection(QStringLiteral("sent")).toObject();
    }
    qint64 sentCount(const char *key) const { return qint64(sent().value(QLatin1String(key)).toDouble(-1)); }

private slots:
    void initTestCase()
    {
        QString error;
        m_streamPort = prepareViewerTest(m_stack, &error);
        QVERIFY2(m_streamPort > 0, qPrintable(error));
    }

    void init()
    {
        m_data = std::make_unique<QTemporaryDir>();
        qputenv("ORVANE_DATA_DIR", m_data->path().toUtf8());
        m_frame = std::make_unique<BackgroundFrame>();
        m_frame->resize(722, 517);
        m_frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
        window()->setHelperPort(m_streamPort);
        window()->camera()->setAudioEnabled(false);
    }

    void cleanup()
    {
        m_frame.reset();
        m_cam.reset();
        m_data.reset();
    }

    // A camera in privacy mode answers stream_start with "privacy": the
    // view says so at once, and the retries start from that answer, not
    // from the wait for a first picture. Once the camera streams again a
    // retry brings the picture.
    void refusedStreamIsToldAndRetried()
    {
        QVERIFY(newCamera(QJsonObject{{"status", QJsonObject{{"priv_mode", 1}}}}));
        ShownTexts shown(window());
        QVERIFY(signInThroughDialog(window()->loginDialog(), m_user, k_password, k_waitMs));
        QTRY_VERIFY_WITH_TIMEOUT(shown.firstWithPanel(k_refused), k_waitMs);
        // Told together with the start of the countdown, over a view that
        // was waiting for its stream.
        QVERIFY(shown.firstWithPanel(k_refused)->reconnecting);
        QVERIFY2(shown.firstWithPanel(k_refused)->picture.startsWith(QStringLiteral("Reconnecting in")),
                 qPrintable(shown.firstWithPanel(k_refused)->picture));

        // The camera leaves privacy mode; the next attempt is answered.
        window()->client()->command(&BCP::sendSetPrivMode, cameraJid(), QStringLiteral("0"));
        QTRY_VERIFY_WITH_TIMEOUT(!window()->showImage()->picture().isNull(), 3 * k_waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(window()->camera()->viewPhase() >= CameraView::PhaseFirstPicture, k_waitMs);
        QVERIFY(params(QStringLiteral("stream_start"), "url").size() >= 2);
    }

    // The sound button switches the camera's sound off and on again; while
    // it is off the camera sends pictures and no sound.
    void soundButtonSwitchesTheCamerasSound()
    {
        QVERIFY(newCamera({}));
        QVERIFY(signInThroughDialog(window()->loginDialog(), m_user, k_password, k_waitMs));
        QTRY_VERIFY_WITH_TIMEOUT(!window()->showImage()->picture().isNull(), k_waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(sentCount("audio_units") > 0, k_waitMs);

        pressItem(QStringLiteral("voice"));
        QTRY_COMPARE_WITH_TIMEOUT(params(QStringLiteral("stream_muxaudio"), "muxaudio"), QStringList{"0"}, k_waitMs);
        // The count stops where the switch found it ...
        QTRY_COMPARE_WITH_TIMEOUT(sentCount("sound"), qint64(0), k_waitMs);
        const QJsonObject atSwitch = sent();
        const qint64 audio = qint64(atSwitch.value(QStringLiteral("audio_units")).toDouble());
        const qint64 video = qint64(atSwitch.value(QStringLiteral("video_units")).toDouble());
        // ... while two seconds of pictures (15 a second) go out.
        QTRY_VERIFY_WITH_TIMEOUT(sentCount("video_units") >= video + 30, k_waitMs);
        QCOMPARE(sentCount("audio_units"), audio);

        pressItem(QStringLiteral("voice"));
        QTRY_COMPARE_WITH_TIMEOUT(params(QStringLiteral("stream_muxaudio"), "muxaudio"), (QStringList{"0", "1"}),
                                  k_waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(sentCount("audio_units") > audio, k_waitMs);
    }
};

QTEST_MAIN(TestLiveViewCamera)
#include "tst_liveviewcamera.moc"
