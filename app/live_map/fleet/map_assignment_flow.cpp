/*
 * Runs one category or site assignment at a time as a coroutine: start() claims the busy flag,
 * runFlow() opens a session and shows the picker or adds one category, and finish() releases the
 * flag. Saves pass through guardedSave(), which checks the flow just before the edit and notes
 * that data may have changed. Each Run remembers the generation and scope it started under, so a
 * coroutine that resumes late can tell that it no longer speaks for the screen. The notifier tells
 * an open picker the same.
 */
#include "live_map/fleet/map_assignment_flow.h"

#include "live_map/fleet/map_site_assignment.h"

#include <algorithm>

namespace vantorel {

/// One flow: its generation, the screen's scope when it started, and whether it saved.
struct MapAssignmentFlow::Run
{
    // Turns null when the flow object is destroyed, so a coroutine that resumes afterwards finds
    // out before it touches a member.
    QPointer<MapAssignmentFlow> flow;
    int generation = 0;
    QString scopeKey;
    QString staleText;
    bool changed = false;

    bool current() const { return flow && flow->m_generation == generation && flow->isCurrent(); }
};

MapAssignmentFlow::MapAssignmentFlow(MapAssignmentFlowHost host, QObject* parent)
    : QObject(parent)
    , m_host(std::move(host))
{ }

MapAssignmentFlow::~MapAssignmentFlow()
{
    // A flow that ends after the screen went changes nothing, and its open picker closes.
    ++m_generation;
    m_notifier.setActive(false);
}

bool MapAssignmentFlow::isCurrent() const
{
    // A callback the host left out counts as a no.
    if (!m_busy || !m_scope || !m_host.actionsAvailable || !m_host.actionsAvailable())
        return false;
    if (!m_host.scopeKey || *m_scope != m_host.scopeKey())
        return false;
    // One unknown asset makes the whole flow stale, even when the others are still known.
    return std::all_of(m_assetIds.begin(), m_assetIds.end(),
                       [&](const QString& id) { return m_host.assetKnown && m_host.assetKnown(id); });
}

void MapAssignmentFlow::sync()
{
    // Clearing the scope is what makes staleness permanent: isCurrent() then fails even if the
    // view returns to the old key.
    if (m_busy && !isCurrent())
        m_scope.reset();
    m_notifier.setActive(isCurrent());
}

QCoro::Task<> MapAssignmentFlow::setCategories(QStringList assetIds, std::optional<QString> addCategoryId,
                                               QString categoryName)
{
    auto running = runFlow(Kind::categories, std::move(assetIds), std::move(addCategoryId), std::move(categoryName));
    co_await running;
}

QCoro::Task<> MapAssignmentFlow::setSite(QStringList assetIds)
{
    auto running = runFlow(Kind::site, std::move(assetIds), std::nullopt, QString());
    co_await running;
}

std::optional<QString> MapAssignmentFlow::start(const QStringList& assetIds)
{
    if (!m_host.createRepository || !m_host.actionsAvailable || !m_host.actionsAvailable() || m_busy)
        return std::nullopt;
    ++m_generation;
    m_busy = true;
    // The scope and the asset ids must be in place before sync(), because isCurrent() reads both.
    const QString key = m_host.scopeKey ? m_host.scopeKey() : QString();
    m_scope = key;
    m_assetIds = assetIds;
    emit changed();
    // A flow for an asset the map does not hold is stale from the start and ends silently.
    sync();
    return key;
}

QCoro::Task<> MapAssignmentFlow::runFlow(Kind kind, QStringList assetIds, std::optional<QString> addCategoryId,
                                         QString categoryName)
{
    const std::optional<QString> scopeKey = start(assetIds);
    if (!scopeKey)
        co_return;
    auto run = std::make_shared<Run>();
    run->flow = this;
    run->generation = m_generation;
    run->scopeKey = *scopeKey;
    const bool categories = kind == Kind::categories;
    run->staleText = categories ? QStringLiteral("The map changed. Open categories again.")
                                : QStringLiteral("The map changed. Open site editing again.");
    const QString fallback = categories ? QStringLiteral("Could not load categories. Please try again.")
                                        : QStringLiteral("Could not load sites. Please try again.");
    const MapAssignmentCurrent current = [run] { return run->current(); };
    // These copies live in the coroutine's frame and outlast this object if it is destroyed during
    // a wait.
    const AssetControlRepositoryFactory factory = m_host.createRepository;
    const std::function<QQuickItem*()> context = m_host.context;
    std::shared_ptr<MapCategoryAssignmentSession> categorySession;
    std::shared_ptr<MapSiteAssignmentSession> siteSession;
    std::exception_ptr failure;
    try {
        if (categories) {
            auto opening = MapCategoryAssignment::open(assetIds, factory, current);
            categorySession = co_await opening;
        } else {
            auto opening = MapSiteAssignment::open(assetIds, factory, current);
            siteSession = co_await opening;
        }
        // If the view moved on while the session opened, no picker appears, but the session is
        // still closed below.
        if (run->current()) {
            if (categories && m_host.learnCategories)
                m_host.learnCategories(categorySession->categories());
            QQuickItem* over = context ? context() : nullptr;
            if (categories && addCategoryId) {
                const std::shared_ptr<MapCategoryAssignmentSession> session = categorySession;
                const QString id = *addCategoryId;
                auto adding = guardedSave(run, [session, id] { return session->addCategory(id); });
                co_await adding;
                if (run->current())
                    say(QStringLiteral("Added to ")
                                   + (categoryName.isEmpty() ? QStringLiteral("category") : categoryName)
                                   + QLatin1Char('.'));
            } else if (categories) {
                const std::shared_ptr<MapCategoryAssignmentSession> session = categorySession;
                // The picker keeps this callback, so it shares ownership of the run and the
                // session instead of pointing at the flow.
                const MapCategoryPickerState::Apply apply = [run, session](QStringList chosen) {
                    return guardedSave(run, [session, chosen]() -> QCoro::Task<> {
                        auto replacing = session->replaceCategories(chosen);
                        co_await replacing;
                    });
                };
                auto picking = showMapCategoryPicker(over, session->categories(), session->assignedCategoryIds(),
                                                     int(assetIds.size()), apply, &m_notifier);
                const std::optional<QStringList> chosen = co_await picking;
                // No choice means the picker was cancelled or closed as stale, and nothing is
                // announced.
                if (chosen && run->current())
                    say(QStringLiteral("Categories updated."));
            } else {
                const std::shared_ptr<MapSiteAssignmentSession> session = siteSession;
                const MapSitePickerState::Apply apply = [run, session](QString siteId) {
                    return guardedSave(run, [session, siteId]() -> QCoro::Task<> {
                        auto moving = session->replaceSite(siteId);
                        co_await moving;
                    });
                };
                auto picking = showMapSitePicker(over, session->sites(), session->currentSiteId(),
                                                 int(assetIds.size()), apply, &m_notifier);
                const std::optional<QString> chosen = co_await picking;
                if (chosen && run->current())
                    say(QStringLiteral("Site updated."));
            }
        }
    } catch (...) {
        // The exception is kept so that the sessions below are closed after a failure as well.
        failure = std::current_exception();
    }
    // A lost session or changed account met while saving does not show up twice: guardedSave() has
    // already cleared the scope, so current() is false here.
    if (failure && run->current())
        reportFailure(failure, fallback);
    if (categorySession)
        categorySession->close();
    if (siteSession)
        siteSession->close();
    // finish() changes members, so it runs only while the object exists and still belongs to this
    // run.
    if (!run->flow || run->flow->m_generation != run->generation)
        co_return;
    finish();
    // finish() has cleared m_scope, so the key kept in the run is compared instead. This test does
    // not ask whether the flow is current: a save is followed by a reload even if one of its
    // assets has since left the map.
    if (run->changed && m_host.active && m_host.active() && m_host.scopeKey && m_host.scopeKey() == run->scopeKey
        && m_host.refresh) {
        const std::function<QCoro::Task<>()> refresh = m_host.refresh;
        auto reloading = refresh();
        co_await reloading;
    }
}

// `edit` is taken by value and so stays in this coroutine's frame. That matters because a lambda
// that is itself a coroutine reads its captures from the lambda object after each wait.
QCoro::Task<> MapAssignmentFlow::guardedSave(std::shared_ptr<Run> run, std::function<QCoro::Task<>()> edit)
{
    if (!run->current())
        throw map_assignment::plain(run->staleText);
    // Set before the edit, so that a save that fails partway still leads to a reload.
    run->changed = true;
    std::exception_ptr refused;
    try {
        auto saving = edit();
        co_await saving;
    } catch (const AssetControlException& error) {
        if (error.sessionLost() || error.accountChanged())
            refused = std::current_exception();
        else
            throw;
    }
    if (!refused)
        co_return;
    // The session or the account is gone: the picker closes and the screen says why once.
    const bool wasCurrent = run->current();
    // There is no point in reloading with a lost session or for another account. The earlier
    // reading of current() was needed because the reset below makes it false.
    run->changed = false;
    if (MapAssignmentFlow* flow = run->flow; flow && flow->m_generation == run->generation) {
        flow->m_scope.reset();
        flow->m_notifier.setActive(false);
        if (wasCurrent)
            flow->reportFailure(refused);
    }
    // The caller must still see the failure, or it would take the edit as saved.
    std::rethrow_exception(refused);
}

void MapAssignmentFlow::say(const QString& text)
{
    if (m_host.message)
        m_host.message(text);
}

void MapAssignmentFlow::finish()
{
    m_notifier.setActive(false);
    m_busy = false;
    m_scope.reset();
    m_assetIds.clear();
    emit changed();
}

void MapAssignmentFlow::reportFailure(std::exception_ptr error, const QString& fallback)
{
    try {
        std::rethrow_exception(error);
    } catch (const AssetControlException& refusal) {
        // Tested first, so an error that reports both a changed account and a lost session stays
        // silent.
        if (refusal.accountChanged())
            return;
        if (refusal.sessionLost() && !m_sessionExpiryReported) {
            // The flag stays set, so a later lost session skips this branch and shows its own
            // message.
            m_sessionExpiryReported = true;
            if (m_host.sessionExpired)
                m_host.sessionExpired();
            return;
        }
        say(refusal.message());
    } catch (...) {
        say(fallback);
    }
}

} // namespace vantorel
