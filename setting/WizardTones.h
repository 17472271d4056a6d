#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// The sound that carries a network name and key to an offline camera: a
// sequence of DTMF tones (ITU-T Q.23 keypad), each 2050 samples at 8 kHz,
// 16-bit signed little-endian mono, with no gap between tones.
//
// Symbols: 14 13, two per byte of the name (high nibble, low nibble),
// 2 15, two per byte of the key, 0 0. The bytes are the text's UTF-8, so
// that any network name survives (Latin-1 codes would lose the rest).
// Symbols 0-9 are the digit keys, 10-13 A-D, 14 "*", 15 "#".
namespace WizardTones {

constexpr int k_sampleRate = 8000;     // Hz
constexpr int k_samplesPerTone = 2050; // 256.25 ms

QVector<int> symbols(const QString &ssid, const QString &key);
// The keypad's row and column frequency (Hz) of a symbol 0-15.
void frequencies(int symbol, int *row, int *column);
// PCM of the symbols: sample n of a tone is
// int((sin(2*pi*row*n/8000) + sin(2*pi*column*n/8000)) * 0.5 * 32767).
QByteArray render(const QVector<int> &symbols);

} // namespace WizardTones
