/*
 * Talks to the platform's asset endpoints on behalf of one website user and returns a typed model
 * once the reply has been held against what was asked. Typed reads and writes check their
 * arguments, then run through guarded, which confirms the session before and after the work and
 * turns platform failures into sentences for the user. Calls share one state object holding the
 * session value, the management token, hierarchy support and any pending bootstrap. A bootstrap
 * has to come before a read with a non-default visibility, because it is where hierarchy support
 * is learned; posts that need the token start one themselves. The tally at the end adds up
 * unfiltered pages into counts per scope when the bootstrap did not bring them.
 */
#include "asset_control/native_asset_control_api.h"

#include "asset_control/asset_control_editor.h"
#include "core/validation.h"
#include "live_map/client/live_map_exception.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <stdexcept>

namespace vantorel {

namespace {

using Flags = AssetControlException::Flags;

// Measured with QString::size after trimming, so in UTF-16 units: a character outside the basic
// plane uses two of the 120.
constexpr int maxSearchLength = 120;
// The largest limit checkedPageRequest accepts, which keeps the number of round trips low: a fleet
// of 250 assets takes three pages of 100, 100 and 50.
constexpr int hierarchyPageSize = 100;

// Ends in a slash, so an asset id can be appended directly; the callers add the slash that closes
// the path.
const QString assetsPath = QStringLiteral("/native-asset-control/assets/");

namespace sentence {
const QString sessionChanged = QStringLiteral("Your session changed or expired. Reopen Asset Control.");
const QString accountChanged = QStringLiteral("Your account changed. Reopen Asset Control.");
const QString serverUpdate = QStringLiteral("A server update is required to use native Asset Control.");
const QString filterUpdate =
    QStringLiteral("A server update is required to filter client, customer and site statuses.");
const QString managementUpdate = QStringLiteral("A server update is required to manage assets natively.");
const QString conflict = QStringLiteral("These asset details changed. Reload the latest details before saving again.");
const QString checkSearch = QStringLiteral("Check the Asset Control search and try again.");
const QString checkDetails = QStringLiteral("Check the asset details and try again. Your changes have been kept.");
const QString readForbidden = QStringLiteral("You do not have permission to view these assets.");
const QString writeForbidden =
    QStringLiteral("You do not have permission for this asset action. Your changes have been kept.");
const QString couldNotLoad = QStringLiteral("Could not load Asset Control. Check your connection and try again.");
// Used for writes that failed without a clear refusal, and for writes whose reply could not be
// read. In both cases the platform may already have applied the change, so the user is told to
// reload rather than to repeat the save.
const QString notConfirmed = QStringLiteral(
    "The save could not be confirmed. Reload the asset before trying again. Your changes have been kept.");
const QString invalidData = QStringLiteral("The server returned invalid asset data. Refresh and try again.");
// The fallback for a 404 when the call brings no sentence of its own.
const QString assetGone = QStringLiteral("This asset is no longer available.");
const QString scopeGone =
    QStringLiteral("This client, customer or site is no longer available. Refresh and choose another scope.");
const QString historyGone = QStringLiteral("This asset or its history is no longer available.");
const QString statsGone = QStringLiteral("This asset or its stats are no longer available.");
const QString hierarchyChanged = QStringLiteral("The asset hierarchy changed. Refresh to update counts.");
} // namespace sentence

// The flags are positional. In the calls below the first goes with a needed server update, the
// second with a session that cannot go on, the third with a changed account or a session read that
// failed for a reason other than sign-in, and the fourth with an edit conflict.
AssetControlException withFlags(const QString& message, Flags flags, std::optional<int> status = std::nullopt)
{
    return AssetControlException(message, flags, status);
}

// Built once on first use. A throw expression copies its operand, so throwing through this
// reference leaves the shared instance as it was.
const AssetControlException& serverUpdate()
{
    static const AssetControlException error(sentence::serverUpdate, Flags{true, false, false, false});
    return error;
}

AssetControlException filterUpdate()
{
    return withFlags(sentence::filterUpdate, Flags{true, false, false, false});
}

// Signals a reply that does not fit the request. Inside guarded the message is dropped in favour
// of a user sentence; the hierarchy tally runs outside guarded, so there the format error reaches
// the caller as it is.
[[noreturn]] void differs(const char* message)
{
    throw AssetControlFormatError(message);
}

// Covers codes 0 to 31 and 127, so tabs and line breaks count while an ordinary space (32) does
// not.
bool hasControlCharacter(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 32 || c.unicode() == 127; });
}

/// The search as sent: no control characters and at most 120 characters once trimmed.
QString checkedSearch(const QString& search)
{
    const QString trimmed = search.trimmed();
    // The control characters are looked for in the untrimmed text, because trimming would remove a
    // line break at either end. " pump " is sent as "pump", but "pump" followed by a newline is
    // refused.
    if (hasControlCharacter(search) || trimmed.size() > maxSearchLength)
        throw AssetControlArgumentError(QStringLiteral("search"),
                                        QStringLiteral("The Asset Control search is invalid or too long."));
    return trimmed;
}

/// The scope read again from its type and id, so that a node made elsewhere passes the reader.
AssetControlScope checkedScope(const AssetControlScope& scope)
{
    Json json{{"type", scope.type().toStdString()}};
    // A scope without an id leaves the member out instead of sending null.
    if (scope.id())
        json["id"] = scope.id()->toStdString();
    return AssetControlScope::fromJson(json);
}

void addScope(LiveMapQueryItems& query, const AssetControlScope& scope)
{
    query.append({QStringLiteral("scope"), scope.type()});
    if (scope.id())
        query.append({QStringLiteral("id"), *scope.id()});
}

// Builds the query shared by the summary and category reads; pages use pageQuery, which adds a
// cursor and a limit. Its checks run before anything is sent.
LiveMapQueryItems filterQuery(const AssetControlScope& scope, const QString& search, AssetControlStatus status,
                              const std::optional<QString>& category)
{
    // Called for its checks alone: the query below uses the scope as it was given. The category
    // check further down works the same way.
    checkedScope(scope);
    const QString trimmed = checkedSearch(search);
    if (category)
        assetControlCategoryFilter(*category);
    LiveMapQueryItems query;
    addScope(query, scope);
    if (!trimmed.isEmpty())
        query.append({QStringLiteral("q"), trimmed});
    // The status is sent even when it is "all", whereas an empty search and a missing category are
    // left out.
    query.append({QStringLiteral("status"), assetControlStatusWire(status)});
    if (category)
        query.append({QStringLiteral("category"), *category});
    return query;
}

QStringList idsOf(const QList<AssetControlRevision>& revisions)
{
    QStringList ids;
    for (const AssetControlRevision& revision : revisions)
        ids.append(revision.assetId);
    return ids;
}

// Compares as sets, because the platform need not answer in the order of the request: [b, a]
// matches [a, b].
bool sameIds(const QStringList& a, const QStringList& b)
{
    return QSet<QString>(a.cbegin(), a.cend()) == QSet<QString>(b.cbegin(), b.cend());
}

