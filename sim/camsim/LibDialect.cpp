/*
 * Answers requests that arrive as chat messages whose <content> extension names the category and
 * whose body holds the request. answer() filters by category, parses the body with
 * CamSim::parseRequest, and picks one of three XML builders by category and action. It sends the
 * result back to the sender as a chat message carrying the same <content> value. The builders read
 * the camera only through CameraState and share the ResponseDoc wrapper, which opens <response>
 * and closes it in text().
 */
#include "LibDialect.h"

#include "CamSim.h"
#include "CameraState.h"
#include "ResponseDoc.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include <QXmppClient.h>
#include <QXmppElement.h>
#include <QXmppMessage.h>

namespace {

// These are the category names matched against the <content> value; "settings" comes from
// CameraState.h as k_settings.
const QString k_files = QStringLiteral("files");
const QString k_streaming = QStringLiteral("streaming");
// The simulated card: one FAT partition, 8 GiB with 5 GiB free.
constexpr qint64 k_cardBytes = 8LL << 30;
constexpr qint64 k_cardFreeBytes = 5LL << 30;
// Bytes per second of a simulated recording.
constexpr qint64 k_recordingRate = 32768;

// Returns the text of the first extension named "content". Without one it returns an empty string,
// which matches no category.
QString contentOf(const QXmppMessage &message)
{
    for (const QXmppElement &e : message.extensions()) {
        if (e.tagName() == QLatin1String("content"))
            return e.value();
    }
    return {};
}

// One file per recording of the state, named by its start.
QString fileListDocument(const CameraState &state, const QString &path)
{
    ResponseDoc d;
    QXmlStreamWriter &w = d.w();
    w.writeTextElement(QStringLiteral("result"), QStringLiteral("OK"));
    const QJsonArray recordings = state.list(QStringLiteral("recordings"));
    w.writeStartElement(QStringLiteral("filelist"));
    w.writeAttribute(QStringLiteral("path"), path);
    w.writeAttribute(QStringLiteral("total_number"), QString::number(recordings.size()));
    const QString format = QStringLiteral("yyyy/MM/dd hh:mm:ss");
    for (const QJsonValue &value : recordings) {
        const QJsonObject recording = value.toObject();
        // Stored times are parsed without a zone and then marked UTC, so edit_time is the end time
        // read as UTC whatever the host's zone.
        QDateTime start = QDateTime::fromString(recording.value(QStringLiteral("start")).toString(), format);
        QDateTime end = QDateTime::fromString(recording.value(QStringLiteral("end")).toString(), format);
        start.setTimeSpec(Qt::UTC);
        end.setTimeSpec(Qt::UTC);
        // Unparsable times give invalid dates, for which secsTo() returns 0, and an end before its
        // start is clamped to 0. In both cases the file is listed with size 0 and duration 0.
        const qint64 seconds = qMax<qint64>(0, start.secsTo(end));
        w.writeEmptyElement(QStringLiteral("file"));
        // For example, a recording from 08:00:00 to 09:30:00 is named <yyyyMMdd>_080000.mkv, lasts
        // 5400 s and has a size of 5400 × 32768 = 176947200 bytes.
        w.writeAttribute(QStringLiteral("name"), start.toString(QStringLiteral("yyyyMMdd_hhmmss")) + QStringLiteral(".mkv"));
        w.writeAttribute(QStringLiteral("type"), QStringLiteral("0"));
        w.writeAttribute(QStringLiteral("size"), QString::number(seconds * k_recordingRate));
        w.writeAttribute(QStringLiteral("duration"), QString::number(seconds));
        w.writeAttribute(QStringLiteral("edit_time"), QString::number(end.toSecsSinceEpoch()));
    }
    w.writeEndElement();
    return d.text();
}

QString deviceInfoDocument(const CameraState &state)
{
    ResponseDoc d;
    QXmlStreamWriter &w = d.w();
    w.writeTextElement(QStringLiteral("result"), QStringLiteral("OK"));
    // Values come from text(), so numeric fields print as integers and missing keys as empty
    // elements.
    for (const char *key : {"ip", "mask", "gateway", "dns", "dns2", "mac", "pppoe", "pppoe_username"})
        w.writeTextElement(QString::fromLatin1(key), state.text(QStringLiteral("network"), QString::fromLatin1(key)));
    for (const char *key : {"sn", "name", "model", "group", "fw_version", "new_fw_version", "hw_version"})
        w.writeTextElement(QString::fromLatin1(key), state.text(QStringLiteral("identity"), QString::fromLatin1(key)));
    w.writeTextElement(QStringLiteral("bcp_version"), QStringLiteral("1"));
    w.writeTextElement(QStringLiteral("dev_systime"), state.systemTime());
    // The attributes written below belong to this empty element until the next element is started.
    w.writeEmptyElement(QStringLiteral("status"));
    for (const char *key : {"live", "recording", "playback", "mjpgrelay", "rebooting", "new_fw_found"})
        w.writeAttribute(QString::fromLatin1(key), state.text(QStringLiteral("status"), QString::fromLatin1(key)));
    w.writeTextElement(QStringLiteral("currentviewer"), QString());
    w.writeStartElement(QStringLiteral("storage"));
    // Without a card (status.storage 0), <storage> stays empty. Otherwise one disk and one
    // partition of fixed sizes are reported.
    if (state.number(QStringLiteral("status"), QStringLiteral("storage"))) {
        w.writeStartElement(QStringLiteral("disk"));
        w.writeAttribute(QStringLiteral("type"), QStringLiteral("sd"));
        w.writeAttribute(QStringLiteral("t_size"), QString::number(k_cardBytes));
        w.writeEmptyElement(QStringLiteral("partition"));
        w.writeAttribute(QStringLiteral("mnt_path"), QStringLiteral("/mnt/sd"));
        w.writeAttribute(QStringLiteral("fs_type"), QStringLiteral("vfat"));
        w.writeAttribute(QStringLiteral("t_size"), QString::number(k_cardBytes));
        w.writeAttribute(QStringLiteral("f_size"), QString::number(k_cardFreeBytes));
        w.writeAttribute(QStringLiteral("cur_dl_path"), QStringLiteral("true"));
        // This closes <disk>; <partition> was written as an empty element, so it needs no end tag.
        w.writeEndElement();
    }
    w.writeEndElement();
    return d.text();
}

QString okDocument()
{
    ResponseDoc d;
    d.w().writeTextElement(QStringLiteral("result"), QStringLiteral("OK"));
    return d.text();
}

}

bool LibDialect::answer(QXmppClient *client, const CameraState &state, const QXmppMessage &message)
{
    const QString category = contentOf(message);
    if (category != k_files && category != k_settings && category != k_streaming)
        return false;
    CamSim::Request r;
    // A body that does not parse is still treated as this dialect's: returning true keeps it from
    // the viewer's dialect, and nothing is sent.
    if (!CamSim::parseRequest(message.body(), &r))
        return true;
    QString document;
    // Only these two actions build data; any other action, including unknown ones, receives the
    // bare OK document.
    if (category == k_files && r.action == QLatin1String("list"))
        document = fileListDocument(state, r.param("path"));
    else if (category == k_settings && r.action == QLatin1String("device_info"))
        document = deviceInfoDocument(state);
    else
        document = okDocument();

    // The reply is addressed to the full sender address, so it reaches the resource that asked.
    QXmppMessage answer(QString(), message.from(), document);
    answer.setType(QXmppMessage::Chat);
    QXmppElement content;
    content.setTagName(QStringLiteral("content"));
    content.setValue(category);
    // The reply carries the request's category, so the sender can match it to its request.
    answer.setExtensions({content});
    client->sendPacket(answer);
    return true;
}
