#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVector>

#include <cstdio>

class OxaPlayer;

struct ProbeOptions
{
    enum Source { Helper, Lan };
    Source source = Helper;
    QString host;
    int port = 0;
    QString path = QStringLiteral("xxx.mkv");
    // The session keys the helpers on PORT and PORT+1 require; empty: none.
    QByteArray sessionKeys[2];
    bool playback = false;
    bool sound = true;
    int pictures = 0; // 0: no limit
    double seconds = 10.0;
    QString snapshot;
    QString record;
};

// Runs one OxaPlayer without a window and writes one JSON line per event to
// out: picture, audio_codec, time_break, buffering_done, error, ended (the
// sender closed the stream), and a final summary with the arrival-to-picture
// delays. Main thread only.
class ProbeSession : public QObject
{
    Q_OBJECT
public:
    ProbeSession(const ProbeOptions &options, std::FILE *out, QObject *parent = nullptr);
    ~ProbeSession() override;

    // Starts the player; false (after an error line) when the source cannot
    // be reached. finished(int exitCode) follows a successful start.
    bool start();

signals:
    void finished(int exitCode);

private:
    void onPicture(qint64 timestampMs, qint64 arrivalMs);
    void onImage(const QImage &image);
    // exitCode -1: 0 when pictures came, else 1.
    void finish(int exitCode = -1);
    void emitLine(const QString &json);

    ProbeOptions m_options;
    std::FILE *m_out;
    OxaPlayer *m_player = nullptr;
    QElapsedTimer m_clock; // since start()
    QTimer m_deadline;
    QVector<qint64> m_delays; // ms, one per shown picture
    qint64 m_firstTs = -1;
    qint64 m_lastTs = -1;
    qint64 m_firstPictureMs = -1;
    double m_cpuAtStart = 0;
    QImage m_lastImage;
    bool m_recordStarted = false;
    bool m_finished = false;
};
