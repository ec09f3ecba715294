/*
 * Reads one asset's camera library, sends capture requests and downloads media files, refusing any
 * result whose session, account or asset no longer matches. NativeDashcamApi keeps its working
 * state in a shared State that running coroutines hold too. fetch() has to succeed first: it
 * stores the library and, where the capabilities allow it, the preview pair that requestCapture()
 * and downloadMedia() demand. verify() runs before and after their platform calls, because another
 * operation or a sign-out can change things during a wait. readDashcamContext() obtains the
 * session and user id that the client's constructor takes.
 */
#include "live_map/devices/dashcam_api.h"

#include "core/clock.h"
#include "core/json.h"
#include "live_map/client/live_map_exception.h"

#include <QDir>
#include <QFileInfo>
#include <QHashFunctions>

namespace vantorel {

namespace {

using AssetPair = std::pair<QString, QString>;

[[noreturn]] void fail(QStringView message, LiveMapException::Details details = {})
{
    throw LiveMapException(message.toString(), details);
}

// Returned rather than thrown, so the caller writes the throw. The status travels with the
// exception, and DashcamCaptureForm::failed() reads it to decide whether the form closes.
LiveMapException conflict(QStringView message, int status)
{
    return LiveMapException(message.toString(), status);
}

// The pair goes through dashcamIdentifier() before use, so pinning, preview checks and reply
// checks all compare the same form of the ids. An asset without a client cannot be asked about and
// throws.
AssetPair assetPair(const LiveMapAsset& asset)
{
    const QString assetId = dashcamIdentifier(Json(asset.assetId().toStdString()));
    const std::optional<QString> clientId = asset.clientId();
    if (!clientId)
        fail(dashcam_text::noOwningClient);
    return {assetId, dashcamIdentifier(Json(clientId->toStdString()))};
}

// Only a JSON string counts: a reply holding the number 42 does not match an expected "42", and a
// missing key is a mismatch too.
bool sameIdentity(const Json& reply, const char* key, const QString& expected)
{
    const auto found = reply.find(key);
    return found != reply.end() && found->is_string() && jsonQString(found->get<std::string>()) == expected;
}

// The version must be an integer, so the text "1" is refused just as 2 is.
bool versionOne(const Json& reply)
{
    const auto found = reply.find("version");
    return found != reply.end() && found->is_number_integer() && found->get<qint64>() == 1;
}

} // namespace

// `pinned` is never cleared, `library` is what the last good read returned, and `preview` is the
// permission to capture and open media. `api` is a QPointer because the platform object can be
// destroyed while an operation waits, hence platform() tests it at each use.
struct NativeDashcamApi::State
{
    QPointer<LiveMapApi> api;
    QString websiteUserId;
    QString session;
    StillActive stillActive;
    std::optional<AssetPair> pinned;
    std::optional<AssetPair> preview;
    std::optional<DashcamLibrary> library;

    LiveMapApi& platform() const
    {
        if (!api)
            fail(dashcam_text::notVisible);
        return *api;
    }

