// The busy camera's preview relay end to end: the viewer's "mob://" request
// through Prosody makes the camera simulator write its test picture once a
// second where orvane-service serves camera_image/<id>/show.jpg, and the
// stop ends it.
#include "CamSimProcess.h"
#include "OxaClient.h"
#include "ServiceStack.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

#include <algorithm>

namespace {

const QString k_user = QStringLiteral("123456");
const QString k_password = QStringLiteral("cam-pass-1");
constexpr int k_waitMs = 10000;
// The camera writes one picture a second.
constexpr int k_intervalMs = 1000;

ServiceStack::Options withService()
{
    ServiceStack::Options options;
    options.withService = true;
    return options;
}

} // namespace

class tst_PreviewRelay : public QObject
{
    Q_OBJECT

private:
    ServiceStack m_stack{withService()};
    CamSimProcess m_cam;
    QString m_camJid;
    QNetworkAccessManager m_net;

    // The picture as the viewer fetches it; empty for any error (a 404
    // before the first picture).
    QByteArray fetchPreview()
    {
        const QUrl url(QStringLiteral("http://%1/camera_image/%2/show.jpg")
                           .arg(m_stack.value(QStringLiteral("ORVANE_PICTURE_HOST")), k_user));
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        std::unique_ptr<QNetworkReply> reply(m_net.get(request));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        if (!finished.wait(k_waitMs) || reply->error() != QNetworkReply::NoError)
            return {};
        return reply->readAll();
    }

    // True once the camera has logged this command ("action url").
    bool cameraGot(const QString &command) const
    {
        const QVector<QJsonObject> log = m_cam.commands();
        return std::any_of(log.begin(), log.end(),
                           [&](const QJsonObject &c) { return CamSimProcess::describe(c) == command; });
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_stack.start(), qPrintable(m_stack.errorString()));
        QVERIFY(m_stack.addUser(k_user, k_password));
        m_stack.exportToEnvironment();
        m_camJid = k_user + QLatin1Char('@') + m_stack.domain();
        QVERIFY(m_cam.start(m_stack, k_user, k_password));
        QVERIFY2(m_cam.waitOnline(), qPrintable(m_cam.output()));
    }

    void cleanupTestCase() { m_cam.stop(); }

    void relayServesAFreshJpegEverySecondUntilStopped()
    {
        QVERIFY(fetchPreview().isEmpty()); // nothing before the request

        OxaClient viewer;
        QSignalSpy connected(&viewer, &OxaClient::OnConnected);
        viewer.login(k_user, k_password, QStringLiteral("viewer_3"));
        QVERIFY(connected.wait(k_waitMs));
        QCOMPARE(viewer.RequestLiveMsrsRelayStream(m_camJid), 0);

        QByteArray first;
        QTRY_VERIFY_WITH_TIMEOUT(!(first = fetchPreview()).isEmpty(), k_waitMs);
        const QImage picture = QImage::fromData(first, "JPG");
        QVERIFY2(!picture.isNull(), "not a JPEG");
        QCOMPARE(picture.size(), QSize(640, 360));
        // The clock on the picture moves: a new picture within three intervals.
        QByteArray next;
        QTRY_VERIFY_WITH_TIMEOUT((next = fetchPreview()) != first && !next.isEmpty(), 3 * k_intervalMs);
        QVERIFY(!QImage::fromData(next, "JPG").isNull());

        QCOMPARE(viewer.StopLiveMsrsRelayStream(m_camJid), 0);
        // The camera logs a command just before it acts on it, in the same
        // step: once the stop is logged no picture follows.
        QTRY_VERIFY_WITH_TIMEOUT(cameraGot(QStringLiteral("stream_stop mob://127.0.0.1")), k_waitMs);
        const QByteArray last = fetchPreview();
        QVERIFY(!last.isEmpty());
        // That nothing changes can only be seen by watching: more than two
        // intervals, fetching the way the viewer does.
        const QDeadlineTimer watch(2 * k_intervalMs + k_intervalMs / 2);
        while (!watch.hasExpired()) {
            QVERIFY2(fetchPreview() == last, "a picture came after the stop");
            QTest::qWait(100);
        }
    }
};

QTEST_GUILESS_MAIN(tst_PreviewRelay)
#include "tst_previewrelay.moc"
