/*
 * Holds the state behind the category and site pickers and shows each as a dialog on a route
 * stack. The base class runs the shared apply cycle: apply() checks, then applyNow() takes the
 * choice, awaits the subclass's runApply() and either pops the route with a result or keeps the
 * dialog open with an error. The subclasses supply the rows, the wording and the selection. On a
 * separate path, an inactive notifier leads through scheduleClose() to the closer that
 * showPicker() installed, which removes the route.
 */
#include "live_map/fleet/map_assignment_picker.h"

#include "navigation/route.h"
#include "navigation/route_frame.h"
#include "navigation/route_stack.h"

#include <QRegularExpression>

#include <algorithm>
#include <stdexcept>

namespace vantorel {

namespace map_assignment_picker {

QString siteLabel(const AssetControlSite& site)
{
    // A site without a name is called by its id. Empty parts drop out together with their
    // separator, so client "North", no customer, no name and id 7 give "North / Site #7".
    const QString name = site.name.isEmpty() ? QStringLiteral("Site #") + site.id : site.name;
    QStringList parts;
    for (const QString& part : {site.clientName, site.customerName, name}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    return parts.join(QStringLiteral(" / "));
}

QStringList queryParts(const QString& search)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Trimming first keeps the split from producing empty parts at the ends: "  Van  12 " becomes
    // "van" and "12".
    const QString query = search.trimmed().toLower();
    // A blank search yields one empty part, which every text contains, so all rows stay visible.
    if (query.isEmpty())
        return {QString()};
    return query.split(blanks);
}

// The parts may occur anywhere and in any order: "van 12" finds "12 Vanguard". They must already
// be lower case, as queryParts() returns them.
bool matches(const QString& text, const QStringList& parts)
{
    const QString lower = text.toLower();
    return std::all_of(parts.begin(), parts.end(), [&](const QString& part) { return lower.contains(part); });
}

} // namespace map_assignment_picker

namespace {

QString assetsWord(int count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" asset") : QStringLiteral(" assets"));
}

QVariantMap row(const QString& id, const QString& label, bool checked)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("label"), label}, {QStringLiteral("checked"), checked}};
}

} // namespace

MapAssignmentPickerState::MapAssignmentPickerState(int assetCount, MapAssignmentActive* active, QObject* parent)
    : QObject(parent)
    , m_assetCount(std::max(1, assetCount))
{
    // If the view has already moved on, this marks the picker as closing before a closer exists;
    // setCloser() catches up later.
    setActive(active);
}

MapAssignmentPickerState::~MapAssignmentPickerState()
{
    disconnect(m_activeConnection);
}

void MapAssignmentPickerState::setSearchText(const QString& text)
{
    // The search stays fixed during a save, and setting the same text again emits nothing.
    if (m_saving || text == m_searchText)
        return;
    m_searchText = text;
    emit changed();
}

QString MapAssignmentPickerState::applyText() const
{
    return m_saving ? QStringLiteral("Saving\u2026") : QStringLiteral("Apply");
}

void MapAssignmentPickerState::clearSearch()
{
    setSearchText(QString());
}

void MapAssignmentPickerState::apply()
{
    if (!canApply() || m_closing || !isActive())
        return;
    // Nothing awaits this task. QCoro starts it at once and lets it finish by itself, so
    // applyNow() has to catch every exception.
    applyNow();
}

QCoro::Task<> MapAssignmentPickerState::applyNow()
{
    // The state can be deleted during the save, so this pointer is tested after the wait before a
    // member is touched.
    QPointer<MapAssignmentPickerState> self(this);
    // Taken once, so the value that is saved is also the one reported as the result.
    const QVariant chosen = choice();
    m_saving = true;
    m_errorText.clear();
    emit changed();
    // Set only when the picker must say why; a late failure of a closing picker is the
    // opener's to handle.
    std::optional<QString> failure;
    try {
        auto running = runApply(chosen);
        co_await running;
    } catch (const AssetControlException& error) {
        QStringList lines;
        if (!error.message().isEmpty())
            lines.append(error.message());
        if (self) {
            if (const QString hint = hintFor(error); !hint.isEmpty())
                lines.append(hint);
        }
        // If neither a message nor a hint was found, this is an empty text and is treated like the
        // unknown failure below.
        failure = lines.join(QLatin1Char('\n'));
    } catch (...) {
        // An empty text means a failure with nothing to say, which unconfirmed() later fills in;
        // no value at all means success.
        failure = QString();
    }
    if (!self)
        co_return;
    // A picker that is closing or whose route has ended is left as it is: m_saving stays set and
    // no result is stored, even if the save went through.
    const bool current = !m_closing && isActive() && (!m_route || !m_route->isFinished());
    if (!current)
        co_return;
    m_saving = false;
    if (!failure) {
        // Stored before the pop, because showPicker() reads it once the route has closed.
        m_result = chosen;
        emit changed();
        if (m_route)
            m_route->pop(true);
        co_return;
    }
    m_failed = true;
    m_errorText = failure->isEmpty() ? unconfirmed() : *failure;
    emit changed();
}