/// The selection of a bulk call as sent: 1 to 100 distinct assets.
Json bulkAssets(const QList<AssetControlRevision>& revisions)
{
    const QStringList ids = idsOf(revisions);
    // Duplicates show as a set smaller than the list: ids a, b, a give a list of 3 and a set of 2,
    // which is refused. Distinct ids matter later too, since the replies are compared with
    // sameIds, which cannot see repeats.
    if (ids.isEmpty() || ids.size() > assetControlMaxBulkAssets || QSet<QString>(ids.cbegin(), ids.cend()).size() != ids.size())
        throw AssetControlArgumentError(QStringLiteral("revisions"),
                                        QStringLiteral("Choose between 1 and 100 distinct assets."));
    Json list = Json::array();
    for (const AssetControlRevision& revision : revisions)
        list.push_back(revision.toJson());
    return list;
}

// Tells whether an asset belongs under a scope. The comparison is between optionals, so an asset
// without a client does not match a client scope that has an id. A scope type other than the three
// tested accepts every asset.
bool isItemInside(const AssetControlAsset& item, const AssetControlScope& scope)
{
    const std::optional<QString>& id = scope.id();
    if (scope.type() == u"client")
        return item.clientId == id;
    if (scope.type() == u"customer")
        return item.customerId == id;
    if (scope.type() == u"site")
        return item.siteId == id;
    return true;
}

bool hasCategory(const AssetControlAsset& item, const QString& category)
{
    if (category == u"all")
        return true;
    // An absent category list and an empty one both count as uncategorised.
    if (category == u"uncategorised")
        return !item.categories || item.categories->isEmpty();
    return item.categories
        && std::any_of(item.categories->cbegin(), item.categories->cend(),
                       [&](const AssetControlCategory& c) { return c.id == category; });
}

/// What a page request asked for, to hold its reply against.
struct PageRequest
{
    AssetControlScope scope;
    // Held trimmed, because checkPage compares the query echoed in the reply with exactly this
    // text.
    QString query;
    AssetControlStatus status = AssetControlStatus::all;
    // Empty for the first page.
    std::optional<QString> cursor;
    int limit = 50;
    /// Sort and category of the extended form.
    std::optional<std::pair<QString, QString>> order;
};

// Holds a page against its request: first the echoed scope and filters, then the arithmetic of the
// counts, then each asset. One mismatch rejects the whole page, so a caller never shows part of a
// wrong reply.
void checkPage(const AssetControlPage& page, const PageRequest& asked)
{
    const auto fail = [] { differs("The asset response scope differs."); };
    if (!(page.scope == asked.scope) || page.query != asked.query || page.status != asked.status)
        fail();
    // Sort and category are compared only for the extended form; the plain list does not send
    // them, so it has nothing to hold them against.
    if (asked.order && (page.sort != asked.order->first || page.category != asked.order->second))
        fail();
    const qint64 items = page.items.size();
    // A status missing from the counts reads as -1, which is below even an empty page's 0 items
    // and therefore fails the next check.
    const qint64 ofStatus = page.counts.value(asked.status, -1);
    if (items > asked.limit || ofStatus < items)
        fail();
    // The search and category can only narrow the status count. With 50 items on the page and 130
    // assets of the status, a total of 70 passes, while 40 or 140 is refused.
    if (page.totalMatching && (*page.totalMatching < items || *page.totalMatching > ofStatus))
        fail();
    // A next cursor must lead somewhere new. A page with no items, or one that points back to the
    // cursor just asked for, would make a caller that follows cursors loop without progress.
    if (page.nextCursor && (page.items.isEmpty() || page.nextCursor == asked.cursor))
        fail();
    for (const AssetControlAsset& item : page.items) {
        if (!isItemInside(item, asked.scope))
            fail();
        // Skipped for "all", which is a filter value and would match no single asset's own status.
        if (asked.status != AssetControlStatus::all && item.status != asked.status)
            fail();
        if (asked.order && !hasCategory(item, asked.order->second))
            fail();
    }
}

LiveMapQueryItems pageQuery(const PageRequest& asked)
{
    LiveMapQueryItems query;
    addScope(query, asked.scope);
    if (!asked.query.isEmpty())
        query.append({QStringLiteral("q"), asked.query});
    query.append({QStringLiteral("status"), assetControlStatusWire(asked.status)});
    if (asked.cursor)
        query.append({QStringLiteral("cursor"), *asked.cursor});
    query.append({QStringLiteral("limit"), QString::number(asked.limit)});
    if (asked.order) {
        query.append({QStringLiteral("sort"), asked.order->first});
        query.append({QStringLiteral("category"), asked.order->second});
    }
    return query;
}

PageRequest checkedPageRequest(const AssetControlScope& scope, const QString& search, AssetControlStatus status,
                               const std::optional<QString>& cursor, int limit)
{
    // The cursor and limit are stored first and checked just below; the request leaves this
    // function only if both pass. The order stays empty here and is filled in by listFiltered.
    PageRequest asked{checkedScope(scope), checkedSearch(search), status, cursor, limit, std::nullopt};
    if (limit < 1 || limit > assetControlMaxBulkAssets)
        throw AssetControlArgumentError(QStringLiteral("limit"), QStringLiteral("Must be between 1 and 100."));
    if (cursor)
        assetControlCursor(*cursor);
    return asked;
}

// A token is exactly 32 or exactly 64 letters and digits; one of 40 characters does not match.
// readBootstrap applies this before the token is kept for use in later posts.
const QRegularExpression& csrfForm()
{
    static const QRegularExpression form =
        validation::wholeStringPattern(QStringLiteral("[A-Za-z0-9]{32}|[A-Za-z0-9]{64}"));
    return form;
}

// QMap iterates in ascending key order, so the same options give the same query whatever order
// they were inserted in.
LiveMapQueryItems items(const QMap<QString, QString>& map)
{
    LiveMapQueryItems list;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        list.append({it.key(), it.value()});
    return list;
}

LiveMapQueryItems statsQuery(const QString& assetId)
{
    return {{QStringLiteral("scope"), QStringLiteral("asset")}, {QStringLiteral("id"), assetId}};
}

} // namespace

// The message goes to the base class for what(), while the name says which argument was refused.
AssetControlArgumentError::AssetControlArgumentError(QString name, const QString& message)
    : std::invalid_argument(message.toStdString())
    , m_name(std::move(name))
{ }

// The state is held by shared pointer and each running call keeps its own copy, so a call still
// suspended when this object is destroyed finds its state intact.
NativeAssetControlApi::NativeAssetControlApi(std::unique_ptr<LiveMapApi> client, QString websiteUserId)
    : m_state(std::make_shared<State>())
{
    // Thrown from the constructor, so the destructor does not run for such an object. That matters
    // because close() uses the client without testing it for null.
    if (!client)
        throw std::invalid_argument("Asset control needs a platform client.");
    m_state->websiteUserId = assetControlId(websiteUserId);
    m_state->client = std::move(client);
}

NativeAssetControlApi::~NativeAssetControlApi()
{
    close();
}

