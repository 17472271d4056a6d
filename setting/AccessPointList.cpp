/*
 * Turns the camera's wireless survey XML into a table of networks and shows that table in a combo
 * box. leaves() flattens the document into its innermost elements, in order. parse() reads them
 * three at a time, starting at each "ssid". fill() inserts each named network by descending
 * signal, with an icon chosen by signalIcon().
 */
#include "AccessPointList.h"

#include <QComboBox>
#include <QIcon>
#include <QVector>
#include <QXmlStreamReader>

#include <algorithm>

namespace AccessPointList {

namespace {

struct Leaf
{
    QString name;
    QString text;
};

// Every element that holds text only, in document order. A document that
// breaks off keeps what was read before the fault.
QVector<Leaf> leaves(const QString &document)
{
    QVector<Leaf> out;
    QXmlStreamReader x(document);
    QString open;
    QString text;
    // Set by any start element and cleared by any end element, so only innermost elements are
    // kept. In <a>x<b>y</b>z</a>, only b with "y" is added.
    bool leaf = false;
    while (!x.atEnd() && !x.hasError()) {
        switch (x.readNext()) {
        case QXmlStreamReader::StartElement:
            open = x.name().toString();
            text.clear();
            leaf = true;
            break;
        case QXmlStreamReader::Characters:
            if (leaf)
                text += x.text();
            break;
        case QXmlStreamReader::EndElement:
            if (leaf)
                out.append({open, text.trimmed()});
            leaf = false;
            break;
        default:
            break;
        }
    }
    return out;
}

} // namespace

AccessPointTable parse(const QString &document)
{
    const QVector<Leaf> all = leaves(document);
    const QString ssid = QStringLiteral("ssid");
    AccessPointTable table;
    for (int i = 0; i < all.size(); ++i) {
        if (all[i].name != ssid)
            continue;
        if (i + 2 >= all.size() || all[i + 1].name == ssid || all[i + 2].name == ssid)
            continue;
        bool ok = false;
        const int signal = all[i + 2].text.toInt(&ok);
        if (!ok)
            continue;
        // A network name seen twice keeps its later entry, because QMap::insert replaces the
        // earlier one.
        table.insert(all[i].text, {signal, all[i + 1].text == QLatin1String("on")});
    }
    return table;
}

QString signalIcon(int signal, bool encrypted)
{
    // Example: 73 gives level 3, 100 and above give 5, and a negative signal gives 0.
    const int level = std::clamp(signal / 20, 0, 5);
    return QStringLiteral(":/image/signal-%1%2.png").arg(level).arg(encrypted ? QStringLiteral("-en")
                                                                              : QStringLiteral("-disen"));
}

void fill(QComboBox *list, const AccessPointTable &table)
{
    list->clear();
    QVector<int> signals_;   // of the entries listed so far, in list order
    for (auto it = table.begin(); it != table.end(); ++it) {
        if (it.key().isEmpty())
            continue;
        const int signal = it.value().signal;
        // Inserting before the first lower signal keeps the list sorted from high to low, and
        // keeps equal signals in order. Map-ordered signals 50, 80, 50 end as 80, 50, 50.
        const auto lower = std::find_if(signals_.begin(), signals_.end(), [signal](int s) { return s < signal; });
        const int at = int(lower - signals_.begin());
        signals_.insert(at, signal);
        const QString icon = signalIcon(signal, it.value().encrypted);
        list->insertItem(at, QIcon(icon), it.key());
        list->setItemData(at, it.key(), k_nameRole);
        list->setItemData(at, icon, k_iconRole);
    }
}

} // namespace AccessPointList
