#pragma once

#include <QByteArray>
#include <QSslCertificate>
#include <QSslKey>

namespace vantorel::sim {

/// The simulator's ephemeral TLS identity: a self-signed certificate for 127.0.0.1 and
/// localhost with its key, made in memory at start. The key never leaves the process.
class TlsIdentity
{
public:
    /// Makes a fresh EC P-256 key and a certificate valid for `validDays` days.
    static TlsIdentity generate(int validDays = 7);

    const QSslCertificate& certificate() const { return m_certificate; }
    const QSslKey& privateKey() const { return m_key; }
    QByteArray certificatePem() const { return m_certificate.toPem(); }

private:
    QSslCertificate m_certificate;
    QSslKey m_key;
};

} // namespace vantorel::sim
