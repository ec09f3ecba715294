// The workspace's selection keys, its asset page with the 10-second refresh and the
// immobilisation state, and the hand-off of the whole query to the live map.

#include "asset_control/asset_control_workspace.h"

#include "asset_control/native_asset_control_api.h"
#include "core/clock.h"
#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_exception.h"

#include <chrono>

namespace vantorel {

namespace {

const char* const signInAgainSentence = "Sign in again to open Asset Control.";
const char* const repeatedMapPage = "Repeated asset page.";
const char* const mapScopeDiffers = "The asset response scope differs.";

// Tells an asset that can no longer be read from a passing fault. A 404, or a 403 with the session
// intact, gives true; a 500, a lost session or any other exception type gives false.
bool assetPageGone(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AssetControlException& failure) {
        return !failure.sessionLost() && (failure.statusCode() == 403 || failure.statusCode() == 404);
    } catch (...) {
        return false;
    }
}

/// A hand-off that is no longer current.
struct StaleHandOff
{ };

// Compares what the two pages say they were asked for. Items and cursor are left out because they
// differ from page to page.
bool sameQuery(const AssetControlPage& a, const AssetControlPage& b)
{
    return a.scope == b.scope && a.query == b.query && a.status == b.status && a.sort == b.sort
           && a.category == b.category;
}

} // namespace

// ---- ticks and keys -----------------------------------------------------------------------------

QList<AssetControlAsset> AssetControlWorkspace::checkedAssets() const
{
    // Walks the loaded page rather than the ticks, so the result is in row order and a tick
    // without a loaded row is left out.
    QList<AssetControlAsset> checked;
    if (m_page)
        for (const AssetControlAsset& item : m_page->items)
            if (m_ticked.contains(item.id))
                checked.append(item);
    return checked;
}

void AssetControlWorkspace::toggleSelected()
{
    if (!m_selectedId || !m_pageIds.contains(*m_selectedId))
        return;
    // Works on a copy and hands the whole list to setTicked(), so the change takes the same path
    // as clearing the ticks in escape().
    QStringList ticked(m_ticked.cbegin(), m_ticked.cend());
    if (m_ticked.contains(*m_selectedId))
        ticked.removeOne(*m_selectedId);
    else
        ticked.append(*m_selectedId);
    setTicked(ticked);
}

void AssetControlWorkspace::step(int delta)
{
    if (!m_page || m_page->items.isEmpty() || m_loading || m_dialogOpen)
        return;
    const QList<AssetControlAsset>& items = m_page->items;
    qsizetype at = -1;
    if (m_selectedId)
        for (qsizetype i = 0; i < items.size() && at < 0; ++i)
            if (items[i].id == *m_selectedId)
                at = i;
    // With no selection, either direction goes to the first row. With five rows and the last
    // selected, a step down gives clamp(5, 0, 4) = 4, which equals the present row, so nothing
    // happens. A selected id that is not on the page leaves at as -1, and one step either way
    // lands on row 0.
    const qsizetype target = !m_selectedId ? 0 : std::clamp<qsizetype>(at + delta, 0, items.size() - 1);
    if (target == at)
        return;
    // Copied, because items refers into m_page and the id is needed again after select().
    const QString id = items[target].id;
    select(id, m_wide);
    emit revealRow(id, delta < 0);
}

void AssetControlWorkspace::escape()
{
    // One press undoes one layer: the asset page first, then the search, then the ticks. While the
    // search box has focus it goes first, so the page behind it stays open.
    if (m_assetPageOpen && m_selectedId && !m_searchFocused) {
        closeAssetPage();
    } else if (m_searchFocused || !m_searchText.isEmpty()) {
        if (!m_searchText.isEmpty())
            searchChanged(QString());
        emit focusShortcutsRequested();
    } else if (!m_ticked.isEmpty()) {
        setTicked({});
    }
}

void AssetControlWorkspace::setSearchFocused(bool focused)
{
    m_searchFocused = focused;
}

bool AssetControlWorkspace::shortcutsEnabled() const
{
    return !m_held && isActive();
}

