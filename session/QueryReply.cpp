/*
 * Wraps the reply in a root element and reads it with a stream reader. Each server, domain or
 * update element, found at any depth, sets its field, and a later one overwrites an earlier one.
 * Only a domain element makes the reply valid.
 */
#include "QueryReply.h"

#include <QXmlStreamReader>

QueryReply QueryReply::parse(const QString &text)
{
    QueryReply reply;
    // The reply has no root of its own; a wrapper makes it a document.
    QXmlStreamReader reader(QStringLiteral("<xml_node>") + text + QStringLiteral("</xml_node>"));
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringRef name = reader.name();
        QString *target = nullptr;
        if (name == QLatin1String("server"))
            target = &reply.server;
        else if (name == QLatin1String("domain"))
            target = &reply.domain;
        else if (name == QLatin1String("update"))
            target = &reply.update;
        if (!target)
            continue;
        QString value = reader.readElementText(QXmlStreamReader::IncludeChildElements);
        // Only the first line is kept: "host\nmore" gives "host".
        const int lf = value.indexOf(QLatin1Char('\n'));
        if (lf >= 0)
            value.truncate(lf);
        *target = value;
        if (target == &reply.domain)
            reply.valid = true;
    }
    return reply;
}
