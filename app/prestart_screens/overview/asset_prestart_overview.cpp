/*
 * Keeps the state behind an asset's pre-start page: a strip about recent issues, the opening of
 * history pages and the reaction to lost access. Loading the strip and reading from a history page
 * both go through historySource(), which holds one client per generation. A reset raises the
 * generation and drops that client, so answers still on their way are recognised as stale by
 * current() and ignored. Coroutines hold the state through a QPointer and check it after a wait
 * before touching members. Taps start openHistoryPage(), which stays busy until the page has
 * closed.
 */
#include "prestart_screens/overview/asset_prestart_overview.h"

#include "core/debug_log.h"
#include "navigation/route.h"
#include "navigation/route_stack.h"
#include "platform/app_lifecycle.h"
#include "prestart/api/asset_prestart_history_api.h"
#include "prestart/api/online_prestart_models.h"
#include "prestart/cache/asset_cache.h"
#include "prestart_screens/overview/asset_prestart_history_screen.h"

#include <QDateTime>
#include <QUrl>
#include <QVariant>

namespace vantorel {

namespace {

const QString overviewHistoryPageSource = QStringLiteral("qrc:/Vantorel/PrestartOverview/AssetPrestartHistoryPage.qml");
const QString overviewDetailPageSource =
    QStringLiteral("qrc:/Vantorel/PrestartOverview/AssetPrestartHistoryDetailPage.qml");

// The connect and sign-in sentences travel as exception messages out of the history readers; the
// third is stored as the strip's failure text.
const QString overviewConnectSentence = QStringLiteral("Connect to the platform to view this asset’s pre-start history.");
const QString overviewSignInSentence = QStringLiteral("Sign in again to view this asset’s pre-start history.");
const QString overviewUnavailableSentence = QStringLiteral("Recent pre-start history unavailable");

qint64 overviewCount(const Json& recent)
{
    const auto found = recent.find("count");
    return found != recent.end() && found->is_number_integer() ? found->get<qint64>() : 0;
}

// The pointer leads into the object passed in, so it is valid only until that object is replaced
// or reset.
const Json* overviewLatest(const Json& recent)
{
    const auto found = recent.find("latest");
    return found != recent.end() && found->is_object() ? &*found : nullptr;
}

// An absent member, or one that yields no string, becomes an empty QString, so callers need no
// check of their own.
QString overviewText(const Json& object, const char* key)
{
    const Json* member = jsonMember(object, key);
    return member ? jsonString(*member).value_or(QString()) : QString();
}

// A tap's opening: its failure is logged, since nobody awaits it.
QCoro::Task<> overviewOpenFromTap(QPointer<AssetPrestartOverviewState> self, std::optional<qint64> historyId)
{
    if (!self)
        co_return;
    try {
        // The task sits in a local so that it stays alive for the whole wait.
        auto opening = self->openHistoryPage(historyId);
        co_await opening;
    } catch (const std::exception& error) {
        vnLog(logtag::prestart, QStringLiteral("an asset history page could not be shown: ") + QString::fromUtf8(error.what()));
    }
}

} // namespace

AssetPrestartOverviewState::AssetPrestartOverviewState(AssetPrestartOverviewInputs inputs,
                                                       PrestartScreenServices services, QObject* parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
    , m_services(std::move(services))
{
    // The access watch is connected before the first load starts, so a change during that load is
    // noticed.
    listen();
    if (m_services.lifecycle) {
        m_lifecycleConnection = connect(m_services.lifecycle, &AppLifecycle::stateChanged, this, [this] {
            // Access may have changed while the app was in the background, so only the return to
            // resumed triggers a check.
            if (m_services.lifecycle && m_services.lifecycle->state() == AppLifecycle::State::resumed)
                accessChanged();
        });
    }
    if (m_inputs.historyReady && m_inputs.showRecentIssues)
        loadRecent();
}

AssetPrestartOverviewState::~AssetPrestartOverviewState()
{
    dispose();
}

void AssetPrestartOverviewState::listen()
{
    // Dropping the old connection first keeps a replaced notifier from still reaching this state;
    // on the first call there is nothing to drop.
    disconnect(m_accessConnection);
    if (m_inputs.accessChanges)
        m_accessConnection =
            connect(m_inputs.accessChanges.data(), &PrestartAccessGeneration::changed, this, [this] { accessChanged(); });
}

QString AssetPrestartOverviewState::strip() const
{
    if (!m_inputs.showRecentIssues)
        return QStringLiteral("none");
    // Known issues win over the loading and failure states. Both parts are required: a count of 2
    // without a latest object shows no card. The card's texts and openLatest() rely on this test
    // before they dereference m_recentIssues and its latest entry.
    if (m_recentIssues && overviewLatest(*m_recentIssues) && overviewCount(*m_recentIssues) >= 1)
        return QStringLiteral("issues");
    if (m_loading)
        return QStringLiteral("checking");
    if (m_failure)
        return QStringLiteral("failed");
    return QStringLiteral("none");
}

QString AssetPrestartOverviewState::issuesHeadline() const
{
    if (strip() != QLatin1String("issues"))
        return {};
    // A count of 1 gives the singular sentence, 3 gives "3 recent pre-starts reported issues".
    const qint64 count = overviewCount(*m_recentIssues);
    return count == 1 ? QStringLiteral("A recent pre-start reported issues")
                      : QString::number(count) + QStringLiteral(" recent pre-starts reported issues");
}

QString AssetPrestartOverviewState::issuesAction() const
{
    if (strip() != QLatin1String("issues"))
        return {};
    const QString lead = overviewCount(*m_recentIssues) == 1 ? QStringLiteral("View answers")
                                                             : QStringLiteral("View latest answers");
    return lead + QStringLiteral(" · ") + overviewText(*overviewLatest(*m_recentIssues), "operator_name");
}

QString AssetPrestartOverviewState::issuesWhen() const
{
    if (strip() != QLatin1String("issues"))
        return {};
    return when(overviewText(*overviewLatest(*m_recentIssues), "start_datetime"));
}

Route* AssetPrestartOverviewState::route() const
{
    return m_route.data();
}

void AssetPrestartOverviewState::setRoute(Route* route)
{
    // The route is held by a QPointer, so it reads as null once the route has been destroyed
    // elsewhere.
    if (m_route == route)
        return;
    m_route = route;
    emit routeChanged();
}

// Tells whether work begun under the given generation may still change the state. A load begun at
// generation 4 is refused once a reset has moved on to 5, after dispose(), or when access is gone.
bool AssetPrestartOverviewState::current(int generation) const
{
    // Only an explicit false from the host counts as a loss of access.
    return !m_disposed && generation == m_generation && (!m_inputs.hasAccess || m_inputs.hasAccess());
}

// Makes running work stale and forgets the client and the summary. The failure text and the
// loading flag stay as they are, so a caller that starts afresh clears them itself.
void AssetPrestartOverviewState::reset()
{
    ++m_generation;
    m_source.reset();
    m_recentIssues.reset();
}

void AssetPrestartOverviewState::update(AssetPrestartOverviewInputs inputs)
{
    if (m_disposed)
        return;
    // The comparisons must come before the move below, which overwrites the old inputs. Callbacks
    // are not compared: new ones are taken over without a reload.
    const bool sameListenable = inputs.accessChanges == m_inputs.accessChanges;
    const bool same = inputs.asset.id == m_inputs.asset.id && inputs.onlineApi == m_inputs.onlineApi
        && inputs.websiteUserId == m_inputs.websiteUserId && inputs.historyReady == m_inputs.historyReady
        && inputs.showRecentIssues == m_inputs.showRecentIssues;
    const bool titleChange = inputs.asset.reference != m_inputs.asset.reference;
    m_inputs = std::move(inputs);
    if (!sameListenable)
        listen();
    if (titleChange)
        emit titleChanged();
    // A changed reference alone updates the title and keeps the loaded strip and client.
    if (same)
        return;
    // The loading flag is cleared here because the load just made stale will not clear it. If a
    // new load follows, it resets once more, so the generation goes from 3 to 5 in one update.
    reset();
    m_failure.reset();
    m_loading = false;
    emit stripChanged();
    if (m_inputs.historyReady && m_inputs.showRecentIssues)
        loadRecent();
}

void AssetPrestartOverviewState::dispose()
{
    if (m_disposed)
        return;
    // Runs once, whether called by the host or the destructor. Raising the generation also makes
    // the history client refuse later answers.
    m_disposed = true;
    ++m_generation;
    disconnect(m_accessConnection);
    disconnect(m_lifecycleConnection);
}

AssetPrestartOverviewState::SourceHandle AssetPrestartOverviewState::historySource()
{
    if (m_source)
        return *m_source;
    // Readers arriving while the client is still being made share this handle instead of starting
    // a second creation.
    SourceHandle handle = settledBy(createHistorySource(m_generation));
    // The handle is stored before holdSource() runs, because a creation that has already failed
    // must be found in m_source to be cleared. The local handle is returned since m_source may be
    // empty again by then.
    m_source = handle;
    holdSource(handle);
    return handle;
}

// Watches a creation just to forget it on failure. Comparing handles matters: after a reset
// m_source may hold a newer client, which an old failure must leave alone.
QCoro::Task<> AssetPrestartOverviewState::holdSource(SourceHandle handle)
{
    QPointer<AssetPrestartOverviewState> self(this);
    try {
        co_await handle;
    } catch (...) {
        // A failed creation is not kept, so the next read tries again; only when still held.
        if (self && self->m_source && *self->m_source == handle)
            self->m_source.reset();
    }
}

QCoro::Task<std::shared_ptr<AssetPrestartHistoryApi>> AssetPrestartOverviewState::createHistorySource(int generation)
{
    QPointer<AssetPrestartOverviewState> self(this);
    if (!current(generation) || !m_inputs.onlineApi || !m_inputs.historyReady)
        throw OnlinePrestartException(overviewConnectSentence);
    // The identity is taken before the wait, so it belongs to the inputs this generation started
    // with.
    const Json identity = m_inputs.historyIdentity ? m_inputs.historyIdentity() : Json{{"mode", "user"}};
    // An id given by the host wins; the id stored with the last sync is read only when there is
    // none.
    std::optional<qint64> userId = m_inputs.websiteUserId;
    if (!userId && m_inputs.assetCache) {
        auto metaRead = m_inputs.assetCache->meta();
        const std::optional<SyncMetaRow> meta = co_await metaRead;
        if (!self)
            throw OnlinePrestartException(overviewConnectSentence);
        if (meta)
            userId = meta->websiteUserId;
    }
    // Checked again because the state may have been reset during the cache read. A missing id, 0
    // or a negative one ends in the sign-in sentence.
    if (!current(generation) || !userId || *userId <= 0)
        throw OnlinePrestartException(overviewSignInSentence);
    // The client refuses every answer once this generation is no longer current.
    AssetPrestartHistoryApi::IsCurrent isCurrent = [self, generation] { return self && self->current(generation); };
    co_return std::make_shared<AssetPrestartHistoryApi>(*m_inputs.onlineApi, m_inputs.asset.id, *userId, identity,
                                                        std::move(isCurrent));
}

// The readers look up the client at each call, so a page that stays open across a reset uses the
// new client, not the one from when it was opened.
AssetPrestartHistoryReaders AssetPrestartOverviewState::readers()
{
    QPointer<AssetPrestartOverviewState> self(this);
    // Each reader awaits the one shared client; a page outliving the overview reads nothing.
    const auto source = [self]() -> SourceHandle {
        if (!self)
            throw OnlinePrestartException(overviewConnectSentence);
        return self->historySource();
    };
    AssetPrestartHistoryReaders readers;
    readers.loadPage = [source](std::optional<QString> cursor, int limit) -> QCoro::Task<Json> {
        // source() is called before the first wait, since captures live in the lambda object while
        // parameters are copied into the coroutine.
        SourceHandle handle = source();
        const std::shared_ptr<AssetPrestartHistoryApi> api = co_await handle;
        auto page = api->list(limit, cursor);
        co_return co_await page;
    };
    readers.loadDetail = [source](qint64 prestartId) -> QCoro::Task<Json> {
        SourceHandle handle = source();
        const std::shared_ptr<AssetPrestartHistoryApi> api = co_await handle;
        auto detail = api->detail(prestartId);
        co_return co_await detail;
    };
    readers.loadMedia = [source](QString path) -> QCoro::Task<QByteArray> {
        SourceHandle handle = source();
        const std::shared_ptr<AssetPrestartHistoryApi> api = co_await handle;
        auto media = api->media(path);
        co_return co_await media;
    };
    return readers;
}

void AssetPrestartOverviewState::loadRecent()
{
    // The returned task is dropped; the coroutine has already started and continues without it.
    loadRecentNow();
}

QCoro::Task<> AssetPrestartOverviewState::loadRecentNow()
{
    if (m_disposed || !m_inputs.showRecentIssues)
        co_return;
    QPointer<AssetPrestartOverviewState> self(this);
    // Starting with a reset makes Retry build a new client and turns an earlier load still running
    // into a stale one.
    reset();
    const int generation = m_generation;
    m_failure.reset();
    m_loading = true;
    emit stripChanged();
    try {
        SourceHandle handle = historySource();
        const std::shared_ptr<AssetPrestartHistoryApi> api = co_await handle;
        // One entry is enough, as just recent_issues is read from the answer. If that is absent or
        // not an object, the strip ends as "none".
        auto summaryRead = api->list(1);
        const Json summary = co_await summaryRead;
        if (self && self->current(generation)) {
            const auto recent = summary.find("recent_issues");
            if (recent != summary.end() && recent->is_object())
                self->m_recentIssues = *recent;
        }
    } catch (const std::exception& error) {
        vnLog(logtag::prestart, QStringLiteral("recent pre-start history could not be read: ") + QString::fromUtf8(error.what()));
        if (self && self->current(generation))
            self->m_failure = overviewUnavailableSentence;
    }
    // Reached after success and failure alike. A stale load leaves the flag to the load that
    // replaced it.
    if (self && self->current(generation)) {
        self->m_loading = false;
        emit self->stripChanged();
    }
}

void AssetPrestartOverviewState::setOpening(bool opening)
{
    if (m_opening == opening)
        return;
    m_opening = opening;
    emit openingChanged();
}

void AssetPrestartOverviewState::openHistory()
{
    overviewOpenFromTap(this, std::nullopt);
}

void AssetPrestartOverviewState::openLatest()
{
    if (strip() != QLatin1String("issues"))
        return;
    const Json* latest = overviewLatest(*m_recentIssues);
    // Without an integer id there is no entry to open, so the tap does nothing.
    const auto id = latest->find("id");
    if (id == latest->end() || !id->is_number_integer())
        return;
    overviewOpenFromTap(this, id->get<qint64>());
}

QCoro::Task<> AssetPrestartOverviewState::openHistoryPage(std::optional<qint64> historyId)
{
    // The opening flag blocks a second tap until the first page has closed.
    if (m_disposed || m_opening || (m_inputs.hasAccess && !m_inputs.hasAccess()))
        co_return;
    QPointer<AssetPrestartOverviewState> self(this);
    setOpening(true);
    try {
        QObject* screen = nullptr;
        QString source;
        if (historyId) {
            auto* detail = new AssetPrestartHistoryDetailScreen(m_inputs.asset.id, *historyId, readers(), m_services);
            detail->load();
            screen = detail;
            source = overviewDetailPageSource;
        } else {
            auto* list = new AssetPrestartHistoryScreen(m_inputs.asset.id, m_inputs.asset.reference, readers(),
                                                        m_services);
            list->load();
            screen = list;
            source = overviewHistoryPageSource;
        }
        auto* page = new Route(Route::Kind::Page, QString(), QUrl(source),
                               {{QStringLiteral("screen"), QVariant::fromValue(screen)}});
        // The page now owns the screen, so deleting the page deletes both.
        screen->setParent(page);
        if (m_inputs.openHistoryPage) {
            auto shown = m_inputs.openHistoryPage(page);
            co_await shown;
        } else {
            // The stack that holds this page's own route is preferred; the one from the inputs is
            // the fallback.
            RouteStack* stack = m_route && m_route->stack() ? m_route->stack() : m_inputs.stack.data();
            if (!stack) {
                delete page;
                throw std::logic_error("an asset history page needs a navigator");
            }
            // The push may leave no route to wait for; the opening then ends at once.
            QPointer<Route> pushed = stack->push(page);
            if (pushed) {
                auto closed = pushed->result();
                co_await closed;
            }
        }
    } catch (...) {
        if (self)
            self->setOpening(false);
        // The flag is released first, then the error goes on to the caller, so the button works
        // again.
        throw;
    }
    if (self && !self->m_disposed)
        self->setOpening(false);
}

void AssetPrestartOverviewState::accessChanged()
{
    // Without a hasAccess callback there is no loss to react to.
    if (m_disposed || !m_inputs.hasAccess || m_inputs.hasAccess())
        return;
    reset();
    emit stripChanged();
    if (m_inputs.onAccessLost) {
        m_inputs.onAccessLost();
        return;
    }
    // Held weakly because popping pages can destroy this route; it is tested again before the
    // removal.
    QPointer<Route> own = m_route;
    RouteStack* stack = own ? own->stack() : nullptr;
    if (!stack)
        return;
    // Every page above this one goes, then this one.
    stack->popUntil([own](Route* route) { return route == own.data(); });
    if (own && own->stack())
        stack->remove(own);
}

QString AssetPrestartOverviewState::when(const QString& text)
{
    // Text with an offset is converted to local time: 2024-03-05T07:09:00Z read at UTC+10 gives
    // "5/3/2024 · 17:09".
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return {};
    const QDateTime local = parsed.toLocalTime();
    const QDate date = local.date();
    return QStringLiteral("%1/%2/%3 · %4")
        .arg(date.day())
        .arg(date.month())
        .arg(date.year())
        .arg(local.time().toString(QStringLiteral("HH:mm")));
}

} // namespace vantorel