bool AssetControlWorkspace::handleKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (!shortcutsEnabled())
        return false;
    // Arrow keys on the numeric pad carry the keypad modifier; masking it makes them work like the
    // others. Other modifiers still count, so Shift+Down is not handled.
    const Qt::KeyboardModifiers plain = modifiers & ~Qt::KeypadModifier;
    if (plain == Qt::NoModifier) {
        switch (key) {
        case Qt::Key_Down:
            // The key counts as handled even when step() cannot move, so at the last row it does
            // not pass on to another handler.
            step(1);
            return true;
        case Qt::Key_Up:
            step(-1);
            return true;
        case Qt::Key_Space:
            toggleSelected();
            return true;
        case Qt::Key_Escape:
            escape();
            return true;
        default:
            return false;
        }
    }
    // Ctrl+F, and Meta+F as the other platform's command key.
    if (key == Qt::Key_F && (plain == Qt::ControlModifier || plain == Qt::MetaModifier)) {
        emit focusSearchRequested();
        return true;
    }
    return false;
}

// ---- the asset page -----------------------------------------------------------------------------

void AssetControlWorkspace::setPageTab(const QString& tab)
{
    if (m_pageTab == tab)
        return;
    m_pageTab = tab;
    emit selectionChanged();
}

// Returns at once with what is known and starts a read on the first request for an asset.
// prestartsChanged tells the caller to ask again. Without a source or an id the answer is "none"
// and is not kept.
AssetControlLatestPrestart AssetControlWorkspace::latestPrestart(const QString& assetId)
{
    if (const auto kept = m_prestarts.constFind(assetId); kept != m_prestarts.constEnd())
        return *kept;
    AssetControlLatestPrestart answer;
    if (!m_inputs.latestPrestart || assetId.isEmpty()) {
        answer.phase = AssetControlLatestPrestart::Phase::none;
        return answer;
    }
    // The placeholder goes in before the read: it stops repeated calls from starting more reads,
    // and readLatestPrestart() stores its answer just where an entry exists.
    m_prestarts.insert(assetId, answer);
    readLatestPrestart(assetId);
    // Looked up again because the read starts at once and may already have put its answer in
    // place.
    return m_prestarts.value(assetId);
}

QCoro::Task<> AssetControlWorkspace::readLatestPrestart(QString assetId)
{
    const quint64 generation = m_prestartGeneration;
    QPointer<AssetControlWorkspace> self(this);
    AssetControlLatestPrestart answer;
    try {
        QCoro::Task<std::optional<Json>> asking = m_inputs.latestPrestart(assetId);
        std::optional<Json> record = co_await asking;
        answer.phase = record ? AssetControlLatestPrestart::Phase::record : AssetControlLatestPrestart::Phase::none;
        if (record)
            answer.record = std::move(*record);
    } catch (...) {
        // A failure stays until the next opening asks again.
        answer.phase = AssetControlLatestPrestart::Phase::failed;
    }
    // The generation check matters even when the entry exists: after forgetPrestarts() the same
    // asset may have a new placeholder, which belongs to a newer read.
    if (!self || m_disposed || m_prestartGeneration != generation || !m_prestarts.contains(assetId))
        co_return;
    m_prestarts.insert(assetId, std::move(answer));
    emit prestartsChanged();
}

void AssetControlWorkspace::forgetPrestarts()
{
    // Raised even when nothing is kept, so every read started earlier counts as overtaken.
    ++m_prestartGeneration;
    if (m_prestarts.isEmpty())
        return;
    m_prestarts.clear();
    emit prestartsChanged();
}

void AssetControlWorkspace::setPanel(const QString& assetId, QObject* panel)
{
    m_panels.insert(assetId, panel);
}

void AssetControlWorkspace::openAssetPage()
{
    // Each opening asks for prestarts afresh, which is also how a failed read gets another try.
    forgetPrestarts();
    m_panels.clear();
    // The loaded detail can still belong to an earlier selection, so its id is compared before its
    // asset is checked.
    if (m_detail && m_selectedId && m_detail->item.id == *m_selectedId)
        checkImmobilisation(m_detail->item);
    m_assetPageOpen = true;
    m_pageTab = QStringLiteral("overview");
    emit selectionChanged();
    // Called after m_assetPageOpen is set, because the timer is decided from that field.
    syncPageRefresh();
}

