/*
 * Runs the notification inbox as a set of coroutines over one shared state: show() prepares the
 * client filter, which then starts the first feed load, and each first-page load starts a summary
 * load beside it. A request notes the counters it started under, and after its co_await it applies
 * its result only if they still match, so raising a counter is how older work is dropped. A reload
 * would wipe a selection or disturb a bulk run, so in those states it is noted in m_reloadPending
 * and made later. Push targets, live changes and new inputs all end in the same load().
 */
#include "native_hub/native_inbox_screen.h"

#include "core/clock.h"
#include "core/origin.h"
#include "core/task_outcome.h"
#include "live_map/client/live_map_api.h"
#include "native_hub/native_hub_active_flag.h"
#include "native_hub/native_hub_failure.h"
#include "native_hub/native_notification_client_picker.h"

#include <QVariantMap>

#include <stdexcept>

namespace vantorel {

namespace {

// Stands in until a feed page brings its own list, and again after clearFeed(). It leaves out
// unacknowledge, so offersUnacknowledge() is false until a page names that action.
const QList<NativeInboxMutation> defaultActions{NativeInboxMutation::read, NativeInboxMutation::unread,
                                                NativeInboxMutation::acknowledge, NativeInboxMutation::snooze};
const QString clientFilteringNeedsUpdate =
    QStringLiteral("Client filtering needs a server update. Showing the available notification feed.");
const QString clientAccessChanged = QStringLiteral("Access to that client changed. Showing All clients.");

} // namespace

void NativeNotificationTargetValue::setValue(std::optional<NativeNotificationTarget> value)
{
    // Stored before the signal, because notificationTargetChanged() reads the target back through
    // value().
    m_value = std::move(value);
    emit valueChanged();
}

NativeInboxScreen::NativeInboxScreen(Clock& clock, NativeInboxInputs inputs, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_inputs(std::move(inputs))
    , m_supportedActions(defaultActions)
{
    // The constructor only wires things up; no request is made before show().
    m_items.setClock(&m_clock);
    m_changesDebounce = m_clock.createTimer(this);
    m_changesDebounce->setSingleShot(true);
    connect(m_changesDebounce, &Timer::timeout, this, &NativeInboxScreen::debounceFired);
}

NativeInboxScreen::~NativeInboxScreen()
{
    close();
}

// Leaves out clientPickerChanged, which is emitted where m_picker itself changes. Work that has
// gone stale may still call this, since it only makes the view read the present state again.
void NativeInboxScreen::emitAll()
{
    emit feedChanged();
    emit busyChanged();
    emit summaryChanged();
    emit selectionChanged();
    emit bulkChanged();
    emit clientFilterChanged();
    emit pushTestChanged();
}

// ---- lifecycle ----

void NativeInboxScreen::show()
{
    if (m_shown)
        return;
    // Set before the steps below: initializeClientFilter() and load() return at once while the
    // screen is not shown.
    m_shown = true;
    m_openItemId = m_inputs.initialItemId;
    listenToTarget(m_inputs.notificationTarget);
    // A target for this account overrides the item the router named.
    applyNotificationTarget();
    watchChanges();
    // The input carries its signal as a QMetaMethod, so the receiving end must be one too. It is
    // looked up by signature, and the name in the string has to follow any rename of
    // pushTestChanged().
    if (m_inputs.deviceAlertStateChanged.sender)
        m_deviceAlertConnection = connect(m_inputs.deviceAlertStateChanged.sender,
                                          m_inputs.deviceAlertStateChanged.signal, this,
                                          metaObject()->method(metaObject()->indexOfMethod("pushTestChanged()")));
    // The coroutine runs at once up to its first wait and goes on after this local Task is gone;
    // the counters, not the Task, decide whether its result counts.
    auto setUp = initializeClientFilter();
    Q_UNUSED(setUp)
}

void NativeInboxScreen::setInputs(NativeInboxInputs inputs)
{
    // The new inputs are in place before anything is compared, so every call below already works
    // with them, while `old` serves only to find what changed.
    NativeInboxInputs old = std::exchange(m_inputs, std::move(inputs));
    if (!m_shown)
        return;
    const bool newApi = m_inputs.api != old.api;
    const bool newTarget = m_inputs.notificationTarget != old.notificationTarget;
    const bool newItem = m_inputs.initialItemId != old.initialItemId;
    if (newApi) {
        // Makes every feed, summary, filter, picker and push test result still on its way from the
        // old hub client stale, even where its own counter has not moved.
        ++m_apiSerial;
        invalidateStatistics();
        ++m_bulkGeneration;
        ++m_mutationGeneration;
        m_mutating = false;
        m_bulkRunning = false;
        m_reloadPending = false;
        m_deferredOpenItem = false;
        m_deferredTarget.reset();
        m_bulkStatus.reset();
        // A runTest() that finds itself stale returns without clearing m_testing, so the flag is
        // cleared here; left set, it would refuse the next test.
        ++m_testGeneration;
        m_testing = false;
        m_pushStatus.reset();
        closeClientPicker(true);
    }
    if (newTarget)
        listenToTarget(m_inputs.notificationTarget);
    if (!(m_inputs.inboxChanges == old.inboxChanges))
        watchChanges();
    if (!(m_inputs.deviceAlertStateChanged == old.deviceAlertStateChanged)) {
        disconnect(m_deviceAlertConnection);
        if (m_inputs.deviceAlertStateChanged.sender)
            m_deviceAlertConnection = connect(m_inputs.deviceAlertStateChanged.sender,
                                              m_inputs.deviceAlertStateChanged.signal, this,
                                              metaObject()->method(metaObject()->indexOfMethod("pushTestChanged()")));
        emit pushTestChanged();
    }
    // Reached only with the same hub client, since a new one has just cleared m_bulkRunning.
    if (m_bulkRunning) {
        // The run applies these when it ends.
        if (newItem) {
            m_deferredOpenItemId = m_inputs.initialItemId;
            m_deferredOpenItem = true;
            m_deferredTarget.reset();
            m_reloadPending = true;
        }
        // Comes after the new item on purpose: a target for this account then replaces the
        // deferred item, the same precedence as in show().
        if (newTarget)
            notificationTargetChanged();
        return;
    }
    // Only callbacks or signal sources differ, so the loaded feed stays and the view just reads
    // its values again.
    if (!newApi && !newItem && !newTarget) {
        emitAll();
        return;
    }
    m_items.setPending({});
    if (newApi)
        m_sectionCount.reset();
    // The item comes first and the target may override it. Both must be settled before the load
    // below, which puts m_openItemId in its query.
    m_openItemId = m_inputs.initialItemId;
    applyNotificationTarget();
    emitAll();
    // Another hub client may not filter by client, so the filter is set up afresh and loads the
    // feed itself; otherwise a plain reload is enough.
    if (newApi) {
        auto setUp = initializeClientFilter();
        Q_UNUSED(setUp)
    } else {
        auto reload = load();
        Q_UNUSED(reload)
    }
}

void NativeInboxScreen::close()
{
    if (!m_shown)
        return;
    invalidateStatistics();
    // A coroutine waiting under an old counter value finds the mismatch when it resumes and
    // applies nothing.
    ++m_bulkGeneration;
    ++m_generation;
    ++m_clientFilterGeneration;
    ++m_pickerGeneration;
    ++m_testGeneration;
    closeClientPicker(true);
    disconnect(m_changesConnection);
    disconnect(m_targetConnection);
    disconnect(m_deviceAlertConnection);
    m_changesDebounce->stop();
    m_shown = false;
}

// ---- small rules ----

std::optional<QString> NativeInboxScreen::requestClientId() const
{
    if (!m_clientFilterSupported)
        return std::nullopt;
    return m_client ? m_client->id : QStringLiteral("all");
}

QString NativeInboxScreen::clientName() const
{
    return m_client ? m_client->name : QStringLiteral("All clients");
}

// An empty result means that a test can run. Without a blocker callback the set-up guide is shown
// instead.
QString NativeInboxScreen::testGuide() const
{
    if (!m_inputs.testPushBlocker)
        return QStringLiteral("Open Device alerts to finish setup before testing.");
    return m_inputs.testPushBlocker().value_or(QString());
}

// Outside the unread filter every item stays. With it, a read or acknowledged item goes, and so
// does one whose snooze still runs: snoozed until 10:00, it is hidden at 9:59 and back at 10:00
// exactly.
bool NativeInboxScreen::visibleAfterUpdate(const NativeInboxItem& item) const
{
    if (!m_unreadOnly)
        return true;
    return !(item.read || item.acknowledged || (item.snoozedUntil && *item.snoozedUntil > m_clock.now()));
}

void NativeInboxScreen::notifyCount()
{
    // While one client is chosen the feed's counts are that client's, not the account's.
    if (m_client || !m_inputs.onUnreadCount)
        return;
    // load() clears m_summary but keeps m_sectionCount, so during a reload the last known section
    // count still serves and the app's total does not dip.
    const std::optional<int> sections = m_summary ? std::optional(m_summary->sectionCount()) : m_sectionCount;
    // With the summary still unknown the total would lack its sections, so nothing is reported.
    // Once the platform turns out to have no summary, the alerts are reported alone.
    if (!sections && !m_summaryUnavailable)
        return;
    // The feed's own count is preferred, and the summary's fills in until the page arrives. With 5
    // unread alerts and 3 section entries the app is given 8.
    const int alerts = m_unreadCount ? *m_unreadCount : m_summary ? m_summary->unreadAlertCount : 0;
    m_inputs.onUnreadCount(alerts + sections.value_or(0));
}

// Leaves m_loading, m_generation, the chosen client and m_openItemId to the caller, and emits none
// of the screen's own signals, so callers follow it with emitAll().
void NativeInboxScreen::clearFeed()
{
    invalidateStatistics();
    m_items.setSelected({});
    m_selecting = false;
    m_supportedActions = defaultActions;
    m_items.reset({});
    m_summary.reset();
    m_summaryError.reset();
    m_unreadCount.reset();
    m_sectionCount.reset();
    m_nextBefore.reset();
    m_error.reset();
    m_summaryUnavailable = false;
    m_summaryLoading = false;
    m_loadingMore = false;
    m_items.setPending({});
}

void NativeInboxScreen::invalidateStatistics()
{
    // The flag belongs to an open statistics page and the pointer is null once it is gone, so this
    // can be called at any time.
    if (m_statisticsValid)
        m_statisticsValid->setValue(false);
}

void NativeInboxScreen::setPending(const QString& id, bool pending)
{
    // Works on a copy because the model hands out its set read-only and takes back a whole one.
    QSet<QString> ids = m_items.pending();
    if (pending)
        ids.insert(id);
    else
        ids.remove(id);
    m_items.setPending(std::move(ids));
}

void NativeInboxScreen::setSelected(QSet<QString> ids)
{
    m_items.setSelected(std::move(ids));
    emit selectionChanged();
}

// Unlike setSelected() this emits no selectionChanged; load() covers it with its emitAll().
void NativeInboxScreen::endSelecting()
{
    m_items.setSelected({});
    m_selecting = false;
}

std::optional<int> NativeInboxScreen::statusOf(const std::exception_ptr& error)
{
    return nativeHubFailureStatus(error);
}

QString NativeInboxScreen::failureSentence(const std::exception_ptr& error, const QString& fallback)
{
    return nativeHubFailureSentence(error, fallback);
}

// ---- the feed ----

QCoro::Task<> NativeInboxScreen::load(bool more)
{
    if (!m_shown || !m_inputs.api)
        co_return;
    // A bulk run works on the loaded items, which a first page would replace, so the request is
    // only noted.
    if (m_bulkRunning) {
        m_reloadPending = true;
        co_return;
    }
    // The client filter's set-up loads the feed when it ends.
    if (!m_clientFilterReady)
        co_return;
    // A further page needs a cursor and a feed at rest; a request that comes too early is dropped,
    // not queued.
    if (more && (m_loading || m_loadingMore || m_mutating || anyPending() || !m_nextBefore))
        co_return;
    // A first page starts a new feed and makes earlier answers stale. A further page keeps the
    // number, as it belongs to the feed already shown.
    if (!more)
        ++m_generation;
    // Noted before the wait, since a newer load or new inputs may change the members before the
    // answer comes.
    const quint64 generation = m_generation;
    const quint64 apiSerial = m_apiSerial;
    NativeHubApi* api = m_inputs.api;
    const std::optional<QString> clientId = requestClientId();
    NativeInboxQuery query;
    query.unreadOnly = m_unreadOnly;
    query.clientId = clientId;
    if (more) {
        m_loadingMore = true;
        query.before = m_nextBefore;
    } else {
        endSelecting();
        m_loading = true;
        m_items.setPending({});
        m_error.reset();
        m_items.reset({});
        m_summary.reset();
        m_summaryError.reset();
        m_summaryUnavailable = false;
        m_unreadCount.reset();
        m_nextBefore.reset();
        // Only the first page asks for the pushed item; further pages go by their cursor.
        query.id = m_openItemId;
        // Started before the feed is awaited, so both requests run side by side under one
        // generation.
        auto summary = loadSummary(generation, clientId);
        Q_UNUSED(summary)
    }
    emitAll();

    // The screen can be destroyed during the wait. After it, `self` is checked before any member
    // is touched.
    QPointer<NativeInboxScreen> self(this);
    auto outcome = co_await taskOutcome(api->inbox(query));
    std::optional<NativeInboxPage> page = std::move(outcome.value);
    std::exception_ptr failure = outcome.failure;
    if (!self)
        co_return;
    if (page) {
        if (isCurrent(generation, apiSerial)) {
            m_unreadCount = page->unreadCount;
            m_supportedActions = page->supportedActions;
            if (more)
                m_items.append(page->items);
            else
                m_items.reset(std::move(page->items));
            // Without a cursor hasMore() turns false and load(true) does nothing.
            m_nextBefore = page->nextBefore;
            notifyCount();
        }
    } else if (!recoverClientFilter(failure, generation) && isCurrent(generation, apiSerial)) {
        m_error = failureSentence(failure, QStringLiteral("Notifications could not load. Try again."));
    }
    // Also false after recoverClientFilter() has started a reload, because that raised the
    // generation. The loading flags then describe the newer load and must be left to it.
    if (isCurrent(generation, apiSerial)) {
        m_loading = false;
        m_loadingMore = false;
    }
    emitAll();
}

// The caller passes the generation instead of a new one being made, so the summary goes stale
// together with the feed it belongs to.
QCoro::Task<> NativeInboxScreen::loadSummary(quint64 generation, std::optional<QString> clientId)
{
    if (!m_shown || !m_inputs.api)
        co_return;
    m_summaryLoading = true;
    m_summaryError.reset();
    emit summaryChanged();
    const quint64 apiSerial = m_apiSerial;
    NativeHubApi* api = m_inputs.api;

    QPointer<NativeInboxScreen> self(this);
    auto outcome = co_await taskOutcome(api->notificationSummary(clientId));
    std::optional<NativeNotificationSummary> summary = std::move(outcome.value);
    std::exception_ptr failure = outcome.failure;
    if (!self)
        co_return;
    if (summary) {
        if (isCurrent(generation, apiSerial)) {
            // Read before the summary is moved away on the next line.
            m_sectionCount = summary->sectionCount();
            m_summary = std::move(summary);
            notifyCount();
        }
    } else if (!recoverClientFilter(failure, generation) && isCurrent(generation, apiSerial)) {
        const std::optional<int> status = statusOf(failure);
        // 404 and 405 are taken to mean that the platform has no summary, which lets notifyCount()
        // report alerts alone. After a 500, say, it still waits for a known section count.
        m_summaryUnavailable = status == 404 || status == 405;
        m_summaryError = failureSentence(failure, QStringLiteral("Additional notifications could not load. Try again."));
        notifyCount();
    }
    if (isCurrent(generation, apiSerial))
        m_summaryLoading = false;
    emitAll();
}

void NativeInboxScreen::retrySummary()
{
    // Keeps the current generation, so the feed already loaded stays as it is.
    auto summary = loadSummary(m_generation, requestClientId());
    Q_UNUSED(summary)
}

void NativeInboxScreen::refresh()
{
    // A reload now would replace items while one of them is being changed. A bulk run needs no
    // check here, as load() has its own.
    if (m_mutating) {
        m_reloadPending = true;
        return;
    }
    auto reload = load();
    Q_UNUSED(reload)
}

void NativeInboxScreen::loadMore()
{
    auto next = load(true);
    Q_UNUSED(next)
}

void NativeInboxScreen::setUnreadOnly(bool unreadOnly)
{
    // load() would be put off during the run, leaving the filter switched over a feed loaded under
    // the other setting.
    if (m_bulkRunning)
        return;
    m_unreadOnly = unreadOnly;
    emit feedChanged();
    auto reload = load();
    Q_UNUSED(reload)
}

void NativeInboxScreen::showAllNotifications()
{
    if (m_bulkRunning)
        return;
    m_openItemId.reset();
    emit feedChanged();
    auto reload = load();
    Q_UNUSED(reload)
}

void NativeInboxScreen::toggleSelection()
{
    if (m_bulkRunning || m_mutating || feedLoading() || anyPending())
        return;
    m_selecting = !m_selecting;
    m_items.setSelected({});
    emit selectionChanged();
    // Live changes that came during selection were only noted by debounceFired(); they are loaded
    // now.
    if (!m_selecting)
        reloadIfPending();
}

void NativeInboxScreen::reloadIfPending()
{
    if (!m_reloadPending)
        return;
    // Cleared before load(), which sets it again when a bulk run makes it wait; clearing it
    // afterwards would lose that request.
    m_reloadPending = false;
    auto reload = load();
    Q_UNUSED(reload)
}

// ---- the client filter ----

QCoro::Task<> NativeInboxScreen::initializeClientFilter()
{
    if (!m_shown || m_bulkRunning || !m_inputs.api)
        co_return;
    const quint64 filterGeneration = ++m_clientFilterGeneration;
    const quint64 apiSerial = m_apiSerial;
    NativeHubApi* api = m_inputs.api;
    // Whatever the feed was doing belongs to the filter before this one.
    ++m_generation;
    // Holds back each load() until the filter is known, so that no feed request goes out with the
    // wrong client parameter.
    m_clientFilterReady = false;
    m_clientFilterLoading = true;
    m_clientFilterSupported = false;
    m_client.reset();
    m_clientsPage.reset();
    m_clientNotice.reset();
    // Set although no feed request runs yet, so the view shows loading through the whole set-up;
    // the load() at the end takes the flag over.
    m_loading = true;
    clearFeed();
    emitAll();

    QPointer<NativeInboxScreen> self(this);
    auto outcome = co_await taskOutcome(api->notificationClients(0, QString()));
    std::optional<NativeNotificationClientsPage> page = std::move(outcome.value);
    std::exception_ptr failure = outcome.failure;
    if (!self || !m_shown || filterGeneration != m_clientFilterGeneration || apiSerial != m_apiSerial)
        co_return;
    if (page) {
        m_clientFilterSupported = true;
        m_clientsPage = std::move(page);
    } else {
        // Failing to get the clients does not stop the inbox: both cases leave the filter
        // unsupported and go on to load the feed without it, with a different notice.
        const std::optional<int> status = statusOf(failure);
        m_clientNotice = status == 404 || status == 405
            ? clientFilteringNeedsUpdate
            : QStringLiteral("Client filtering could not load. Showing the available notification feed.");
    }
    // Must come before load(), which returns at once while this is false.
    m_clientFilterReady = true;
    m_clientFilterLoading = false;
    emitAll();
    auto first = load();
    Q_UNUSED(first)
}

void NativeInboxScreen::retryClientFilter()
{
    if (m_clientFilterLoading)
        return;
    auto setUp = initializeClientFilter();
    Q_UNUSED(setUp)
}

// Returns true when it has dealt with the failure and asked for a reload, so the caller shows no
// error. False leaves the failure to the caller.
bool NativeInboxScreen::recoverClientFilter(const std::exception_ptr& error, quint64 generation)
{
    // Feed and summary often fail together. If both get a 403 for the chosen client, the first one
    // falls back and its reload raises the generation, so the second stops here and the fallback
    // happens once.
    if (!m_shown || generation != m_generation || !m_clientFilterSupported)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const LiveMapException& failure) {
        // Applies only with a chosen client. After the fallback there is none, so another 403 is
        // shown as an ordinary error instead of reloading endlessly.
        if (failure.statusCode() == 403 && m_client) {
            fallBackToAllClients();
        } else if (failure.statusCode() == 400) {
            // A platform that does not know the client parameter: ask without it from now on.
            m_client.reset();
            m_clientsPage.reset();
            // requestClientId() now gives none, and the check at the top refuses further recovery,
            // so a second 400 cannot start a loop.
            m_clientFilterSupported = false;
            m_openItemId.reset();
            m_clientNotice = clientFilteringNeedsUpdate;
            clearFeed();
        } else {
            return false;
        }
    } catch (...) {
        return false;
    }
    emitAll();
    auto reload = load();
    Q_UNUSED(reload)
    return true;
}

// The filter itself stays supported, so the next request carries "all". Emitting and reloading are
// left to recoverClientFilter().
void NativeInboxScreen::fallBackToAllClients()
{
    m_client.reset();
    m_clientsPage.reset();
    m_openItemId.reset();
    m_clientNotice = clientAccessChanged;
    clearFeed();
}

void NativeInboxScreen::chooseClient()
{
    if (m_bulkRunning || !m_clientFilterReady || !m_clientFilterSupported || m_picker || !m_inputs.api)
        return;
    const quint64 pickerGeneration = ++m_pickerGeneration;
    const quint64 apiSerial = m_apiSerial;
    auto* picker = new NativeNotificationClientPicker(m_clock, *m_inputs.api,
                                                      m_client ? std::optional(m_client->id) : std::nullopt,
                                                      m_clientsPage, this);
    m_picker = picker;
    connect(picker, &NativeNotificationClientPicker::finished, this,
            [this, picker, pickerGeneration, apiSerial](const std::optional<NativeNotificationClient>& client) {
                // False when closeClientPicker() has already taken this picker over and will
                // remove it itself.
                if (m_picker == picker) {
                    m_picker = nullptr;
                    // Deferred because the picker is still emitting `finished` while this runs.
                    picker->deleteLater();
                    emit clientPickerChanged();
                }
                // No client means the picker ended without a choice, and the feed stays as it is.
                if (!m_shown || pickerGeneration != m_pickerGeneration || apiSerial != m_apiSerial || !client)
                    return;
                // "all" is kept as no client, the form that requestClientId(), clientName() and
                // notifyCount() expect.
                if (client->id == QLatin1String("all"))
                    m_client.reset();
                else
                    m_client = client;
                m_openItemId.reset();
                m_clientNotice.reset();
                clearFeed();
                emitAll();
                auto reload = load();
                Q_UNUSED(reload)
            });
    emit clientPickerChanged();
}

void NativeInboxScreen::closeClientPicker(bool afterFrame)
{
    // Raised even without a picker, and before it closes, so a `finished` that comes late chooses
    // nothing.
    ++m_pickerGeneration;
    NativeNotificationClientPicker* picker = m_picker;
    m_picker = nullptr;
    if (!picker)
        return;
    emit clientPickerChanged();
    // Holds the picker weakly, since a queued removal may run after the picker has been destroyed
    // some other way.
    auto remove = [picker = QPointer(picker)] {
        if (picker) {
            picker->close();
            picker->deleteLater();
        }
    };
    // Queued, the removal runs from the event loop, after the view has been told to let go of the
    // picker.
    if (afterFrame)
        QMetaObject::invokeMethod(this, remove, Qt::QueuedConnection);
    else
        remove();
}

// ---- push targets and live changes ----

bool NativeInboxScreen::belongsToAccount(const NativeNotificationTarget& target) const
{
    // Both parts are needed: the same user number on another platform is a different account.
    return m_inputs.api && QString::number(target.websiteUserId) == m_inputs.api->websiteUserId()
        && web_origin::sameOrigin(target.platformOrigin, m_inputs.api->client().origin());
}

// Without an argument it takes the target from the inputs. It only sets state and returns whether
// a target applied; loading is the caller's part. A target for another account changes nothing.
bool NativeInboxScreen::applyNotificationTarget(std::optional<NativeNotificationTarget> target)
{
    if (!target && m_inputs.notificationTarget)
        target = m_inputs.notificationTarget->value();
    if (!target || !belongsToAccount(*target))
        return false;
    // A summary or test push shows the whole feed.
    m_openItemId = target->inboxItemId();
    invalidateStatistics();
    // The filters go so that neither narrows the load that brings the pushed notification. The
    // section count goes too, as it may have been one client's.
    m_unreadOnly = false;
    m_client.reset();
    m_sectionCount.reset();
    m_items.setPending({});
    emitAll();
    return true;
}

void NativeInboxScreen::listenToTarget(NativeNotificationTargetValue* target)
{
    disconnect(m_targetConnection);
    if (target)
        m_targetConnection = connect(target, &NativeNotificationTargetValue::valueChanged, this,
                                     &NativeInboxScreen::notificationTargetChanged);
}

void NativeInboxScreen::notificationTargetChanged()
{
    if (!m_shown)
        return;
    if (!m_bulkRunning) {
        if (applyNotificationTarget()) {
            closeClientPicker();
            auto reload = load();
            Q_UNUSED(reload)
        }
        return;
    }
    const std::optional<NativeNotificationTarget> target =
        m_inputs.notificationTarget ? m_inputs.notificationTarget->value() : std::nullopt;
    if (target && belongsToAccount(*target)) {
        m_deferredTarget = target;
        // The newest request wins: this target replaces an item deferred earlier in the run, just
        // as setInputs() drops an earlier target for a newer item.
        m_deferredOpenItem = false;
        m_reloadPending = true;
    }
}

void NativeInboxScreen::watchChanges()
{
    disconnect(m_changesConnection);
    // A reload still waiting on the old source's changes is dropped with that source.
    m_changesDebounce->stop();
    if (m_inputs.inboxChanges.sender)
        m_changesConnection = connect(m_inputs.inboxChanges.sender, m_inputs.inboxChanges.signal, this,
                                      metaObject()->method(metaObject()->indexOfMethod("changesArrived()")));
}

// watchChanges() finds this slot by the text of its signature, so the name, the empty argument
// list and the slot declaration must stay in step with it.
void NativeInboxScreen::changesArrived()
{
    // A burst of changes is one reload.
    m_changesDebounce->start(changesDebounce);
}

void NativeInboxScreen::debounceFired()
{
    if (!m_shown)
        return;
    // A reload clears the selection and the pending marks, so it waits while either is in use or a
    // bulk run is on.
    if (!m_selecting && !m_bulkRunning && !anyPending()) {
        auto reload = load();
        Q_UNUSED(reload)
    } else {
        m_reloadPending = true;
    }
}

// ---- the push test ----

void NativeInboxScreen::testNotifications()
{
    auto test = runTest();
    Q_UNUSED(test)
}

QCoro::Task<> NativeInboxScreen::runTest()
{
    if (!m_shown || m_testing)
        co_return;
    // Only noted here, not raised: m_testing already keeps a second test out, and setInputs() and
    // close() raise the counter to drop this one.
    const quint64 testGeneration = m_testGeneration;
    const quint64 apiSerial = m_apiSerial;
    m_testing = true;
    m_pushStatus.reset();
    emit pushTestChanged();
    emit scrollToTopRequested();

    QPointer<NativeInboxScreen> self(this);
    std::optional<QString> sentence;
    // An exception, like a missing callback, leaves `sentence` empty, and the fallback text below
    // is shown.
    try {
        if (m_inputs.onTestPush) {
            auto run = m_inputs.onTestPush();
            sentence = co_await run;
        }
    } catch (...) {
    }
    if (!self || !m_shown || testGeneration != m_testGeneration || apiSerial != m_apiSerial)
        co_return;
    m_pushStatus = sentence.value_or(
        QStringLiteral("The test status could not be confirmed. Check Device alerts and try again later."));
    m_testing = false;
    emit pushTestChanged();
}

void NativeInboxScreen::openDeviceAlerts()
{
    if (m_inputs.onOpenDeviceAlerts)
        m_inputs.onOpenDeviceAlerts();
}

// ---- the summary's sections ----

QVariantList NativeInboxScreen::summarySections() const
{
    QVariantList sections;
    if (!m_summary)
        return sections;
    for (const NativeNotificationSection& section : m_summary->sections) {
        QVariantList previews;
        // A missing status becomes an empty string, and a missing time an invalid QVariant, which
        // QML sees as undefined.
        for (const NativeNotificationPreview& preview : section.items)
            previews.append(QVariantMap{{QStringLiteral("id"), preview.id},
                                        {QStringLiteral("title"), preview.title},
                                        {QStringLiteral("subtitle"), preview.subtitle},
                                        {QStringLiteral("status"), preview.status.value_or(QString())},
                                        {QStringLiteral("occurredAt"),
                                         preview.occurredAt ? QVariant(*preview.occurredAt) : QVariant()}});
        sections.append(QVariantMap{{QStringLiteral("kind"), section.kind},
                                    {QStringLiteral("title"), section.title},
                                    {QStringLiteral("actionLabel"), section.actionLabel},
                                    {QStringLiteral("count"), section.count},
                                    {QStringLiteral("previews"), previews}});
    }
    return sections;
}

// A negative index opens the section's own action, and 0 upwards one of its previews. With three
// previews, index 3 does nothing, which covers a view still showing an older summary.
void NativeInboxScreen::openSection(const QString& kind, int previewIndex)
{
    if (!m_summary)
        return;
    for (const NativeNotificationSection& section : m_summary->sections) {
        if (section.kind != kind)
            continue;
        if (previewIndex < 0)
            openSummaryAction(section.action, section.title, std::nullopt);
        else if (previewIndex < section.items.size())
            openSummaryAction(section.items.at(previewIndex).action, section.items.at(previewIndex).title,
                              section.items.at(previewIndex).occurredAt);
        // Only the first section of a kind is considered, even when the index led nowhere.
        return;
    }
}

void NativeInboxScreen::openSummaryAction(const NativeHubAction& action, const QString& title,
                                          std::optional<QDateTime> occurredAt)
{
    if (!m_shown)
        return;
    emit selected(NativeHubSelection{action, std::nullopt, title, std::move(occurredAt)});
}

} // namespace vantorel
