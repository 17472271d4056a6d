/*
 * Collects one XML document in a string: construction writes the declaration and root, and text()
 * closes all open elements.
 */
#pragma once

#include <QString>
#include <QXmlStreamWriter>

// A response document: declaration and <response>, closed by text().
class ResponseDoc
{
public:
    explicit ResponseDoc(const QString &root = QStringLiteral("response")) : m_writer(&m_text)
    {
        m_writer.writeStartDocument(QStringLiteral("1.0"));
        m_writer.writeStartElement(root);
    }
    QXmlStreamWriter &w() { return m_writer; }
    QString text()
    {
        m_writer.writeEndDocument();
        return m_text;
    }

private:
    // Declared before m_writer, which holds its address.
    QString m_text;
    QXmlStreamWriter m_writer;
};
