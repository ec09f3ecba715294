#pragma once

#include "kiosk/kiosk_identity.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace vantorel {

class Clock;
class PlatformTransport;

/// The platform's kiosk pages a kiosk screen asks itself: the screen's state and its
/// provisioning bundle. The kiosk token travels in the path or a cookie, so no log line
/// here carries a request address or a transport error's text.
class KioskApi
{
public:
    static constexpr std::chrono::seconds timeLimit{20};

    /// `network` is not owned and must outlive the client; none gives it one of its own.
    explicit KioskApi(QNetworkAccessManager* network = nullptr, Clock* clock = nullptr);
    virtual ~KioskApi();
    KioskApi(const KioskApi&) = delete;
    KioskApi& operator=(const KioskApi&) = delete;

    /// GET "/kiosk/state/" with the token as the "vn_kiosk" cookie: 410 is retired; a 200 of
    /// {"ok": true, "asset_id": null or above 0} is active; anything else is none.
    virtual QCoro::Task<std::optional<KioskStatus>> status(QString token);
    /// POST "/kiosk/<token>/provision/" without a body: the bundle of a 200, else none.
    virtual QCoro::Task<std::optional<KioskProvisioning>> provision(QString token);

private:
    Clock& m_clock;
    std::unique_ptr<PlatformTransport> m_transport;
};

} // namespace vantorel