// Forgets the token, the session and the pending bootstrap before closing the client. The state
// object itself stays, since suspended calls may still hold it; managementCsrf copes with finding
// the token gone after its wait.
void NativeAssetControlApi::close()
{
    m_state->csrf.clear();
    m_state->pendingBootstrap.reset();
    m_state->session.reset();
    m_state->client->close();
}

bool NativeAssetControlApi::isClosed() const
{
    return m_state->client->isClosed();
}

// ---- the call wrapper ----------------------------------------------------------------------

AssetControlException NativeAssetControlApi::translate(const LiveMapException& error, const Call& call)
{
    const std::optional<int> status = error.statusCode();
    // Tested before the status codes: a lost sign-in explains the failure better than the code
    // that came with it.
    if (error.needsSignIn())
        return withFlags(sentence::sessionChanged, Flags{false, true, false, false}, status);
    // At an endpoint whose path names no single asset, a 404 means the platform lacks the
    // endpoint. For calls not marked endpointLevel the same 404 falls through to the "no longer
    // available" sentences below.
    if (status == 405 || status == 501 || (status == 404 && call.endpointLevel))
        return withFlags(sentence::serverUpdate, Flags{true, false, false, false}, status);
    if (status == 409)
        return withFlags(sentence::conflict, Flags{false, false, false, true}, status);
    if (status == 400 || status == 422)
        return withFlags(call.write ? sentence::checkDetails : sentence::checkSearch, Flags{}, status);
    if (status == 403)
        return withFlags(call.write ? sentence::writeForbidden : sentence::readForbidden, Flags{}, status);
    if (status == 404)
        return withFlags(call.notFound.isEmpty() ? sentence::assetGone : call.notFound, Flags{}, status);
    // The rest lands here, including failures without a status code such as a dropped connection.
    // A write is reported as unconfirmed because the request may have arrived before the failure.
    return withFlags(call.write ? sentence::notConfirmed : sentence::couldNotLoad, Flags{}, status);
}

// Runs one piece of work between two session checks. The work is taken by value and so lives in
// this coroutine's frame; the lambdas passed in are often coroutines themselves, and their
// captures stay valid only as long as that stored function does.
template <typename T>
QCoro::Task<T> NativeAssetControlApi::guarded(StatePtr state, Call call, std::function<QCoro::Task<T>()> work)
{
    auto before = verify(state);
    // The first check also records the session value, which the work then reads from the state to
    // send along. A session that has already changed stops the call before any request goes out.
    co_await before;
    std::optional<T> result;
    // The outcome is only noted in the handlers, because C++ does not allow co_await inside a
    // catch block and the second check has to be awaited first. An exception of a type not caught
    // here leaves at once and skips that check.
    bool unreadable = false;
    std::optional<LiveMapException> platform;
    try {
        auto running = work();
        result.emplace(co_await running);
    } catch (const AssetControlFormatError&) {
        unreadable = true;
    } catch (const LiveMapFormatError&) {
        unreadable = true;
    } catch (const LiveMapException& error) {
        platform = error;
    }
    // A lost or changed session wins over whatever else went wrong.
    auto after = verify(state);
    co_await after;
    // A write with an unreadable reply may still have been carried out, so it is reported as
    // unconfirmed and not as invalid data.
    if (unreadable)
        throw withFlags(call.write ? sentence::notConfirmed : sentence::invalidData, Flags{});
    // Translated only now, so that the sentence for a changed session is preferred to, say, the
    // one for a 403 that the change caused.
    if (platform)
        throw translate(*platform, call);
    co_return std::move(*result);
}

QCoro::Task<> NativeAssetControlApi::verifyAccount()
{
    return verify(m_state);
}

// Reads the current session and compares it with the one remembered. The first successful check
// sets the reference; later ones must see the same value until close() forgets it.
QCoro::Task<> NativeAssetControlApi::verify(StatePtr state)
{
    QString value;
    std::optional<bool> failedWithSignIn;
    try {
        auto read = state->client->readSession();
        value = co_await read;
    } catch (const LiveMapException& error) {
        failedWithSignIn = error.needsSignIn();
    }
    // A failed read counts as a session that cannot be relied on. The third flag is set when the
    // failure was not about signing in.
    if (failedWithSignIn)
        throw withFlags(sentence::sessionChanged, Flags{false, true, !*failedWithSignIn, false});
    if (value.isEmpty())
        throw withFlags(sentence::sessionChanged, Flags{false, true, false, false});
    // Nothing is overwritten on a mismatch, so the calls that follow keep failing instead of
    // carrying on under the other account.
    if (state->session && *state->session != value)
        throw withFlags(sentence::accountChanged, Flags{false, true, true, false});
    state->session = value;
}

// Checks the two members shared by the JSON replies read here. The version comes first, since the
// meaning of the rest depends on it; the user id then ties the reply to the account this object
// was made for.
void NativeAssetControlApi::checkEnvelope(const State& state, const Json& reply)
{
    const Json* version = jsonMember(reply, "version");
    // The version has to be the integer 1. A string "1" or a floating-point 1.0 is refused as an
    // unsupported server.
    if (!version || !version->is_number_integer() || version->get<qint64>() != 1)
        throw serverUpdate();
    const Json* user = jsonMember(reply, "website_user_id");
    if (!user || !user->is_string() || jsonQString(user->get_ref<const std::string&>()) != state.websiteUserId)
        throw withFlags(sentence::accountChanged, Flags{false, true, true, false});
}

// Expects to run inside guarded, whose first check has filled in the session; without one, an
// empty session string would be sent.
QCoro::Task<Json> NativeAssetControlApi::getChecked(StatePtr state, QString path, LiveMapQueryItems query)
{
    auto sent =
        state->client->getJsonWithSession(RequestContext{}, path, state->session.value_or(QString()), std::move(query));
    Json reply = co_await sent;
    checkEnvelope(*state, reply);
    co_return reply;
}

QCoro::Task<Json> NativeAssetControlApi::postChecked(StatePtr state, QString path, Json body)
{
    // The token is fetched first because that may take a whole bootstrap with its own session
    // checks. The session is read after that wait, so it is the value held at the time of sending.
    auto token = managementCsrf(state);
    const QString csrf = co_await token;
    const QString session = state->session.value_or(QString());
    auto sent = state->client->postJsonWithCsrf(RequestContext{}, path, std::move(body), csrf, session);
    Json reply = co_await sent;
    checkEnvelope(*state, reply);
    co_return reply;
}

