#include "LogRedactor.h"

#include <QRegularExpression>

namespace {

const QString k_mask = QStringLiteral("***");

// Elements whose text is a secret, as plain XML and as escaped text.
QRegularExpression secretElements()
{
    static const QRegularExpression re(
        QStringLiteral("(<|&lt;)(password|new_password|Password|ftp_passwd|access_token|token|"
                       "old_password)((?:\\s[^>]*?)?)(>|&gt;)(.*?)(<|&lt;)/\\2(>|&gt;)"),
        QRegularExpression::DotMatchesEverythingOption);
    return re;
}

// SASL elements; their text is the Base64 payload.
QRegularExpression saslElements()
{
    static const QRegularExpression re(
        QStringLiteral("<(auth|response|challenge|success)(\\s[^>]*)?>([^<]+)</\\1>"));
    return re;
}

} // namespace

namespace LogRedactor {

QString redact(const QString &line)
{
    QString out = line;
    out.replace(secretElements(), QStringLiteral("\\1\\2\\3\\4") + k_mask + QStringLiteral("\\6/\\2\\7"));
    out.replace(saslElements(), QStringLiteral("<\\1\\2>") + k_mask + QStringLiteral("</\\1>"));
    return out;
}

} // namespace LogRedactor
