#include "webview/ai_sidebar_access.h"

#include "config.h"
#include "core/json.h"
#include "transport/request_context.h"
#include "transport/transport_failure.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrlQuery>

namespace vantorel {
namespace {

// The body as text by its declared charset, strictly; none when it is not valid text.
std::optional<QByteArray> utf8Body(const QByteArray& body, const QByteArray& contentType)
{
    static const QRegularExpression charsetPattern(QStringLiteral(";\\s*charset\\s*=\\s*\"?([A-Za-z0-9._-]+)\"?"),
                                                   QRegularExpression::CaseInsensitiveOption);
    const QString charset = charsetPattern.match(QString::fromLatin1(contentType)).captured(1).toLower();
    if (charset.isEmpty() || charset == QLatin1String("utf-8") || charset == QLatin1String("utf8")) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(body);
        if (decoder.hasError())
            return std::nullopt;
        return text.toUtf8();
    }
    if (charset == QLatin1String("iso-8859-1") || charset == QLatin1String("latin-1")
        || charset == QLatin1String("latin1"))
        return QString::fromLatin1(body).toUtf8();
    for (const char c : body)
        if (static_cast<unsigned char>(c) > 0x7f)
            return std::nullopt;
    return body;
}

} // namespace

AiSidebarAccessService::AiSidebarAccessService(QUrl origin, PlatformTransport::SessionReader readSessionCookie,
                                               Clock& clock, QNetworkAccessManager* network)
    : m_origin(std::move(origin))
    , m_readSessionCookie(readSessionCookie)
    , m_client(std::make_unique<PlatformTransport>(m_origin, std::move(readSessionCookie), clock, network))
{ }

AiSidebarAccessService::~AiSidebarAccessService()
{
    dispose();
}

void AiSidebarAccessService::dispose()
{
    if (*m_closed)
        return;
    *m_closed = true;
    m_client->close();
}

std::optional<bool> AiSidebarAccessService::answerFor(int status, const QByteArray& body, const QByteArray& contentType)
{
    if (status == 200) {
        const std::optional<QByteArray> text = utf8Body(body, contentType);
        if (!text)
            return false;
        Json document;
        try {
            document = decodeJson(*text);
        } catch (const std::exception&) {
            return false;
        }
        const Json* sessions = document.is_object() ? jsonMember(document, "sessions") : nullptr;
        return sessions && sessions->is_array();
    }
    if ((status >= 300 && status <= 399) || status == 401 || status == 403 || status == 404 || status == 405)
        return false;
    return std::nullopt;
}

QCoro::Task<std::optional<bool>> AiSidebarAccessService::checkAvailable(QString expectedCookie)
{
    const std::shared_ptr<bool> closed = m_closed;
    if (*closed)
        co_return std::nullopt;
    if (!VantorelConfig::isAllowedPlatformOrigin(m_origin) || !VantorelConfig::isPlatformUrl(m_origin)
        || m_origin.host().isEmpty() || !m_origin.userInfo().isEmpty())
        co_return false;
    std::optional<QString> cookie;
    try {
        auto reading = m_readSessionCookie();
        cookie = co_await reading;
    } catch (...) {
        cookie.reset();
    }
    if (*closed || !cookie || cookie->isEmpty() || *cookie != expectedCookie)
        co_return false;

    QUrl url = m_origin.resolved(QUrl(QStringLiteral("/aichat/sessions/")));
    url.setQuery(QStringLiteral("agent=fleet"));
    PlatformTransport::Request request;
    request.url = url;
    request.accept = "application/json";
    request.session = *cookie;
    request.noStore = true;
    request.headTimeout = timeout;
    request.bodyTimeout = std::nullopt;
    request.accepts = [](const TransportReply&) { return true; };
    TransportReply reply;
    try {
        auto sending = m_client->send(RequestContext(), std::move(request));
        reply = co_await sending;
    } catch (const TransportFailure& failure) {
        // 401 and a redirect to the sign-in page arrive as failures with their status.
        if (*closed || failure.stage() != TransportFailure::Stage::reply || !failure.statusCode())
            co_return std::nullopt;
        reply = failure.reply();
        reply.statusCode = *failure.statusCode();
    } catch (...) {
        co_return std::nullopt;
    }
    if (*closed)
        co_return std::nullopt;
    std::optional<QString> after;
    try {
        auto rereading = m_readSessionCookie();
        after = co_await rereading;
    } catch (...) {
        co_return std::nullopt;
    }
    if (*closed || after != cookie)
        co_return std::nullopt;
    co_return answerFor(reply.statusCode, reply.body, reply.header("content-type").value_or(QByteArray()));
}

} // namespace vantorel
