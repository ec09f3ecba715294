#include "kiosk/kiosk_identity.h"

#include "config.h"
#include "core/debug_log.h"
#include "core/validation.h"
#include "platform/secure_store.h"

#include <QRegularExpression>

namespace vantorel {

KioskIdentity::KioskIdentity(SecureStore& store)
    : m_store(store)
{ }

QCoro::Task<> KioskIdentity::initialize()
{
    co_return;
}

QCoro::Task<std::optional<QString>> KioskIdentity::token()
{
    std::optional<QString> value = co_await m_store.read(QString::fromLatin1(tokenKey));
    if (value && value->isEmpty())
        value.reset();
    m_kioskMode = value.has_value();
    co_return value;
}

QCoro::Task<std::optional<QUrl>> KioskIdentity::startUrl()
{
    const std::optional<QString> value = co_await token();
    if (!value)
        co_return std::nullopt;
    co_return QUrl(VantorelConfig::platformOrigin() + QStringLiteral("/kiosk/") + *value + QLatin1Char('/'));
}

QCoro::Task<std::optional<qint64>> KioskIdentity::provisioning()
{
    const std::optional<QString> value = co_await m_store.read(QString::fromLatin1(provisioningKey));
    if (!value)
        co_return std::nullopt;
    bool ok = false;
    const qint64 assetId = value->toLongLong(&ok);
    if (!ok || assetId < 1)
        co_return std::nullopt;
    co_return assetId;
}

QCoro::Task<> KioskIdentity::store(QString token)
{
    const std::optional<QString> previous = co_await m_store.read(QString::fromLatin1(tokenKey));
    if (previous != token)
        co_await m_store.remove(QString::fromLatin1(provisioningKey));
    co_await m_store.write(QString::fromLatin1(tokenKey), token);
    m_kioskMode = true;
}

QCoro::Task<> KioskIdentity::clear(bool keepForReport)
{
    if (keepForReport) {
        const std::optional<QString> previous = co_await m_store.read(QString::fromLatin1(tokenKey));
        if (previous)
            co_await m_store.write(QString::fromLatin1(pendingUnbindReportKey), *previous);
    }
    co_await m_store.remove(QString::fromLatin1(tokenKey));
    co_await m_store.remove(QString::fromLatin1(provisioningKey));
    m_kioskMode = false;
    vnLog(logtag::kiosk,
          QStringLiteral("token cleared (report pending: %1)")
              .arg(keepForReport ? QStringLiteral("true") : QStringLiteral("false")));
}

std::optional<QString> KioskIdentity::tokenFromNavigation(const QUrl& address)
{
    static const QRegularExpression pattern =
        validation::wholeStringPattern(QStringLiteral("/kiosk/([A-Za-z0-9_-]{40,})/"));
    if (!VantorelConfig::isPlatformUrl(address))
        return std::nullopt;
    const QRegularExpressionMatch match = pattern.match(address.path(QUrl::FullyEncoded));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

} // namespace vantorel
