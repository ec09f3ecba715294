#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

namespace vantorel {

class LiveMapApi;

/// What an area's client factory asks of the signed-in session it opens in (the boot screen
/// answers): the session cookie, the map account check, whether the session is still the one
/// the factory started in, and a platform client for the session. Once its owner is gone the
/// session is never current, has no cookie and offers no area.
class AreaClientSession
{
public:
    virtual ~AreaClientSession() = default;

    /// The session as it is now, for isCurrent().
    virtual quint64 sessionToken() const = 0;
    virtual bool isCurrent(quint64 token) const = 0;
    virtual QCoro::Task<std::optional<QString>> readCookie() = 0;
    /// Checks the signed-in map account; its failure is passed on.
    virtual QCoro::Task<> verifyAccount() = 0;
    /// Whether the verified account may open the area of `kind`.
    virtual bool areaAvailable(const QString& kind) const = 0;
    /// A platform client over the session that `cookie` names.
    virtual std::unique_ptr<LiveMapApi> createClient(const std::optional<QString>& cookie) = 0;
    /// The verified account's website user id in decimal; empty without one.
    virtual QString websiteUserId() const = 0;
};

} // namespace vantorel
