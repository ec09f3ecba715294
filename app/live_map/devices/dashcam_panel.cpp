/*
 * Holds the state behind the cameras tab: it loads pages of the library, polls for news, opens one
 * media item in a viewer and sends capture requests. Work runs in coroutines that hold a copy of
 * m_alive and check it after waiting, before they touch the object. Two marks tell old work from
 * new: the generation of m_load for the account and asset, and m_sequence for a single load.
 * Changes to the library, the opened id or the client are followed by syncViewer(), and the view
 * reads the const getters again after changed().
 */
#include "live_map/devices/dashcam_panel.h"

#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/devices/dashcam_player.h"
#include "core/clock.h"

#include <QDateTime>
#include <QTimeZone>
#include <QVariantMap>

#include <algorithm>

namespace vantorel {

namespace {

QVariantMap messageCard(const char* icon, const QString& title, const QString& body)
{
    return {{"icon", QString::fromLatin1(icon)}, {"title", title}, {"body", body}};
}

const QString noCameraBody =
    QStringLiteral("Camera review is available for camera-equipped Teltonika DashCam and DualCam assets.");

// The reverse of dashcamSourceCode. Other text, the empty one included, gives none, which
// setFilters takes as no filter.
std::optional<DashcamSource> sourceOfCode(const QString& code)
{
    if (code == u"1")
        return DashcamSource::front;
    if (code == u"2")
        return DashcamSource::rear;
    if (code == u"3")
        return DashcamSource::both;
    return std::nullopt;
}

} // namespace

QString dashcamPanelTime(DashcamTime time, bool seconds)
{
    // Fixed English names, so the text does not follow the system locale. QDate counts months from
    // 1, hence the minus one at the lookup.
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const qint64 ms = std::chrono::floor<std::chrono::milliseconds>(time).time_since_epoch().count();
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
    const QDate day = at.date();
    const QTime clock = at.time();
    QString text = QStringLiteral("%1 %2 %3 · %4:%5")
                       .arg(day.day(), 2, 10, QLatin1Char('0'))
                       .arg(QLatin1String(months[day.month() - 1]))
                       .arg(day.year())
                       .arg(clock.hour(), 2, 10, QLatin1Char('0'))
                       .arg(clock.minute(), 2, 10, QLatin1Char('0'));
    if (seconds)
        text += QStringLiteral(":%1").arg(clock.second(), 2, 10, QLatin1Char('0'));
    return text + QStringLiteral(" UTC");
}

QString dashcamStatusText(const DashcamMedia& media)
{
    switch (media.status) {
    case DashcamStatus::pending:
        return QStringLiteral("Pending");
    case DashcamStatus::receiving:
        return QStringLiteral("Preparing");
    case DashcamStatus::received:
        // Received alone is not enough to open the media; without a path there is nothing to
        // fetch.
        return media.mediaPath ? QStringLiteral("Ready") : QStringLiteral("Unavailable");
    case DashcamStatus::failed:
        return QStringLiteral("Failed");
    }
    return {};
}

NativeCamerasPanelState::NativeCamerasPanelState(NativeCamerasPanelCallbacks callbacks, QObject* parent)
    : QObject(parent)
    , m_callbacks(std::move(callbacks))
{
}

NativeCamerasPanelState::~NativeCamerasPanelState()
{
    *m_alive = false;
    // Deleted by hand while the members of this class still exist, because the viewer's callbacks
    // reach back into them. The flag above is cleared first, so a callback that runs during the
    // deletion does nothing.
    delete m_viewer;
}

DashcamTime NativeCamerasPanelState::now() const
{
    // The platform client's clock, which its own checks of a capture's start use too.
    const qint64 ms = m_inputs && m_inputs->api ? m_inputs->api->clock().nowMs() : QDateTime::currentMSecsSinceEpoch();
    return DashcamTime(std::chrono::milliseconds(ms));
}

// When update() returns false, the page, the form and the viewer stay as they are.
void NativeCamerasPanelState::setInputs(LiveMapApi* api, const LiveMapAsset& asset,
                                        std::optional<QString> websiteUserId)
{
    if (!PanelInputs::update(m_inputs, api, asset, std::move(websiteUserId)))
        return;
    invalidate();
    // A cursor belongs to the listing of one asset and account, so paging starts again at the
    // first page. invalidate() leaves the cursors alone for the sake of setActive.
    m_cursor.reset();
    m_earlierCursors.clear();
    emit changed();
    load();
}

void NativeCamerasPanelState::setActive(bool active)
{
    if (!m_load.setActive(active))
        return;
    // Leaving the tab drops the library, the form and the viewer but keeps the cursor and the
    // filters, so coming back loads the same page again.
    if (!active) {
        invalidate();
        emit changed();
        return;
    }
    // A clip may be opened from here; the player's libraries load meanwhile.
    prepareMediaBackend();
    load();
}

bool NativeCamerasPanelState::currentGeneration(quint64 generation) const
{
    return m_load.current(generation);
}

// The stricter test, used by loads: a newer load or a submit makes an older load stale. A submit
// checks the generation alone, so later loads do not cancel it.
bool NativeCamerasPanelState::current(quint64 sequence, quint64 generation) const
{
    return currentGeneration(generation) && sequence == m_sequence;
}

// Puts running work out of date and clears what was read for the old context. Filters, cursors and
// the chosen tab survive. It does not emit changed(), so callers do that once they have set their
// own state.
void NativeCamerasPanelState::invalidate()
{
    m_load.drop();
    ++m_sequence;
    stopPoll();
    // Without a client the next source() call reads the session again.
    m_client.reset();
    m_library.reset();
    m_expanded.reset();
    m_error.reset();
    m_loading = m_refreshing = m_submitting = false;
    m_form = DashcamCaptureForm{};
    m_localRequests.clear();
    // Comes last: with the library and the client gone, nothing is viewable, so this deletes an
    // open viewer.
    syncViewer();
}

void NativeCamerasPanelState::refresh()
{
    load();
}

void NativeCamerasPanelState::load()
{
    if (!m_load.active() || !m_inputs || !m_inputs->api)
        return;
    stopPoll();
    const quint64 sequence = ++m_sequence;
    m_error.reset();
    // With a library at hand the old page stays visible and only m_refreshing is set; without one
    // the tab counts as loading.
    m_loading = !m_library;
    m_refreshing = m_library.has_value();
    emit changed();
    // A QCoro task starts at once and runs on after its handle is dropped. runLoad therefore has
    // to deal with its own failures, since nobody waits for it.
    auto running = runLoad(sequence, m_load.generation());
    Q_UNUSED(running);
}

// Gives the client of this generation and creates it on first use. It returns null only when the
// panel was destroyed during the wait, so callers must check *alive before they use the result.
QCoro::Task<NativeDashcamApi*> NativeCamerasPanelState::source(quint64 generation)
{
    if (m_client)
        co_return m_client.get();
    const std::shared_ptr<bool> alive = m_alive;
    // A copy, because m_inputs may be replaced while this waits.
    const PanelInputs inputs = *m_inputs;
    const auto stale = [this, alive, generation] { return !*alive || !currentGeneration(generation); };
    auto reading = readDashcamContext(inputs.api, inputs.websiteUserId, stale, dashcam_text::panelSignIn);
    const std::optional<DashcamReadContext> context = co_await reading;
    // Must come before the checks below, which read members of this object.
    if (!*alive)
        co_return nullptr;
    if (!context || !currentGeneration(generation) || !inputs.api)
        throw LiveMapException(dashcam_text::noLongerActive.toString());
    // A load and a submit can both wait for the context. The first to resume creates the client
    // and the second reuses it.
    if (!m_client) {
        m_client = std::make_shared<NativeDashcamApi>(inputs.api, context->session, context->websiteUserId,
                                                      [this, alive, generation] {
                                                          return *alive && currentGeneration(generation);
                                                      });
    }
    co_return m_client.get();
}

// Loads one page and either shows it and arms the next poll, or shows an error. The cursor,
// filters and asset are copied up front, so paging or filtering during the wait cannot mix into
// this request.
QCoro::Task<> NativeCamerasPanelState::runLoad(quint64 sequence, quint64 generation)
{
    const std::shared_ptr<bool> alive = m_alive;
    const std::optional<QString> cursor = m_cursor;
    const DashcamFilters filters = m_filters;
    const LiveMapAsset asset = m_inputs->asset;
    std::exception_ptr failure;
    try {
        NativeDashcamApi* client = co_await source(generation);
        if (!*alive || !current(sequence, generation))
            co_return;
        auto fetching = client->fetch(asset, cursor, filters);
        DashcamLibrary library = co_await fetching;
        if (!*alive || !current(sequence, generation))
            co_return;
        // The platform now lists these requests itself, so its newer copy replaces the local one.
        // Those not listed yet stay.
        for (const DashcamCaptureRequest& request : library.requests)
            m_localRequests.remove(request.id);
        // Closes an open form when the right to request is gone.
        if (!library.capabilities.canRequest)
            m_form.cancel();
        m_library = std::move(library);
        m_loading = m_refreshing = false;
        // The opened media may be missing from the new page; then nothing stays open.
        if (!expandedMedia())
            m_expanded.reset();
        syncViewer();
        emit changed();
        // Armed only after the load has ended, so polls cannot pile up behind a slow reply.
        schedulePoll();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive || !current(sequence, generation))
        co_return;
    QString message = dashcam_text::loadFailed.toString();
    try {
        std::rethrow_exception(failure);
    } catch (const LiveMapException& error) {
        if (m_callbacks.onError)
            m_callbacks.onError(error);
        // The callback is foreign code and may have destroyed the panel or changed its inputs, so
        // both are checked again.
        if (!*alive || !current(sequence, generation))
            co_return;
        // The session reader's own sentence names the map; this tab names camera footage.
        message = error.needsSignIn() ? dashcam_text::panelSignIn.toString() : error.message();
        // With a cursor set, status 400 is taken as a page that has expired. The cursors are
        // cleared, so the next load starts at page 1.
        if (error.statusCode() == 400 && m_cursor) {
            message = dashcam_text::pageExpired.toString();
            m_cursor.reset();
            m_earlierCursors.clear();
        }
    } catch (const LiveMapFormatError& error) {
        message = error.message();
    } catch (...) {
    }
    m_error = message;
    // A failed refresh also removes the page that was on show. No poll is armed on this path, so
    // the next load has to come from elsewhere, such as refresh().
    m_library.reset();
    m_expanded.reset();
    m_loading = m_refreshing = false;
    syncViewer();
    emit changed();
}

bool NativeCamerasPanelState::pollArmed() const
{
    return m_poll && m_poll->isActive();
}

void NativeCamerasPanelState::stopPoll()
{
    if (m_poll)
        m_poll->stop();
}

// Arms one load 20 seconds ahead. It does nothing while the tab is inactive, without a library, or
// when the platform reports no camera or no access.
void NativeCamerasPanelState::schedulePoll()
{
    stopPoll();
    if (!m_load.active() || !m_library || !m_library->capabilities.supported || !m_library->capabilities.previewAllowed
        || !m_inputs || !m_inputs->api)
        return;
    Clock& clock = m_inputs->api->clock();
    // The timer comes from the api's clock and follows its time, so another clock needs a new
    // timer.
    if (m_pollClock != &clock) {
        delete m_poll;
        m_pollClock = &clock;
        m_poll = clock.createTimer(this);
        // Fires once; each load that succeeds arms it again.
        m_poll->setSingleShot(true);
        connect(m_poll, &Timer::timeout, this, [this] {
            if (m_load.active())
                load();
        });
    }
    m_poll->start(std::chrono::seconds(20));
}

// A page names only the cursor after it, so the way back is kept as a stack. Two steps forward
// from page 1 leave the stack as none, A and the current cursor as B; one step back takes A off
// and makes it current, which is page 2.
void NativeCamerasPanelState::page(bool next)
{
    if (next) {
        if (!m_library || !m_library->nextCursor)
            return;
        // The first page has no cursor, so an empty value is pushed for it. It has to be pushed,
        // or page 1 could not be reached again.
        m_earlierCursors.append(m_cursor);
        m_cursor = m_library->nextCursor;
    } else {
        if (m_earlierCursors.isEmpty())
            return;
        m_cursor = m_earlierCursors.takeLast();
    }
    // Dropping the library makes load() show the loading state instead of a refresh of the wrong
    // page.
    m_library.reset();
    m_expanded.reset();
    syncViewer();
    load();
    // load() returns early without a signal while the tab is inactive, so this one makes sure the
    // view hears of the change.
    emit changed();
}

// Text other than "video" or "photo" means no type filter, and an unknown camera code means no
// camera filter.
void NativeCamerasPanelState::setFilters(const QString& type, const QString& camera)
{
    DashcamFilters filters;
    if (type == u"video")
        filters.type = DashcamMediaType::video;
    else if (type == u"photo")
        filters.type = DashcamMediaType::photo;
    // Both lenses at once is never a filter.
    const std::optional<DashcamSource> source = sourceOfCode(camera);
    if (source && *source != DashcamSource::both)
        filters.source = source;
    m_filters = filters;
    // Cursors from the old filter do not fit the new listing, so it starts at page 1.
    m_cursor.reset();
    m_earlierCursors.clear();
    m_library.reset();
    m_expanded.reset();
    syncViewer();
    load();
    emit changed();
}

QString NativeCamerasPanelState::mediaFilter() const
{
    return m_filters.type ? dashcamWireValue(*m_filters.type) : QString();
}

QString NativeCamerasPanelState::cameraFilter() const
{
    return m_filters.source ? dashcamSourceCode(*m_filters.source) : QString();
}

void NativeCamerasPanelState::setRequestsView(bool requests)
{
    if (requests == m_requestsView)
        return;
    m_requestsView = requests;
    // The requests tab shows no media, so an open viewer is closed. Going back to the media loads
    // nothing.
    if (requests) {
        m_expanded.reset();
        syncViewer();
    }
    emit changed();
}

// The pointer leads into m_library->items and is void once the library is replaced or reset. Do
// not keep it over a co_await; look it up again, as runShowLocation does.
const DashcamMedia* NativeCamerasPanelState::expandedMedia() const
{
    if (!m_library || !m_expanded)
        return nullptr;
    for (const DashcamMedia& media : m_library->items) {
        if (media.id == *m_expanded)
            return &media;
    }
    return nullptr;
}

void NativeCamerasPanelState::toggleMedia(const QString& mediaId)
{
    if (m_expanded == mediaId)
        m_expanded.reset();
    else
        m_expanded = mediaId;
    // An id that is not on the current page is not kept open.
    if (!expandedMedia())
        m_expanded.reset();
    syncViewer();
    emit changed();
}

// Brings the viewer in line with the opened media: deletes it, updates it or creates it. Call it
// after any change to m_library, m_expanded or m_client.
void NativeCamerasPanelState::syncViewer()
{
    const DashcamMedia* media = expandedMedia();
    const bool viewable = media && media->status == DashcamStatus::received && media->mediaPath && m_client;
    // A viewer serves one media id. The test for `viewable` comes first, so `media` is not null
    // when its id is compared.
    if (m_viewer && (!viewable || m_viewer->media().id != media->id)) {
        delete m_viewer;
        emit viewerChanged();
    }
    if (!viewable)
        return;
    if (m_viewer) {
        // The same media after a refresh: the viewer stays and receives the new details, so a poll
        // does not reopen it.
        m_viewer->setMedia(*media);
        return;
    }
    const std::shared_ptr<bool> alive = m_alive;
    const quint64 generation = m_load.generation();
    // The callbacks below share ownership, so the client outlives m_client.reset() for as long as
    // the viewer's functions hold it.
    const std::shared_ptr<NativeDashcamApi> client = m_client;
    const LiveMapAsset asset = m_inputs->asset;
    const DashcamMedia shown = *media;
    DashcamViewerInputs inputs;
    inputs.media = shown;
    inputs.loader = [client, asset](const DashcamMedia& wanted) { return client->downloadMedia(asset, wanted); };
    inputs.contextCheck = [client]() { return client->verifyContext(); };
    inputs.onError = [this, alive, generation](const LiveMapException& error) {
        // An error from a viewer of an older generation must not close the tab for the present
        // one.
        if (*alive && generation == m_load.generation())
            mediaError(error);
    };
    m_viewer = new DashcamMediaViewerState(std::move(inputs), m_callbacks.players, this);
    // Set before viewerChanged(), so the view does not receive a viewer with the wrong active
    // state.
    m_viewer->setOwnerActive(m_load.active());
    emit viewerChanged();
}

// Any media error that arrives while the tab is active ends the whole context: the library and the
// form go and the sentence takes their place.
void NativeCamerasPanelState::mediaError(const LiveMapException& error)
{
    if (m_callbacks.onError)
        m_callbacks.onError(error);
    if (!m_load.active())
        return;
    // A copy, because `error` is gone by the time the queued call runs.
    const QString sentence = error.message();
    // The viewer that reported this is deleted here; let it unwind first.
    QMetaObject::invokeMethod(
        this,
        [this, sentence, generation = m_load.generation()] {
            // The tab may have been left or given another asset between the report and this call.
            if (generation != m_load.generation() || !m_load.active())
                return;
            invalidate();
            // Set after invalidate(), which clears m_error.
            m_error = sentence;
            emit changed();
        },
        Qt::QueuedConnection);
}

void NativeCamerasPanelState::showLocation(const QString& mediaId)
{
    if (!m_load.active() || m_expanded != mediaId)
        return;
    auto running = runShowLocation(m_load.generation(), mediaId);
    Q_UNUSED(running);
}

// The id is taken by value, since the coroutine outlives the call that started it.
QCoro::Task<> NativeCamerasPanelState::runShowLocation(quint64 generation, QString mediaId)
{
    const std::shared_ptr<bool> alive = m_alive;
    try {
        // The context is verified before the position is handed out, as the account may have
        // changed since the library was loaded.
        if (m_client) {
            auto checking = m_client->verifyContext();
            co_await checking;
        }
    } catch (const LiveMapException& error) {
        if (*alive && currentGeneration(generation))
            mediaError(error);
        co_return;
    } catch (...) {
        // Other failures end the action without a message.
        co_return;
    }
    // The user may have closed this media or opened another one during the wait.
    if (!*alive || !currentGeneration(generation) || m_expanded != mediaId)
        co_return;
    // Looked up only now, because a poll may have replaced the library in the meantime.
    const DashcamMedia* media = expandedMedia();
    if (media && media->latitude && media->longitude && m_callbacks.onCapturePoint)
        m_callbacks.onCapturePoint(*media->latitude, *media->longitude);
}

bool NativeCamerasPanelState::showTabs() const
{
    return m_library && m_library->capabilities.supported && m_library->capabilities.previewAllowed;
}

// Joins the platform's requests with those sent from here that it has not listed yet. Both are
// keyed by id, so none appears twice, and a local copy wins over a listed one.
QList<DashcamCaptureRequest> NativeCamerasPanelState::requestList() const
{
    QMap<QString, DashcamCaptureRequest> byId;
    if (m_library) {
        for (const DashcamCaptureRequest& request : m_library->requests)
            byId.insert(request.id, request);
    }
    for (auto it = m_localRequests.cbegin(); it != m_localRequests.cend(); ++it)
        byId.insert(it.key(), it.value());
    QList<DashcamCaptureRequest> list = byId.values();
    // Newest first. The sort is stable, so requests of the same moment keep the map's order, which
    // is the text order of their ids.
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.requestedAt > b.requestedAt; });
    return list;
}

