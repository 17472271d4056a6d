/*
 * Turns a camera's home-automation reply into the text answers the sensor dialog reads, in one
 * pass of a stream reader. Flags record which kind of element is open and buffers collect its
 * parts. An answer is appended only when the matching end tag arrives, so an element that opens
 * but never closes adds nothing. Scenes are gathered into a list and joined when their situation
 * closes.
 */
#include "ZwaveResponse.h"

#include <QStringList>
#include <QXmlStreamReader>

namespace {

QString attr(const QXmlStreamReader &x, const char *name)
{
    // An absent attribute yields an empty string, so a timerange without begin gives
    // "1--1800-2-7".
    return x.attributes().value(QLatin1String(name)).toString();
}

} // namespace

QVector<ZwaveResponse> ZwaveResponse::parse(const QString &document)
{
    QVector<ZwaveResponse> out;
    QXmlStreamReader x(document);

    // State of the element being collected; each kind ends with its own
    // end tag, so a truncated element yields nothing.
    bool inDevice = false;
    QString deviceName, deviceStatus;
    bool inDefence = false;
    QStringList ranges;
    bool inSituation = false;
    QStringList scenes;
    bool inScene = false;
    QString sceneId;
    QStringList members;

    // atEnd() is also true after a read error, so answers completed before the error are still
    // returned.
    while (!x.atEnd()) {
        const QXmlStreamReader::TokenType token = x.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QStringRef name = x.name();
            if (name == QLatin1String("ZWaveDevice")) {
                inDevice = true;
                deviceName.clear();
                deviceStatus.clear();
            } else if (inDevice && name == QLatin1String("name")) {
                // readElementText reads through the matching end tag and joins any child text, so
                // no EndElement for name or status reaches the loop.
                deviceName = x.readElementText(QXmlStreamReader::IncludeChildElements);
            } else if (inDevice && name == QLatin1String("status")) {
                deviceStatus = x.readElementText(QXmlStreamReader::IncludeChildElements);
            } else if (name == QLatin1String("defence")) {
                inDefence = true;
                ranges.clear();
            } else if (inDefence && name == QLatin1String("timerange")) {
                ranges << QStringLiteral("%1-%2-%3-%4-%5")
                              .arg(attr(x, "week"), attr(x, "begin"), attr(x, "end"), attr(x, "situation"),
                                   attr(x, "id"));
            } else if (name == QLatin1String("situation")) {
                inSituation = true;
                scenes.clear();
            } else if (inSituation && name == QLatin1String("im_situation")) {
                inScene = true;
                sceneId = attr(x, "id");
                members.clear();
            } else if (inScene && name == QLatin1String("device")) {
                // Example: name Lamp with status on gives "Lamp:on"; status -5 gives "Temp:-5",
                // whose minus sign then stands next to the dash separators.
                members << QStringLiteral("%1:%2").arg(attr(x, "name"), attr(x, "status"));
            }
        } else if (token == QXmlStreamReader::EndElement) {
            const QStringRef name = x.name();
            if (inDevice && name == QLatin1String("ZWaveDevice")) {
                inDevice = false;
                out.append({QStringLiteral("device"), deviceName + QLatin1Char(':') + deviceStatus});
            } else if (inDefence && name == QLatin1String("defence")) {
                inDefence = false;
                out.append({QStringLiteral("defense"), ranges.join(QLatin1Char('/'))});
            } else if (inScene && name == QLatin1String("im_situation")) {
                inScene = false;
                scenes << sceneId + QLatin1Char('#') + members.join(QLatin1Char('-'));
            } else if (inSituation && name == QLatin1String("situation")) {
                inSituation = false;
                // Scenes are joined by "/"; a situation with no im_situation gives an empty
                // parameter.
                out.append({QStringLiteral("scene"), scenes.join(QLatin1Char('/'))});
            }
        }
    }
    return out;
}
