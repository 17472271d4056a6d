#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QVector>

// The offline camera's ear: records the sound played into a PulseAudio
// source (parec, 8 kHz mono s16le), finds the DTMF tones of the viewer's
// wireless set-up (2050 samples each, back to back) with the Goertzel
// algorithm, and reports the network name and key once a whole message
// (14 13 name 2 15 key 0 0, two symbols a UTF-8 byte) was heard.
// Main thread.
class ToneListener : public QObject
{
    Q_OBJECT

public:
    static constexpr int k_rate = 8000;
    static constexpr int k_toneSamples = 2050;

    explicit ToneListener(QObject *parent = nullptr);
    ~ToneListener() override;

    // Starts recording the PulseAudio source (e.g. "orvane_test.monitor").
    bool start(const QString &source, QString *error);
    void stop();

    // Feeds samples as they arrive; public for tests that have no sound server.
    void feed(const qint16 *samples, int count);
    // The symbol 0-15 of one tone's samples, -1 when it is no DTMF pair.
    static int classify(const qint16 *samples, int count);
    // The message in a symbol sequence: false until it is complete.
    static bool parse(const QVector<int> &symbols, QString *ssid, QString *key);

signals:
    void heard(const QString &ssid, const QString &key);

private:
    void onData();

    QProcess m_parec;
    QByteArray m_pending;      // bytes not yet a whole sample
    QVector<qint16> m_samples; // since the tones began
    QVector<int> m_symbols;
    bool m_inTones = false;
};