QString NativeCamerasPanelState::requestsTabLabel() const
{
    return QStringLiteral("Requests (%1)").arg(requestList().size());
}

// The order of the tests decides which card wins. An empty map means no card, which showContent()
// relies on.
QVariantMap NativeCamerasPanelState::card() const
{
    if (m_loading || !m_load.active())
        return {};
    if (m_error)
        return messageCard("cloud_off", QStringLiteral("Camera library unavailable"), *m_error);
    if (!m_library)
        return {};
    const DashcamCapabilities& capabilities = m_library->capabilities;
    const QString reason = capabilities.reason;
    // Comes before the access test: an asset without a camera is reported as such even when
    // previewAllowed is false too.
    if (!capabilities.supported && reason == u"no_supported_camera")
        return messageCard("videocam_off", QStringLiteral("No supported camera on this asset"), noCameraBody);
    // The codes are replaced by a sentence; any other reason is shown word for word.
    if (!capabilities.previewAllowed)
        return messageCard("lock", QStringLiteral("Camera access is restricted"),
                           reason.isEmpty() || reason == u"restricted"
                               ? QStringLiteral("You do not have access to camera media for this asset.")
                               : reason);
    // What is left here is a missing camera with some other reason, or with none.
    if (!capabilities.supported)
        return messageCard("videocam_off", QStringLiteral("No supported camera on this asset"),
                           reason.isEmpty() ? noCameraBody : reason);
    return {};
}

