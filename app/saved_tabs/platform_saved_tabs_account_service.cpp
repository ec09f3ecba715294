/*
 * Asks the platform which account owns the web session and turns the reply, or the failure, into
 * an account or a sentence for the person. resolve() hands the shared state to a static coroutine,
 * which checks the origin, sends one request and passes the body to readAccount(); transport
 * failures go through failureOf(). The closed flag in that state is read again after the wait, so
 * a reply that arrives after dispose() is not returned.
 */
#include "saved_tabs/platform_saved_tabs_account_service.h"

#include "config.h"
#include "core/json.h"
#include "transport/platform_transport.h"

#include <QList>
#include <QStringDecoder>

namespace vantorel {

namespace {

const QString signInSentence = QStringLiteral("Sign in to your own account to use saved tabs.");
const QString unconfirmedSentence = QStringLiteral("The platform could not confirm your own account for saved tabs.");
const QString accountChangedSentence = QStringLiteral("Your account changed. Open saved tabs again.");
const QString couldNotCheckSentence = QStringLiteral("Could not check your saved tabs account. Please try again.");

// JSON is UTF-8: a reply that names no charset is read as UTF-8, one that names another is
// read in that charset; bytes that are not valid in it refuse the reply.
std::optional<QString> decodeBody(const QByteArray& body, const QByteArray& contentType)
{
    // For a content type of application/json; charset="utf-8" the loop starts at index 1, past the
    // media type, and strips the quotes to get utf-8. The first charset parameter counts and later
    // ones are ignored.
    QByteArray charset;
    const QList<QByteArray> parameters = contentType.split(';');
    for (qsizetype i = 1; i < parameters.size(); ++i) {
        const QByteArray parameter = parameters[i].trimmed();
        const qsizetype equals = parameter.indexOf('=');
        if (equals < 0 || parameter.left(equals).trimmed().toLower() != "charset")
            continue;
        charset = parameter.mid(equals + 1).trimmed();
        if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
            charset = charset.mid(1, charset.size() - 2);
        break;
    }
    QStringDecoder decoder = charset.isEmpty() ? QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless)
                                               : QStringDecoder(charset.constData(), QStringDecoder::Flag::Stateless);
    // An unknown charset name gives an invalid decoder and refuses the reply; it does not fall
    // back to UTF-8.
    if (!decoder.isValid())
        return std::nullopt;
    // Decoding happens on the conversion to QString, so hasError() is meaningful only after this
    // line.
    const QString text = decoder.decode(body);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

PlatformSavedTabsAccountService::PlatformSavedTabsAccountService(SessionReader readSessionCookie, Clock& clock,
                                                                 QNetworkAccessManager* network, QObject* parent)
    : QObject(parent)
    , m_state(std::make_shared<State>())
{
    // The origin is fixed here for the life of the service and also becomes part of each account
    // it returns.
    m_state->origin = QUrl(VantorelConfig::platformOrigin());
    m_state->transport =
        std::make_unique<PlatformTransport>(m_state->origin, std::move(readSessionCookie), clock, network);
}

PlatformSavedTabsAccountService::~PlatformSavedTabsAccountService()
{
    dispose();
}

void PlatformSavedTabsAccountService::dispose()
{
    // Set before the transport closes, so that a request failing because of the close is already
    // reported as an account change. The destructor comes here again after an explicit dispose().
    m_state->closed = true;
    // A running check is aborted with the transport; it then fails as closed.
    m_state->transport->close();
}

// Reads strictly: a missing or mistyped required field refuses the whole reply, so a partly filled
// account is never returned.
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
    // A missing or unreadable id becomes 0, which the lower bound of 1 below refuses together with
    // negative ids.
    const qint64 userId = id ? jsonInt64(*id).value_or(0) : 0;
    const std::optional<QString> nameText = name ? jsonString(*name) : std::nullopt;
    const std::optional<bool> superFlag = superuser ? jsonBool(*superuser) : std::nullopt;
    const std::optional<bool> isolatedFlag = isolated ? jsonBool(*isolated) : std::nullopt;
    // An empty optional differs from false, so a missing or non-boolean is_isolated is refused
    // just like true; only an explicit false passes. is_superuser has to be present, but either
    // value will do.
    if (userId < 1 || !nameText || nameText->trimmed().isEmpty() || !superFlag || isolatedFlag != false)
        return std::nullopt;
    std::optional<QString> emailText;
    // A missing or null email gives an account without one, while an email of another type, such
    // as a number, refuses the reply.
    if (email && !email->is_null()) {
        emailText = jsonString(*email);
        if (!emailText)
            return std::nullopt;
    }
    return SavedTabsAccount{origin, userId, nameText->trimmed(), emailText, *superFlag};
}

// Picks the sentence by how far the request got. Only a failure at the reply stage leaves the
// switch and is judged by its status.
SavedTabsAccountException PlatformSavedTabsAccountService::failureOf(const State& state,
                                                                     const TransportFailure& failure)
{
    using Kind = TransportFailure::Kind;
    switch (failure.stage()) {
    case TransportFailure::Stage::session:
        return SavedTabsAccountException(signInSentence);
    case TransportFailure::Stage::exchange:
        // Comes before the kinds, because closing the transport is itself what makes a running
        // exchange fail.
        if (state.closed)
            return SavedTabsAccountException(accountChangedSentence);
        if (failure.kind() == Kind::timedOut)
            return SavedTabsAccountException(
                QStringLiteral("Checking your saved tabs account timed out. Please try again."));
        if (failure.kind() == Kind::noConnection)
            return SavedTabsAccountException(QStringLiteral("Connect to the platform to open your saved tabs."));
        return SavedTabsAccountException(couldNotCheckSentence);
    case TransportFailure::Stage::recheck:
        return SavedTabsAccountException(accountChangedSentence);
    case TransportFailure::Stage::reply:
        break;
    }
    if (state.closed)
        return SavedTabsAccountException(accountChangedSentence);
    const int status = failure.reply().statusCode;
    // A redirect such as 302 is taken as a session that is not signed in; unlike 401 and 403, its
    // status is not passed on.
    if (status >= 300 && status <= 399)
        return SavedTabsAccountException(signInSentence);
    // The status of a refused session goes with it: callers tell a refusal from a failure to ask.
    if (status == 401 || status == 403)
        return SavedTabsAccountException(signInSentence, status);
    if (status == 404 || status == 405)
        return SavedTabsAccountException(QStringLiteral("This platform has not enabled saved tabs yet."), status);
    // Everything else, such as 500, gives the general sentence without a status.
    return SavedTabsAccountException(couldNotCheckSentence);
}

QCoro::Task<SavedTabsAccount> PlatformSavedTabsAccountService::resolve()
{
    return resolveWith(m_state);
}

// Static, with the state taken by value, so a check can finish after the service is destroyed
// without touching it.
QCoro::Task<SavedTabsAccount> PlatformSavedTabsAccountService::resolveWith(std::shared_ptr<State> state)
{
    if (state->closed)
        throw SavedTabsAccountException(QStringLiteral("Saved tabs have closed."));
    if (!VantorelConfig::isAllowedPlatformOrigin(state->origin) || state->origin.host().isEmpty()
        || !state->origin.userInfo().isEmpty())
        throw SavedTabsAccountException(QStringLiteral("The saved tabs platform address is invalid."));

    PlatformTransport::Request request;
    request.url = state->origin.resolved(QUrl(QStringLiteral("/app-session/")));
    request.noStore = true;
    // One time-out for the whole check: the body has what the head left.
    request.headTimeout = timeout;
    request.bodyTimeout = std::nullopt;
    // The account's few fields.
    request.maxBodyBytes = qint64(1) << 20;
    TransportReply reply;
    try {
        auto sent = state->transport->send(RequestContext{}, std::move(request));
        reply = co_await sent;
    } catch (const TransportFailure& failure) {
        throw failureOf(*state, failure);
    }
    // The service may close while the reply is on its way; even a good answer is then dropped.
    if (state->closed)
        throw SavedTabsAccountException(accountChangedSentence);
    // Only 200 carries an account, so another status that arrives without a failure, such as 204,
    // is refused before its body is read.
    if (reply.statusCode != 200)
        throw SavedTabsAccountException(couldNotCheckSentence);
    const std::optional<SavedTabsAccount> account =
        readAccount(reply.body, reply.header("content-type").value_or(QByteArray()), state->origin);
    if (!account)
        throw SavedTabsAccountException(unconfirmedSentence);
    co_return *account;
}

} // namespace vantorel
