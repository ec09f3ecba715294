#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QPair>
#include <QString>

namespace vantorel::testing {

class SimulatorFixture;

/// One reply from the simulator, read whole.
struct SimHttpReply
{
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QList<QPair<QByteArray, QByteArray>> headers; // as received; Set-Cookie lines apart
    QByteArray body;
    QList<QNetworkCookie> cookies; // from Set-Cookie

    QByteArray header(const QByteArray& name) const;
    QString cookie(const QByteArray& name) const;
    const QNetworkCookie* setCookie(const QByteArray& name) const;
};

using SimHeaders = QList<QPair<QByteArray, QByteArray>>;

/// Sends one request to the simulator over TLS, trusting its certificate, with exactly the given
/// headers (no cookie jar, no redirects followed), and waits at most `timeoutMs` for the reply.
/// A reply that does not come in time has status 0 and the error OperationCanceledError.
SimHttpReply simHttp(const SimulatorFixture& fixture, const QByteArray& method, const QString& pathAndQuery,
                     const SimHeaders& headers = {}, const QByteArray& body = {}, int timeoutMs = 15000);

} // namespace vantorel::testing