bool NativeCamerasPanelState::showContent() const
{
    return m_load.active() && !m_loading && !m_error && m_library && card().isEmpty();
}

QVariantList NativeCamerasPanelState::rows() const
{
    QVariantList rows;
    if (!m_library)
        return rows;
    for (const DashcamMedia& media : m_library->items) {
        const bool clip = media.type == DashcamMediaType::video;
        // The capture time is optional while the request time is required, so there is always a
        // time to show.
        const QString time = media.capturedAt ? QStringLiteral("File finalized ") + dashcamPanelTime(*media.capturedAt)
                                              : QStringLiteral("Requested ") + dashcamPanelTime(media.requestedAt);
        rows.append(QVariantMap{
            {"id", media.id},
            {"clip", clip},
            {"title", dashcamSourceLabel(media.source) + QStringLiteral(" · ")
                          + (clip ? QStringLiteral("Video clip") : QStringLiteral("Photo"))},
            {"timeLine", time},
            {"statusLine", media.triggerLabel.value_or(QStringLiteral("Capture")) + QStringLiteral(" · ")
                               + dashcamStatusText(media)},
            {"open", m_expanded == media.id}});
    }
    return rows;
}

QVariantMap NativeCamerasPanelState::emptyCard() const
{
    if (!m_library || !m_library->items.isEmpty())
        return {};
    // Decides the advice: with a filter set, other captures may exist.
    const bool filtered = m_filters.type || m_filters.source;
    return messageCard("video_library", QStringLiteral("No captures found"),
                       filtered ? QStringLiteral("Try another camera or media type.")
                                : QStringLiteral("Clips and photos will appear here when they have been received "
                                                 "from this asset."));
}

