#pragma once

#include <QString>

// Hides secrets in protocol log lines before they leave the session: the
// contents of password-like elements (also when they sit escaped inside a
// message body) and the SASL exchange, whose payloads carry the password
// in Base64 (PLAIN) or a proof of it.
namespace LogRedactor {

QString redact(const QString &line);

} // namespace LogRedactor
