#pragma once

#include <QMap>
#include <QString>

class QComboBox;

// The access points a camera (or the computer) sees, by network name in
// string order, and the list that shows them strongest first.
struct AccessPoint
{
    int signal = 0;          // quality, 0 ... 100
    bool encrypted = false;
};
using AccessPointTable = QMap<QString, AccessPoint>;

namespace AccessPointList {

// Item data roles of the list: the network name and the icon's path.
constexpr int k_nameRole = Qt::UserRole;
constexpr int k_iconRole = Qt::UserRole + 1;

// Reads the camera's wirelessinfo document: each "ssid" element, then the
// element after it ("on" for an encrypted network), then the one after that
// (the signal as a decimal integer). An entry whose two following elements
// are missing, are themselves a name, or whose signal is not a number is
// skipped; the rest of the document is still read.
AccessPointTable parse(const QString &document);

// ":/image/signal-N-en.png" (encrypted) or "-disen" (open), N = signal / 20
// held to 0 ... 5.
QString signalIcon(int signal, bool encrypted);

// Refills the list from the table, skipping empty names, each entry
// placed before the first one of lower signal (equal signals stay in
// table order).
void fill(QComboBox *list, const AccessPointTable &table);

} // namespace AccessPointList