// Details of the opened media. The "card" key is there only when the media cannot be opened, the
// case in which syncViewer() creates no viewer.
QVariantMap NativeCamerasPanelState::preview() const
{
    const DashcamMedia* media = expandedMedia();
    if (!media)
        return {};
    QVariantMap preview{{"id", media->id}};
    if (media->status != DashcamStatus::received || !media->mediaPath) {
        QString body;
        switch (media->status) {
        case DashcamStatus::pending:
            body = QStringLiteral("This capture is waiting for the camera. It is not ready to view.");
            break;
        case DashcamStatus::receiving:
            body = QStringLiteral("The capture is being received or prepared for playback.");
            break;
        case DashcamStatus::received:
            body = QStringLiteral("This capture is not available to open.");
            break;
        case DashcamStatus::failed:
            body = QStringLiteral("This capture was not received successfully.");
            break;
        }
        preview.insert("card", messageCard(media->status == DashcamStatus::failed ? "error" : "hourglass_empty",
                                           dashcamStatusText(*media), body));
    }
    if (media->triggerAt)
        preview.insert("trigger", QStringLiteral("Trigger ") + dashcamPanelTime(*media->triggerAt));
    // Zero seconds is a valid value in a reply but is not worth showing.
    if (media->type == DashcamMediaType::video && media->durationSeconds && *media->durationSeconds > 0)
        preview.insert("duration", QString::number(*media->durationSeconds) + QStringLiteral(" second clip"));
    preview.insert("placed", media->latitude.has_value() && media->longitude.has_value());
    return preview;
}

