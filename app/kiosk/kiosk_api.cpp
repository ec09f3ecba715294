/*
 * Asks the platform's kiosk pages for a screen's state and for its provisioning bundle. Both calls
 * take the same path: the token is checked, kioskRequest builds the request, a KioskDeadline
 * starts, the transport fetches, and the body passes through kioskReplyUtf8 and the JSON decoder.
 * The caller gets either a full answer or none. status drops the reason for a none, while
 * provision logs it in words that leave the token out.
 */
#include "kiosk/kiosk_api.h"

#include "config.h"
#include "core/clock.h"
#include "core/debug_log.h"
#include "core/json.h"
#include "prestart/api/api_client.h"
#include "transport/platform_transport.h"

#include <QRegularExpression>

#include <stdexcept>

namespace vantorel {

namespace {

// The kiosk pages answer a few hundred bytes.
constexpr qint64 kioskReplyMaxBytes = qint64(64) << 10;

// The session source the constructor hands to the transport. It answers none at once, because
// these pages are asked with the kiosk token alone.
QCoro::Task<std::optional<QString>> kioskPagesHaveNoSession()
{
    co_return std::nullopt;
}

/// A token goes into a path and a cookie: only the characters a start page's token has.
bool isUsableKioskToken(const QString& token)
{
    // Anchored, so the whole token must fit: "ab/c" and "ab;c" are refused, and so is an empty
    // token because of the "+".
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]+")));
    return pattern.match(token).hasMatch();
}

/// The body as UTF-8 by its declared charset (JSON's own UTF-8 when none is declared).
QByteArray kioskReplyUtf8(const TransportReply& reply)
{
    // Lowercased first, so the names below need one spelling: `application/json; charset="UTF-8"`
    // is captured as utf-8, without its quotes.
    const QByteArray contentType = reply.header("content-type").value_or(QByteArray()).toLower();
    static const QRegularExpression charsetPattern(QStringLiteral("(?:^|;)\\s*charset\\s*=\\s*\"?([^\";\\s]+)"));
    const QRegularExpressionMatch match = charsetPattern.match(QString::fromLatin1(contentType));
    const QString charset = match.hasMatch() ? match.captured(1) : QStringLiteral("utf-8");
    if (charset == u"utf-8" || charset == u"utf8" || charset == u"us-ascii")
        return reply.body;
    // Latin-1 bytes are written out again as UTF-8 for the decoder: the byte E9 becomes C3 A9.
    if (charset == u"iso-8859-1" || charset == u"latin1")
        return QString::fromLatin1(reply.body).toUtf8();
    // kioskFailureText passes this text on to the log, so it must not quote the reply.
    throw std::invalid_argument("the reply's charset is not one the app reads");
}

/// Cancels the request it is handed to once the time limit has passed on `clock`.
class KioskDeadline
{
public:
    // The time runs from construction, so create it right before the fetch. The slot holds a copy
    // of the trigger, and passed() relies on the copies sharing one fired state.
    explicit KioskDeadline(Clock& clock)
        : m_timer(clock.createTimer(nullptr))
    {
        m_timer->setSingleShot(true);
        QObject::connect(m_timer.get(), &Timer::timeout, [trigger = m_trigger] { trigger.fire(); });
        m_timer->start(std::chrono::duration_cast<std::chrono::milliseconds>(KioskApi::timeLimit));
    }

    RequestContext context() const { return RequestContext{}.withAbortTrigger(m_trigger); }
    bool passed() const { return m_trigger.isFired(); }

private:
    AbortTrigger m_trigger;
    std::unique_ptr<Timer> m_timer;
};

// What both requests have in common. The body gets no time limit of its own, so a caller must pass
// a KioskDeadline's context to bound the whole exchange.
PlatformTransport::Request kioskRequest(QByteArray method, const QString& path)
{
    PlatformTransport::Request request;
    request.method = std::move(method);
    request.url = QUrl(VantorelConfig::platformOrigin() + path);
    request.accept = "application/json";
    request.headTimeout = KioskApi::timeLimit;
    request.bodyTimeout.reset();
    request.maxBodyBytes = kioskReplyMaxBytes;
    return request;
}

/// What went wrong, in words that never hold the address (and so the token).
QString kioskFailureText(const std::exception& failure, const KioskDeadline& deadline)
{
    // The deadline is asked before the kind of failure, so an abort it caused reads as a timeout
    // whatever exception it surfaces as.
    const auto* transport = dynamic_cast<const TransportFailure*>(&failure);
    if (deadline.passed() || (transport && transport->kind() == TransportFailure::Kind::timedOut))
        return QStringLiteral("no answer within %1 seconds").arg(KioskApi::timeLimit.count());
    if (transport)
        return handsetTransportFailureText(*transport);
    if (dynamic_cast<const JsonDecodeError*>(&failure))
        return QStringLiteral("the reply is not JSON");
    // These come from kioskReplyUtf8 or KioskProvisioning::fromJson, whose texts name a charset
    // problem or a member but hold no value from the reply.
    if (dynamic_cast<const std::invalid_argument*>(&failure))
        return QString::fromUtf8(failure.what());
    return QStringLiteral("the request failed");
}

} // namespace

