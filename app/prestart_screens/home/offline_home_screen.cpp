/*
 * Drives the pre-start home: it reads assets, serials and sync data from the device's cache, turns
 * them into tiles with favourites first, and runs syncs, scans and pre-start flows as coroutines.
 * start() loads the cache, then syncs and loads again; a tap that starts such work goes through
 * homeTap, which logs a failure. Since the screen can end or be deleted while a coroutine is
 * suspended, the coroutines hold a QPointer and test it before touching members again. load() and
 * loadFavourites() also take a generation token, so an answer overtaken by a newer call is
 * dropped.
 */
#include "prestart_screens/home/offline_home_screen.h"

#include "config.h"
#include "core/clock.h"
#include "core/debug_log.h"
#include "navigation/route.h"
#include "navigation/route_stack.h"
#include "prestart/cache/asset_cache.h"
#include "prestart/cache/question_image_cache.h"
#include "prestart_screens/parts/prestart_image_cache.h"

#include <QDateTime>
#include <QUrl>
#include <QVariant>

namespace vantorel {

namespace {

const QString refreshFailedSentence = QStringLiteral("Could not sync pre-starts. Please try again.");
const QString assetGoneSentence = QStringLiteral("This asset is no longer available. Refresh the asset list.");

// Joins the customer and site that are present and not empty: "A" and "B" give "A - B", "B" alone
// gives "B", and neither gives an empty line.
QString homeOwnerLine(const CachedAsset& asset)
{
    QStringList parts;
    for (const std::optional<QString>& part : {asset.customer, asset.site})
        if (part && !part->isEmpty())
            parts.append(*part);
    return parts.join(QStringLiteral(" - "));
}

// Reduces an address to scheme, host and port for a plain text comparison with an engine's origin,
// which must be written the same way to match.
QString homeOrigin(const QUrl& url)
{
    return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
        .toString(QUrl::FullyEncoded);
}

} // namespace

OfflineHomeScreen::OfflineHomeScreen(OfflineHomeInputs inputs, PrestartScreenServices services, RouteStack* stack,
                                     QObject* parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
    , m_services(std::move(services))
    , m_stack(stack)
    , m_tiles(new PrestartHomeTileModel(this))
{
    if (m_services.network && m_services.documentsDirectory)
        m_imageCache = new PrestartImageCache(m_services, this);
}

OfflineHomeScreen::~OfflineHomeScreen()
{
    end();
}

void OfflineHomeScreen::start()
{
    // The task is dropped, not awaited: a QCoro coroutine runs on after its task object is
    // destroyed, so start() returns at the first suspension.
    auto begin = startUp();
    Q_UNUSED(begin)
}

QCoro::Task<> OfflineHomeScreen::startUp()
{
    QPointer<OfflineHomeScreen> self(this);
    // A failed cache read is logged and swallowed here so that the sync below still gets its turn.
    try {
        auto first = load();
        co_await first;
    } catch (const std::exception& error) {
        vnLog(logtag::prestart, QStringLiteral("pre-start home not loaded: ") + QString::fromUtf8(error.what()));
    }
    if (!self || !self->mounted())
        co_return;
    auto sync = refresh();
    co_await sync;
}

void OfflineHomeScreen::end()
{
    if (m_ended)
        return;
    m_ended = true;
    // Outdates the tokens of running loads, so a read that returns later writes nothing into the
    // ended screen.
    m_loads.invalidate();
    m_favouriteLoads.invalidate();
    detachPreferencesSync();
    if (m_imageCache && m_imageCache->cache())
        m_imageCache->cache()->close();
}

void OfflineHomeScreen::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
    // Quick typing can have several loads running; each takes a new token, so the answer for an
    // older text cannot replace the newer one.
    auto reload = load();
    Q_UNUSED(reload)
}

QUrl OfflineHomeScreen::photoBase() const
{
    // The online client's origin would win here; until the screens have one, the platform's.
    return m_services.platformOrigin;
}

void OfflineHomeScreen::setInputs(OfflineHomeInputs inputs)
{
    const bool otherCache = inputs.assetCache != m_inputs.assetCache;
    m_inputs = std::move(inputs);
    m_loads.invalidate();
    m_favouriteLoads.invalidate();
    m_favouriteIds.clear();
    // Assets, serials and sync data came from the old cache. With the same cache they stay, so the
    // list remains visible until the reload below brings new rows.
    if (otherCache) {
        m_assets.clear();
        m_serials.clear();
        m_meta.reset();
        m_favouritesAccount.reset();
    }
    applyTiles();
    emit changed();
    // Detaching first matters when the new inputs carry no account sync: attachPreferencesSync()
    // then returns early and would leave the old source connected.
    detachPreferencesSync();
    attachPreferencesSync();
    auto reload = load();
    Q_UNUSED(reload)
}

// ---- loading ----

QCoro::Task<> OfflineHomeScreen::load()
{
    QPointer<OfflineHomeScreen> self(this);
    // Taken before the first read, so the newest call wins whatever order the reads finish in.
    const Generation::Token token = m_loads.next();
    AssetCache* cache = m_inputs.assetCache;
    if (!cache || !mounted())
        co_return;
    auto search = cache->searchAssets(m_searchText);
    QList<CachedAsset> assets = co_await search;
    if (!self || !token.isCurrent())
        co_return;
    QList<qint64> ids;
    ids.reserve(assets.size());
    for (const CachedAsset& asset : assets)
        ids.append(asset.id);
    auto serialsRead = cache->serialsFor(ids);
    QHash<qint64, QString> serials = co_await serialsRead;
    if (!self || !token.isCurrent())
        co_return;
    auto metaRead = cache->meta();
    std::optional<SyncMetaRow> meta = co_await metaRead;
    if (!self || !token.isCurrent())
        co_return;
    auto staleRead = cache->isSyncStale();
    const bool stale = co_await staleRead;
    if (!self || !token.isCurrent() || !self->mounted())
        co_return;
    const QueueUiSummary summary = m_inputs.queue ? m_inputs.queue->uiSummary() : QueueUiSummary{};

    // The results wait in locals until the last read is back and are then stored without a
    // suspension in between, so assets of one load are not shown with serials of another.
    m_assets = std::move(assets);
    m_serials = std::move(serials);
    m_meta = std::move(meta);
    m_stale = stale;
    m_summary = summary;
    m_loaded = true;
    const std::optional<qint64> account = m_meta ? m_meta->websiteUserId : std::nullopt;
    // The cache may now belong to another account, or to none. The last account's favourites are
    // dropped, and a running read of them outdated, before the tiles are built.
    if (account != m_favouritesAccount) {
        m_favouritesAccount = account;
        m_favouriteIds.clear();
        m_favouriteLoads.invalidate();
    }
    applyTiles();
    emit changed();

    attachPreferencesSync();
    auto favourites = loadFavourites();
    co_await favourites;
}

void OfflineHomeScreen::applyTiles()
{
    // Two lists keep the cache's order within each group while favourites move to the front:
    // assets 1, 2, 3 with 3 a favourite give 3, 1, 2.
    QList<PrestartHomeTile> favourites;
    QList<PrestartHomeTile> others;
    for (const CachedAsset& asset : std::as_const(m_assets)) {
        PrestartHomeTile tile;
        tile.assetId = asset.id;
        tile.reference = asset.reference;
        tile.name = asset.name;
        tile.serials = m_serials.value(asset.id);
        tile.owner = homeOwnerLine(asset);
        tile.imageUrl = asset.imageUrl.value_or(QString());
        tile.photoLabel = asset.reference.isEmpty() ? asset.name : asset.reference;
        tile.offlineEligible = asset.offlineEligible;
        tile.favourite = m_favouriteIds.contains(asset.id);
        (tile.favourite ? favourites : others).append(std::move(tile));
    }
    favourites.append(others);
    m_tiles->setRows(favourites);
}

// ---- favourites and the account sync ----

bool OfflineHomeScreen::favouritesAccountMatches() const
{
    if (!m_favouritesAccount)
        return false;
    const std::optional<PrestartAccountSyncSource::Engine> engine =
        m_inputs.accountSync ? m_inputs.accountSync->engine() : std::nullopt;
    // Without an engine nothing contradicts the cache's account, so its favourites may load. An
    // engine that is present must agree on both user and platform, since the same user id on
    // another origin is a different account.
    if (!engine)
        return true;
    return engine->websiteUserId == *m_favouritesAccount
        && engine->origin == homeOrigin(m_services.platformOrigin);
}

void OfflineHomeScreen::clearFavourites()
{
    if (m_favouriteIds.isEmpty())
        return;
    m_favouriteIds.clear();
    applyTiles();
    emit changed();
}

QCoro::Task<> OfflineHomeScreen::loadFavourites()
{
    QPointer<OfflineHomeScreen> self(this);
    // Taken before the checks below, so a call that merely clears also outdates an older read
    // still running.
    const Generation::Token token = m_favouriteLoads.next();
    if (!m_favouritesAccount || !m_inputs.loadFavouriteAssetIds || !favouritesAccountMatches()) {
        clearFavourites();
        co_return;
    }
    // A copy, because m_favouritesAccount can change while the read is suspended; the answer is
    // used only if both still agree.
    const qint64 account = *m_favouritesAccount;
    QSet<qint64> ids;
    try {
        auto read = m_inputs.loadFavouriteAssetIds(account);
        ids = co_await read;
    } catch (const std::exception& error) {
        // The favourites stay as they were.
        vnLog(logtag::prestart, QStringLiteral("favourites not loaded: ") + QString::fromUtf8(error.what()));
        co_return;
    }
    if (!self || !self->mounted() || !token.isCurrent() || m_favouritesAccount != account
        || !favouritesAccountMatches())
        co_return;
    m_favouriteIds = std::move(ids);
    applyTiles();
    emit changed();
}

void OfflineHomeScreen::attachPreferencesSync()
{
    PrestartAccountSyncSource* source = m_inputs.accountSync;
    if (!source || !mounted())
        return;
    // load() comes through here each time, and connecting an attached source again would run the
    // handlers twice per signal.
    if (m_attachedSync != source) {
        detachPreferencesSync();
        m_attachedSync = source;
        // Another engine (or none): what was shown belonged to the last one.
        m_engineConnection = connect(source, &PrestartAccountSyncSource::engineChanged, this, [this] {
            m_favouriteLoads.invalidate();
            clearFavourites();
            auto reload = loadFavourites();
            Q_UNUSED(reload)
        });
        m_syncedConnection = connect(source, &PrestartAccountSyncSource::synced, this, [this] {
            // Only an engine of the cache's own account and platform moves favourites.
            if (!favouritesAccountMatches())
                return;
            auto reload = loadFavourites();
            Q_UNUSED(reload)
        });
    }
}

void OfflineHomeScreen::detachPreferencesSync()
{
    disconnect(m_engineConnection);
    disconnect(m_syncedConnection);
    m_attachedSync = nullptr;
}

// ---- refresh ----

QCoro::Task<> OfflineHomeScreen::refresh()
{
    QPointer<OfflineHomeScreen> self(this);
    // One sync at a time: a call while another runs returns at once and does not wait for it.
    if (m_syncing || !mounted())
        co_return;
    m_syncing = true;
    m_message.reset();
    emit changed();
    // Starts as a failure so that inputs without refreshOfflineData end in a message; a successful
    // run overwrites it with none, which leaves no message.
    std::optional<QString> sentence = refreshFailedSentence;
    if (m_inputs.refreshOfflineData) {
        try {
            auto run = m_inputs.refreshOfflineData();
            sentence = co_await run;
        } catch (const std::exception& error) {
            vnLog(logtag::prestart, QStringLiteral("pre-start refresh failed: ") + QString::fromUtf8(error.what()));
            sentence = refreshFailedSentence;
        }
    }
    if (!self || !self->mounted())
        co_return;
    m_syncing = false;
    m_message = sentence;
    emit changed();
    // Reloads after a failure too, since the sync may have changed the cache before it failed; the
    // queue counts and stale flag are also read again.
    auto reload = load();
    co_await reload;
}

// ---- opening an asset ----

PrestartFlowContext OfflineHomeScreen::flowContext()
{
    QPointer<OfflineHomeScreen> self(this);
    PrestartFlowContext context;
    context.stack = m_stack;
    // The flow may ask this after the screen is deleted; the QPointer is then null and the answer
    // is false.
    context.mounted = [self] { return self && self->mounted(); };
    return context;
}

QCoro::Task<> OfflineHomeScreen::openAsset(CachedAsset asset)
{
    // The asset comes by value because a reload can replace m_assets while this is suspended.
    QPointer<OfflineHomeScreen> self(this);
    if (m_busy || !mounted() || !m_stack)
        co_return;
    m_busy = true;
    m_openingOnline = !asset.offlineEligible;
    emit changed();

    NativePrestartInputs inputs;
    inputs.asset = asset;
    inputs.assetCache = m_inputs.assetCache;
    inputs.queue = m_inputs.queue;
    inputs.hasSignal = m_inputs.hasSignal;
    inputs.accessGeneration = m_inputs.accessGeneration;
    inputs.isCurrent = m_inputs.isCurrent;
    // The load updates the queue counts without waiting for the sync that follows. Neither is
    // awaited, so the flow is not held up.
    inputs.onRecorded = [self] {
        if (!self || !self->mounted())
            return;
        auto reload = self->load();
        Q_UNUSED(reload)
        auto sync = self->refresh();
        Q_UNUSED(sync)
    };
    // Copied out of m_inputs so the callback works without the screen and is untouched by a later
    // setInputs().
    const std::function<void(const CachedAsset&)> openWeb = m_inputs.openWebPrestart;
    const std::function<void()> openOnline = [openWeb, asset] {
        if (openWeb)
            openWeb(asset);
    };
    // The exception is held back so that m_busy is cleared first; otherwise one failed start would
    // block later ones. It is then rethrown, and homeTap logs it.
    std::exception_ptr failure;
    try {
        if (m_inputs.onlineApi) {
            auto live = m_inputs.onlineApi();
            inputs.onlineApi = co_await live;
        }
        if (!self || !self->mounted())
            co_return;
        auto flow = openPrestart(flowContext(), std::move(inputs), m_inputs.openWebInductions, openOnline, m_services);
        co_await flow;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && self->mounted()) {
        m_busy = false;
        m_openingOnline = false;
        emit changed();
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> OfflineHomeScreen::scan()
{
    QPointer<OfflineHomeScreen> self(this);
    if (m_busy || !mounted() || !m_stack || !m_inputs.assetCache)
        co_return;
    QPointer<Route> scanner =
        m_stack->push(new Route(Route::Kind::Dialog, QStringLiteral("scanner"),
                                QUrl(QStringLiteral("qrc:/Vantorel/Bridges/ScannerScreen.qml")),
                                {{QStringLiteral("kind"), QStringLiteral("qr")}}));
    if (!scanner)
        co_return;
    const QVariant scanned = co_await scanner->result();
    if (!self || !self->mounted() || scanned.typeId() != QMetaType::QString)
        co_return;
    QString serial = scanned.toString().trimmed();
    if (serial.isEmpty())
        co_return;
    // A code may hold a plain serial or an address that carries one. A text such as AB-12 has no
    // scheme and is used as it stands; so is an address from which prestartSerialFrom() gets no
    // serial.
    const QUrl address(serial, QUrl::StrictMode);
    if (address.isValid() && !address.scheme().isEmpty())
        if (const std::optional<QString> value = VantorelConfig::prestartSerialFrom(address); value && !value->isEmpty())
            serial = *value;
    auto lookup = m_inputs.assetCache->assetBySerial(serial);
    const std::optional<CachedAsset> asset = co_await lookup;
    if (!self || !self->mounted())
        co_return;
    if (asset) {
        auto open = openAsset(*asset);
        co_await open;
        co_return;
    }
    // No asset was found for this serial, so it becomes the search text, and the list shows what
    // the search finds or names the text it could not match.
    setSearchText(serial);
}

QCoro::Task<> OfflineHomeScreen::openHistory()
{
    QPointer<OfflineHomeScreen> self(this);
    if (!m_inputs.openHistory || !mounted())
        co_return;
    auto history = m_inputs.openHistory();
    const std::optional<qint64> startNew = co_await history;
    if (!self || !self->mounted())
        co_return;
    auto reload = load();
    co_await reload;
    if (!startNew || !self || !self->mounted())
        co_return;
    // Syncs before the lookup so the asset is judged by fresh data. If a sync was already running,
    // refresh() returns at once and the cache is used as it is.
    auto sync = refresh();
    co_await sync;
    if (!self || !self->mounted() || !m_inputs.assetCache)
        co_return;
    auto lookup = m_inputs.assetCache->assetById(*startNew);
    const std::optional<CachedAsset> asset = co_await lookup;
    if (!self || !self->mounted())
        co_return;
    if (!asset) {
        m_message = assetGoneSentence;
        emit changed();
        co_return;
    }
    auto open = openAsset(*asset);
    co_await open;
}

// ---- the view's taps ----

namespace {

// A tap's work ends here: a failure is logged, since nothing above the view could take it.
enum class HomeTap { refresh, open, scan, history };

// The asset is set for HomeTap::open alone, the one case that dereferences it. The parameters live
// in the coroutine frame, so they outlast the caller's locals.
QCoro::Task<> homeTap(QPointer<OfflineHomeScreen> screen, HomeTap what, std::optional<CachedAsset> asset)
{
    try {
        if (!screen)
            co_return;
        switch (what) {
        case HomeTap::refresh: {
            auto run = screen->refresh();
            co_await run;
            break;
        }
        case HomeTap::open: {
            auto run = screen->openAsset(*asset);
            co_await run;
            break;
        }
        case HomeTap::scan: {
            auto run = screen->scan();
            co_await run;
            break;
        }
        case HomeTap::history: {
            auto run = screen->openHistory();
            co_await run;
            break;
        }
        }
    } catch (const std::exception& error) {
        vnLog(logtag::prestart, QStringLiteral("pre-start home action failed: ") + QString::fromUtf8(error.what()));
    }
}

} // namespace

void OfflineHomeScreen::refreshNow()
{
    auto run = homeTap(this, HomeTap::refresh, std::nullopt);
    Q_UNUSED(run)
}

void OfflineHomeScreen::openTile(qint64 assetId)
{
    // Looks the id up in the current list: a tile whose asset went away in a reload opens nothing.
    auto found = std::find_if(m_assets.cbegin(), m_assets.cend(),
                              [assetId](const CachedAsset& asset) { return asset.id == assetId; });
    if (found == m_assets.cend())
        return;
    auto run = homeTap(this, HomeTap::open, *found);
    Q_UNUSED(run)
}

void OfflineHomeScreen::scanNow()
{
    auto run = homeTap(this, HomeTap::scan, std::nullopt);
    Q_UNUSED(run)
}

void OfflineHomeScreen::openHistoryNow()
{
    auto run = homeTap(this, HomeTap::history, std::nullopt);
    Q_UNUSED(run)
}

void OfflineHomeScreen::openWebPrestarts()
{
    if (m_busy || !m_inputs.openWebPrestarts)
        return;
    m_inputs.openWebPrestarts();
}

bool OfflineHomeScreen::canGoBack() const
{
    return m_stack && m_stack->canPop();
}

void OfflineHomeScreen::goBack()
{
    if (m_stack && m_stack->canPop())
        m_stack->requestPop();
}

// ---- texts ----

QString OfflineHomeScreen::lastSyncText() const
{
    if (!m_meta || !m_meta->lastSyncAt)
        return m_syncing ? QStringLiteral("First sync in progress\u2026") : QStringLiteral("Not synced yet");
    // Units are cut, not rounded: 59 s is just now, 3599 s is 59 min, 7200 s is 2 h, 86399 s is 23
    // h and 86400 s is 1 d. A sync time ahead of the clock gives a negative count and also reads
    // as just now.
    const qint64 seconds = m_meta->lastSyncAt->secsTo(m_services.clockOrSystem().now());
    if (seconds < 60)
        return QStringLiteral("Synced just now");
    if (seconds < 3600)
        return QStringLiteral("Synced %1 min ago").arg(seconds / 60);
    if (seconds >= 86400)
        return QStringLiteral("Synced %1 d ago").arg(seconds / 86400);
    return QStringLiteral("Synced %1 h ago").arg(seconds / 3600);
}

QString OfflineHomeScreen::staleNotice() const
{
    if (!m_stale || !m_meta || !m_meta->lastSyncAt)
        return {};
    return QStringLiteral("Not synced for ") + QString::number(m_meta->staleSyncWarningDays)
        + QStringLiteral(" days. Return this device to reception so it can sync with ") + m_services.brandName
        + QStringLiteral(".");
}

QString OfflineHomeScreen::rejectedNotice() const
{
    // The count is from the last load() and can lag behind the queue until the next. One gives "1
    // pre-start was", three give "3 pre-starts were".
    const int n = m_summary.rejected;
    if (n <= 0)
        return {};
    return QString::number(n) + QStringLiteral(" pre-start") + (n == 1 ? QStringLiteral(" was") : QStringLiteral("s were"))
        + QStringLiteral(" not accepted. The records are saved on this device and will not upload automatically.");
}

QString OfflineHomeScreen::awaitingNotice() const
{
    const int n = m_summary.awaitingConfirmation;
    if (n <= 0)
        return {};
    return QString::number(n) + QStringLiteral(" online pre-start") + (n == 1 ? QString() : QStringLiteral("s"))
        + QStringLiteral(" awaiting confirmation. Reconnect to check their status. Do not operate until confirmed.");
}

QString OfflineHomeScreen::waitingNotice() const
{
    const int n = m_summary.waiting;
    if (n <= 0)
        return {};
    return QString::number(n) + QStringLiteral(" pre-start") + (n == 1 ? QString() : QStringLiteral("s"))
        + QStringLiteral(" waiting to upload. They are saved on this device.");
}

QString OfflineHomeScreen::emptyText() const
{
    // The search comes first, so a device that has not synced yet still answers a search with the
    // text that found nothing.
    if (!m_searchText.isEmpty())
        return QStringLiteral("No assets match \"") + m_searchText + QStringLiteral("\".");
    const bool neverSynced = !m_meta || !m_meta->lastSyncAt;
    if (neverSynced && m_syncing)
        return QStringLiteral("Syncing pre-starts for the first time\u2026\nKeep the app open until syncing finishes.");
    if (neverSynced)
        return QStringLiteral("This device hasn\u2019t synced pre-starts yet.\nConnect to the internet and pull down "
                              "to sync.");
    return QStringLiteral("No pre-start assets are available.\nPull down to refresh.");
}

} // namespace vantorel