bool NativeCamerasPanelState::showPaging() const
{
    return !m_earlierCursors.isEmpty() || (m_library && m_library->nextCursor);
}

QString NativeCamerasPanelState::pageText() const
{
    // The stack holds one entry for each page before this one, so with two entries this is page 3.
    return QStringLiteral("Page %1").arg(m_earlierCursors.size() + 1);
}

bool NativeCamerasPanelState::canPrevious() const
{
    // Paging waits for a running refresh to end.
    return !m_earlierCursors.isEmpty() && !m_refreshing;
}

bool NativeCamerasPanelState::canNext() const
{
    return m_library && m_library->nextCursor && !m_refreshing;
}

QVariantList NativeCamerasPanelState::requestRows() const
{
    QVariantList rows;
    for (const DashcamCaptureRequest& request : requestList()) {
        // DashcamCaptureRequest::fromJson refuses a video without a length, so the 0 is merely a
        // fallback.
        QString what = request.type == DashcamMediaType::photo
            ? QStringLiteral("Snapshot")
            : QString::number(request.requestedDurationSeconds.value_or(0)) + QStringLiteral(" second clip");
        QString progress;
        switch (request.status) {
        case DashcamStatus::pending:
            progress = QStringLiteral("Waiting for camera");
            break;
        case DashcamStatus::receiving:
            progress = QStringLiteral("Preparing capture");
            break;
        case DashcamStatus::received:
            progress = QStringLiteral("Received");
            break;
        case DashcamStatus::failed:
            progress = QStringLiteral("Capture failed");
            break;
        }
        QStringList notes;
        if (request.status == DashcamStatus::pending)
            notes << QStringLiteral("Delivery may take minutes or wait for the tracker to reconnect.");
        // Front and rear files arrive separately, so with one id the note reads "1 of 2 camera
        // files received."
        if (request.source == DashcamSource::both)
            notes << QString::number(request.mediaIds.size()) + QStringLiteral(" of 2 camera files received.");
        if (request.status == DashcamStatus::failed)
            notes << QStringLiteral("The capture was not received. You can prepare a new request.");
        rows.append(QVariantMap{
            {"id", request.id},
            {"title", dashcamSourceLabel(request.source) + QStringLiteral(" · ") + what},
            {"progress", progress},
            {"failed", request.status == DashcamStatus::failed},
            {"requested", QStringLiteral("Requested ") + dashcamPanelTime(request.requestedAt)},
            {"start", request.requestedStart
                          ? QStringLiteral("Clip start ") + dashcamPanelTime(*request.requestedStart, true)
                          : QString()},
            {"notes", notes}});
    }
    return rows;
}