void MapAssignmentPickerState::cancel()
{
    // Refused during a save, so that the dialog is still there to show a failure.
    if (m_saving)
        return;
    if (m_route)
        m_route->pop();
}

void MapAssignmentPickerState::setActive(MapAssignmentActive* active)
{
    // The same notifier is skipped only while it is connected. The constructor's call therefore
    // goes on to the isActive() check even when it passes null.
    if (active == m_active && m_activeConnection)
        return;
    // Without this, the previous notifier could still close the picker.
    disconnect(m_activeConnection);
    m_active = active;
    if (active)
        m_activeConnection
            = connect(active, &MapAssignmentActive::activeChanged, this, &MapAssignmentPickerState::activeChanged);
    if (!isActive())
        scheduleClose();
    emit changed();
}

void MapAssignmentPickerState::setRoute(Route* route)
{
    m_route = route;
}

void MapAssignmentPickerState::setCloser(std::function<void()> closer)
{
    m_closer = std::move(closer);
    // The closer arrives only after the dialog has been pushed, so a close requested before that
    // is carried out here.
    if (m_closing && m_closer)
        m_closer();
}

void MapAssignmentPickerState::activeChanged()
{
    if (!isActive())
        scheduleClose();
    emit changed();
}

void MapAssignmentPickerState::scheduleClose()
{
    if (m_closing)
        return;
    // Closing is final: a notifier that turns active again does not clear this. It is set before
    // the closer runs and also makes applyNow() drop a late outcome.
    m_closing = true;
    if (m_closer)
        m_closer();
}

MapCategoryPickerState::MapCategoryPickerState(QList<AssetControlCategory> categories,
                                               const QStringList& selectedAtStart, int assetCount, Apply apply,
                                               MapAssignmentActive* active, QObject* parent)
    : MapAssignmentPickerState(assetCount, active, parent)
    , m_categories(std::move(categories))
    , m_apply(std::move(apply))
{
    // Repeated ids are dropped and the order kept, so "a, b, a" starts as two selected categories,
    // not three.
    for (const QString& id : selectedAtStart) {
        if (!m_selected.contains(id))
            m_selected.append(id);
    }
}

QString MapCategoryPickerState::title() const
{
    return QStringLiteral("Set categories for ") + assetsWord(assetCount());
}

QString MapCategoryPickerState::explanation() const
{
    if (assetCount() == 1)
        return QStringLiteral("Choose the categories for this asset. Empty categories are also available.");
    return QStringLiteral("These categories will replace the categories on all %1 selected assets. "
                          "Empty categories are also available.")
        .arg(assetCount());
}

QVariantList MapCategoryPickerState::rows() const
{
    const QStringList query = parts();
    QVariantList rows;
    for (const AssetControlCategory& category : m_categories) {
        // The search only hides rows: a ticked category that does not match stays in m_selected
        // and in the count.
        if (map_assignment_picker::matches(category.name, query))
            rows.append(row(category.id, category.name, m_selected.contains(category.id)));
    }
    return rows;
}

QString MapCategoryPickerState::emptyText() const
{
    return m_categories.isEmpty() ? QStringLiteral("No categories are available.")
                                  : QStringLiteral("No categories match your search.");
}

QString MapCategoryPickerState::selectedText() const
{
    return QString::number(m_selected.size()) + QStringLiteral(" selected");
}

QString MapCategoryPickerState::warningText() const
{
    if (!m_selected.isEmpty())
        return {};
    return QStringLiteral("Applying with no categories makes ")
        + (assetCount() == 1 ? QStringLiteral("this asset") : QStringLiteral("these assets"))
        + QStringLiteral(" uncategorised.");
}

void MapCategoryPickerState::setChecked(const QString& id, bool checked)
{
    // Skipping a tick that is already as asked keeps ids from being added twice. Ticks are also
    // ignored while a save runs.
    if (saving() || m_selected.contains(id) == checked)
        return;
    if (checked)
        m_selected.append(id);
    else
        m_selected.removeAll(id);
    emit changed();
}

