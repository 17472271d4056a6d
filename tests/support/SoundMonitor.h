#pragma once
// What reaches the private PulseAudio server's null sink (tests/support/
// with-sound), recorded from its monitor with parec at 8 kHz mono 16 bit.
#include <QProcess>
#include <QtTest>

#include <cmath>

class SoundMonitor
{
public:
    SoundMonitor()
    {
        const QString monitor = qEnvironmentVariable("ORVANE_SOUND_MONITOR");
        if (monitor.isEmpty())
            return;
        m_recorder.start(QStringLiteral("parec"),
                         {QStringLiteral("-d"), monitor, QStringLiteral("--format=s16le"), QStringLiteral("--rate=8000"),
                          QStringLiteral("--channels=1"), QStringLiteral("--raw"), QStringLiteral("--latency-msec=20")});
        m_recorder.waitForStarted();
    }
    ~SoundMonitor()
    {
        m_recorder.kill();
        m_recorder.waitForFinished();
    }
    // False when the test does not run under with-sound or parec failed.
    bool isRecording() const { return m_recorder.state() == QProcess::Running; }

    // The level of the next second of sound as root mean square, or -1 when
    // none came within ten seconds.
    double nextSecond()
    {
        m_recorder.readAll();
        QByteArray pcm;
        if (!QTest::qWaitFor([&] { pcm += m_recorder.readAll(); return pcm.size() >= 16000; }, 10000))
            return -1;
        const auto *samples = reinterpret_cast<const qint16 *>(pcm.constData());
        double sum = 0;
        for (int i = 0; i < 8000; ++i)
            sum += double(samples[i]) * samples[i];
        return std::sqrt(sum / 8000);
    }

    // The levels of up to SECONDS seconds, until one reaches LEVEL: the
    // whole sequence, for a message that shows what was heard.
    QVector<double> untilLevel(double level, int seconds)
    {
        QVector<double> heard;
        while (heard.size() < seconds && (heard.isEmpty() || heard.last() < level))
            heard << nextSecond();
        return heard;
    }

    static QString describe(const QVector<double> &levels)
    {
        QStringList out;
        for (double l : levels)
            out << QString::number(l, 'f', 0);
        return out.join(QLatin1Char(' '));
    }

private:
    QProcess m_recorder;
};