// A given clock is kept by reference and must outlive the client. m_clock is declared before
// m_transport, which is built with it.
KioskApi::KioskApi(QNetworkAccessManager* network, Clock* clock)
    : m_clock(clock ? *clock : Clock::system())
    , m_transport(std::make_unique<PlatformTransport>(
          QUrl(VantorelConfig::platformOrigin()), [] { return kioskPagesHaveNoSession(); }, m_clock, network))
{ }

// Defined here because the header only declares PlatformTransport, and deleting it needs the full
// type.
KioskApi::~KioskApi() = default;

QCoro::Task<std::optional<KioskStatus>> KioskApi::status(QString token)
{
    if (!isUsableKioskToken(token))
        co_return std::nullopt;
    PlatformTransport::Request request = kioskRequest("GET", QStringLiteral("/kiosk/state/"));
    request.headers.emplaceBack("Cookie", "vn_kiosk=" + token.toUtf8());
    const KioskDeadline deadline(m_clock);
    try {
        auto fetched = m_transport->fetch(deadline.context(), std::move(request));
        const TransportReply reply = co_await fetched;
        // The one answer that means retired. A timeout, another status or an unreadable body gives
        // none, so a failure is not taken for retirement.
        if (reply.statusCode == 410)
            co_return KioskStatus{true, std::nullopt};
        if (reply.statusCode != 200)
            co_return std::nullopt;
        const Json body = decodeJson(kioskReplyUtf8(reply));
        const Json* ok = jsonMember(body, "ok");
        const Json* asset = jsonMember(body, "asset_id");
        // "asset_id" must be present even when null: {"ok": true} alone gives none, as does an
        // "ok" that is not a boolean.
        if (!ok || jsonBool(*ok) != true || !asset)
            co_return std::nullopt;
        if (asset->is_null())
            co_return KioskStatus{false, std::nullopt};
        const std::optional<qint64> assetId = jsonInt64(*asset);
        // An asset id of 7 is accepted, while 0 or a negative one makes the whole answer none.
        if (!assetId || *assetId < 1)
            co_return std::nullopt;
        co_return KioskStatus{false, assetId};
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<KioskProvisioning>> KioskApi::provision(QString token)
{
    if (!isUsableKioskToken(token)) {
        vnLog(logtag::kiosk, QStringLiteral("provision failed: the kiosk token cannot go into an address"));
        co_return std::nullopt;
    }
    PlatformTransport::Request request =
        kioskRequest("POST", QStringLiteral("/kiosk/") + token + QStringLiteral("/provision/"));
    // Each answer issues the screen's credential: a dropped connection must not ask twice.
    request.sendOnce = true;
    const KioskDeadline deadline(m_clock);
    try {
        auto fetched = m_transport->fetch(deadline.context(), std::move(request));
        const TransportReply reply = co_await fetched;
        if (reply.statusCode != 200) {
            vnLog(logtag::kiosk, QStringLiteral("provision refused %1").arg(reply.statusCode));
            co_return std::nullopt;
        }
        // fromJson throws on a bundle it refuses. The catch below turns that into a log line and
        // none.
        co_return KioskProvisioning::fromJson(decodeJson(kioskReplyUtf8(reply)));
    } catch (const std::exception& failure) {
        vnLog(logtag::kiosk, QStringLiteral("provision failed: %1").arg(kioskFailureText(failure, deadline)));
        co_return std::nullopt;
    }
}

} // namespace vantorel
