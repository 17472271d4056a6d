/*
 * Builds the authority list for verifying the service's TLS peers and a default TLS configuration
 * that carries it with peer verification on. The system's authorities come first, and those of any
 * configured CA file are appended after them.
 */
#include "TrustStore.h"

#include "ServiceConfig.h"

#include <QSslConfiguration>

namespace TrustStore {

QList<QSslCertificate> caCertificates()
{
    QList<QSslCertificate> certificates = QSslConfiguration::systemCaCertificates();
    const QString file = ServiceConfig::caFile();
    // An empty setting adds nothing. FixedString makes the path be read literally rather than as a
    // wildcard pattern.
    if (!file.isEmpty())
        certificates += QSslCertificate::fromPath(file, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
    return certificates;
}

QSslConfiguration verifyingConfiguration()
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(caCertificates());
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return tls;
}

} // namespace TrustStore