// Fetches a body with the visibility filter added, and repeats the request once without it when
// the platform rejects a filter that would have changed nothing.
QCoro::Task<QByteArray> NativeAssetControlApi::hierarchyBody(StatePtr state, QString path, Visibility visibility,
                                                             bool bootstrap, LiveMapQueryItems query)
{
    // Refused before sending, because the caller would otherwise get unfiltered data. The
    // bootstrap is exempt: its own reply is what tells whether filtering is supported.
    if (!bootstrap && !visibility.isDefault() && !state->hierarchySupported)
        throw filterUpdate();
    // A copy, so that the query without the filter is still there for the second attempt.
    LiveMapQueryItems filtered = query;
    const QMap<QString, QString> visibilityQuery = visibility.query();
    for (auto it = visibilityQuery.cbegin(); it != visibilityQuery.cend(); ++it)
        filtered.append({it.key(), it.value()});
    std::optional<QByteArray> body;
    bool retry = false;
    try {
        auto sent =
            state->client->getBodyWithSession(RequestContext{}, path, state->session.value_or(QString()), filtered);
        body = co_await sent;
    } catch (const LiveMapException& error) {
        // An older platform refuses the filter parameters it does not know.
        if (error.statusCode() != 400 || !visibility.isDefault())
            throw;
        retry = true;
    }
    // Sent outside the handler because a catch block cannot await. A second failure is not
    // retried.
    if (retry) {
        auto again = state->client->getBodyWithSession(RequestContext{}, path, state->session.value_or(QString()),
                                                       std::move(query));
        body = co_await again;
    }
    co_return std::move(*body);
}

// Decides whether the reply honoured the visibility. A missing echo is accepted only for the
// default visibility on a platform without the feature; an echo that is present must equal the
// request; and a non-default visibility needs the feature even if its echo matches.
void NativeAssetControlApi::checkHierarchyReply(const State& state, const Json& reply, const Visibility& visibility,
                                                bool bootstrap)
{
    if (!reply.is_object())
        LiveMapApi::refuseBody();
    checkEnvelope(state, reply);
    bool supported = state.hierarchySupported;
    // During a bootstrap the state still holds what an earlier reply said, so support is read from
    // this reply. A capability that is missing or not a boolean counts as unsupported.
    if (bootstrap) {
        const Json* capabilities = jsonMember(reply, "capabilities");
        const Json* feature =
            capabilities && capabilities->is_object() ? jsonMember(*capabilities, "hierarchy_visibility_v1") : nullptr;
        supported = feature && feature->is_boolean() && feature->get<bool>();
    }
    const Json* echo = jsonMember(reply, "hierarchy_visibility");
    if (!echo || echo->is_null()) {
        if (!visibility.isDefault() || supported)
            throw filterUpdate();
    } else if (!(Visibility::fromJson(*echo, true) == visibility)) {
        differs("The hierarchy visibility differs.");
    }
    if (!visibility.isDefault() && !supported)
        throw filterUpdate();
}

// Decodes the complete reply into Json before checking it. Pages and the bootstrap go through
// readHierarchyText instead, where the model is read directly from the text.
QCoro::Task<Json> NativeAssetControlApi::hierarchyRead(StatePtr state, QString path, Visibility visibility,
                                                       bool bootstrap, LiveMapQueryItems query)
{
    auto read = hierarchyBody(state, std::move(path), visibility, bootstrap, std::move(query));
    LiveMapReply reply;
    reply.body = co_await read;
    Json root = LiveMapApi::decodeJson(reply);
    checkHierarchyReply(*state, root, visibility, bootstrap);
    co_return root;
}

template <typename Model, typename Read>
Model NativeAssetControlApi::readHierarchyText(const State& state, const QByteArray& body,
                                               const Visibility& visibility, bool bootstrap, Read read,
                                               const std::function<void(const Json&)>& envelope)
{
    try {
        // The checks are handed to the reader as a callback, so the envelope is tested as part of
        // the same pass over the text; a mismatch thrown there passes through this function
        // unchanged.
        return read(body, [&](const Json& reply) {
            checkHierarchyReply(state, reply, visibility, bootstrap);
            if (envelope)
                envelope(reply);
        });
    } catch (const JsonDecodeError&) {
        // Told as every JSON read of the platform client tells a body that does not decode.
        LiveMapApi::refuseBody();
    }
}

// ---- reads ---------------------------------------------------------------------------------

QCoro::Task<AssetControlBootstrap> NativeAssetControlApi::bootstrap(Visibility visibility)
{
    // A local copy of the pointer for the lambda, which then does not capture this object and can
    // outlive it. The other calls do the same.
    StatePtr state = m_state;
    return guarded<AssetControlBootstrap>(state, Call{true, false, {}},
                                          [state, visibility] { return readBootstrap(state, visibility); });
}

// Reads the bootstrap and stores what later calls depend on: hierarchy support, and the token when
// management is offered. It does no session check of its own, so it is to be run inside guarded.
QCoro::Task<AssetControlBootstrap> NativeAssetControlApi::readBootstrap(StatePtr state, Visibility visibility)
{
    auto read = hierarchyBody(state, QStringLiteral("/native-asset-control/bootstrap/"), visibility, true, {});
    const QByteArray body = co_await read;
    Json reply;
    AssetControlBootstrap bootstrap = readHierarchyText<AssetControlBootstrap>(
        *state, body, visibility, true,
        [](const QByteArray& text, const auto& envelope) { return AssetControlBootstrap::fromJsonText(text, envelope); },
        [&](const Json& others) { reply = others; });
    // Set only after the reply has been read and checked, so a refused bootstrap leaves the
    // earlier value in place.
    state->hierarchySupported = bootstrap.features.hierarchyVisibility;
    if (bootstrap.features.management) {
        const Json* token = jsonMember(reply, "csrf_token");
        const QString text =
            token && token->is_string() ? jsonQString(token->get_ref<const std::string&>()) : QString();
        // A platform that offers management must supply a usable token; a missing one reads as an
        // empty string and fails here, before it could replace one already held.
        if (!csrfForm().match(text).hasMatch())
            differs("Invalid asset CSRF token.");
        state->csrf = text;
    }
    co_return bootstrap;
}

QCoro::Task<AssetControlBootstrap> NativeAssetControlApi::sharedBootstrap(StatePtr state)
{
    return guarded<AssetControlBootstrap>(state, Call{true, false, {}},
                                          [state] { return readBootstrap(state, Visibility()); });
}

// Returns the token held, or waits for a bootstrap to supply it. Callers that arrive while one is
// running join it, so several posts started together cost one request.
QCoro::Task<QString> NativeAssetControlApi::managementCsrf(StatePtr state)
{
    if (!state->csrf.isEmpty())
        co_return QString(state->csrf); // a copy: co_return moves from an lvalue
    // The handle is copied into this frame, because another waiter or close() may reset the one in
    // the state during the wait.
    const OneShot<AssetControlBootstrap> pending =
        sharedRun(state->pendingBootstrap, [state] { return sharedBootstrap(state); });
    std::optional<AssetControlBootstrap> loaded;
    std::exception_ptr failure;
    try {
        loaded.emplace(co_await pending);
    } catch (...) {
        failure = std::current_exception();
    }
    // Only the run this call waited for is cleared. After a close() the state may already hold a
    // newer run, which must stay. Clearing comes before the rethrow, so a failed bootstrap is not
    // handed to the next caller.
    if (state->pendingBootstrap && *state->pendingBootstrap == pending)
        state->pendingBootstrap.reset();
    if (failure)
        std::rethrow_exception(failure);
    // The token can be empty even with management on offer, when close() cleared it while the
    // bootstrap was finishing.
    if (!loaded->features.management || state->csrf.isEmpty())
        throw withFlags(sentence::managementUpdate, Flags{true, false, false, false});
    co_return QString(state->csrf);
}

