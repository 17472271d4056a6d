/*
 * Turns a network name and key into DTMF audio in two independent, stateless steps: symbols()
 * frames the UTF-8 nibbles of both texts, and render() maps each symbol through frequencies() to a
 * row and column tone and writes their summed sines as PCM.
 */
#include "WizardTones.h"

#include <QtEndian>

#include <cmath>

namespace WizardTones {

namespace {

void appendBytes(QVector<int> &out, const QString &text)
{
    for (const char c : text.toUtf8()) {
        const int code = static_cast<unsigned char>(c);
        // High nibble first: 'A' (65) gives 4 then 1, and the two UTF-8 bytes of "é" (0xC3 0xA9)
        // give 12 3 10 9.
        out << code / 16 << code % 16;
    }
}

} // namespace

QVector<int> symbols(const QString &ssid, const QString &key)
{
    QVector<int> out{14, 13};
    appendBytes(out, ssid);
    out << 2 << 15;
    appendBytes(out, key);
    out << 0 << 0;
    return out;
}

void frequencies(int symbol, int *row, int *column)
{
    static const int rows[] = {697, 770, 852, 941};
    static const int columns[] = {1209, 1336, 1477, 1633};
    // Keypad position (row, column) of 0-9, A-D, *, #.
    static const int position[16][2] = {{3, 1}, {0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0},
                                        {2, 1}, {2, 2}, {0, 3}, {1, 3}, {2, 3}, {3, 3}, {3, 0}, {3, 2}};
    // The mask keeps any int, even a negative one, inside the 16-entry table.
    const int s = symbol & 15;
    *row = rows[position[s][0]];
    *column = columns[position[s][1]];
}

QByteArray render(const QVector<int> &symbols)
{
    QByteArray pcm(symbols.size() * k_samplesPerTone * 2, Qt::Uninitialized);
    char *out = pcm.data();
    for (int symbol : symbols) {
        int row = 0;
        int column = 0;
        frequencies(symbol, &row, &column);
        for (int n = 0; n < k_samplesPerTone; ++n) {
            // Each sine lies in [-1, 1], so the halved sum stays within ±32767 and fits a qint16.
            const double v = (std::sin(2 * M_PI * row * n / k_sampleRate) + std::sin(2 * M_PI * column * n / k_sampleRate))
                             * 0.5 * 32767;
            qToLittleEndian<qint16>(qint16(v), out);
            out += 2;
        }
    }
    return pcm;
}

} // namespace WizardTones