void AssetControlWorkspace::closeAssetPage()
{
    m_assetPageOpen = false;
    emit selectionChanged();
    syncPageRefresh();
}

bool AssetControlWorkspace::pageRefreshRunning() const
{
    return m_pageRefreshTimer->isActive();
}

// Brings the timer in line with the current state, so it can be called after any change and
// repeated without harm.
void AssetControlWorkspace::syncPageRefresh()
{
    if (m_assetPageOpen && m_selectedId && isActive() && !m_loading) {
        // A running timer is not restarted. A call seven seconds in leaves the next refresh three
        // seconds away instead of pushing it back to ten.
        if (!m_pageRefreshTimer->isActive())
            m_pageRefreshTimer->start(std::chrono::seconds(10));
    } else {
        m_pageRefreshTimer->stop();
    }
}

// Renews the open page without touching the loading state. Passing faults are not announced: the
// old detail stays and the next tick tries again.
QCoro::Task<> AssetControlWorkspace::refreshDetailQuietly()
{
    if (!m_repository || !m_selectedId || !m_assetPageOpen || !isActive() || m_detailLoading || m_dialogOpen)
        co_return;
    NativeAssetControlApi* client = m_repository.get();
    const quint64 generation = m_generation;
    const quint64 detail = m_detailGeneration;
    const QString id = *m_selectedId;
    QPointer<AssetControlWorkspace> self(this);
    std::exception_ptr failure;
    try {
        AssetControlDetail read = co_await client->detail(id, m_visibility);
        // The answer is used if the same asset is still selected, no other detail load has begun
        // since, and the server returned the asset that was asked for.
        if (self && isActive() && m_generation == generation && m_detailGeneration == detail && m_selectedId == id
            && read.item.id == id) {
            m_detail = std::move(read);
            emit dataChanged();
        }
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // sessionError() comes last, so a failure from an overtaken generation does not reach it. When
    // it returns true the failure has been dealt with there.
    if (!self || m_disposed || m_generation != generation || sessionError(failure))
        co_return;
    if (m_detailGeneration != detail || m_selectedId != id || !assetPageGone(failure))
        co_return;
    // The selected asset can no longer be read, so the selection is dropped and the workspace
    // starts again instead of showing old data.
    dropSelection();
    emit dataChanged();
    reportDestination();
    co_await initialize();
}

// An empty result means that no state has been stored for the asset, not that the asset is free to
// move.
std::optional<LiveMapImmobilisation> AssetControlWorkspace::immobilisationOf(const QString& assetId) const
{
    const auto found = m_immobilisation.constFind(assetId);
    if (found == m_immobilisation.constEnd())
        return std::nullopt;
    return *found;
}

QCoro::Task<> AssetControlWorkspace::checkImmobilisation(AssetControlAsset asset)
{
    if (!m_repository || asset.status != AssetControlStatus::active)
        co_return;
    LiveMapApi& map = m_repository->client();
    const quint64 generation = m_generation;
    QPointer<AssetControlWorkspace> self(this);
    try {
        const std::optional<LiveMapImmobilisation> state =
            co_await map.fetchImmobilisation(map.withMapClient(RequestContext{}, asset.clientId), asset.id);
        // The selection is not compared: the state is stored under the asset's own id and stays
        // valid if the user has moved on. An empty answer leaves an earlier entry in place.
        if (self && !m_disposed && m_generation == generation && state) {
            m_immobilisation.insert(asset.id, *state);
            emit dataChanged();
        }
    } catch (const LiveMapException& failure) {
        // The live map has its own exception type. A sign-in failure is turned into the
        // workspace's lost-session error so that sessionError() can handle it.
        if (failure.needsSignIn() && self && !m_disposed && m_generation == generation)
            sessionError(std::make_exception_ptr(AssetControlException(
                QString::fromUtf8(signInAgainSentence), AssetControlException::Flags{.sessionLost = true})));
    } catch (...) {
        // The cache keeps what it had.
    }
}

// ---- the map hand-off ---------------------------------------------------------------------------

void AssetControlWorkspace::cancelMapPreparation()
{
    // The new generation makes a running openMapView() end quietly at its next check; a request
    // already sent is not aborted. The flag is cleared here because that run will no longer do it.
    ++m_mapGeneration;
    if (m_mapPreparing) {
        m_mapPreparing = false;
        emit statusChanged();
    }
}

QCoro::Task<> AssetControlWorkspace::openMapView()
{
    if (!m_repository || !m_page || m_page->items.isEmpty() || !isActive() || m_loading || m_listLoading
        || m_loadingMore || m_mapPreparing)
        co_return;
    NativeAssetControlApi* client = m_repository.get();
    const quint64 generation = m_generation;
    const quint64 list = m_listGeneration;
    const quint64 map = ++m_mapGeneration;
    const QString label = QStringLiteral("Asset Control: ") + scopeLabel();
    m_mapPreparing = true;
    emit statusChanged();

    QPointer<AssetControlWorkspace> self(this);
    const auto stillCurrent = [&] {
        return self && isActive() && m_generation == generation && m_listGeneration == list
               && m_mapGeneration == map && m_repository.get() == client;
    };
    std::exception_ptr failure;
    try {
        // The account is verified before the pages are gathered and again before the hand-off,
        // since reading many pages leaves time for it to change.
        co_await client->verifyAccount();
        if (!stillCurrent())
            throw StaleHandOff{};
        // A copy, because m_page can be replaced during the waits. Each further page is requested
        // and compared against this one.
        const AssetControlPage shown = *m_page;
        QStringList ids;
        QSet<QString> seen;
        const auto collect = [&](const QList<AssetControlAsset>& items) {
            // Keeps active assets in list order, each id once. Pages holding active A, B and then
            // B, C give A, B, C.
            for (const AssetControlAsset& item : items)
                if (item.status == AssetControlStatus::active && !seen.contains(item.id)) {
                    seen.insert(item.id);
                    ids.append(item.id);
                }
        };
        collect(shown.items);
        QSet<QString> requested;
        std::optional<QString> cursor = shown.nextCursor;
        while (cursor) {
            // A cursor seen before would send the loop round the same pages without end, so it is
            // treated as an error.
            if (requested.contains(*cursor))
                throw AssetControlException(QString::fromUtf8(repeatedMapPage), AssetControlException::Flags{});
            requested.insert(*cursor);
            const AssetControlPage next = co_await queryList(client, *cursor, &shown);
            if (!stillCurrent())
                throw StaleHandOff{};
            // A page for another query would mix foreign assets into the map, and an empty page
            // after a cursor would leave the list incomplete. Either one ends the hand-off with
            // nothing opened.
            if (!sameQuery(next, shown) || next.items.isEmpty())
                throw AssetControlException(QString::fromUtf8(mapScopeDiffers), AssetControlException::Flags{});
            collect(next.items);
            cursor = next.nextCursor;
        }
        co_await client->verifyAccount();
        if (!stillCurrent())
            throw StaleHandOff{};
        if (ids.isEmpty())
            emit notice(QString::fromUtf8(noMapAssets));
        else if (m_inputs.openMapAssets)
            m_inputs.openMapAssets(ids, label);
    } catch (const StaleHandOff&) {
        // Overtaken: ends without a word.
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Failures of an overtaken run are dropped, and those that sessionError() takes care of are
    // not announced a second time.
    if (failure && stillCurrent() && !sessionError(failure)) {
        const std::optional<AssetControlException> known = failureOf(failure);
        // These two sentences describe a malformed answer and are not meant for the user, who gets
        // the general map failure text instead.
        const bool malformed = known
                               && (known->message() == QLatin1String(repeatedMapPage)
                                   || known->message() == QLatin1String(mapScopeDiffers));
        emit notice(known && !malformed ? known->message() : QString::fromUtf8(mapFailed));
    }
    // Tests the map generation alone, so a run overtaken by a new list still clears its flag,
    // while one that was cancelled leaves a newer run's flag alone.
    if (m_mapGeneration == map && m_mapPreparing) {
        m_mapPreparing = false;
        emit statusChanged();
    }
}

} // namespace vantorel