void MapCategoryPickerState::clearAll()
{
    if (!canClearAll())
        return;
    m_selected.clear();
    emit changed();
}

QCoro::Task<> MapCategoryPickerState::runApply(QVariant choice)
{
    // The copy sits in the coroutine's frame, so the callable and what it captured survive if this
    // state is deleted while the save waits.
    const Apply apply = m_apply;
    auto running = apply(choice.toStringList());
    co_await running;
}

QString MapCategoryPickerState::hintFor(const AssetControlException& error) const
{
    // The first match wins, so a lost session that also carries status 403 asks for a sign-in and
    // not for a permission check.
    if (error.sessionLost())
        return QStringLiteral("Sign in again before changing categories.");
    if (error.accountChanged())
        return QStringLiteral("Close and reopen categories for your current account.");
    if (error.flags().editConflict)
        return QStringLiteral("Close and reopen categories to load the latest assignments before trying again.");
    if (error.statusCode() == 403)
        return QStringLiteral("Close and reopen categories to check your current permissions.");
    return QStringLiteral("Close and reopen categories to check the latest assignments before trying again.");
}

// Stands in when a failure brings no sentence of its own. It leaves open whether the save took
// place.
QString MapCategoryPickerState::unconfirmed() const
{
    return QStringLiteral("The save could not be confirmed. Close and reopen categories to check the latest "
                          "assignments before trying again. Your selection is kept in this dialog.");
}

MapSitePickerState::MapSitePickerState(QList<AssetControlSite> sites, const std::optional<QString>& currentSiteId,
                                       int assetCount, Apply apply, MapAssignmentActive* active, QObject* parent)
    : MapAssignmentPickerState(assetCount, active, parent)
    , m_sites(std::move(sites))
    , m_apply(std::move(apply))
{
    if (currentSiteId) {
        // The current site is preselected only if it is among those offered: with site 9 current
        // and only 3 and 5 listed, no row starts out chosen.
        const bool offered = std::any_of(m_sites.begin(), m_sites.end(),
                                         [&](const AssetControlSite& site) { return site.id == *currentSiteId; });
        if (offered)
            m_selected = *currentSiteId;
    }
}

QString MapSitePickerState::title() const
{
    return QStringLiteral("Set site for ") + assetsWord(assetCount());
}

QString MapSitePickerState::explanation() const
{
    if (assetCount() == 1)
        return QStringLiteral("Choose the allocated site for this asset.");
    return QStringLiteral("This site will replace the allocated site on all %1 selected assets.").arg(assetCount());
}

QVariantList MapSitePickerState::rows() const
{
    const QStringList query = parts();
    // The pointers lead into m_sites, which this method does not change. Each label is built once
    // and serves the search, the sort and the row.
    QList<std::pair<QString, const AssetControlSite*>> shown;
    for (const AssetControlSite& site : m_sites) {
        const QString label = map_assignment_picker::siteLabel(site);
        // The search covers the whole label, so a client or customer name finds its sites too.
        if (map_assignment_picker::matches(label, query))
            shown.append({label, &site});
    }
    // By lower-cased label in character code order; the offered order breaks ties.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const auto& a, const auto& b) { return a.first.toLower() < b.first.toLower(); });
    QVariantList rows;
    for (const auto& [label, site] : shown)
        rows.append(row(site->id, label, site->id == m_selected));
    return rows;
}

QString MapSitePickerState::emptyText() const
{
    return m_sites.isEmpty() ? QStringLiteral("No sites are available for these assets.")
                             : QStringLiteral("No sites match your search.");
}

void MapSitePickerState::choose(const QString& id)
{
    if (saving() || id == m_selected)
        return;
    // Only an offered site can be chosen; an unknown id leaves the selection as it was.
    const bool offered
        = std::any_of(m_sites.begin(), m_sites.end(), [&](const AssetControlSite& site) { return site.id == id; });
    if (!offered)
        return;
    m_selected = id;
    emit changed();
}

QCoro::Task<> MapSitePickerState::runApply(QVariant choice)
{
    // Copied for the same reason as in the category picker: the callable must outlast a state
    // deleted during the wait.
    const Apply apply = m_apply;
    auto running = apply(choice.toString());
    co_await running;
}

