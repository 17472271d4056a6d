// The home-automation request documents: <body><request>...</request></body>.
//
// The data text of each kind is the one the home-automation dialogs build:
//   device   "action:name"                      -> <action>, <name>, <to_jid>
//   defense  "week-begin-end-situation-id/..."  -> <defence><timerange .../>...</defence>
//   scene    "id#name:status-name:status..."    -> <situation><im_situation id><device .../>...
#include "BCP.h"

#include <QXmlStreamWriter>

namespace {

// Splits at the first colon only, so "on:Hall:Lamp" gives action "on" and name "Hall:Lamp"; the
// target JID is written as given.
void writeDevice(QXmlStreamWriter &w, const QString &toJid, const QString &data)
{
    // Without a ":" the camera gets empty action and name elements.
    const int colon = data.indexOf(QLatin1Char(':'));
    w.writeTextElement(QStringLiteral("action"), colon >= 0 ? data.left(colon) : QString());
    w.writeTextElement(QStringLiteral("name"), colon >= 0 ? data.mid(colon + 1) : QString());
    w.writeTextElement(QStringLiteral("to_jid"), toJid);
}

void writeDefense(QXmlStreamWriter &w, const QString &data)
{
    // Attribute names in the order of the dash-separated fields: "1-0800-1800-2-7" gives week=1,
    // begin=0800, end=1800, situation=2, id=7.
    static const char *const k_fields[] = {"week", "begin", "end", "situation", "id"};
    w.writeTextElement(QStringLiteral("action"), QStringLiteral("set_time_range"));
    w.writeStartElement(QStringLiteral("defence"));
    const QStringList entries = data.split(QLatin1Char('/'));
    for (const QString &entry : entries) {
        const QStringList fields = entry.split(QLatin1Char('-'));
        // An entry with other than five fields is left out, including the single empty entry that
        // empty data splits into, which leaves <defence/> with no time ranges.
        if (fields.size() != 5)
            continue;
        // The attributes must follow the empty element directly, before anything else is written.
        w.writeEmptyElement(QStringLiteral("timerange"));
        for (int i = 0; i < 5; ++i)
            w.writeAttribute(QString::fromLatin1(k_fields[i]), fields.at(i));
    }
    w.writeEndElement();
}

void writeScene(QXmlStreamWriter &w, const QString &data)
{
    w.writeTextElement(QStringLiteral("action"), QStringLiteral("set_scene_devices"));
    w.writeStartElement(QStringLiteral("situation"));
    const int hash = data.indexOf(QLatin1Char('#'));
    // Without a "#" the situation element is written empty, with no scene id.
    if (hash >= 0) {
        w.writeStartElement(QStringLiteral("im_situation"));
        w.writeAttribute(QStringLiteral("id"), data.left(hash));
        // Splitting goes through sceneMembers so that negative statuses cut at their minus sign
        // come back whole.
        const QStringList members = BCP::sceneMembers(data.mid(hash + 1));
        for (const QString &member : members) {
            const int colon = member.indexOf(QLatin1Char(':'));
            if (colon < 0)
                continue;
            w.writeEmptyElement(QStringLiteral("device"));
            // Each member is cut at its first colon: "Temperature:-5" gives name Temperature and
            // status -5; members without a colon are dropped.
            w.writeAttribute(QStringLiteral("status"), member.mid(colon + 1));
            w.writeAttribute(QStringLiteral("name"), member.left(colon));
        }
        w.writeEndElement();
    }
    w.writeEndElement();
}

} // namespace

QStringList BCP::sceneMembers(const QString &members)
{
    QStringList out;
    // Trace of "Lamp:on-Temperature:-5": the split gives "Lamp:on", "Temperature:", "5"; "5" has
    // no colon and follows a member with an empty status, so the result is "Lamp:on",
    // "Temperature:-5". A colon-less token after a member that has a status stays its own entry.
    for (const QString &token : members.split(QLatin1Char('-'))) {
        // "Temperature:-5" was cut at its minus sign: a colon-less token
        // right after an empty status is the rest of a negative value.
        if (!token.contains(QLatin1Char(':')) && !out.isEmpty() && out.last().endsWith(QLatin1Char(':')))
            out.last() += QLatin1Char('-') + token;
        else
            out << token;
    }
    return out;
}

QString BCP::zwaveDocument(const QString &toJid, const QString &kind, const QString &data)
{
    QString text;
    QXmlStreamWriter w(&text);
    beginDocument(w);
    w.writeStartElement(QStringLiteral("body"));
    w.writeStartElement(QStringLiteral("request"));
    // Kinds are matched exactly; any other kind leaves the request element empty.
    if (kind == QLatin1String("device"))
        writeDevice(w, toJid, data);
    else if (kind == QLatin1String("defense"))
        writeDefense(w, data);
    else if (kind == QLatin1String("scene"))
        writeScene(w, data);
    // Closes request, then body; writeEndDocument closes anything still open and ends the
    // document.
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return text;
}
