#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>

// The certificate authorities the viewer trusts for every TLS connection
// it makes to the service (the XMPP stream and the server query).
namespace TrustStore {

// The system's authorities plus those of ORVANE_CA_FILE. The file adds to
// the system's list; it never replaces it, so pointing it at the local
// stack's CA still leaves public servers verifiable (inbandreg reads the
// same variable the same way).
QList<QSslCertificate> caCertificates();

// The default TLS configuration with these authorities and the peer's
// certificate verified, for an HTTPS request to the service.
QSslConfiguration verifyingConfiguration();

} // namespace TrustStore
