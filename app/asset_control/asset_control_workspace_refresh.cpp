// The workspace's quiet refresh, change feed, clock and pausing.

#include "asset_control/asset_control_lifecycle.h"
#include "asset_control/asset_control_live_updates.h"
#include "asset_control/asset_control_workspace.h"
#include "asset_control/native_asset_control_api.h"
#include "core/clock.h"

#include <QTimer>

#include <chrono>

namespace vantorel {

namespace {

using namespace std::chrono_literals;

// Age past which a periodic refresh reads the bootstrap and counts again. The test is a plain
// greater-than, so counts read exactly 300,000 ms ago still pass as fresh.
constexpr qint64 metadataMaxAgeMs = 300 * 1000;
constexpr auto clockInterval = 60s;
const char* const repeatedPageSentence = "Repeated asset page.";
const char* const invalidPageSentence = "Invalid asset page.";

// Refused and missing are treated alike: for the list either one clears the workspace, for the
// selected asset it only drops the selection.
bool notThere(const AssetControlException& failure)
{
    return failure.statusCode() == 403 || failure.statusCode() == 404;
}

// Compares every known status. The -1 default keeps a status that is absent from one side apart
// from one that is present with a count of 0.
bool statusCountsDiffer(const AssetControlStatusCounts& a, const AssetControlStatusCounts& b)
{
    for (const AssetControlStatus status : assetControlStatuses)
        if (a.value(status, -1) != b.value(status, -1))
            return true;
    return false;
}

} // namespace

bool AssetControlWorkspace::clockRunning() const
{
    return m_clockTimer->isActive();
}

// Begins a full interval even when the timer was already running, so the next tick comes 60 s
// after this call.
void AssetControlWorkspace::startClock()
{
    m_clockTimer->stop();
    m_clockTimer->start(clockInterval);
}

void AssetControlWorkspace::setWide(bool wide)
{
    if (m_wide == wide)
        return;
    m_wide = wide;
    emit selectionChanged();
}

void AssetControlWorkspace::setDialogOpen(bool open)
{
    if (m_dialogOpen == open)
        return;
    m_dialogOpen = open;
    emit lifecycleChanged();
}

// The flag is cleared first, so that afterwards it tells whether the workspace was paused or
// resumed while this dialog stood open; afterCancelledDialog() reads it.
void AssetControlWorkspace::openDialog()
{
    m_reloadAfterDialog = false;
    setDialogOpen(true);
    setEditorVisibility(AssetControlEditorVisibility::active);
}

void AssetControlWorkspace::setEditorVisibility(AssetControlEditorVisibility visibility, bool reverify)
{
    // Raised on every call, even one that changes nothing or comes after disposal, so work holding
    // an older number can tell that it was overtaken.
    ++m_editorGeneration;
    if (m_disposed)
        return;
    // With reverify, an editor that is already active sends two signals, hidden and then active.
    // Without it, setting the same value again sends none.
    if (reverify && visibility == AssetControlEditorVisibility::active) {
        // Listeners see a change and check their unsaved changes again.
        m_editorVisibility = AssetControlEditorVisibility::hidden;
        emit editorVisibilityChanged(m_editorVisibility);
    }
    if (m_editorVisibility == visibility && !reverify)
        return;
    m_editorVisibility = visibility;
    emit editorVisibilityChanged(visibility);
}

// ---- surroundings and lifecycle -----------------------------------------------------------------

void AssetControlWorkspace::setTabVisible(bool visible)
{
    // The first report of visibility is not a change, so it neither pauses nor resumes. It starts
    // the first load, with the asset the workspace was opened for.
    if (!m_surroundingsSeen) {
        m_surroundingsSeen = true;
        m_visible = visible;
        emit lifecycleChanged();
        if (isActive())
            initialize(m_inputs.initialAssetId);
        return;
    }
    // Taken before m_visible changes; read afterwards, both sides of the comparison would be equal
    // and no pause or resume would follow.
    const bool wasActive = isActive();
    m_visible = visible;
    emit lifecycleChanged();
    afterSurroundingsChanged(wasActive);
}

void AssetControlWorkspace::afterSurroundingsChanged(bool wasActive)
{
    // Acts on a change of isActive() alone. When it is the same before and after, running work
    // goes on untouched.
    if (!wasActive && isActive())
        resume();
    else if (wasActive && !isActive())
        pause();
}

void AssetControlWorkspace::setApplicationState(std::optional<AppLifecycle::State> state)
{
    const bool wasActive = isActive();
    m_foreground = assetControlForeground(state);
    emit lifecycleChanged();
    // Until setTabVisible() has been called once, the state is just recorded; that first call then
    // decides whether to load.
    if (!m_surroundingsSeen)
        return;
    // The middle branch does not ask for wasActive, so a workspace on a hidden tab is suspended
    // too when the application leaves the foreground. An open dialog prevents that, and an active
    // workspace then goes through pause() instead.
    if (isActive() && !wasActive)
        resume();
    else if (!m_foreground && !m_dialogOpen)
        suspend();
    else if (!isActive() && wasActive)
        pause();
}

void AssetControlWorkspace::pause()
{
    // An open dialog keeps the loaded data and its client. The editor is hidden and a reload is
    // noted for later, because replacing the data now would pull it from under the dialog.
    if (m_dialogOpen) {
        m_reloadAfterDialog = true;
        setEditorVisibility(AssetControlEditorVisibility::hidden);
    } else if (m_foreground) {
        pauseRetained();
    } else {
        suspend();
    }
}

void AssetControlWorkspace::pauseRetained()
{
    // Makes a resumeRetained() that is still waiting stale, so it cannot lift the hold set on the
    // next line.
    ++m_resumeToken;
    m_held = true;
    // Both flags must be taken before the loading flags are cleared below, or the interrupted
    // reads would be forgotten and resumeRetained() would not repeat them.
    m_reloadListOnResume = m_listLoading || !m_page;
    m_reloadDetailOnResume = m_detailLoading;
    // Raising the generations makes answers still on their way count as out of date. The page, the
    // detail and the client stay, which is what lets resumeRetained() carry on without a full
    // load.
    ++m_listGeneration;
    ++m_detailGeneration;
    ++m_countsGeneration;
    m_countsLoading = false;
    ++m_favouritesGeneration;
    m_favouriteCountsLoading = false;
    m_favouriteQueries.clear();
    m_pendingFavouriteQueries.clear();
    cancelMapPreparation();
    m_searchTimer->stop();
    m_clockTimer->stop();
    m_pageRefreshTimer->stop();
    if (m_live)
        m_live->pause();
    if (m_favourites)
        m_favourites->pause();
    // Must be cleared here: a refreshQuietly() under way sees the raised list generation and
    // leaves the flag alone, so later refreshes would be turned away for good.
    m_quietRefreshRunning = false;
    m_loadingMore = false;
    m_detailLoading = false;
    m_listLoading = false;
    emit lifecycleChanged();
    emit statusChanged();
}

void AssetControlWorkspace::resume()
{
    // Runs on a later turn of the event loop, after the state changes below, and asks isActive()
    // again because the tab may be hidden by then. With this as the context, the call is dropped
    // if the workspace is destroyed.
    QTimer::singleShot(0, this, [this] {
        if (isActive())
            reportDestination();
    });
    // Nothing is reloaded under an open dialog; the editor checks itself again and the reload
    // waits. Without a client, bootstrap or page there is nothing to carry on from, so a full load
    // runs and keeps the selection.
    if (m_dialogOpen) {
        m_reloadAfterDialog = true;
        setEditorVisibility(AssetControlEditorVisibility::active, true);
    } else if (!m_repository || !m_bootstrap || !m_page) {
        initialize(m_selectedId);
    } else {
        resumeRetained();
    }
}

QCoro::Task<> AssetControlWorkspace::resumeRetained()
{
    if (!m_repository)
        co_return;
    NativeAssetControlApi* client = m_repository.get();
    const quint64 generation = m_generation;
    // A later pause or resume raises the token again, which ends this run at its next check.
    const quint64 token = ++m_resumeToken;
    // The hold lasts until the account is verified. While it is set, startLiveUpdates() and
    // refreshQuietly() return without reading anything.
    m_held = true;
    emit lifecycleChanged();

    QPointer<AssetControlWorkspace> self(this);
    // self is tested first, so no member is read once the workspace has been destroyed during a
    // wait.
    const auto stillCurrent = [&] {
        return self && isActive() && m_generation == generation && m_resumeToken == token;
    };
    std::exception_ptr failure;
    try {
        co_await client->verifyAccount();
        if (m_favourites && stillCurrent()) {
            AssetControlFavourites* favourites = m_favourites.get();
            co_await favourites->start();
        }
        if (!stillCurrent() || m_repository.get() != client)
            co_return;
        // Has to come before the steps below, since the quiet refresh and the change feed both
        // refuse to run while held.
        m_held = false;
        emit lifecycleChanged();
        startClock();
        // An interrupted list load is repeated with the selection passed along; the detail is read
        // by itself only when the list needs no reload.
        if (m_reloadListOnResume) {
            m_reloadListOnResume = false;
            co_await loadList(m_selectedId);
        } else if (m_reloadDetailOnResume && m_selectedId) {
            m_reloadDetailOnResume = false;
            co_await select(*m_selectedId, false);
        }
        if (!stillCurrent())
            co_return;
        syncPageRefresh();
        // Cleared before the wait, so a mark set again during the refresh is not wiped out by this
        // one.
        if (m_structureChangePending) {
            m_structureChangePending = false;
            co_await refreshQuietly(AssetControlLiveRefreshReason::structureChanged);
            if (!stillCurrent())
                co_return;
        }
        startLiveUpdates(true);
        if (!m_counts)
            loadHierarchyCounts();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // The order matters: a run that is out of date must not pass its failure to sessionError(), as
    // that failure may belong to a replaced client.
    if (!stillCurrent() || sessionError(failure))
        co_return;
    const QString sentence = sentenceOr(failure, genericFailure);
    suspend();
    m_loading = false;
    m_loadError = sentence;
    emit statusChanged();
}

QCoro::Task<> AssetControlWorkspace::afterCancelledDialog()
{
    // If the surroundings changed while the dialog was open, everything is loaded again. Otherwise
    // a throwaway client checks the session: success leaves the data as it is, and a failure
    // sessionError() does not take over leads to a full load.
    if (m_reloadAfterDialog) {
        m_reloadAfterDialog = false;
        co_await initialize(m_selectedId);
        co_return;
    }
    const quint64 generation = m_generation;
    QPointer<AssetControlWorkspace> self(this);
    std::exception_ptr failure;
    try {
        // A fresh check of the session and account; its client is not needed.
        std::unique_ptr<NativeAssetControlApi> check = co_await m_inputs.repositoryFactory();
        if (check)
            check->close();
        co_return;
    } catch (...) {
        // C++ does not allow co_await inside a handler, so the failure is carried out and the
        // reload below can be awaited.
        failure = std::current_exception();
    }
    if (!self || !isActive() || m_generation != generation || sessionError(failure))
        co_return;
    co_await initialize(m_selectedId);
}

// ---- the change feed ----------------------------------------------------------------------------

void AssetControlWorkspace::startLiveUpdates(bool refresh)
{
    // Callers need not check the state themselves: while hidden, held, in the background or
    // without a client this does nothing.
    if (!m_repository || !m_visible || !m_foreground || m_held)
        return;
    // The feed is built once and then reused by later starts. Its callbacks go through a QPointer
    // because they can outlive the workspace, and an error counts only while the client it came
    // from is still the current one.
    if (!m_live) {
        NativeAssetControlApi* client = m_repository.get();
        QPointer<AssetControlWorkspace> self(this);
        m_live = std::make_unique<AssetControlLiveUpdates>(
            client->client(),
            [self, client](const AssetControlException& error) {
                if (self && !self->m_disposed && self->m_repository.get() == client)
                    self->sessionError(std::make_exception_ptr(error));
            },
            [self](AssetControlLiveRefreshReason reason) -> QCoro::Task<> {
                if (self)
                    co_await self->refreshQuietly(reason);
            },
            [client] { return client->verifyAccount(); }, m_clock);
    }
    m_live->start(refresh);
}

// ---- quiet refresh ------------------------------------------------------------------------------

QCoro::Task<> AssetControlWorkspace::refreshQuietly(AssetControlLiveRefreshReason reason)
{
    // Marked before the checks below can turn the refresh away. A structure change that arrives
    // during a load or a pause is thus not lost: the next periodic refresh finds the counts stale
    // and reads them again.
    if (reason == AssetControlLiveRefreshReason::structureChanged) {
        m_countsStale = true;
        m_favouriteCountsStale = true;
        emit dataChanged();
    }
    // A refresh that meets other work is dropped, not queued, so it cannot compete with a list
    // load, a further page or another refresh for the same rows.
    if (!m_repository || !m_page || !m_visible || !m_foreground || m_held || m_loading || m_listLoading
        || m_loadingMore || m_dialogOpen || m_quietRefreshRunning)
        co_return;
    const Generations captured{m_generation, m_listGeneration, m_detailGeneration};
    NativeAssetControlApi* client = m_repository.get();
    const std::optional<QString> selected = m_selectedId;
    m_quietRefreshRunning = true;
    ++m_quietRefreshes;

    QPointer<AssetControlWorkspace> self(this);
    std::exception_ptr failure;
    try {
        co_await refreshBody(reason, captured, client, selected);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // The detail generation is left out on purpose: choosing another asset during the refresh does
    // not make the list out of date.
    const bool stillCurrent = isActive() && !m_held && m_generation == captured.workspace
                              && m_listGeneration == captured.list && m_repository.get() == client;
    if (failure && stillCurrent && !sessionError(failure)) {
        const std::optional<AssetControlException> known = failureOf(failure);
        // Here the list or bootstrap itself was refused, or the scope is gone, so all shown data
        // is cleared. A refused selected asset does not get this far; refreshBody() handles it.
        if (known && notThere(*known)) {
            setPage(std::nullopt);
            m_detail.reset();
            m_bootstrap.reset();
            m_counts.reset();
            m_selectedId.reset();
            m_ticked.clear();
            m_loadError = known->message();
            emit dataChanged();
            emit selectionChanged();
            emit statusChanged();
            reportDestination();
        }
        // Anything else leaves the shown data; the next refresh tries again.
    }
    // If the list generation has moved on, the flag is no longer this run's to clear; a newer
    // refresh may have set it.
    if (m_generation == captured.workspace && m_listGeneration == captured.list)
        m_quietRefreshRunning = false;
}

// Reads everything into local values and swaps it in after the last wait, so a failed or outdated
// read leaves the shown rows and detail in place. The arguments are taken by value because they
// must live in the coroutine across its waits.
QCoro::Task<> AssetControlWorkspace::refreshBody(AssetControlLiveRefreshReason reason, Generations captured,
                                                 NativeAssetControlApi* client, std::optional<QString> selected)
{
    QPointer<AssetControlWorkspace> self(this);
    const auto stillCurrent = [&] {
        return self && isActive() && !m_held && m_generation == captured.workspace
               && m_listGeneration == captured.list && m_repository.get() == client;
    };
    co_await client->verifyAccount();
    if (!stillCurrent())
        co_return;

    bool reload = true;
    // Only a periodic refresh may skip the bootstrap. Counts read 200 s ago are kept and those
    // read 301 s ago are read again; stale or missing counts also force a read, while counts
    // already loading prevent one.
    if (reason == AssetControlLiveRefreshReason::periodic) {
        const bool loading = m_favouritesOnly ? m_favouriteCountsLoading : m_countsLoading;
        const bool stale = m_favouritesOnly ? m_favouriteCountsStale : m_countsStale;
        const std::optional<QDateTime>& readAt = m_favouritesOnly ? m_favouriteCountsTime : m_countsTime;
        if (loading)
            reload = false;
        else if (stale || !readAt)
            reload = true;
        else
            reload = m_clock.nowMs() - readAt->toMSecsSinceEpoch() > metadataMaxAgeMs;
    }
    if (m_favouritesOnly) {
        // The list is read again from the favourites as they are now.
        m_favouriteQueries.clear();
        if (reload) {
            ++m_favouritesGeneration;
            m_pendingFavouriteQueries.clear();
            m_favouriteCountsLoading = false;
        } else {
            // A count of all favourites that is still running is put back after the clearing, so
            // its result is not thrown away; the other pending queries go.
            const QString countsKey = favouriteQueryKey(QString(), AssetControlScope::all(),
                                                        QStringLiteral("reference"), m_visibility);
            const auto counting = m_pendingFavouriteQueries.value(countsKey);
            m_pendingFavouriteQueries.clear();
            if (m_favouriteCountsLoading && counting)
                m_pendingFavouriteQueries.insert(countsKey, counting);
        }
    }

    std::optional<AssetControlBootstrap> fresh;
    if (reload) {
        fresh = co_await client->bootstrap(m_visibility);
        if (!stillCurrent())
            co_return;
        // Two cases: a scope missing from the fresh list raises a 403, which makes
        // refreshQuietly() clear the workspace. A scope that exists but is hidden by the
        // visibility setting falls back to the whole fleet with an ordinary load, and this refresh
        // ends.
        if (m_scope != AssetControlScope::all()) {
            if (!fresh->scopes.contains(m_scope))
                throw AssetControlException(QString::fromUtf8(scopeGone), AssetControlException::Flags{}, 403);
            if (!m_visibility.visibleScopes(fresh->scopes).contains(m_scope)) {
                setBootstrap(std::move(*fresh));
                showWholeFleet();
                dropSelection();
                saveViewPreferences();
                reportDestination();
                loadList();
                co_return;
            }
        }
    }

    // The shown page's filters and size, without its rows: a copy sharing them would keep the
    // replaced rows alive on this thread after the swap.
    AssetControlPage shown = *m_page;
    // Taken before the rows are emptied on the next line; it sets how many rows must be read
    // again.
    const qsizetype shownCount = shown.items.size();
    shown.items = {};
    AssetControlPage last = co_await queryList(client, std::nullopt, &shown);
    if (!stillCurrent())
        co_return;

    // The skipped bootstrap turns out to be out of date. If active went from 12 to 11, it is read
    // after all and the hierarchy counts are loaded again at the end.
    if (!reload && statusCountsDiffer(last.counts, shown.counts)) {
        fresh = co_await client->bootstrap(m_visibility);
        if (!stillCurrent())
            co_return;
        reload = true;
    }

    AssetControlRefreshRows rows(shownCount);
    rows.add(std::move(last.items));
    QSet<QString> requested;
    // Reads on until the list is at least as long as before, so a scrolled list does not shrink.
    // With 120 rows shown and 50 new rows to a page, it stops after three pages with 150.
    while (rows.items.size() < shownCount && last.nextCursor) {
        const QString cursor = *last.nextCursor;
        // A cursor met twice would keep this loop going without end; so could empty pages, which
        // is why they fail below.
        if (requested.contains(cursor))
            throw AssetControlException(QString::fromUtf8(repeatedPageSentence), AssetControlException::Flags{});
        requested.insert(cursor);
        last = co_await queryList(client, cursor, &shown);
        if (!stillCurrent())
            co_return;
        if (last.items.isEmpty())
            throw AssetControlException(QString::fromUtf8(invalidPageSentence), AssetControlException::Flags{});
        rows.add(std::move(last.items));
    }

    bool gone = false;
    std::optional<AssetControlDetail> freshDetail;
    // A detail that is already being read on its own is left to that read.
    if (selected && !m_detailLoading) {
        try {
            AssetControlDetail read = co_await client->detail(*selected, m_visibility);
            if (!stillCurrent())
                co_return;
            // An asset that still exists also counts as gone once it no longer fits the filters,
            // for example when its status changes while the list shows active ones.
            gone = read.item.id != *selected || !matchesScope(read.item)
                   || (m_status != AssetControlStatus::all && m_status != read.item.status)
                   || (m_favouritesOnly && !isFavourite(read.item));
            if (!gone)
                freshDetail = std::move(read);
        } catch (const AssetControlException& failure) {
            // A lost session is passed on even when its status is 403, so that it reaches
            // sessionError() and is not taken for a missing asset.
            if (failure.sessionLost() || !notThere(failure))
                throw;
            gone = true;
        }
    }
    // Last check: nothing below is awaited, so rows, ticks and detail change together.
    if (!stillCurrent())
        co_return;

    if (fresh)
        setBootstrap(std::move(*fresh));
    if (!m_page)
        m_page.emplace();
    assetControlSwapInRows(*m_page, m_pageIds, std::move(rows), std::move(last));
    // Ticks survive only for assets in the new rows; otherwise an action could include assets that
    // are no longer listed.
    QSet<QString> ticked;
    for (const QString& id : std::as_const(m_ticked))
        if (m_pageIds.contains(id))
            ticked.insert(id);
    m_usedCursors = std::move(requested);
    m_ticked = std::move(ticked);
    m_listLoadedAt = m_clock.now();
    m_listNotice.reset();
    // Applied only if the selection is the one this refresh started with; an asset chosen during
    // the reads keeps its own detail.
    if (m_detailGeneration == captured.detail && m_selectedId == selected && selected) {
        if (gone) {
            m_selectedId.reset();
            m_detail.reset();
            m_detailOpen = false;
        } else if (freshDetail) {
            m_detail = std::move(freshDetail);
        }
    }
    emit dataChanged();
    emit selectionChanged();
    emit statusChanged();
    loadMetadata(captured.workspace, captured.list, true);
    if (reload)
        loadHierarchyCounts();
    reportDestination();
}

} // namespace vantorel
