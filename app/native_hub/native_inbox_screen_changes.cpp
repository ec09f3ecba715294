// The inbox's changes to alerts, one by one and in bulk, and the ways it closes with a selection.
#include "native_hub/native_inbox_screen.h"

#include "core/clock.h"
#include "core/isolated_text.h"
#include "core/task_outcome.h"
#include "live_map/client/live_map_exception.h"
#include "native_hub/native_hub_active_flag.h"
#include "native_hub/native_hub_failure.h"

#include <stdexcept>

namespace vantorel {

namespace {

/// A reply's copy counts as the loaded notification only with the same id, asset and client.
bool sameNotification(const NativeInboxItem& a, const NativeInboxItem& b)
{
    // An id match alone is not enough: a reply with id 7 for another asset is treated as a
    // different notification, so it neither overwrites the loaded item nor confirms a change.
    return a.id == b.id && a.assetId == b.assetId && a.clientId == b.clientId;
}

const QString notUpdated = QStringLiteral("This notification could not be updated.");

} // namespace

// Looks up the item behind a card, or returns null when the screen is hidden, the card was built
// for another epoch, or the id is no longer loaded. The pointer leads into m_items, so callers
// copy the item before anything can change the list.
const NativeInboxItem* NativeInboxScreen::cardItem(const QString& id, qint64 epoch) const
{
    if (!m_shown || epoch != cardEpoch())
        return nullptr;
    return m_items.find(id);
}

bool NativeInboxScreen::cardBusy() const
{
    return m_mutating || anyPending() || m_bulkRunning || m_selecting || feedLoading();
}

// ---- selection ----

void NativeInboxScreen::setItemSelected(const QString& id, bool selected, qint64 epoch)
{
    // Ticks are accepted only in selection mode and only for a card of the current epoch. During a
    // bulk run the selection stays fixed.
    if (m_bulkRunning || !m_selecting || m_mutating || !cardItem(id, epoch))
        return;
    QSet<QString> ids = m_items.selected();
    if (selected)
        ids.insert(id);
    else
        ids.remove(id);
    setSelected(std::move(ids));
}

// Builds the set afresh from the loaded items instead of adding to the old one, so ticks on items
// that are no longer loaded drop out.
void NativeInboxScreen::selectAllLoaded()
{
    if (m_bulkRunning)
        return;
    QSet<QString> ids;
    ids.reserve(m_items.size());
    for (const NativeInboxItem& item : m_items.items())
        ids.insert(item.id);
    setSelected(std::move(ids));
}

void NativeInboxScreen::clearSelection()
{
    if (m_bulkRunning)
        return;
    setSelected({});
}

// ---- one item ----

void NativeInboxScreen::mutateFromCard(const QString& id, const QString& mutation, qint64 epoch)
{
    // An unknown mutation name gives an empty optional and is ignored below, like a stale card.
    const std::optional<NativeInboxMutation> which = nativeInboxMutationFromName(mutation);
    const NativeInboxItem* item = cardItem(id, epoch);
    if (!which || !item || m_items.pending().contains(id) || m_bulkRunning || m_selecting)
        return;
    // A QCoro task starts running as soon as it is called, and dropping the returned object does
    // not stop it. The other card handlers start their coroutines the same way.
    auto change = mutate(*item, *which);
    Q_UNUSED(change)
}

// Sends one change for one item and folds the reply into the list. The item comes by value because
// the list may change while the request is out. The result is the server's copy of the item, or
// nothing when the change was refused, failed or unconfirmed, when the feed was replaced
// meanwhile, or when the reply no longer carries the item.
QCoro::Task<std::optional<NativeInboxItem>> NativeInboxScreen::mutate(NativeInboxItem item,
                                                                       NativeInboxMutation mutation)
{
    if (!m_shown || !m_inputs.api || m_mutating || m_bulkRunning || m_selecting || feedLoading() || anyPending()
        || !supports(mutation))
        co_return std::nullopt;
    // These counters are taken before the wait and compared after it. A different m_generation or
    // m_apiSerial makes the reply stale; a different m_mutationGeneration means this run no longer
    // owns m_mutating.
    const quint64 generation = m_generation;
    const quint64 mutationGeneration = ++m_mutationGeneration;
    const quint64 apiSerial = m_apiSerial;
    NativeHubApi* api = m_inputs.api;
    const std::optional<QString> clientId = requestClientId();
    // Set before the wait, so that a second change, an edit or a bulk run started meanwhile is
    // refused by its own opening check.
    m_mutating = true;
    setPending(item.id, true);
    emit busyChanged();
    std::optional<QDateTime> snoozedUntil;
    // The end of a snooze is an absolute UTC time counted from now; for other mutations it stays
    // empty.
    if (mutation == NativeInboxMutation::snooze)
        snoozedUntil = m_clock.now().toUTC().addSecs(snoozeLength.count());

    QPointer<NativeInboxScreen> self(this);
    const QStringList ids{item.id};
    auto outcome = co_await taskOutcome(api->updateInbox(ids, mutation, clientId, snoozedUntil));
    std::optional<NativeInboxPage> page = std::move(outcome.value);
    std::exception_ptr failure = outcome.failure;
    // The screen may have been destroyed during the wait, so self is tested before any member is
    // read.
    if (!self || !m_shown)
        co_return std::nullopt;

    std::optional<NativeInboxItem> result;
    // A reload, another filter or a push target meanwhile: the reply belongs to the old feed.
    if (page && generation == m_generation && apiSerial == m_apiSerial) {
        m_unreadCount = page->unreadCount;
        m_supportedActions = page->supportedActions;
        notifyCount();
        const auto found = std::find_if(page->items.cbegin(), page->items.cend(),
                                        [&](const NativeInboxItem& reply) { return sameNotification(reply, item); });
        // For an acknowledge or unacknowledge, an item absent from the reply counts as
        // unconfirmed. For other changes its absence means it has left the feed, and it is removed
        // from the list.
        const bool plainChange =
            mutation != NativeInboxMutation::acknowledge && mutation != NativeInboxMutation::unacknowledge;
        if (found != page->items.cend()) {
            // A successful request is not proof of the change: if an acknowledge comes back with
            // acknowledged still false, it is handled as a failure and the loaded item stays as it
            // was.
            if ((mutation == NativeInboxMutation::acknowledge && !found->acknowledged)
                || (mutation == NativeInboxMutation::unacknowledge && found->acknowledged)) {
                failure = std::make_exception_ptr(std::runtime_error("unconfirmed"));
            } else {
                // The changed item may no longer fit what the inbox shows; then it leaves the
                // list, though it is still returned to the caller as confirmed.
                if (visibleAfterUpdate(*found))
                    m_items.replace(*found);
                else
                    m_items.remove(found->id);
                result = *found;
            }
        } else if (!plainChange) {
            failure = std::make_exception_ptr(std::runtime_error("unconfirmed"));
        } else {
            m_items.remove(item.id);
        }
    }
    if (failure) {
        // Status 400 on an unacknowledge is read as a server that does not know the action, so the
        // action is withdrawn from the supported ones instead of showing the general failure
        // sentence.
        if (mutation == NativeInboxMutation::unacknowledge && nativeHubFailureStatus(failure) == 400
            && generation == m_generation) {
            m_supportedActions.removeAll(NativeInboxMutation::unacknowledge);
            emit message(QStringLiteral("Unacknowledge needs a server update."), 0);
        } else if (recoverClientFilter(failure, generation)) {
        } else if (generation == m_generation) {
            emit message(nativeHubFailureSentence(failure, notUpdated), 0);
        }
    }
    // The generation is left out of this test so that the busy state ends even when the feed was
    // replaced. If it went from 5 to 6 during the wait, the reply is dropped above, the pending
    // mark is cleared here, and the feed is loaded again.
    if (m_shown && mutationGeneration == m_mutationGeneration && apiSerial == m_apiSerial) {
        m_mutating = false;
        setPending(item.id, false);
        if (generation != m_generation || (m_reloadPending && !m_bulkRunning && !m_selecting)) {
            m_reloadPending = false;
            auto reload = load();
            Q_UNUSED(reload)
        }
    }
    emitAll();
    co_return result;
}

void NativeInboxScreen::openItemAction(const QString& id, int actionIndex, qint64 epoch)
{
    const NativeInboxItem* item = cardItem(id, epoch);
    // With two actions, indexes 0 and 1 pass. Only the action's kind is handed on, because the
    // reply to the read may list the actions in another order.
    if (!item || cardBusy() || actionIndex < 0 || actionIndex >= item->actions.size())
        return;
    auto open = openAction(*item, item->actions.at(actionIndex).kind);
    Q_UNUSED(open)
}

// Marks the item as read first and opens the action only from the confirmed copy. If that copy no
// longer has an action of this kind, the loop ends and nothing is opened.
QCoro::Task<> NativeInboxScreen::openAction(NativeInboxItem item, QString kind)
{
    QPointer<NativeInboxScreen> self(this);
    auto read = mutate(std::move(item), NativeInboxMutation::read);
    const std::optional<NativeInboxItem> confirmed = co_await read;
    // A refused or failed read opens nothing, nor does one the inbox no longer shows.
    if (!self || !m_shown || !pageIsCurrent() || !confirmed)
        co_return;
    for (const NativeHubAction& action : confirmed->actions) {
        if (action.kind == kind) {
            emit selected(NativeHubSelection{action, std::nullopt, confirmed->assetName, confirmed->occurredAt});
            co_return;
        }
    }
}

void NativeInboxScreen::editFromCard(const QString& id, qint64 epoch)
{
    const NativeInboxItem* item = cardItem(id, epoch);
    if (!item || m_items.pending().contains(id) || m_bulkRunning || m_selecting)
        return;
    // The counters and client filter are passed as they stand at the click, so the reply can be
    // matched to the feed the card came from.
    auto edit = editNotification(*item, m_generation, m_apiSerial, requestClientId());
    Q_UNUSED(edit)
}

// Fetches the item again by id and opens the editor from that fresh copy, not from the card's. It
// does not set m_mutating; the pending mark is what holds off other changes, through anyPending.
QCoro::Task<> NativeInboxScreen::editNotification(NativeInboxItem item, quint64 generation, quint64 apiSerial,
                                                  std::optional<QString> clientId)
{
    if (!isCurrent(generation, apiSerial) || !m_inputs.api || m_mutating || m_bulkRunning || m_selecting
        || anyPending() || !item.editAction)
        co_return;
    NativeHubApi* api = m_inputs.api;
    setPending(item.id, true);
    emit busyChanged();
    NativeInboxQuery query;
    query.id = item.id;
    query.limit = 1;
    query.clientId = clientId;

    QPointer<NativeInboxScreen> self(this);
    auto outcome = co_await taskOutcome(api->inbox(query));
    std::optional<NativeInboxPage> page = std::move(outcome.value);
    std::exception_ptr failure = outcome.failure;
    if (!self)
        co_return;
    if (isCurrent(generation, apiSerial) && pageIsCurrent()) {
        if (page) {
            const auto found = std::find_if(page->items.cbegin(), page->items.cend(),
                                            [&](const NativeInboxItem& reply) { return reply.id == item.id; });
            // A stale card cannot edit what now belongs to another asset or client.
            if (found != page->items.cend() && found->assetId == item.assetId && found->clientId == item.clientId
                && found->editAction) {
                emit selected(NativeHubSelection{*found->editAction, std::nullopt,
                                                 QStringLiteral("Edit notification · ") + isolatedText(found->assetName),
                                                 std::nullopt});
            } else {
                emit message(QStringLiteral("Editing this notification is no longer available. Refresh notifications "
                                            "and try again."),
                             4000);
            }
        } else if (!recoverClientFilter(failure, generation)) {
            emit message(nativeHubFailureSentence(failure, QStringLiteral("The notification editor could not open. "
                                                                          "Try again.")),
                         0);
        }
    }
    // This stands apart from the pageIsCurrent test above, so the pending mark is also cleared
    // when the user has moved to another page during the wait.
    if (isCurrent(generation, apiSerial)) {
        setPending(item.id, false);
        // The item's own mark must be gone before this test, or anyPending would still count it
        // and hold back a waiting reload.
        if (!anyPending() && !m_bulkRunning && !m_selecting)
            reloadIfPending();
    }
    emitAll();
}

void NativeInboxScreen::openStatisticsFromCard(const QString& id, qint64 epoch)
{
    const NativeInboxItem* item = cardItem(id, epoch);
    if (!item || cardBusy())
        return;
    auto open = openStatistics(*item);
    Q_UNUSED(open)
}

// Runs the supplied openStatistics callback and emits its selection, provided the inbox is still
// current when it ends. m_statisticsOpen allows one run at a time.
QCoro::Task<> NativeInboxScreen::openStatistics(NativeInboxItem item)
{
    if (!m_shown || m_statisticsOpen || m_bulkRunning || m_mutating || m_selecting || feedLoading() || anyPending()
        || !item.statisticsAction || !m_items.find(item.id) || !pageIsCurrent() || !m_inputs.openStatistics)
        co_return;
    // The callback receives this flag, and its value is checked again after the wait: once it is
    // false or the flag is gone, the result is dropped.
    auto* flag = new NativeHubActiveFlag(true, this);
    m_statisticsValid = flag;
    m_statisticsOpen = true;
    const quint64 apiSerial = m_apiSerial;
    const NativeInboxStatisticsRequest request{*item.statisticsAction, requestClientId().value_or(QStringLiteral("all")),
                                               clientName()};

    QPointer<NativeInboxScreen> self(this);
    QPointer<NativeHubActiveFlag> guard(flag);
    std::optional<NativeHubSelection> selection;
    try {
        auto page = m_inputs.openStatistics(request, flag);
        // A throw leaves selection empty, so nothing opens, and the clean-up below still runs.
        selection = co_await page;
    } catch (...) {
    }
    if (!self)
        co_return;
    if (selection && m_shown && guard && guard->value() && apiSerial == m_apiSerial && pageIsCurrent())
        emit selected(*selection);
    // Cleared only while it still points to this run's flag, so a flag set by someone else is not
    // lost.
    if (m_statisticsValid == guard)
        m_statisticsValid = nullptr;
    m_statisticsOpen = false;
    if (guard)
        guard->deleteLater();
}

// ---- in bulk ----

void NativeInboxScreen::startBulk(NativeInboxMutation mutation)
{
    auto run = bulkUpdate(mutation);
    Q_UNUSED(run)
}

// Acknowledges or unacknowledges the ticked items batch by batch, waiting for each reply before
// sending the next. Items count as confirmed only when a reply shows the wanted state. A failed
// batch ends the sending but still leads to the summary and the deferred work below.
QCoro::Task<> NativeInboxScreen::bulkUpdate(NativeInboxMutation mutation)
{
    // Unlike mutate, this does not refuse selection mode, since the selection is its input.
    if (!m_shown || !m_inputs.api || m_mutating || m_bulkRunning || feedLoading() || anyPending()
        || !supports(mutation)
        || (mutation != NativeInboxMutation::acknowledge && mutation != NativeInboxMutation::unacknowledge))
        co_return;
    // Ticks on items that are no longer loaded do not count.
    QList<NativeInboxItem> chosen;
    for (const NativeInboxItem& item : m_items.items())
        if (m_items.selected().contains(item.id))
            chosen.append(item);
    if (chosen.isEmpty())
        co_return;
    NativeHubApi* api = m_inputs.api;
    const std::optional<QString> clientId = requestClientId();
    const quint64 generation = m_generation;
    const quint64 bulkGeneration = ++m_bulkGeneration;
    const quint64 apiSerial = m_apiSerial;
    const bool goal = mutation == NativeInboxMutation::acknowledge;
    const int total = int(chosen.size());
    int submitted = 0;
    QSet<QString> confirmed;
    bool unacknowledgeUnsupported = false;
    std::exception_ptr failure;
    m_bulkRunning = true;
    m_bulkTotal = total;
    m_bulkDone = 0;
    m_bulkStatus.reset();
    emitAll();

    QPointer<NativeInboxScreen> self(this);
    // self comes first in the chain because the other operands read members of the screen, which
    // may be gone after a wait.
    auto current = [&] { return self && m_shown && bulkGeneration == m_bulkGeneration && apiSerial == m_apiSerial; };
    for (int start = 0; start < total; start += bulkBatchSize) {
        if (!current() || generation != m_generation)
            co_return;
        // The last batch may be shorter: with 5 items and a batch size of 2, the starts are 0, 2
        // and 4, and the sizes 2, 2 and 1.
        const QList<NativeInboxItem> batch = chosen.mid(start, bulkBatchSize);
        QStringList ids;
        // The pointers lead into batch, which must stay unchanged until the reply has been
        // compared.
        QHash<QString, const NativeInboxItem*> sent;
        for (const NativeInboxItem& item : batch) {
            ids.append(item.id);
            sent.insert(item.id, &item);
        }
        // Counted before the request, so the items of a failed batch are reported as unconfirmed,
        // not as never submitted.
        submitted += int(batch.size());
        auto outcome = co_await taskOutcome(api->updateInbox(ids, mutation, clientId));
        std::optional<NativeInboxPage> page = std::move(outcome.value);
        failure = outcome.failure;
        if (!self)
            co_return;
        if (failure) {
            if (mutation == NativeInboxMutation::unacknowledge && nativeHubFailureStatus(failure) == 400) {
                unacknowledgeUnsupported = true;
                if (current())
                    m_supportedActions.removeAll(NativeInboxMutation::unacknowledge);
            }
            break;
        }
        if (!current())
            co_return;
        QHash<QString, NativeInboxItem> updates;
        for (const NativeInboxItem& reply : page->items) {
            const NativeInboxItem* mine = sent.value(reply.id);
            if (!mine || !sameNotification(reply, *mine))
                continue;
            updates.insert(reply.id, reply);
            // A matching reply updates the list either way, but it confirms the change only if its
            // acknowledged state equals the goal.
            if (reply.acknowledged == goal)
                confirmed.insert(reply.id);
        }
        m_supportedActions = page->supportedActions;
        m_unreadCount = page->unreadCount;
        m_bulkDone = submitted;
        m_items.update(updates, [this](const NativeInboxItem& item) { return visibleAfterUpdate(item); });
        notifyCount();
        emitAll();
        // A platform that stops offering the change mid-run gets no further batches.
        if (!page->supports(mutation) && submitted < total)
            break;
    }
    if (!current())
        co_return;

    // Confirmed items lose their tick and the rest keep theirs, so the user can try those again.
    QSet<QString> stillSelected = m_items.selected();
    stillSelected.subtract(confirmed);
    m_items.setSelected(std::move(stillSelected));
    const int done = int(confirmed.size());
    QString status;
    if (done == total) {
        status = (goal ? QStringLiteral("Acknowledged ") : QStringLiteral("Unacknowledged ")) + QString::number(total)
            + QStringLiteral(" selected notifications.");
    } else {
        // With 5 ticked, batches of 2 and a failure in the second, submitted is 4 and done is 2:
        // confirmed 2 of 5, 2 could not be confirmed, 1 not submitted.
        status = QStringLiteral("Confirmed ") + QString::number(done) + QStringLiteral(" of ") + QString::number(total)
            + QStringLiteral(" selected notifications. ") + QString::number(submitted - done)
            + QStringLiteral(" could not be confirmed; ") + QString::number(total - submitted)
            + QStringLiteral(" were not submitted. Refresh to check their current state.");
    }
    if (unacknowledgeUnsupported)
        status += QStringLiteral(" Unacknowledge requires a server that supports this action.");
    m_bulkStatus = status;

    m_bulkRunning = false;
    // Requests that were put off during the run are taken out and cleared in one step, so each is
    // acted on once.
    const std::optional<NativeNotificationTarget> target = std::exchange(m_deferredTarget, std::nullopt);
    bool reload = std::exchange(m_reloadPending, false);
    // A deferred item clears the unread and client filters, which could otherwise hide it.
    if (m_deferredOpenItem) {
        m_openItemId = m_deferredOpenItemId;
        m_unreadOnly = false;
        m_client.reset();
        m_sectionCount.reset();
        m_deferredOpenItem = false;
    }
    // This follows the deferred item because that may already have reset m_client; then there is
    // no client filter left to fall back from.
    if (failure && nativeHubFailureStatus(failure) == 403 && m_client) {
        fallBackToAllClients();
        reload = true;
    }
    if (target)
        applyNotificationTarget(target);
    emitAll();
    if (reload) {
        auto again = load();
        Q_UNUSED(again)
    }
}

} // namespace vantorel