QString MapSitePickerState::hintFor(const AssetControlException& error) const
{
    if (error.sessionLost())
        return QStringLiteral("Sign in again before changing sites.");
    if (error.accountChanged())
        return QStringLiteral("Close and reopen site assignment for your current account.");
    if (error.statusCode() == 403)
        return QStringLiteral("Close and reopen site assignment to check your current permissions.");
    // An edit conflict has no case of its own here, since this sentence already asks for the
    // latest allocations.
    return QStringLiteral("Close and reopen site assignment to load the latest allocations before trying again.");
}

QString MapSitePickerState::unconfirmed() const
{
    return QStringLiteral("The save could not be confirmed. Close and reopen site assignment to check the latest "
                          "allocations before trying again. Your selection is kept in this dialog.");
}

namespace {

/// Pushes the picker's dialog, removes it after the frame once the fleet view moves on, and
/// waits for it; the state outlives its route, whose view may still read it while it closes.
QCoro::Task<QVariant> showPicker(QQuickItem* context, MapAssignmentPickerState* state, const QString& name,
                                 const QString& view)
{
    Route* shown = context ? Navigation::routeOf(context) : nullptr;
    RouteStack* stack = shown ? shown->stack() : nullptr;
    if (!stack) {
        // This function disposes of the state on this path too, since no dialog will ever hold it.
        // In the assignment flow the exception ends as the general "could not load" message.
        state->deleteLater();
        throw std::logic_error("The assignment pickers need an item shown by a navigator");
    }
    auto* route = new Route(Route::Kind::Dialog, name, QUrl(QStringLiteral("qrc:/Vantorel/LiveMapFleet/") + view),
                            {{QStringLiteral("picker"), QVariant::fromValue<QObject*>(state)}});
    // A tap on the barrier or the back key never closes a picker; Cancel and Apply pop it.
    route->addPopGuard(route, []() -> QCoro::Task<bool> { co_return false; });
    // The state knows its route before the push, so an action from the new view can already pop
    // it.
    state->setRoute(route);
    QPointer<Route> pushed = stack->push(route);
    QPointer<RouteStack> guardedStack(stack);
    // If the view moved on before this point, setCloser() calls the function at once.
    state->setCloser([pushed, guardedStack] {
        if (!guardedStack)
            return;
        guardedStack->afterNextFrame(guardedStack, [pushed, guardedStack] {
            // By the next frame the route may have been popped or the stack destroyed, so
            // everything is tested again. remove() is given this route, so one opened above it is
            // not taken by mistake.
            if (pushed && guardedStack && !pushed->isFinished() && guardedStack->indexOf(pushed) >= 0)
                guardedStack->remove(pushed);
        });
    });
    auto closing = pushed->result();
    const QVariant closedWith = co_await closing;
    QVariant result;
    // applyNow() pops with true after a successful save. Without that value the result stays
    // invalid, which the callers turn into no choice.
    if (closedWith.toBool())
        result = state->result();
    state->deleteLater();
    co_return result;
}

} // namespace

QCoro::Task<std::optional<QStringList>> showMapCategoryPicker(QQuickItem* context,
                                                              QList<AssetControlCategory> categories,
                                                              QStringList selectedAtStart, int assetCount,
                                                              MapCategoryPickerState::Apply apply,
                                                              MapAssignmentActive* active)
{
    auto* state = new MapCategoryPickerState(std::move(categories), selectedAtStart, assetCount, std::move(apply),
                                             active);
    auto waiting = showPicker(context, state, QStringLiteral("map-category-picker"),
                              QStringLiteral("MapAssignmentPicker.qml"));
    const QVariant result = co_await waiting;
    // An empty list is a valid result, meaning that the assets were left without categories. Only
    // an invalid variant stands for a picker that ended without a choice.
    if (!result.isValid())
        co_return std::nullopt;
    co_return result.toStringList();
}

QCoro::Task<std::optional<QString>> showMapSitePicker(QQuickItem* context, QList<AssetControlSite> sites,
                                                      std::optional<QString> currentSiteId, int assetCount,
                                                      MapSitePickerState::Apply apply, MapAssignmentActive* active)
{
    auto* state = new MapSitePickerState(std::move(sites), currentSiteId, assetCount, std::move(apply), active);
    auto waiting = showPicker(context, state, QStringLiteral("map-site-picker"), QStringLiteral("MapAssignmentPicker.qml"));
    const QVariant result = co_await waiting;
    // Validity is tested rather than the text, so that no choice is told apart from whatever text
    // was applied.
    if (!result.isValid())
        co_return std::nullopt;
    co_return result.toString();
}

} // namespace vantorel