// An ordinary function that returns a coroutine's task, so argument errors are thrown at the call
// itself and not when the task is awaited.
QCoro::Task<AssetControlSummary> NativeAssetControlApi::summary(std::optional<QString> category, QString search,
                                                                AssetControlScope scope, AssetControlStatus status,
                                                                Visibility visibility)
{
    const LiveMapQueryItems query = filterQuery(scope, search, status, category);
    StatePtr state = m_state;
    const QString trimmed = search.trimmed();
    return guarded<AssetControlSummary>(
        state, Call{true, false, {}},
        [state, query, visibility, scope, trimmed, status, category]() -> QCoro::Task<AssetControlSummary> {
            auto read =
                hierarchyRead(state, QStringLiteral("/native-asset-control/summary/"), visibility, false, query);
            const Json reply = co_await read;
            AssetControlSummary summary = AssetControlSummary::fromJson(reply);
            // The category is optional in the request but not in the reply: when none was sent,
            // the platform has to answer for "all".
            if (!(summary.scope == scope) || summary.query != trimmed || summary.status != status
                || summary.category != category.value_or(QStringLiteral("all")))
                differs("The asset summary scope differs.");
            co_return summary;
        });
}

QCoro::Task<AssetControlCategories> NativeAssetControlApi::categories(AssetControlScope scope,
                                                                      AssetControlStatus status, Visibility visibility,
                                                                      QString query)
{
    const LiveMapQueryItems sent = filterQuery(scope, query, status, std::nullopt);
    StatePtr state = m_state;
    const QString trimmed = query.trimmed();
    return guarded<AssetControlCategories>(
        state, Call{true, false, {}},
        [state, sent, visibility, scope, trimmed, status]() -> QCoro::Task<AssetControlCategories> {
            auto read =
                hierarchyRead(state, QStringLiteral("/native-asset-control/categories/"), visibility, false, sent);
            const Json reply = co_await read;
            AssetControlCategories categories = AssetControlCategories::fromJson(reply);
            if (!(categories.scope == scope) || categories.query != trimmed || categories.status != status)
                differs("The asset category scope differs.");
            co_return categories;
        });
}

// The plain form sends neither sort nor category; listFiltered sends both and has them checked in
// the reply. Both keep the request in the lambda, so the page is compared with exactly what was
// sent.
QCoro::Task<AssetControlPage> NativeAssetControlApi::list(std::optional<QString> cursor, AssetControlScope scope,
                                                          AssetControlStatus status, Visibility visibility, int limit,
                                                          QString query)
{
    const PageRequest asked = checkedPageRequest(scope, query, status, cursor, limit);
    return readPage(m_state, pageQuery(asked), visibility,
                    [asked](const AssetControlPage& page) { checkPage(page, asked); });
}

QCoro::Task<AssetControlPage> NativeAssetControlApi::listFiltered(QString category, std::optional<QString> cursor,
                                                                  QString search, AssetControlScope scope, QString sort,
                                                                  AssetControlStatus status, Visibility visibility,
                                                                  int limit)
{
    PageRequest asked = checkedPageRequest(scope, search, status, cursor, limit);
    // Filling in the order is what switches pageQuery and checkPage to the extended form.
    asked.order = {assetControlSort(sort), assetControlCategoryFilter(category)};
    return readPage(m_state, pageQuery(asked), visibility,
                    [asked](const AssetControlPage& page) { checkPage(page, asked); });
}

QCoro::Task<AssetControlPage> NativeAssetControlApi::readPage(StatePtr state, LiveMapQueryItems query,
                                                              Visibility visibility,
                                                              std::function<void(const AssetControlPage&)> check)
{
    // Not marked as endpoint-level, so a 404 is told as the scope having gone and not as a missing
    // server feature.
    return guarded<AssetControlPage>(state, Call{false, false, sentence::scopeGone},
                                     [state, query, visibility, check]() -> QCoro::Task<AssetControlPage> {
                                         auto read = hierarchyBody(state, assetsPath, visibility, false, query);
                                         const QByteArray body = co_await read;
                                         AssetControlPage page = readHierarchyText<AssetControlPage>(
                                             *state, body, visibility, false,
                                             [](const QByteArray& text, const auto& envelope) {
                                                 return AssetControlPage::fromJsonText(text, envelope);
                                             });
                                         // Runs inside guarded, so a page that does not fit the
                                         // request is reported as invalid data.
                                         check(page);
                                         co_return page;
                                     });
}

QCoro::Task<AssetControlDetail> NativeAssetControlApi::detail(QString assetId, Visibility visibility)
{
    // The id becomes part of the path below, so its form is checked before the path is built.
    assetControlId(assetId);
    StatePtr state = m_state;
    return guarded<AssetControlDetail>(
        state, Call{false, false, {}}, [state, assetId, visibility]() -> QCoro::Task<AssetControlDetail> {
            auto read = hierarchyRead(state, assetsPath + assetId + QLatin1Char('/'), visibility, false, {});
            const Json reply = co_await read;
            AssetControlDetail detail = AssetControlDetail::fromJson(reply);
            // Compared even though the id was in the path, so that details of another asset are
            // never shown under this one.
            if (detail.item.id != assetId)
                differs("The asset response identity differs.");
            co_return detail;
        });
}

// ---- management ----------------------------------------------------------------------------

QCoro::Task<AssetControlEditorData> NativeAssetControlApi::loadEditor(QString assetId)
{
    assetControlId(assetId);
    StatePtr state = m_state;
    return guarded<AssetControlEditorData>(
        state, Call{false, false, {}}, [state, assetId]() -> QCoro::Task<AssetControlEditorData> {
            auto read = getChecked(state, assetsPath + assetId + QStringLiteral("/edit/"), {});
            const Json reply = co_await read;
            AssetControlEditorData editor = AssetControlEditorData::fromJson(reply);
            if (editor.assetId != assetId)
                differs("The asset editor identity differs.");
            co_return editor;
        });
}

// Opens the form for an asset that does not exist yet, optionally placed at a site. Since no asset
// is named in the path, a 404 is read as a platform without this endpoint.
QCoro::Task<AssetControlEditorData> NativeAssetControlApi::loadNewEditor(std::optional<QString> siteId)
{
    LiveMapQueryItems query;
    if (siteId)
        query.append({QStringLiteral("site_id"), assetControlId(*siteId)});
    StatePtr state = m_state;
    return guarded<AssetControlEditorData>(
        state, Call{true, false, {}}, [state, query, siteId]() -> QCoro::Task<AssetControlEditorData> {
            auto read = getChecked(state, QStringLiteral("/native-asset-control/create/"), query);
            const Json reply = co_await read;
            AssetControlEditorData editor = AssetControlEditorData::fromJson(reply);
            const Json* site = jsonMember(editor.values, "site_id");
            // A new asset must come back without an id. If a site was asked for, the form must
            // already name the same one; without a request, whatever site the form holds is
            // accepted.
            if (!editor.assetId.isEmpty()
                || (siteId && !(site && site->is_string() && site->get<std::string>() == siteId->toStdString())))
                differs("The new asset site differs.");
            co_return editor;
        });
}

