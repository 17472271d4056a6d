/*
 * Decodes wireless set-up tones from a parec child process. onData() turns its raw bytes into
 * samples, and feed() waits for a loud sample, then cuts the following samples into 2050-sample
 * blocks. classify() maps each block to a keypad symbol with one Goertzel filter per DTMF
 * frequency. After every symbol, parse() checks whether the list so far is a complete message. A
 * complete one emits heard(), while a block with no clear tone pair discards everything and waits
 * for the next onset.
 */
#include "ToneListener.h"

#include <QDebug>

#include <cmath>
#include <cstdlib>

namespace {

const int k_rows[] = {697, 770, 852, 941};
const int k_columns[] = {1209, 1336, 1477, 1633};
// Keypad (row, column) to symbol: 1 2 3 A / 4 5 6 B / 7 8 9 C / * 0 # D.
const int k_symbolAt[4][4] = {{1, 2, 3, 10}, {4, 5, 6, 11}, {7, 8, 9, 12}, {14, 0, 15, 13}};
// A sample this loud starts the tones (a tone's peaks reach 32767).
constexpr int k_onset = 1500;

double goertzel(const qint16 *x, int n, int frequency)
{
    // This is the Goertzel recurrence for one frequency. The result is the squared magnitude of
    // that frequency in the block, so for a tone at that frequency it grows with the square of
    // amplitude and block length.
    const double coefficient = 2 * std::cos(2 * M_PI * frequency / ToneListener::k_rate);
    double s1 = 0;
    double s2 = 0;
    for (int i = 0; i < n; ++i) {
        const double s0 = x[i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}

// Returns the index of the strongest of the four frequencies, with its power in *power and the
// largest other power in *second; ties keep the lower index.
int strongest(const qint16 *x, int n, const int (&frequencies)[4], double *power, double *second)
{
    int best = 0;
    double p[4];
    for (int i = 0; i < 4; ++i) {
        p[i] = goertzel(x, n, frequencies[i]);
        if (p[i] > p[best])
            best = i;
    }
    *power = p[best];
    *second = 0;
    for (int i = 0; i < 4; ++i)
        if (i != best && p[i] > *second)
            *second = p[i];
    return best;
}

// Reads symbol pairs as bytes, high nibble first (4, 1 gives 65), until the end pair, which is
// consumed. The end pair is checked before a pair is decoded. Returns false when the symbols run
// out first.
bool takeBytes(const QVector<int> &s, int *at, int endA, int endB, QByteArray *out)
{
    for (; *at + 1 < s.size(); *at += 2) {
        if (s[*at] == endA && s[*at + 1] == endB) {
            *at += 2;
            return true;
        }
        out->append(char(s[*at] * 16 + s[*at + 1]));
    }
    return false;
}

} // namespace

ToneListener::ToneListener(QObject *parent) : QObject(parent)
{
    connect(&m_parec, &QProcess::readyReadStandardOutput, this, &ToneListener::onData);
}

ToneListener::~ToneListener()
{
    stop();
}

bool ToneListener::start(const QString &source, QString *error)
{
    // These format arguments must match k_rate and the little-endian 16-bit decoding in onData().
    m_parec.start(QStringLiteral("parec"), {QStringLiteral("-d"), source, QStringLiteral("--format=s16le"),
                                            QStringLiteral("--rate=8000"), QStringLiteral("--channels=1"),
                                            QStringLiteral("--raw"), QStringLiteral("--latency-msec=20")});
    if (!m_parec.waitForStarted(5000)) {
        *error = QStringLiteral("parec: ") + m_parec.errorString();
        return false;
    }
    return true;
}

void ToneListener::stop()
{
    if (m_parec.state() == QProcess::NotRunning)
        return;
    m_parec.terminate();
    // Gives parec two seconds to exit after terminate() before killing it.
    if (!m_parec.waitForFinished(2000))
        m_parec.kill();
}

void ToneListener::onData()
{
    m_pending += m_parec.readAllStandardOutput();
    // An odd trailing byte stays in m_pending for the next read; for example, 5 bytes give 2
    // samples and keep 1.
    const int count = m_pending.size() / 2;
    QVector<qint16> samples(count);
    for (int i = 0; i < count; ++i)
        samples[i] = qint16(quint8(m_pending[2 * i]) | (quint8(m_pending[2 * i + 1]) << 8));
    m_pending.remove(0, count * 2);
    feed(samples.constData(), count);
}

void ToneListener::feed(const qint16 *samples, int count)
{
    int i = 0;
    if (!m_inTones) {
        // Quiet samples before the tones are skipped, and a chunk that is all quiet is dropped.
        while (i < count && std::abs(samples[i]) < k_onset)
            ++i;
        if (i == count)
            return;
        // A tone begins at a zero crossing: sample 0 of every tone is 0.
        i = qMax(0, i - 1);
        m_inTones = true;
        m_samples.clear();
        m_symbols.clear();
    }
    for (; i < count; ++i)
        m_samples.append(samples[i]);
    // used counts the samples consumed in whole blocks; the remainder waits for more data.
    int used = 0;
    while (m_samples.size() - used >= k_toneSamples) {
        const int symbol = classify(m_samples.constData() + used, k_toneSamples);
        used += k_toneSamples;
        if (symbol < 0) {
            // Silence or noise: whatever was heard is over.
            m_inTones = false;
            m_samples.clear();
            m_symbols.clear();
            return;
        }
        m_symbols << symbol;
        QString ssid;
        QString key;
        // parse() runs after each symbol, so the message ends as soon as the key's end pair is
        // heard. Later samples in this chunk are dropped.
        if (parse(m_symbols, &ssid, &key)) {
            m_inTones = false;
            m_samples.clear();
            m_symbols.clear();
            emit heard(ssid, key);
            return;
        }
    }
    m_samples.remove(0, used);
}

int ToneListener::classify(const qint16 *samples, int count)
{
    double rowPower = 0, rowSecond = 0, columnPower = 0, columnSecond = 0;
    const int row = strongest(samples, count, k_rows, &rowPower, &rowSecond);
    const int column = strongest(samples, count, k_columns, &columnPower, &columnSecond);
    // A tone at half scale over 2050 samples has a power near 1e13; both
    // its frequencies must stand well above the other keys'.
    constexpr double k_minPower = 1e11;
    // For example, a row power of 1e13 with the next row at 5e11 passes (20 times as strong). Two
    // rows near 1e12 fail the ratio test and give -1.
    if (rowPower < k_minPower || columnPower < k_minPower || rowPower < 10 * rowSecond
        || columnPower < 10 * columnSecond)
        return -1;
    return k_symbolAt[row][column];
}

bool ToneListener::parse(const QVector<int> &s, QString *ssid, QString *key)
{
    // Every message starts with symbols 14 then 13; a list that starts otherwise is never
    // accepted, however long it grows.
    if (s.size() < 2 || s[0] != 14 || s[1] != 13)
        return false;
    int at = 2;
    QByteArray name;
    QByteArray secret;
    // The name ends at the pair 2, 15 and the key at 0, 0; until both are present the message is
    // incomplete.
    if (!takeBytes(s, &at, 2, 15, &name) || !takeBytes(s, &at, 0, 0, &secret))
        return false;
    *ssid = QString::fromUtf8(name);
    *key = QString::fromUtf8(secret);
    return true;
}
