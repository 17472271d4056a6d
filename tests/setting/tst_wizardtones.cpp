// The wireless set-up's sound: the symbol framing, the PCM of the tones,
// and a round trip through the simulated camera's Goertzel decoder.
#include "ToneListener.h"
#include "WizardTones.h"

#include <QtEndian>
#include <QtTest>

#include <cmath>

Q_DECLARE_METATYPE(QVector<int>)

namespace {

QVector<qint16> samplesOf(const QByteArray &pcm)
{
    QVector<qint16> out(pcm.size() / 2);
    for (int i = 0; i < out.size(); ++i)
        out[i] = qFromLittleEndian<qint16>(pcm.constData() + 2 * i);
    return out;
}

} // namespace

class TestWizardTones : public QObject
{
    Q_OBJECT

private slots:
    void symbols_data();
    void symbols();
    void samples();
    void roundTrip_data();
    void roundTrip();
    void silenceAndNoiseAreNoTones();
};

void TestWizardTones::symbols_data()
{
    QTest::addColumn<QString>("ssid");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVector<int>>("expected");
    QTest::newRow("A, no key") << "A" << "" << QVector<int>{14, 13, 4, 1, 2, 15, 0, 0};
    QTest::newRow("name and key") << "Hi" << "k1"
                                  << QVector<int>{14, 13, 4, 8, 6, 9, 2, 15, 6, 11, 3, 1, 0, 0};
    // A byte below 16 keeps its leading 0 nibble.
    QTest::newRow("tab") << "\t" << "" << QVector<int>{14, 13, 0, 9, 2, 15, 0, 0};
    // UTF-8: U+5BB6 is E5 AE B6, é is C3 A9.
    QTest::newRow("non-Latin") << QString::fromUtf8("家") << QString::fromUtf8("é")
                               << QVector<int>{14, 13, 14, 5, 10, 14, 11, 6, 2, 15, 12, 3, 10, 9, 0, 0};
}

void TestWizardTones::symbols()
{
    QFETCH(QString, ssid);
    QFETCH(QString, key);
    QFETCH(QVector<int>, expected);
    QCOMPARE(WizardTones::symbols(ssid, key), expected);
    QCOMPARE(WizardTones::render(expected).size(), expected.size() * WizardTones::k_samplesPerTone * 2);
}

void TestWizardTones::samples()
{
    const QByteArray pcm = WizardTones::render(WizardTones::symbols(QStringLiteral("A"), QString()));
    QCOMPARE(pcm.size(), 16400 * 2);
    const QVector<qint16> s = samplesOf(pcm);
    // Tone 1 is "*" (941 + 1209 Hz), tone 2 is "D" (941 + 1633 Hz); each starts at 0.
    auto expected = [](int row, int column, int n) {
        return qint16((std::sin(2 * M_PI * row * n / 8000.0) + std::sin(2 * M_PI * column * n / 8000.0)) * 0.5
                      * 32767);
    };
    for (int n : {0, 1, 7, 2049}) {
        QCOMPARE(s[n], expected(941, 1209, n));
        QCOMPARE(s[2050 + n], expected(941, 1633, n));
    }
    // Little-endian bytes: sample 1 low byte first.
    QCOMPARE(qint16(quint8(pcm[2]) | quint8(pcm[3]) << 8), s[1]);
}

void TestWizardTones::roundTrip_data()
{
    QTest::addColumn<QString>("ssid");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("chunk");
    QTest::newRow("plain") << "HomeNet" << "homenet-key" << 160;
    QTest::newRow("open network") << "Cafe" << "" << 4096;
    QTest::newRow("non-Latin") << QString::fromUtf8("家的网络-ü") << QString::fromUtf8("пароль 1") << 333;
}

void TestWizardTones::roundTrip()
{
    QFETCH(QString, ssid);
    QFETCH(QString, key);
    QFETCH(int, chunk);
    // Silence and a little hiss before the tones, then the tones in the
    // pieces a recorder hands over.
    QVector<qint16> heard(3001, 0);
    for (int i = 0; i < heard.size(); ++i)
        heard[i] = qint16((i * 7919) % 61 - 30);
    heard += samplesOf(WizardTones::render(WizardTones::symbols(ssid, key)));
    heard += QVector<qint16>(4000, 0);
    ToneListener listener;
    QSignalSpy spy(&listener, &ToneListener::heard);
    for (int at = 0; at < heard.size(); at += chunk)
        listener.feed(heard.constData() + at, qMin(chunk, heard.size() - at));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), ssid);
    QCOMPARE(spy.at(0).at(1).toString(), key);
}

void TestWizardTones::silenceAndNoiseAreNoTones()
{
    QVector<qint16> quiet(WizardTones::k_samplesPerTone, 0);
    QCOMPARE(ToneListener::classify(quiet.constData(), quiet.size()), -1);
    QVector<qint16> noise(WizardTones::k_samplesPerTone);
    quint32 x = 12345;
    for (qint16 &v : noise) {
        x = x * 1103515245 + 12345;
        v = qint16(x >> 16);
    }
    QCOMPARE(ToneListener::classify(noise.constData(), noise.size()), -1);
    // An unfinished message is no message.
    QString ssid, key;
    QVERIFY(!ToneListener::parse({14, 13, 4, 1, 2, 15, 0}, &ssid, &key));
    QVERIFY(!ToneListener::parse({13, 14, 4, 1, 2, 15, 0, 0}, &ssid, &key));
}

QTEST_GUILESS_MAIN(TestWizardTones)
#include "tst_wizardtones.moc"