QCoro::Task<AssetControlEditorData> NativeAssetControlApi::saveEditor(QString assetId, QString expectedRevision,
                                                                      Json fields)
{
    assetControlId(assetId);
    // The revision the user started from goes along with the changes; a 409 from the platform
    // becomes the conflict sentence in translate.
    assetControlRevision(expectedRevision);
    if (!fields.is_object() || fields.empty())
        throw AssetControlArgumentError(QStringLiteral("fields"), QStringLiteral("No asset changes were supplied."));
    Json body{{"expected_revision", expectedRevision.toStdString()}, {"fields", assetControlEditorFields(fields)}};
    StatePtr state = m_state;
    return guarded<AssetControlEditorData>(
        state, Call{false, true, {}}, [state, assetId, body]() -> QCoro::Task<AssetControlEditorData> {
            auto sent = postChecked(state, assetsPath + assetId + QStringLiteral("/edit/"), body);
            const Json reply = co_await sent;
            AssetControlEditorData editor = AssetControlEditorData::fromJson(reply);
            if (editor.assetId != assetId)
                differs("The saved asset identity differs.");
            co_return editor;
        });
}

QCoro::Task<AssetControlDetail> NativeAssetControlApi::createAsset(Json fields, QString siteId)
{
    assetControlId(siteId);
    // Tested before the assignment below, because indexing a JSON array or number by a name
    // throws.
    if (!fields.is_object())
        throw AssetControlArgumentError(QStringLiteral("fields"), QStringLiteral("Unsupported new asset fields."));
    // The siteId argument replaces any site already in the fields. It is set before the field
    // check, so it passes through the same validation as the rest.
    fields["site_id"] = siteId.toStdString();
    Json checked = assetControlEditorFields(fields);
    // Creation accepts fewer fields than editing may: a field that assetControlEditorFields lets
    // through is still refused if it is not listed here.
    static const QStringList allowed{QStringLiteral("reference"), QStringLiteral("name"), QStringLiteral("site_id"),
                                     QStringLiteral("category_ids")};
    for (auto it = checked.begin(); it != checked.end(); ++it)
        if (!allowed.contains(jsonQString(it.key())))
            throw AssetControlArgumentError(QStringLiteral("fields"), QStringLiteral("Unsupported new asset fields."));
    Json body{{"fields", std::move(checked)}};
    StatePtr state = m_state;
    return guarded<AssetControlDetail>(
        state, Call{true, true, {}}, [state, siteId, body]() -> QCoro::Task<AssetControlDetail> {
            auto sent = postChecked(state, QStringLiteral("/native-asset-control/create/"), body);
            const Json reply = co_await sent;
            AssetControlDetail detail = AssetControlDetail::fromJson(reply);
            const Json* id = jsonMember(reply, "asset_id");
            // The new id is not known in advance, so the reply has to agree with itself: asset_id
            // must name the returned item, and that item must be at the site asked for.
            if (!id || asset_control_values::identifier(*id) != detail.item.id || detail.item.siteId != siteId)
                differs("The created asset identity differs.");
            co_return detail;
        });
}

// Sent as a post and therefore needs the management token, yet it is marked as a read: a failure
// is told as a loading problem and not as an unconfirmed save.
QCoro::Task<AssetControlBulkOptions> NativeAssetControlApi::loadBulkOptions(QList<AssetControlRevision> revisions)
{
    const Json assets = bulkAssets(revisions);
    const QStringList ids = idsOf(revisions);
    StatePtr state = m_state;
    return guarded<AssetControlBulkOptions>(
        state, Call{true, false, {}}, [state, assets, ids]() -> QCoro::Task<AssetControlBulkOptions> {
            auto sent =
                postChecked(state, QStringLiteral("/native-asset-control/bulk-options/"), Json{{"assets", assets}});
            const Json reply = co_await sent;
            AssetControlBulkOptions options = AssetControlBulkOptions::fromJson(reply);
            if (!sameIds(options.assetIds, ids))
                differs("The bulk asset selection differs.");
            co_return options;
        });
}

// Applies one operation to a selection. A move takes a site and no fields, an edit takes fields
// and no site, and the other operations take neither.
QCoro::Task<AssetControlBulkResult> NativeAssetControlApi::bulkMutate(QList<AssetControlRevision> revisions,
                                                                      QString operation, Json fields,
                                                                      std::optional<QString> siteId)
{
    assetControlBulkOperation(operation);
    const Json assets = bulkAssets(revisions);
    if (!fields.is_object())
        throw AssetControlArgumentError(QStringLiteral("fields"),
                                        QStringLiteral("Invalid fields for this bulk action."));
    const Json checked = assetControlEditorFields(fields);
    const QString invalidFields = QStringLiteral("Invalid fields for this bulk action.");
    if (operation == u"move") {
        if (!checked.empty())
            throw AssetControlArgumentError(QStringLiteral("fields"),
                                            QStringLiteral("A move cannot edit other fields."));
        if (!siteId)
            throw AssetControlArgumentError(QStringLiteral("siteId"), invalidFields);
        assetControlId(*siteId);
    } else if (siteId || checked.empty() == (operation == u"edit")) {
        throw AssetControlArgumentError(siteId ? QStringLiteral("siteId") : QStringLiteral("fields"), invalidFields);
    }
    Json body{{"operation", operation.toStdString()}, {"assets", assets}};
    if (operation == u"edit")
        body["fields"] = checked;
    if (siteId)
        body["site_id"] = siteId->toStdString();
    const QStringList ids = idsOf(revisions);
    StatePtr state = m_state;
    return guarded<AssetControlBulkResult>(
        state, Call{true, true, {}}, [state, body, ids, operation, siteId]() -> QCoro::Task<AssetControlBulkResult> {
            auto sent = postChecked(state, QStringLiteral("/native-asset-control/bulk/"), body);
            const Json reply = co_await sent;
            AssetControlBulkResult result = AssetControlBulkResult::fromJson(reply);
            // The applied ids must cover the whole selection, so a partial result is treated as an
            // unconfirmed write and not as success.
            if (result.operation != operation || !sameIds(result.appliedIds, ids))
                differs("The bulk asset result differs.");
            // The status each returned asset should now have. It stays empty for an edit or a
            // move, where the status is not compared.
            std::optional<AssetControlStatus> effect;
            if (operation == u"activate")
                effect = AssetControlStatus::active;
            else if (operation == u"deactivate")
                effect = AssetControlStatus::deactivated;
            else if (operation == u"activation_ready")
                effect = AssetControlStatus::activationReady;
            // An answer that lists the right ids is not enough: the returned assets must also show
            // the new site or status.
            for (const AssetControlAsset& item : std::as_const(result.items))
                if ((siteId && item.siteId != siteId) || (effect && item.status != *effect))
                    differs("The updated assets differ from the action.");
            co_return result;
        });
}

// ---- history, statistics and tags ----------------------------------------------------------