void NativeCamerasPanelState::openCapture(const QString& type)
{
    if (!m_library || !m_library->capabilities.canRequest)
        return;
    // Any type but "video" opens the form for a photo. The camera filter is passed along with the
    // library and the time.
    m_form.open(type == u"video" ? DashcamMediaType::video : DashcamMediaType::photo, *m_library, m_filters.source,
                now());
    emit changed();
}

void NativeCamerasPanelState::chooseCaptureSource(const QString& code)
{
    const std::optional<DashcamSource> source = sourceOfCode(code);
    // The source is fixed while a request is under way, because the draft was already taken from
    // the form.
    if (!source || !m_form.isOpen() || m_submitting)
        return;
    m_form.chooseSource(*source);
    emit changed();
}

void NativeCamerasPanelState::editCaptureStart(const QString& text)
{
    // The field is the view's; only the token follows, so no repaint.
    if (text != m_form.startText())
        m_form.editStart(text);
}

void NativeCamerasPanelState::editCaptureDuration(const QString& text)
{
    // Text equal to the form's own is not an edit, so a view that sends back what it was given
    // changes nothing.
    if (text != m_form.durationText())
        m_form.editDuration(text);
}

void NativeCamerasPanelState::cancelCapture()
{
    // A request that is already on its way cannot be withdrawn by closing the form.
    if (m_submitting)
        return;
    m_form.cancel();
    emit changed();
}

