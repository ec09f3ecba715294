#include "saved_tabs/platform_saved_tabs_account_service.h"

#include "config.h"
#include "core/clock.h"
#include "core/json.h"
#include "transport/http_exchange.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringDecoder>

namespace vantorel {

namespace {

const QString signInSentence = QStringLiteral("Sign in to your own account to use saved tabs.");
const QString unconfirmedSentence = QStringLiteral("The platform could not confirm your own account for saved tabs.");

std::optional<QString> decodeBody(const QByteArray& body, const QByteArray& contentType)
{
    static const QRegularExpression charsetPattern(QStringLiteral("charset\\s*=\\s*\"?([A-Za-z0-9._-]+)\"?"),
                                                   QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = charsetPattern.match(QString::fromLatin1(contentType));
    const QString charset = match.hasMatch() ? match.captured(1) : QStringLiteral("latin1");
    QStringDecoder decoder(charset.toUtf8().constData(), QStringDecoder::Flag::Stateless);
    if (!decoder.isValid())
        return std::nullopt;
    const QString text = decoder.decode(body);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

PlatformSavedTabsAccountService::PlatformSavedTabsAccountService(SessionReader readSessionCookie, Clock& clock,
                                                                 QObject* parent)
    : QObject(parent)
    , m_state(std::make_shared<State>())
{
    m_state->readSessionCookie = std::move(readSessionCookie);
    m_state->clock = &clock;
    m_state->origin = QUrl(VantorelConfig::platformOrigin());
    m_state->network = std::make_unique<QNetworkAccessManager>();
}

PlatformSavedTabsAccountService::~PlatformSavedTabsAccountService()
{
    dispose();
}

void PlatformSavedTabsAccountService::dispose()
{
    m_state->closed = true;
    // A running check's reply is aborted with the network; the check then fails as closed.
    m_state->network.reset();
}

std::optional<SavedTabsAccount>
PlatformSavedTabsAccountService::readAccount(const QByteArray& body, const QByteArray& contentType, const QUrl& origin)
{
    const std::optional<QString> text = decodeBody(body, contentType);
    if (!text)
        return std::nullopt;
    Json reply;
    try {
        reply = decodeJson(text->toUtf8());
    } catch (const JsonDecodeError&) {
        return std::nullopt;
    }
    if (!reply.is_object())
        return std::nullopt;
    const Json* id = jsonMember(reply, "website_user_id");
    const Json* name = jsonMember(reply, "name");
    const Json* superuser = jsonMember(reply, "is_superuser");
    const Json* isolated = jsonMember(reply, "is_isolated");
    const Json* email = jsonMember(reply, "email");
    const qint64 userId = id ? jsonInt64(*id).value_or(0) : 0;
    const std::optional<QString> nameText = name ? jsonString(*name) : std::nullopt;
    const std::optional<bool> superFlag = superuser ? jsonBool(*superuser) : std::nullopt;
    const std::optional<bool> isolatedFlag = isolated ? jsonBool(*isolated) : std::nullopt;
    if (userId < 1 || !nameText || nameText->trimmed().isEmpty() || !superFlag || isolatedFlag != false)
        return std::nullopt;
    std::optional<QString> emailText;
    if (email && !email->is_null()) {
        emailText = jsonString(*email);
        if (!emailText)
            return std::nullopt;
    }
    return SavedTabsAccount{origin, userId, nameText->trimmed(), emailText, *superFlag};
}

QCoro::Task<SavedTabsAccount> PlatformSavedTabsAccountService::resolve()
{
    return resolveWith(m_state);
}

QCoro::Task<SavedTabsAccount> PlatformSavedTabsAccountService::resolveWith(std::shared_ptr<State> state)
{
    if (state->closed)
        throw SavedTabsAccountException(QStringLiteral("Saved tabs have closed."));
    if (!VantorelConfig::isAllowedPlatformOrigin(state->origin) || state->origin.host().isEmpty()
        || !state->origin.userInfo().isEmpty())
        throw SavedTabsAccountException(QStringLiteral("The saved tabs platform address is invalid."));

    auto firstRead = state->readSessionCookie();
    const std::optional<QString> session = co_await firstRead;
    if (!session || session->isEmpty() || state->closed)
        throw SavedTabsAccountException(signInSentence);

    QNetworkRequest request(state->origin.resolved(QUrl(QStringLiteral("/app-session/"))));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setSslConfiguration(VantorelConfig::sslConfiguration());
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Cookie", "sessionid=" + session->toUtf8());
    request.setRawHeader("Cache-Control", "no-store");
    HttpExchange exchange(state->network->get(request), *state->clock, std::nullopt, timeout);
    const qint64 startedMs = state->clock->monotonicMs();
    auto head = exchange.waitForHead();
    bool ok = co_await head;
    if (ok) {
        const auto left =
            std::chrono::milliseconds(std::max<qint64>(0, timeout.count() - (state->clock->monotonicMs() - startedMs)));
        auto body = exchange.readBody(left);
        ok = co_await body;
    }
    if (!ok) {
        if (state->closed)
            throw SavedTabsAccountException(QStringLiteral("Your account changed. Open saved tabs again."));
        switch (exchange.failure()) {
        case HttpExchange::Failure::timedOut:
            throw SavedTabsAccountException(
                QStringLiteral("Checking your saved tabs account timed out. Please try again."));
        case HttpExchange::Failure::socket:
            throw SavedTabsAccountException(QStringLiteral("Connect to the platform to open your saved tabs."));
        default:
            throw SavedTabsAccountException(
                QStringLiteral("Could not check your saved tabs account. Please try again."));
        }
    }

    auto secondRead = state->readSessionCookie();
    const std::optional<QString> after = co_await secondRead;
    if (state->closed || after != session)
        throw SavedTabsAccountException(QStringLiteral("Your account changed. Open saved tabs again."));

    const int status = exchange.statusCode();
    if (status >= 300 && status <= 399)
        throw SavedTabsAccountException(signInSentence);
    // The status of a refused session goes with it: callers tell a refusal from a failure to ask.
    if (status == 401 || status == 403)
        throw SavedTabsAccountException(signInSentence, status);
    if (status == 404 || status == 405)
        throw SavedTabsAccountException(QStringLiteral("This platform has not enabled saved tabs yet."), status);
    if (status != 200)
        throw SavedTabsAccountException(QStringLiteral("Could not check your saved tabs account. Please try again."));
    const std::optional<SavedTabsAccount> account =
        readAccount(exchange.body(), exchange.header("content-type"), state->origin);
    if (!account)
        throw SavedTabsAccountException(unconfirmedSentence);
    co_return *account;
}

} // namespace vantorel