    // Withdraws permission but keeps the library, so the next fetch() can still compare assignment
    // revisions. clearAll() drops that basis for comparison as well.
    void clearPreview() { preview.reset(); }
    void clearAll()
    {
        preview.reset();
        library.reset();
    }
};

namespace {

// Takes the shared pointer by value so that the coroutine frame keeps the state alive through its
// wait. An empty stillActive counts as active.
QCoro::Task<> verify(std::shared_ptr<NativeDashcamApi::State> state)
{
    if (state->stillActive && !state->stillActive())
        fail(dashcam_text::notVisible);
    auto reading = state->platform().readSession();
    const QString session = co_await reading;
    // Asked again because the client or the owner's interest may have gone while the session was
    // being read.
    if (!state->api || (state->stillActive && !state->stillActive()))
        fail(dashcam_text::notVisible);
    // Tested before the comparison, so that a signed-out person is asked to sign in instead of
    // being told that the account changed.
    if (session.isEmpty())
        fail(dashcam_text::signIn, {.needsSignIn = true});
    if (session != state->session)
        fail(dashcam_text::accountChanged);
}

} // namespace

LiveMapQueryItems DashcamFilters::queryParameters() const
{
    if (source == DashcamSource::both)
        throw LiveMapArgumentError(QStringLiteral("source"), dashcam_text::frontOrRear.toString());
    LiveMapQueryItems query;
    if (type)
        query.append({QStringLiteral("type"), dashcamWireValue(*type)});
    if (source)
        query.append({QStringLiteral("source"), dashcamSourceCode(*source)});
    return query;
}

// The shift by one keeps "no filter" (0) apart from an enumerator whose value is 0, which hashes
// as 1.
size_t qHash(const DashcamFilters& filters, size_t seed)
{
    const int type = filters.type ? int(*filters.type) + 1 : 0;
    const int source = filters.source ? int(*filters.source) + 1 : 0;
    return qHashMulti(seed, type, source);
}

// A clip needs both a start and a length of 1 to 30 seconds; a snapshot must have neither.
// requestCapture() dereferences both fields for a clip on the strength of this check.
void DashcamCaptureDraft::validate() const
{
    dashcamRequestToken(Json(requestToken.toStdString()));
    if (type == DashcamMediaType::video) {
        if (!start || !durationSeconds || *durationSeconds < 1 || *durationSeconds > 30)
            throw LiveMapArgumentError(QStringLiteral("draft"), dashcam_text::clipDraft.toString());
    } else if (start || durationSeconds) {
        throw LiveMapArgumentError(QStringLiteral("draft"), dashcam_text::snapshotDraft.toString());
    }
}

NativeDashcamApi::NativeDashcamApi(LiveMapApi* api, QString session, QString websiteUserId, StillActive stillActive)
    : m_state(std::make_shared<State>())
{
    m_state->websiteUserId = dashcamIdentifier(Json(websiteUserId.toStdString()));
    // Checked before anything is stored, so no request can go out with an empty session or one
    // that holds a semicolon or a line break.
    if (session.isEmpty() || session.contains(u';') || session.contains(u'\r') || session.contains(u'\n'))
        throw LiveMapArgumentError(QStringLiteral("session"), dashcam_text::invalidSession.toString());
    m_state->api = api;
    m_state->session = std::move(session);
    m_state->stillActive = std::move(stillActive);
}

NativeDashcamApi::~NativeDashcamApi() = default;

// The reference follows the shared state: a later fetch() replaces what it shows, and an
// assignment change or capture conflict empties it.
const std::optional<DashcamLibrary>& NativeDashcamApi::currentLibrary() const
{
    return m_state->library;
}

bool NativeDashcamApi::hasPreviewContext() const
{
    return m_state->preview.has_value();
}

QCoro::Task<> NativeDashcamApi::verifyContext()
{
    auto check = verify(m_state);
    co_await check;
}

QCoro::Task<DashcamLibrary> NativeDashcamApi::fetch(LiveMapAsset asset, std::optional<QString> cursor,
                                                    DashcamFilters filters)
{
    // The operation works through `state` from here on and not through `this`, which may be
    // destroyed during a wait.
    const std::shared_ptr<State> state = m_state;
    const AssetPair pair = assetPair(asset);
    // Pinned before the first wait, so even a read that then fails ties this client to the asset.
    // Another asset needs another client.
    if (state->pinned && *state->pinned != pair)
        fail(dashcam_text::assetChanged);
    state->pinned = pair;
    LiveMapQueryItems query{{QStringLiteral("asset_id"), pair.first}, {QStringLiteral("client_id"), pair.second}};
    query += filters.queryParameters();
    if (cursor)
        query.append({QStringLiteral("cursor"), dashcamRevision(Json(cursor->toStdString()))});
    {
        auto check = verify(state);
        co_await check;
    }
    Json reply;
    // Once the request has been attempted, any failure withdraws the preview pair, and captures
    // and downloads are refused until a read succeeds.
    try {
        LiveMapApi& api = state->platform();
        auto loading = api.getJsonWithSession(api.withMapClient(RequestContext{}, pair.second),
                                              QStringLiteral("/map-view/native-dashcam/"), state->session, query);
        reply = co_await loading;
        auto check = verify(state);
        co_await check;
    } catch (...) {
        state->clearPreview();
        throw;
    }
    // The reply must name the same user, asset and client as the request before its contents are
    // parsed.
    if (!reply.is_object() || !versionOne(reply) || !sameIdentity(reply, "website_user_id", state->websiteUserId)
        || !sameIdentity(reply, "asset_id", pair.first) || !sameIdentity(reply, "client_id", pair.second)) {
        state->clearPreview();
        fail(dashcam_text::contextChanged);
    }
    DashcamLibrary library;
    try {
        library = DashcamLibrary::fromJson(reply);
        // One item outside the asked type or source rejects the whole page, so a filtered view
        // never shows a mixed list.
        for (const DashcamMedia& item : library.items) {
            if ((filters.type && item.type != *filters.type) || (filters.source && item.source != *filters.source))
                throw LiveMapFormatError(dashcam_text::filtersMismatch.toString());
        }
    } catch (...) {
        state->clearPreview();
        throw;
    }
    // With revision "a" held, a reply with "b" or with none throws and empties the library. The
    // next read then has nothing to compare with and is accepted as the new start. The first read
    // is accepted in the same way.
    if (state->library && state->library->assignmentRevision
        && library.assignmentRevision != state->library->assignmentRevision) {
        state->clearAll();
        fail(dashcam_text::assignmentChanged);
    }
    if (library.capabilities.supported && library.capabilities.previewAllowed)
        state->preview = pair;
    else
        state->preview.reset();
    // Replaced whole, also for a later page or another filter: the held library is the last page
    // read, not a merge of pages.
    state->library = library;
    co_return library;
}

QCoro::Task<DashcamCaptureResult> NativeDashcamApi::requestCapture(LiveMapAsset asset, DashcamCaptureDraft draft)
{
    const std::shared_ptr<State> state = m_state;
    draft.validate();
    {
        auto check = verify(state);
        co_await check;
    }
    const AssetPair pair = assetPair(asset);
    const std::optional<DashcamLibrary>& library = state->library;
    // An empty preview differs from any pair, so a capture without an earlier permitted read stops
    // here. The check follows verify()'s wait since the library can change during it, and it is
    // what allows csrfToken and assignmentRevision to be dereferenced below.
    if (state->preview != pair || !library || !library->capabilities.canRequest || !library->csrfToken
        || !library->assignmentRevision || !library->sources.contains(draft.source))
        fail(dashcam_text::refreshBeforeCapture);
    // The library's own limits may be narrower than those of validate(): with a range of 5 to 20
    // seconds, a clip of 25 passes there and fails here. Without earliestRequestAt there is no
    // lower bound on the start.
    if (draft.type == DashcamMediaType::video) {
        const auto now = DashcamTime(std::chrono::milliseconds(state->platform().clock().nowMs()));
        if ((library->earliestRequestAt && *draft.start < *library->earliestRequestAt) || *draft.start > now
            || *draft.durationSeconds < library->minimumDuration || *draft.durationSeconds > library->maximumDuration)
            fail(dashcam_text::chooseStart);
    }
    // Copied, as is the CSRF token below, because `library` refers to the shared state, which a
    // fetch() may replace or clear while the request is on its way.
    const QString revision = *library->assignmentRevision;
    Json body{{"asset_id", pair.first.toStdString()},
              {"client_id", pair.second.toStdString()},
              {"assignment_revision", revision.toStdString()},
              {"request_token", draft.requestToken.toStdString()},
              {"type", dashcamWireValue(draft.type).toStdString()},
              {"source", dashcamSourceCode(draft.source).toStdString()}};
    if (draft.type == DashcamMediaType::video) {
        body["start_at"] = dashcamTimeText(*draft.start).toStdString();
        body["duration_s"] = *draft.durationSeconds;
    }
    const QString csrf = *library->csrfToken;
    Json reply;
    {
        LiveMapApi& api = state->platform();
        auto sending =
            api.postDashcamRequest(api.withMapClient(RequestContext{}, pair.second), body, csrf, state->session);
        reply = co_await sending;
        auto check = verify(state);
        co_await check;
    }
    // A reply without a numeric status field is treated as 202, an accepted request.
    const auto statusField = reply.find("_status_code");
    const qint64 status =
        statusField != reply.end() && statusField->is_number_integer() ? statusField->get<qint64>() : 202;
    // Besides the reply's identity, the held library must still have the revision that was sent; a
    // read finishing during the wait may have changed it.
    if (!versionOne(reply) || !sameIdentity(reply, "website_user_id", state->websiteUserId)
        || !sameIdentity(reply, "asset_id", pair.first) || !sameIdentity(reply, "client_id", pair.second)
        || !state->library || state->library->assignmentRevision != revision) {
        state->clearAll();
        fail(dashcam_text::captureContextChanged);
    }
    // A reply for another revision is reported as 409 whatever its own status was, so the form
    // closes for both cases.
    if (status == 409 || !sameIdentity(reply, "assignment_revision", revision)) {
        state->clearAll();
        throw conflict(dashcam_text::captureConflict, 409);
    }
    const auto request = reply.find("request");
    // A 429 that describes no request is an error; one that does describe it goes on and is
    // returned as a duplicate.
    if (status == 429 && request == reply.end())
        throw conflict(dashcam_text::requestWaiting, 429);
    const auto duplicate = reply.find("duplicate");
    const auto retryAfter = reply.find("retry_after_seconds");
    // The wait must lie within 0 to 3600 seconds inclusive: -1 or 3601 makes the whole reply
    // invalid.
    if (request == reply.end() || !request->is_object() || duplicate == reply.end() || !duplicate->is_boolean()
        || retryAfter == reply.end() || !retryAfter->is_number_integer() || retryAfter->get<qint64>() < 0
        || retryAfter->get<qint64>() > 3600)
        throw LiveMapFormatError(dashcam_text::invalidRequestReply.toString());
    DashcamCaptureResult result{DashcamCaptureRequest::fromJson(*request), false};
    const DashcamCaptureRequest& held = result.request;
    // A new request must echo the draft in full, with start and duration both empty for a
    // snapshot. A 429 describes a request already waiting, which may have its own token, lens and
    // times, so just its type is compared.
    if (status != 429) {
        const std::optional<qint64> duration =
            draft.durationSeconds ? std::optional<qint64>(*draft.durationSeconds) : std::nullopt;
        if (held.requestToken != draft.requestToken || held.type != draft.type || held.source != draft.source
            || held.requestedStart != draft.start || held.requestedDurationSeconds != duration)
            throw LiveMapFormatError(dashcam_text::requestMismatch.toString());
    } else if (held.type != draft.type) {
        throw LiveMapFormatError(dashcam_text::existingMismatch.toString());
    }
    result.duplicate = duplicate->get<bool>() || status == 429;
    co_return result;
}

QCoro::Task<QString> NativeDashcamApi::downloadMedia(LiveMapAsset asset, DashcamMedia media)
{
    const std::shared_ptr<State> state = m_state;
    {
        auto check = verify(state);
        co_await check;
    }
    const AssetPair pair = assetPair(asset);
    const QString mediaId = dashcamIdentifier(Json(media.id.toStdString()), true);
    // Only received media with a path that fits this asset, client and media id is downloaded, and
    // only under the current preview pair.
    if (state->preview != pair || media.status != DashcamStatus::received || !media.mediaPath
        || !dashcamMediaPathAllowed(Json(media.mediaPath->toStdString()), pair.first, pair.second, mediaId))
        fail(dashcam_text::refreshBeforeOpening);
    // Held weakly so that the callback does not itself keep the state alive. It answers false once
    // the state is gone, the owner loses interest or the preview pair changes.
    const std::weak_ptr<State> weak = state;
    LiveMapApi::StillActive stillActive = [weak, pair] {
        const std::shared_ptr<State> alive = weak.lock();
        return alive && (!alive->stillActive || alive->stillActive()) && alive->preview == pair;
    };
    auto downloading = state->platform().downloadDashcamMedia(pair.first, pair.second, state->session,
                                                              state->websiteUserId, stillActive, mediaId);
    const QString path = co_await downloading;
    // Kept aside so that the file is removed before the error goes on. A download that itself
    // throws does so above, with no path to clean up.
    std::exception_ptr failure;
    try {
        auto check = verify(state);
        co_await check;
        if (state->preview != pair)
            fail(dashcam_text::previewChanged);
        // The ending is compared with its case: a video must end in ".mp4", and all other media in
        // ".jpg".
        const QString wanted = media.type == DashcamMediaType::video ? QStringLiteral(".mp4") : QStringLiteral(".jpg");
        if (!path.endsWith(wanted))
            fail(dashcam_text::fileChanged);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The caller never receives this path, so the file is removed here along with its folder
        // and whatever else that folder holds.
        QDir(QFileInfo(path).path()).removeRecursively();
        std::rethrow_exception(failure);
    }
    co_return path;
}

// `stale` is called without a test, so it must hold a function. An empty result means that nobody
// wants the answer any more; a missing session is an exception.
QCoro::Task<std::optional<DashcamReadContext>> readDashcamContext(QPointer<LiveMapApi> api,
                                                                  std::optional<QString> websiteUserId,
                                                                  std::function<bool()> stale,
                                                                  QStringView noSession)
{
    if (!api)
        co_return std::nullopt;
    auto reading = api->readSession();
    DashcamReadContext context;
    context.session = co_await reading;
    // Comes before the session test, so an abandoned read ends quietly without a sign-in error.
    if (stale() || !api)
        co_return std::nullopt;
    if (context.session.isEmpty())
        throw LiveMapException(noSession.toString(), {.needsSignIn = true});
    if (websiteUserId) {
        context.websiteUserId = *websiteUserId;
    } else {
        auto asking = api->fetchOwnProfileId(RequestContext{});
        context.websiteUserId = QString::number(co_await asking);
        if (stale() || !api)
            co_return std::nullopt;
    }
    co_return context;
}

} // namespace vantorel