void NativeCamerasPanelState::submitCapture()
{
    if (!m_load.active() || m_submitting || !m_form.isOpen() || !m_library || !m_library->capabilities.canRequest)
        return;
    // Without a draft the form stays open and captureForm() shows the error it holds.
    const std::optional<DashcamCaptureDraft> draft = m_form.prepare(*m_library, now());
    if (!draft) {
        emit changed();
        return;
    }
    m_submitting = true;
    // A refresh in flight is made stale two lines below and will never clear this flag itself.
    m_refreshing = false;
    stopPoll();
    // Makes a load in flight stale, so an older library cannot replace this one during the
    // request.
    ++m_sequence;
    emit changed();
    auto running = runSubmit(m_load.generation(), *draft);
    Q_UNUSED(running);
}

// Sends the draft and shows the request at once, without waiting for the next load. It takes the
// draft by value because the form can change during the wait.
QCoro::Task<> NativeCamerasPanelState::runSubmit(quint64 generation, DashcamCaptureDraft draft)
{
    const std::shared_ptr<bool> alive = m_alive;
    const LiveMapAsset asset = m_inputs->asset;
    std::exception_ptr failure;
    try {
        NativeDashcamApi* client = co_await source(generation);
        if (!*alive || !currentGeneration(generation))
            co_return;
        auto requesting = client->requestCapture(asset, draft);
        const DashcamCaptureResult result = co_await requesting;
        if (!*alive || !currentGeneration(generation))
            co_return;
        // Keeps the new request in the list until a loaded library names it.
        m_localRequests.insert(result.request.id, result.request);
        m_submitting = false;
        m_form.succeeded(result);
        m_requestsView = true;
        m_expanded.reset();
        syncViewer();
        emit changed();
        // submitCapture() stopped the poll, so both this path and the failure path at the end arm
        // it again.
        schedulePoll();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive || !currentGeneration(generation))
        co_return;
    try {
        std::rethrow_exception(failure);
    } catch (const LiveMapException& error) {
        if (m_callbacks.onError)
            m_callbacks.onError(error);
    } catch (...) {
    }
    // Checked again because onError may have destroyed the panel or changed the account.
    if (!*alive || !currentGeneration(generation))
        co_return;
    const DashcamCaptureForm::Failure outcome = m_form.failed(failure);
    // A refusal ends the context: invalidate() drops the form and the library, and the message
    // becomes the card of the whole tab. Other failures leave the library in place, and
    // captureForm() shows what the form reports.
    if (outcome.refusal) {
        invalidate();
        // `outcome` is a local copy, so its message survives invalidate(), which resets the form
        // and clears m_error.
        m_error = outcome.message;
        emit changed();
        co_return;
    }
    m_submitting = false;
    emit changed();
    schedulePoll();
}