QCoro::Task<Json> NativeAssetControlApi::readHistoryJson(QString assetId, QString section, LiveMapQueryItems query)
{
    assetControlId(assetId);
    // The section becomes part of the path, so only these two names are let through. The reply is
    // returned as Json with just its envelope checked; reading the entries is left to the caller.
    if (section != u"changes" && section != u"device-log")
        throw AssetControlArgumentError(QStringLiteral("section"), QStringLiteral("Unsupported asset history."));
    StatePtr state = m_state;
    const QString path = assetsPath + assetId + QLatin1Char('/') + section + QLatin1Char('/');
    return guarded<Json>(state, Call{false, false, sentence::historyGone},
                         [state, path, query] { return getChecked(state, path, query); });
}

// HTML carries no version or user id to check, so the session checks in guarded are what tie the
// page to the account.
QCoro::Task<QString> NativeAssetControlApi::readStatsTiles(QString assetId)
{
    assetControlId(assetId);
    LiveMapQueryItems query = statsQuery(assetId);
    query.append({QStringLiteral("embed"), QStringLiteral("1")});
    StatePtr state = m_state;
    return guarded<QString>(state, Call{false, false, sentence::statsGone}, [state, query] {
        return state->client->getHtmlWithSession(RequestContext{}, QStringLiteral("/asset-control-2/assets/stats/"),
                                                 state->session.value_or(QString()), query);
    });
}

QCoro::Task<QString> NativeAssetControlApi::readStatsTile(QString assetId, QString key, QMap<QString, QString> options)
{
    assetControlId(assetId);
    static const QRegularExpression keyForm = validation::wholeStringPattern(QStringLiteral("[a-z_]{1,40}"));
    // An unsupported key is refused with an error, unlike unsupported options, which are silently
    // left out of the query.
    if (!keyForm.match(key).hasMatch())
        throw AssetControlArgumentError(QStringLiteral("key"), QStringLiteral("Unsupported stats tile."));
    LiveMapQueryItems query{{QStringLiteral("tile"), key}};
    query.append(statsQuery(assetId));
    query.append(items(statsOptions(options)));
    StatePtr state = m_state;
    return guarded<QString>(state, Call{false, false, sentence::statsGone}, [state, query] {
        return state->client->getHtmlWithSession(RequestContext{},
                                                 QStringLiteral("/asset-control-2/assets/stats/tile/"),
                                                 state->session.value_or(QString()), query);
    });
}

// The complete list of paths a statistics e-mail may be posted to; emailStatsReport compares the
// whole path, not a prefix.
const QStringList& NativeAssetControlApi::statsEmailPaths()
{
    static const QStringList paths{QStringLiteral("/asset-control-2/assets/stats/email/"),
                                   QStringLiteral("/asset-control-2/assets/stats/tile/email/"),
                                   QStringLiteral("/asset-control-2/assets/stats/driver-behaviour-email/"),
                                   QStringLiteral("/asset-control-2/assets/stats/speeding-email/")};
    return paths;
}

// Keeps the options whose name and value both fit and drops the others without an error. From
// window "last_7", limit "0" and view "x", only the window is left.
QMap<QString, QString> NativeAssetControlApi::statsOptions(const QMap<QString, QString>& options)
{
    static const QRegularExpression window = validation::wholeStringPattern(QStringLiteral("[a-z_0-9]{1,20}"));
    // Checks the form only: "2024-02-31" passes, and whether the day exists is for the platform to
    // judge.
    static const QRegularExpression day = validation::wholeStringPattern(QStringLiteral("\\d{4}-\\d{2}-\\d{2}"));
    // Accepts 1 to 999 without leading zeros, so "0", "050" and "1000" are dropped.
    static const QRegularExpression limit = validation::wholeStringPattern(QStringLiteral("[1-9]\\d{0,2}"));
    QMap<QString, QString> kept;
    for (auto it = options.cbegin(); it != options.cend(); ++it) {
        const QString& name = it.key();
        const QString& value = it.value();
        const bool keep = (name == u"window" && window.match(value).hasMatch())
            || ((name == u"from" || name == u"to") && day.match(value).hasMatch())
            || (name == u"limit" && limit.match(value).hasMatch()) || (name == u"limit_source" && value == u"rule")
            || (name == u"refresh" && value == u"1");
        if (keep)
            kept.insert(name, value);
    }
    return kept;
}

// The checks sit outside the coroutine so that a wrong id or path is thrown at the call, before a
// token is fetched.
QCoro::Task<QString> NativeAssetControlApi::emailStatsReport(QString assetId, AssetStatEmail email)
{
    assetControlId(assetId);
    // The form comes from a page's markup: it may send only to the statistics e-mail pages.
    if (!statsEmailPaths().contains(email.actionPath))
        throw AssetControlArgumentError(QStringLiteral("email"), QStringLiteral("Unsupported stats e-mail form."));
    return postStatsEmail(m_state, std::move(assetId), std::move(email));
}

QCoro::Task<QString> NativeAssetControlApi::postStatsEmail(StatePtr state, QString assetId, AssetStatEmail email)
{
    // A platform without management has no token to send with: that fails here, unconverted.
    auto token = managementCsrf(state);
    const QString csrf = co_await token;
    // Runs as a write, so an uncertain failure asks for a reload. The asset goes in the query
    // while the form's fields go in the body.
    auto sent = guarded<QString>(state, Call{false, true, {}}, [state, assetId, email, csrf] {
        return state->client->postHtmlFormWithSession(RequestContext{}, email.actionPath, csrf,
                                                      state->session.value_or(QString()), items(email.fields),
                                                      statsQuery(assetId));
    });
    co_return co_await sent;
}

// Returns the two calls tag enrolment needs. They check the session before and after but bypass
// guarded, so platform errors arrive untranslated and the envelope is not checked. Each closure is
// a coroutine that keeps its state pointer in the closure object, so the returned structure must
// stay alive until the tasks it started have ended.
AssetControlTagCalls NativeAssetControlApi::tagEnrollment()
{
    StatePtr state = m_state;
    AssetControlTagCalls operations;
    operations.options = [state](LiveMapQueryItems query) -> QCoro::Task<Json> {
        auto before = verify(state);
        co_await before;
        query.append({QStringLiteral("context"), QStringLiteral("asset_control")});
        auto read = state->client->getJsonWithSession(RequestContext{}, QStringLiteral("/beacons/onboarding/options/"),
                                                      state->session.value_or(QString()), query);
        Json reply = co_await read;
        // Reached only on success; a failed request leaves straight away with its own error.
        auto after = verify(state);
        co_await after;
        co_return reply;
    };
    operations.enroll = [state](Json body) -> QCoro::Task<Json> {
        auto before = verify(state);
        co_await before;
        // Comes after the session check, since it may start a bootstrap, and before the session
        // value is read for the post.
        auto token = managementCsrf(state);
        const QString csrf = co_await token;
        // A body that is not an object is replaced by an empty one, because setting a member by
        // name on an array or a number throws.
        if (!body.is_object())
            body = Json::object();
        body["context"] = "asset_control";
        auto sent = state->client->postJsonWithCsrf(RequestContext{}, QStringLiteral("/beacons/onboarding/enroll/"),
                                                    std::move(body), csrf, state->session.value_or(QString()));
        Json reply = co_await sent;
        auto after = verify(state);
        co_await after;
        co_return reply;
    };
    return operations;
}

