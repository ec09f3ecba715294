/*
 * Collects the tracker values of one asset from up to three platform replies: the profile page
 * that proves whose session it is, the asset's own page, and the IMEI list. fetch() pins the
 * session, then fetchSteps() makes the requests in that order and checks the session again after
 * each reply before using it. All steps share one State, which carries the ids, the caller's
 * interest check and the pinned session. A reply that does not have the expected form fails the
 * whole read, so no partly filled details are returned.
 */
#include "live_map/devices/asset_tracker_api.h"

#include "core/json.h"
#include "core/validation.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/client/page_text.h"
#include "transport/transport_failure.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrlQuery>

#include <exception>

namespace vantorel {

// Held by shared pointer and passed by value into the coroutines, so a read in progress keeps it
// alive after its NativeAssetTrackerApi is gone.
struct NativeAssetTrackerApi::State
{
    QPointer<LiveMapApi> api;
    QUrl origin;
    QString assetId;
    std::optional<QString> websiteUserId;
    std::function<bool()> isActive;
    bool simDetails = false;
    // Set by the first successful session read and compared on later ones, also across several
    // fetch() calls on one object.
    std::optional<QString> pinnedSession;
};

namespace {

using State = NativeAssetTrackerApi::State;
using StatePtr = std::shared_ptr<State>;

constexpr qint64 maxId = 2147483647;
constexpr qsizetype maxValueLength = 600;

LiveMapException failure(QStringView sentence, LiveMapExceptionDetails details = {})
{
    return LiveMapException(sentence.toString(), details);
}

LiveMapException unexpected()
{
    return failure(tracker_text::unexpected);
}

// An empty isActive counts as still wanted; a destroyed client is told with the same sentence as a
// lost interest.
void ensureActive(const State& s)
{
    if ((s.isActive && !s.isActive()) || !s.api)
        throw failure(tracker_text::changed);
}

// Reads the session anew and returns it, pinning it the first time. A different value later means
// that another login took over, and the read must stop.
QCoro::Task<QString> verifySession(StatePtr s)
{
    ensureActive(*s);
    QString value;
    try {
        auto read = s->api->transport().readSession();
        value = co_await read;
    } catch (const TransportFailure& f) {
        // A missing session is no transport error here: value stays empty and leads to the sign-in
        // sentence below.
        if (f.kind() != TransportFailure::Kind::noSession)
            LiveMapApi::raise(f);
    }
    // The caller or the client may have gone during the wait, and that is told before any session
    // problem.
    ensureActive(*s);
    if (value.isEmpty())
        throw failure(tracker_text::signIn, {.needsSignIn = true});
    if (s->pinnedSession && *s->pinnedSession != value)
        throw failure(tracker_text::accountChanged);
    s->pinnedSession = value;
    co_return value;
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    // An absent port reads as -1, so it differs from a written one, even from :443 on https.
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port(-1) == b.port(-1);
}

// Proves that the session belongs to the expected website user: the history frames of the profile
// page must all name one id, and it must be that user's. Frames of another origin or path are
// skipped, because their ids say nothing about this account.
QCoro::Task<> verifyOwner(StatePtr s, QString session)
{
    auto get = s->api->getHtmlWithSession(RequestContext{}, QStringLiteral("/profile/"), session);
    const QString html = co_await get;
    auto check = verifySession(s);
    co_await check;
    const HtmlDocument page = page_text::parsePage(html, tracker_text::unexpected);
    // A set, so that several frames naming the same id count once.
    QSet<QString> ids;
    for (const HtmlElement& frame : page.select(u"iframe[src]")) {
        const QUrl parsed(frame.attributeOr(u"src"), QUrl::StrictMode);
        if (!parsed.isValid())
            continue;
        const QUrl resolved = s->origin.resolved(parsed);
        if (!sameOrigin(resolved, s->origin) || !resolved.userInfo().isEmpty()
            || resolved.path() != u"/website-user-history/")
            continue;
        const QStringList values =
            QUrlQuery(resolved).allQueryItemValues(QStringLiteral("website_user_id"), QUrl::FullyDecoded);
        // A history frame whose id is absent, repeated or malformed fails the read instead of
        // being skipped, since the owner could no longer be told for certain.
        if (values.size() != 1 || !validation::isEntityId(values.first(), maxId))
            throw unexpected();
        ids.insert(values.first());
    }
    // No history frame at all, or two different ids, also counts as a changed account.
    if (ids.size() != 1 || *ids.begin() != s->websiteUserId)
        throw failure(tracker_text::accountChanged);
}

/// The one labelled value of the asset's serial block, or none.
std::optional<QString> field(const HtmlElement& asset, const QString& label)
{
    std::optional<QString> found;
    for (const HtmlElement& span : asset.select(u".ac2-asset__serial span[title]")) {
        if (span.attributeOr(u"title") != label)
            continue;
        // Two spans with the same title leave it open which value is right, so neither is taken.
        if (found)
            throw unexpected();
        found = NativeAssetTrackerApi::pageText(span.textContent());
    }
    return found;
}

// Checks the IMEI list's reply for one asset against itself: the field asked for, a total of 1,
// and at most one value. Returns empty text when the platform reports the IMEI as missing.
QString imeiOf(const Json& reply)
{
    if (!reply.is_object())
        throw unexpected();
    const Json* fieldName = jsonMember(reply, "field");
    const Json* total = jsonMember(reply, "total");
    const Json* missing = jsonMember(reply, "missing");
    const Json* values = jsonMember(reply, "values");
    if (!fieldName || !fieldName->is_string() || fieldName->get<std::string>() != "imei" || !total
        || !total->is_number_integer() || total->get<qint64>() != 1 || !missing || !missing->is_number_integer()
        || !values || !values->is_array() || values->size() > 1)
        throw unexpected();
    for (const Json& value : *values)
        if (!value.is_string())
            throw unexpected();
    // One value requires missing to be 0, and an empty list requires it to be 1; other pairs
    // contradict themselves.
    if (missing->get<qint64>() != 1 - qint64(values->size()))
        throw unexpected();
    if (values->empty())
        return QString();
    const QString imei = NativeAssetTrackerApi::pageText(jsonQString(values->at(0).get<std::string>()));
    // A placeholder such as "n/a" becomes empty text in pageText(), which contradicts a reply that
    // counted the value as present.
    if (imei.isEmpty())
        throw unexpected();
    return imei;
}

// Runs the requests one after another under the same session. The owner check comes first, so that
// no asset page is asked for under the wrong account; it is left out when no website user id was
// given.
QCoro::Task<AssetTrackerDetails> fetchSteps(StatePtr s, QString session)
{
    if (s->websiteUserId) {
        auto owner = verifyOwner(s, session);
        co_await owner;
        auto check = verifySession(s);
        co_await check;
    }
    auto get = s->api->getHtmlWithSession(RequestContext{}, QStringLiteral("/asset-control-2/asset-detail/"), session,
                                          {{QStringLiteral("asset_id"), s->assetId}});
    const QString html = co_await get;
    auto afterPage = verifySession(s);
    co_await afterPage;
    const HtmlDocument page = page_text::parsePage(html, tracker_text::unexpected);
    const QList<HtmlElement> assets = page.select(u".ac2-asset");
    // Exactly one asset block with this very id is accepted, so that the values cannot come from a
    // neighbour on the page.
    if (assets.size() != 1 || assets.first().attributeOr(u"data-asset-id") != s->assetId)
        throw unexpected();
    const HtmlElement asset = assets.first();
    AssetTrackerDetails details;
    details.serialNumber = field(asset, QStringLiteral("Tracker serial number")).value_or(QString());
    details.trackerType = field(asset, QStringLiteral("Tracker type")).value_or(QString());
    if (s->simDetails) {
        details.simIccid = field(asset, QStringLiteral("SIM ICCID")).value_or(QString());
        details.simPhoneNumber = field(asset, QStringLiteral("SIM phone number")).value_or(QString());
    }
    // One matching button is enough; its onclick must name this asset.
    for (const HtmlElement& button : asset.select(u".ac2-asset__hotbar button.ac2-hot[onclick]"))
        if (NativeAssetTrackerApi::opensShare(button.attributeOr(u"onclick"), s->assetId))
            details.shareAvailable = true;

    auto list = s->api->getJsonWithSession(RequestContext{}, QStringLiteral("/asset-control-2/copy-list/"), session,
                                           {{QStringLiteral("scope"), QStringLiteral("asset")},
                                            {QStringLiteral("id"), s->assetId},
                                            {QStringLiteral("status"), QStringLiteral("all")},
                                            {QStringLiteral("field"), QStringLiteral("imei")}});
    const Json reply = co_await list;
    auto afterList = verifySession(s);
    co_await afterList;
    details.imei = imeiOf(reply);
    co_return details;
}

} // namespace

NativeAssetTrackerApi::NativeAssetTrackerApi(LiveMapApi& api, const LiveMapAsset& asset,
                                             std::optional<QString> expectedWebsiteUserId,
                                             std::function<bool()> isActive, bool simDetails)
    : m_state(std::make_shared<State>())
{
    const QString assetId = asset.assetId();
    // Both ids are checked before the state is filled, so a constructed object holds ids fit for
    // the requests and for comparing with the page.
    if (!validation::isEntityId(assetId, maxId)
        || (expectedWebsiteUserId && !validation::isEntityId(*expectedWebsiteUserId, maxId)))
        throw LiveMapArgumentError(QStringLiteral("asset"), tracker_text::invalidArguments.toString());
    m_state->api = &api;
    m_state->origin = api.origin();
    m_state->assetId = assetId;
    m_state->websiteUserId = std::move(expectedWebsiteUserId);
    m_state->isActive = std::move(isActive);
    m_state->simDetails = simDetails;
}

QCoro::Task<AssetTrackerDetails> NativeAssetTrackerApi::fetch()
{
    const StatePtr s = m_state;
    auto first = verifySession(s);
    const QString session = co_await first;
    std::exception_ptr failed;
    try {
        auto steps = fetchSteps(s, session);
        co_return co_await steps;
    } catch (...) {
        // A catch handler cannot contain co_await, so the failure is stored and the session is
        // checked again outside the handler.
        failed = std::current_exception();
    }
    // A change of account or of the caller's interest is told by its own sentence.
    auto recheck = verifySession(s);
    co_await recheck;
    std::rethrow_exception(failed);
}

// Control characters turn into spaces first, so the collapsing step also takes them; the length is
// measured on the collapsed text. For example, "  N/A " gives empty text and "AB   12" gives "AB
// 12".
QString NativeAssetTrackerApi::pageText(const QString& text)
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    QString out = validation::controlCharactersAsSpaces(text);
    out.replace(spaces, QStringLiteral(" "));
    out = out.trimmed();
    if (out.size() > maxValueLength)
        throw unexpected();
    const QString lower = out.toLower();
    if (lower == u"n/a" || lower == u"none" || lower == u"no iccid" || lower == u"no number")
        return QString();
    return out;
}

// For asset 12, ac2OpenShare('12', this) matches; ac2OpenShare('123', this) does not, nor does an
// id opened with one kind of quote and closed with the other. The call must stand at the start of
// the handler.
bool NativeAssetTrackerApi::opensShare(const QString& onclick, const QString& assetId)
{
    if (!validation::isEntityId(assetId))
        return false;
    // The id sits between matching quotes, so a longer id never passes for this one.
    const QRegularExpression call(QStringLiteral("\\A\\s*ac2OpenShare\\(\\s*(['\"])") + QRegularExpression::escape(assetId)
                                  + QStringLiteral("\\1\\s*,"));
    return call.match(onclick).hasMatch();
}

} // namespace vantorel
