// The viewer's sound output against a real PulseAudio server with a null
// sink (tests/support/with-sound): what it plays arrives on the sink's
// monitor, and a stream the server drops is opened again.
#include "Audio.h"
#include "LoopBuffer.h"
#include "SoundMonitor.h"

#include <QProcess>
#include <QtTest>

#include <cmath>

namespace {

bool pactl(const QStringList &arguments, QString *output = nullptr)
{
    QProcess run;
    run.start(QStringLiteral("pactl"), arguments);
    if (!run.waitForFinished(10000) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0)
        return false;
    if (output)
        *output = QString::fromUtf8(run.readAllStandardOutput());
    return true;
}

// The null sink's module: its index and arguments.
QStringList nullSinkModule()
{
    QString modules;
    pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("modules")}, &modules);
    for (const QString &line : modules.split(QLatin1Char('\n'))) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() >= 3 && fields.at(1) == QLatin1String("module-null-sink"))
            return {fields.at(0), fields.at(2)};
    }
    return {};
}

// A 400 Hz tone written into the output's buffer as fast as it plays
// (100 ms every 100 ms), as the audio thread does with a camera's sound.
class Tone : public QObject
{
public:
    explicit Tone(loopBuffer *buffer)
        : m_buffer(buffer)
    {
        m_piece.resize(audio::k_playedFrameBytes);
        auto *samples = reinterpret_cast<qint16 *>(m_piece.data());
        for (int i = 0; i < audio::k_playedFrameBytes / 2; ++i)
            samples[i] = qint16(3000 * std::sin(2 * M_PI * 400 * i / 8000.0));
        m_timer.setInterval(100);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // At most a second ahead, as the audio thread's dropping keeps it.
            if (m_buffer->bytesAvailable() < 16000)
                m_buffer->writeData(m_piece.constData(), m_piece.size());
        });
        m_timer.start();
    }

private:
    loopBuffer *m_buffer;
    QByteArray m_piece;
    QTimer m_timer;
};

} // namespace

class tst_SoundOutput : public QObject
{
    Q_OBJECT

    QString m_sinkArguments;

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("ORVANE_SOUND_MONITOR"), "run through tests/support/with-sound");
        m_sinkArguments = nullSinkModule().value(1);
        QVERIFY(!m_sinkArguments.isEmpty());
    }

    // The sink is there for every test, even after one that failed while
    // it was away.
    void init()
    {
        if (!nullSinkModule().isEmpty())
            return;
        QVERIFY(pactl(QStringList {QStringLiteral("load-module"), QStringLiteral("module-null-sink")}
                      + m_sinkArguments.split(QLatin1Char(' '), Qt::SkipEmptyParts)));
        QVERIFY(pactl({QStringLiteral("set-default-sink"), QStringLiteral("orvane_test")}));
    }

    // The sound device goes away and comes back (the server drops the
    // stream, as when a headset is unplugged and plugged in again): the
    // output, still "active" and silent, is found stalled and opened again.
    void outputComesBackWithItsDevice()
    {
        audio out(nullptr);
        QCOMPARE(out.init(false), 0);
        Tone tone(out.buffer());
        out.startOutput();
        {
            SoundMonitor sound;
            QVERIFY(sound.isRecording());
            const QVector<double> heard = sound.untilLevel(300, 10);
            QVERIFY2(heard.last() >= 300, qPrintable(SoundMonitor::describe(heard)));
        }

        const QStringList sink = nullSinkModule();
        QCOMPARE(sink.size(), 2);
        QVERIFY(pactl({QStringLiteral("unload-module"), sink.at(0)}));
        init();

        SoundMonitor sound;
        QVERIFY(sound.isRecording());
        const QVector<double> heard = sound.untilLevel(300, 15);
        QVERIFY2(heard.last() >= 300, qPrintable(SoundMonitor::describe(heard)));
        QVERIFY(out.reopenCount() >= 1);
        out.stopOutput();
    }

    // Held back from the start (a view under a panel), the output plays
    // nothing and is not taken for stalled; let go, it plays.
    void suspendedOutputIsQuietAndLeftAlone()
    {
        SoundMonitor sound;
        QVERIFY(sound.isRecording());
        audio out(nullptr);
        QCOMPARE(out.init(false), 0);
        Tone tone(out.buffer());
        out.suspend();
        out.startOutput();
        QVector<double> quiet;
        for (int i = 0; i < 3; ++i)
            quiet << sound.nextSecond();
        for (double level : quiet)
            QVERIFY2(level >= 0 && level < 30, qPrintable(SoundMonitor::describe(quiet)));
        QCOMPARE(out.reopenCount(), 0);
        out.resume();
        const QVector<double> heard = sound.untilLevel(300, 10);
        QVERIFY2(heard.last() >= 300, qPrintable(SoundMonitor::describe(heard)));
        QCOMPARE(out.reopenCount(), 0);
        out.stopOutput();
    }
};

QTEST_GUILESS_MAIN(tst_SoundOutput)
#include "tst_soundoutput.moc"