// ---- hierarchy counts ----------------------------------------------------------------------

AssetControlHierarchyTally::AssetControlHierarchyTally(const QList<AssetControlScope>& scopes)
{
    m_counts.insert(AssetControlScope::all().key(), Counts{});
    for (const AssetControlScope& scope : scopes)
        m_counts.insert(scope.key(), Counts{});
    // Taken after the last insert: the counts stay where they are from here on.
    m_all = &m_counts[AssetControlScope::all().key()];
    for (const AssetControlScope& scope : scopes) {
        QHash<QString, Counts*>* byId = scope.type() == u"client" ? &m_clients
            : scope.type() == u"customer"                         ? &m_customers
            : scope.type() == u"site"                             ? &m_sites
                                                                  : nullptr;
        // Scopes of another type keep their zeroed entry but get no id lookup, so assets are not
        // counted under them.
        if (byId && scope.id())
            byId->insert(*scope.id(), &m_counts[scope.key()]);
    }
}

void AssetControlHierarchyTally::count(Counts* counts, AssetControlStatus status)
{
    // A null pointer means the asset names a client, customer or site that is not among the known
    // scopes; it still counts towards the whole fleet.
    if (!counts)
        return;
    // Each asset raises two counters, the total and its own status. An item whose status was "all"
    // would raise the total twice, which is why add refuses it first.
    ++(*counts)[size_t(AssetControlStatus::all)];
    ++(*counts)[size_t(status)];
}

// Takes the next page of an unfiltered walk through the fleet. Pages must be added in the order of
// their cursors, because the last one supplies both the next cursor and the counts that finish
// compares with.
void AssetControlHierarchyTally::add(const AssetControlPage& page)
{
    // Any filter would leave assets out and make the counts too low, and a next cursor without
    // items would continue a walk that makes no progress.
    if (!(page.scope == AssetControlScope::all()) || !page.query.isEmpty() || page.status != AssetControlStatus::all
        || page.category != u"all" || page.sort != u"reference" || (page.nextCursor && page.items.isEmpty()))
        differs("Invalid hierarchy asset page.");
    if (m_counted.isEmpty()) {
        // The fleet's size as the first page tells it, within reason: a set that grows as it goes
        // rehashes its ids over and over.
        constexpr qint64 mostReserved = 1 << 20;
        // The platform's number is only a hint for memory: a missing or negative count reserves
        // nothing, and a huge one is capped at 1,048,576.
        m_counted.reserve(qsizetype(std::clamp<qint64>(page.counts.value(AssetControlStatus::all), 0, mostReserved)));
    }
    for (const AssetControlAsset& item : page.items) {
        const qsizetype before = m_counted.size();
        m_counted.insert(item.id);
        // An asset that moves between pages during the walk can appear twice. With A and B on one
        // page and B and C on the next, the second B leaves the set's size unchanged and is
        // skipped, giving three assets.
        if (m_counted.size() == before)
            continue;
        if (item.status == AssetControlStatus::all)
            differs("Invalid hierarchy asset lifecycle.");
        count(m_all, item.status);
        if (item.clientId)
            count(m_clients.value(*item.clientId), item.status);
        if (item.customerId)
            count(m_customers.value(*item.customerId), item.status);
        if (item.siteId)
            count(m_sites.value(*item.siteId), item.status);
    }
    // Replaced by each page, so finish compares with the newest figures and not with those from
    // the start.
    m_lastCounts = page.counts;
    m_next = page.nextCursor;
    if (m_next) {
        // Stops a walk whose cursors run in a circle. checkPage catches a page that points to
        // itself, but not one that leads back through others.
        if (m_cursors.contains(*m_next))
            differs("Repeated hierarchy asset page.");
        m_cursors.insert(*m_next);
    }
}

// To be called after the last page. Each status total must match what that page reported: if 250
// assets were counted but an asset was created meanwhile and the page says 251, the result is
// refused instead of being slightly off.
AssetControlHierarchyCounts AssetControlHierarchyTally::finish() const
{
    for (const AssetControlStatus status : assetControlStatuses)
        if ((*m_all)[size_t(status)] != m_lastCounts.value(status, -1))
            differs("The asset hierarchy changed while loading.");
    QHash<QString, AssetControlStatusCounts> counts;
    counts.reserve(m_counts.size());
    for (auto it = m_counts.cbegin(); it != m_counts.cend(); ++it) {
        AssetControlStatusCounts& byStatus = counts[it.key()];
        for (const AssetControlStatus status : assetControlStatuses)
            byStatus.insert(status, it.value()[size_t(status)]);
    }
    return AssetControlHierarchyCounts(std::move(counts));
}

// Returns counts per scope, from the bootstrap if it has them all and otherwise by walking the
// fleet. The client is held by reference and must outlive the task; the other arguments are copied
// into the coroutine.
QCoro::Task<AssetControlHierarchyCounts>
loadAssetControlHierarchyCounts(NativeAssetControlApi& client, AssetControlBootstrap bootstrap,
                                NativeAssetControlApi::StillCurrent stillCurrent,
                                AssetControlHierarchyVisibility visibility)
{
    // An empty callback counts as no longer current. The reference it captures is to the
    // coroutine's own parameter, which lasts as long as the walk.
    const auto checkCurrent = [&stillCurrent] {
        if (!stillCurrent || !stillCurrent())
            throw AssetControlException(sentence::hierarchyChanged, Flags{});
    };
    checkCurrent();
    const QString allKey = AssetControlScope::all().key();
    const bool everyScopeCounted =
        std::all_of(bootstrap.scopes.cbegin(), bootstrap.scopes.cend(),
                    [](const AssetControlScope& scope) { return scope.assetCounts().has_value(); });
    // The supplied counts are used only if the fleet and every scope have them. One gap leads to
    // the full walk, so figures from two different moments are not mixed.
    if (bootstrap.assetCounts && everyScopeCounted) {
        QHash<QString, AssetControlStatusCounts> counts;
        counts.insert(allKey, *bootstrap.assetCounts);
        for (const AssetControlScope& scope : std::as_const(bootstrap.scopes))
            counts.insert(scope.key(), *scope.assetCounts());
        co_return AssetControlHierarchyCounts(std::move(counts));
    }

    AssetControlHierarchyTally tally(bootstrap.scopes);
    // The first pass has no cursor and reads the first page. Even an empty fleet takes one
    // request, which gives finish the counts it compares with.
    do {
        checkCurrent();
        auto reading = client.list(tally.next(), AssetControlScope::all(), AssetControlStatus::all, visibility,
                                   hierarchyPageSize, QString());
        const AssetControlPage page = co_await reading;
        // Checked again after the wait, since the hierarchy may have been replaced while the page
        // was on its way; a stale page is then not added.
        checkCurrent();
        tally.add(page);
    } while (tally.next());
    co_return tally.finish();
}

} // namespace vantorel