// Needs the library as well as the open form, since the sources, the length limits and the time
// zone come from it. An empty map means that there is no form to show.
QVariantMap NativeCamerasPanelState::captureForm() const
{
    if (!m_form.isOpen() || !m_library)
        return {};
    const bool clip = m_form.type() == DashcamMediaType::video;
    QVariantList sources;
    // Only the sources named in the reply are offered, or all three when it names none.
    for (DashcamSource source : m_library->sources)
        sources.append(QVariantMap{{"code", dashcamSourceCode(source)},
                                   {"label", dashcamSourceLabel(source)},
                                   {"selected", source == m_form.source()}});
    QVariantMap form{
        {"clip", clip},
        {"title", clip ? QStringLiteral("Request a recorded clip") : QStringLiteral("Request a snapshot")},
        {"sources", sources},
        {"start", m_form.startText()},
        {"duration", m_form.durationText()},
        {"durationHelp", QStringLiteral("%1–%2 seconds").arg(m_library->minimumDuration).arg(m_library->maximumDuration)},
        {"earliest", m_library->earliestRequestAt
                         ? QStringLiteral("Available start: ") + dashcamPanelTime(*m_library->earliestRequestAt, true)
                               + QStringLiteral(" or later.")
                         : QString()},
        {"timeZone", QStringLiteral("Enter UTC time. Your account timezone is ") + m_library->capabilities.accountTimeZone
                         + QStringLiteral(".")},
        {"explanation", clip ? QStringLiteral("The clip is retrieved from the camera. Delivery can take several "
                                              "minutes or wait until the tracker reconnects.")
                             : QStringLiteral("A new photo is taken when the camera responds. Historical snapshots "
                                              "cannot be requested.")},
        {"both", m_form.source() == DashcamSource::both ? QStringLiteral("Front and rear files may arrive separately.")
                                                         : QString()},
        {"error", m_form.formError().value_or(QString())},
        {"submit", m_submitting ? QStringLiteral("Requesting…")
                   : clip       ? QStringLiteral("Request clip")
                                : QStringLiteral("Request snapshot")}};
    return form;
}

} // namespace vantorel
