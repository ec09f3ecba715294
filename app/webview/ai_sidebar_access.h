#pragma once

#include "transport/platform_transport.h"

#include <QCoro/QCoroTask>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace vantorel {

class Clock;

/// Asks the platform whether the signed-in account may use the fleet assistant: one request
/// on the assistant's session list, answered yes, no, or none when it cannot tell.
class AiSidebarAccessService
{
public:
    static constexpr std::chrono::milliseconds timeout{15000};

    /// `network` is not owned; none gives the service a client of its own.
    AiSidebarAccessService(QUrl origin, PlatformTransport::SessionReader readSessionCookie, Clock& clock,
                           QNetworkAccessManager* network = nullptr);
    ~AiSidebarAccessService();

    /// True or false from the platform; false when refused before any request (an origin that
    /// is not the platform's over https, no cookie, or one other than `expectedCookie`); none
    /// for no answer, an unexpected status, a closed service or a session that changed.
    QCoro::Task<std::optional<bool>> checkAvailable(QString expectedCookie);
    /// Checks running now end with none, later ones answer none at once.
    void dispose();
    bool isClosed() const { return *m_closed; }

    /// The answer that a status and body give (none for "cannot tell").
    static std::optional<bool> answerFor(int status, const QByteArray& body, const QByteArray& contentType);

private:
    QUrl m_origin;
    PlatformTransport::SessionReader m_readSessionCookie;
    std::unique_ptr<PlatformTransport> m_client;
    std::shared_ptr<bool> m_closed = std::make_shared<bool>(false);
};

} // namespace vantorel
