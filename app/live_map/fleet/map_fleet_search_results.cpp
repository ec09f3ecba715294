/*
 * Turns the map's search text into rows for a list view. setInputs() or retry() calls schedule(),
 * which drops the old answer and starts a short timer; the timer runs search(), a coroutine that
 * may first wait for the shared user id, then asks the hub and stores either results or an error.
 * rebuildRows() then merges that state with the map's own matches. A generation number ties the
 * steps together: schedule() raises it, and a search that resumes under an older number changes no
 * results. m_targets runs parallel to the rows, so choose() and runAction() can map a row index
 * back to its filter, hit and actions.
 */
#include "live_map/fleet/map_fleet_search_results.h"

#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/client/live_map_exception.h"

#include <QCoro/QCoroSignal>

#include <QHash>
#include <QSet>

namespace vantorel {

namespace map_fleet_search_text {

QString assetCountLabel(qint64 count)
{
    return count == 1 ? QStringLiteral("1 asset") : QString::number(count) + QStringLiteral(" assets");
}

// Seeding `seen` with the title keeps a subtitle or name equal to it out of the line. With a count
// of 3, subtitle "Excavator", no names or categories and reference "R7", the result is "3 assets ·
// Excavator · Ref R7".
QString resultDetail(const NativeSearchResult& result, std::optional<qint64> count)
{
    QStringList parts;
    QSet<QString> seen{result.title.trimmed().toLower()};
    const auto add = [&](const QString& value, const QString& prefix = {}) {
        const QString text = value.trimmed();
        if (text.isEmpty() || seen.contains(text.toLower()))
            return;
        // The bare text is remembered, not the prefixed one, so a serial number equal to the
        // reference is left out even though "Ref" and "Serial" would make the two parts differ.
        seen.insert(text.toLower());
        parts.append(prefix.isEmpty() ? text : prefix + QLatin1Char(' ') + text);
    };
    if (count)
        add(assetCountLabel(*count));
    add(result.subtitle);
    add(result.clientName);
    add(result.customerName.value_or(QString()));
    add(result.siteName.value_or(QString()));
    for (const QString& category : result.categories)
        add(category);
    // An identifier the title or subtitle already shows is not repeated.
    const QString shown = (result.title + QLatin1Char(' ') + result.subtitle).toLower();
    const std::pair<const char*, const std::optional<QString>*> identifiers[] = {
        {"Ref", &result.reference},
        {"Registration", &result.registration},
        {"Serial", &result.serialNumber},
        {"IMEI", &result.imei},
    };
    // This is a substring test: registration "234" is skipped under the title "Truck 1234". An
    // empty identifier is skipped too, since every string contains the empty one.
    for (const auto& [prefix, value] : identifiers)
        if (*value && !shown.contains((*value)->toLower()))
            add(**value, QString::fromLatin1(prefix));
    return parts.join(QStringLiteral(" · "));
}

// Rethrowing is the way to look inside an exception_ptr. Anything that is not a LiveMapException,
// or has no status handled here, falls through to the general sentence. `error` must not be null,
// as rethrowing a null pointer is undefined.
QString failureText(const std::exception_ptr& error, bool requestSent, bool* needsUpdate)
{
    *needsUpdate = false;
    try {
        std::rethrow_exception(error);
    } catch (const LiveMapException& failure) {
        const std::optional<int> status = failure.statusCode();
        // 404 and 405 mean a missing search only once the search request itself was begun. The
        // same status from the profile read before it ends in the general sentence. An empty
        // status equals none of these numbers.
        if (requestSent && (status == 404 || status == 405)) {
            *needsUpdate = true;
            return serverUpdate.toString();
        }
        if (failure.needsSignIn() || status == 401)
            return signInAgain.toString();
        if (status == 403)
            return notPermitted.toString();
    } catch (...) {
    }
    return couldNotLoad.toString();
}

} // namespace map_fleet_search_text

namespace {

using namespace map_fleet_search_text;

// A type not named here, "category" among them, gets the layers icon, whereas sectionName() falls
// back to "Assets".
QString iconOf(const QString& type)
{
    if (type == QLatin1String("client"))
        return QStringLiteral("business");
    if (type == QLatin1String("customer"))
        return QStringLiteral("groups");
    if (type == QLatin1String("site"))
        return QStringLiteral("place");
    if (type == QLatin1String("asset"))
        return QStringLiteral("directions_car");
    return QStringLiteral("layers");
}

QString sectionName(const QString& type)
{
    if (type == QLatin1String("client"))
        return QStringLiteral("Clients");
    if (type == QLatin1String("customer"))
        return QStringLiteral("Customers");
    if (type == QLatin1String("site"))
        return QStringLiteral("Sites");
    if (type == QLatin1String("category"))
        return QStringLiteral("Categories");
    return QStringLiteral("Assets");
}

QString heading(const QString& type, qsizetype rows)
{
    return sectionName(type) + QStringLiteral(" (") + QString::number(rows) + QLatin1Char(')');
}

} // namespace

/// The website user id read once from the profile page and shared by the searches after it.
struct MapFleetSearchResults::UserIdFetch : QObject
{
    Q_OBJECT

public:
    // Set before finished() is emitted. A search must test it first, because waiting for a signal
    // that has already gone out would never end.
    bool done = false;
    QString id;
    std::exception_ptr error;
    // Separate from the trigger of a search, so replacing a search while the user types leaves the
    // id read running for the next one.
    AbortTrigger abort;

signals:
    void finished();
};

MapFleetSearchResults::MapFleetSearchResults(QObject* parent)
    : QObject(parent)
    , m_rowModel(new MapFleetSearchRowModel(this))
{
    // Single shot, and stopped and started again by schedule(), so a burst of typing leads to one
    // search 120 ms after the last change.
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(120);
    connect(&m_debounce, &QTimer::timeout, this, [this] {
        // The query and generation are copied into the coroutine when the timer fires. It gets a
        // QPointer, not `this`, because it can still be suspended when this object is destroyed.
        search(QPointer(this), m_inputs.query.trimmed(), m_generation);
    });
    rebuildRows();
}

MapFleetSearchResults::~MapFleetSearchResults()
{
    // A QPointer to this object is cleared only later, in the QObject destructor. A search resumed
    // by the aborts below could therefore still reach it, and the raised generation makes
    // isCurrent() refuse it.
    ++m_generation;
    m_debounce.stop();
    abortInFlight();
    forgetUserId();
}

void MapFleetSearchResults::setInputs(Inputs inputs)
{
    // Both comparisons need the old inputs, so they must come before the move.
    const bool sameClient = inputs.api == m_inputs.api && inputs.websiteUserId == m_inputs.websiteUserId;
    const bool unchanged = sameClient && inputs.enabled == m_inputs.enabled
        && inputs.query.trimmed() == m_inputs.query.trimmed();
    m_inputs = std::move(inputs);
    // A fetched id belongs to the previous client. It has to go before schedule() arranges a
    // search that would otherwise reuse it.
    if (!sameClient)
        forgetUserId();
    if (!unchanged)
        schedule();
    // Runs even when no new search is due, because the local matches, categories and counts may
    // have changed. It also has to follow schedule(), which empties m_results but leaves the rows
    // alone.
    rebuildRows();
}

void MapFleetSearchResults::retry()
{
    // A failed id read stays cached with its error, and each later search would rethrow it, so a
    // retry has to drop it. An id given in the inputs makes the fetch irrelevant.
    if (!m_inputs.websiteUserId)
        forgetUserId();
    schedule();
    rebuildRows();
}

// Resets to a clean state for the current inputs. Callers must run rebuildRows() afterwards, since
// until then m_targets may hold indexes into the results cleared here.
void MapFleetSearchResults::schedule()
{
    m_debounce.stop();
    abortInFlight();
    ++m_generation;
    m_results.clear();
    m_error.reset();
    m_needsServerUpdate = false;
    // The limit of two trimmed characters matches the one in rebuildRows(): "a " counts as one and
    // starts nothing, "ab" starts the timer.
    m_loading = m_inputs.enabled && m_inputs.query.trimmed().size() >= 2;
    if (m_loading)
        m_debounce.start();
}

void MapFleetSearchResults::abortInFlight()
{
    // m_abort is emptied before the trigger fires, so code that runs as a consequence finds no
    // trigger left to fire a second time.
    const std::optional<AbortTrigger> trigger = std::exchange(m_abort, std::nullopt);
    if (trigger && !trigger->isFired())
        trigger->fire();
}

bool MapFleetSearchResults::isCurrent(quint64 generation) const
{
    return m_inputs.enabled && generation == m_generation;
}

void MapFleetSearchResults::forgetUserId()
{
    // A finished read has nothing to abort. A search still waiting on the fetch holds its own
    // shared pointer, so the reset does not destroy the object under it.
    if (m_fetchedUserId && !m_fetchedUserId->done)
        m_fetchedUserId->abort.fire();
    m_fetchedUserId.reset();
}

// Returns the cached fetch, whether running, done or failed, so that searches made while one is
// pending wait for the same read. Storing it before the coroutine starts is what makes it shared.
std::shared_ptr<MapFleetSearchResults::UserIdFetch> MapFleetSearchResults::userIdFetch()
{
    if (m_fetchedUserId)
        return m_fetchedUserId;
    auto fetch = std::make_shared<UserIdFetch>();
    m_fetchedUserId = fetch;
    // The lambda captures nothing because the lambda object is gone after this statement while its
    // coroutine may still be suspended. Parameters are copied into the coroutine frame and stay
    // valid.
    [](QPointer<LiveMapApi> api, std::shared_ptr<UserIdFetch> pending) -> QCoro::Task<> {
        try {
            if (!api)
                throw LiveMapException(couldNotLoad.toString());
            auto read = api->fetchOwnProfileId(RequestContext{}.withAbortTrigger(pending->abort));
            pending->id = QString::number(co_await read);
        } catch (...) {
            // Errors are stored instead of thrown, since nobody awaits this task. Each waiting
            // search rethrows the stored one in its own context.
            pending->error = std::current_exception();
        }
        pending->done = true;
        emit pending->finished();
    }(m_inputs.api, fetch);
    return fetch;
}

// Static, with `self` checked again after the waits, because the object can vanish at any
// suspension. Failures from the id read and from the hub meet in one handler, and `sent` tells
// failureText() which side of the request they came from.
QCoro::Task<> MapFleetSearchResults::search(QPointer<MapFleetSearchResults> self, QString text, quint64 generation)
{
    if (!self || !self->isCurrent(generation))
        co_return;
    self->abortInFlight();
    const AbortTrigger trigger;
    self->m_abort = trigger;
    bool sent = false;
    std::exception_ptr failure;
    std::optional<NativeSearchPage> page;
    try {
        QString userId;
        if (self->m_inputs.websiteUserId) {
            userId = *self->m_inputs.websiteUserId;
        } else {
            // The local shared pointer keeps the fetch alive through the wait even if
            // forgetUserId() drops the member meanwhile.
            const std::shared_ptr<UserIdFetch> fetch = self->userIdFetch();
            if (!fetch->done)
                co_await qCoro(fetch.get(), &UserIdFetch::finished);
            if (fetch->error)
                std::rethrow_exception(fetch->error);
            userId = fetch->id;
        }
        // The wait above may have outlasted the object or the query. In that case no request is
        // made, `page` stays empty and the function ends without touching the state.
        if (self && self->isCurrent(generation)) {
            const QPointer<LiveMapApi> api = self->m_inputs.api;
            if (!api)
                throw LiveMapException(couldNotLoad.toString());
            sent = true;
            NativeHubApi hub(*api, userId);
            auto call = hub.search(text, RequestContext{}.withAbortTrigger(trigger));
            page = co_await call;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // A newer search may have put its own trigger here by now, and that one must stay so it can
    // still be aborted.
    if (self->m_abort == trigger)
        self->m_abort.reset();
    // An outdated or cancelled search returns without showing an error: the search that replaced
    // it owns the loading flag and the rows.
    if (!self->isCurrent(generation) || (failure && isCancelledLiveMapFailure(failure)) || (!failure && !page))
        co_return;
    self->m_loading = false;
    if (failure) {
        self->m_error = failureText(failure, sent, &self->m_needsServerUpdate);
    } else {
        self->m_results = page->results;
    }
    self->rebuildRows();
}

namespace {

// The rows for the view, each under its own key, or its kind and how many of that kind came
// before it (headings, notes) where it has none.
QList<MapFleetSearchRow> keyedRows(const QVariantList& rows)
{
    QList<MapFleetSearchRow> keyed;
    keyed.reserve(rows.size());
    QHash<QString, int> unnamed;
    for (const QVariant& each : rows) {
        const QVariantMap map = each.toMap();
        MapFleetSearchRow row;
        row.kind = map.value(QStringLiteral("kind")).toString();
        row.name = map.value(QStringLiteral("key")).toString();
        row.text = map.value(QStringLiteral("text")).toString();
        row.icon = map.value(QStringLiteral("icon")).toString();
        row.title = map.value(QStringLiteral("title")).toString();
        row.detail = map.value(QStringLiteral("detail")).toString();
        row.beacon = map.value(QStringLiteral("beacon")).toString();
        row.filterTip = map.value(QStringLiteral("filterTip")).toString();
        row.actionsTip = map.value(QStringLiteral("actionsTip")).toString();
        row.actionsKey = map.value(QStringLiteral("actionsKey")).toString();
        row.actions = map.value(QStringLiteral("actions")).toList();
        row.assetId = map.value(QStringLiteral("assetId")).toString();
        // A local asset row has an id but no key, so asset 42 becomes "localAsset:42". The third
        // heading becomes "heading#2", which means a heading inserted before it shifts its number.
        if (!row.name.isEmpty())
            row.rowKey = row.name;
        else if (!row.assetId.isEmpty())
            row.rowKey = row.kind + QLatin1Char(':') + row.assetId;
        else
            row.rowKey = row.kind + QLatin1Char('#') + QString::number(unnamed[row.kind]++);
        keyed.append(std::move(row));
    }
    return keyed;
}

} // namespace

// Builds the whole list afresh from the inputs and the search state, then publishes it only if it
// differs. The order is fixed: account line, loading or error rows, the five kinds, then the map's
// own assets.
void MapFleetSearchResults::rebuildRows()
{
    QVariantList rows;
    QList<RowTarget> targets;
    // The only place that adds rows, so `rows` and `targets` stay the same length and share
    // indexes. Headings and notes get an empty target, which choose() ignores.
    const auto push = [&](QVariantMap row, RowTarget target = {}) {
        rows.append(row);
        targets.append(std::move(target));
    };
    const auto countText = [](std::optional<qint64> count) {
        return count ? assetCountLabel(*count) : QString();
    };
    const QString trimmed = m_inputs.query.trimmed();
    if (!m_inputs.enabled) {
        // Nothing at all.
    } else if (trimmed.size() < 2) {
        if (m_inputs.hasLocalList)
            push({{"kind", "localList"}});
    } else {
        QHash<QString, QList<int>> byType;
        for (int i = 0; i < m_results.size(); ++i)
            byType[m_results.at(i).type].append(i);
        QHash<QString, QList<MapFleetLocalEntity>> localByType;
        // The map's own entities stand in only while no account answer is there: during loading,
        // or when the server has no search.
        if (m_loading || m_needsServerUpdate)
            for (const MapFleetLocalEntity& entity : m_inputs.localEntities)
                localByType[entity.filter.type()].append(entity);
        const bool otherError = m_error && !m_needsServerUpdate;
        // In list mode the map's own list closes the rows. With such a list, a finished search
        // without hits shows it instead of the "empty" row; an error other than the missing server
        // search turns it off.
        const bool listMode = m_inputs.hasLocalList
            && (m_needsServerUpdate || (!m_error && (m_loading || m_results.isEmpty())));
        const QList<MapFleetSearchFilter> categories = otherError ? QList<MapFleetSearchFilter>() : m_inputs.categories;
        // One pass over the map's matching assets, which may be thousands: those the hits name
        // are kept by id for their rows, the others are the extra ones.
        QSet<QString> hitIds;
        for (const int i : byType.value(QStringLiteral("asset")))
            hitIds.insert(m_results.at(i).id);
        const bool withExtra = !listMode && !m_loading && !m_error;
        QList<LiveMapAsset> extra;
        QHash<QString, LiveMapAsset> localAsset;
        if (withExtra || !hitIds.isEmpty()) {
            for (const LiveMapAsset& asset : m_inputs.localAssets) {
                const QString& id = asset.assetId();
                if (hitIds.contains(id))
                    localAsset.insert(id, asset);
                else if (withExtra)
                    extra.append(asset);
            }
        }

        push({{"kind", "account"}, {"text", accountLine.toString()}});
        if (m_loading)
            push({{"kind", "loading"}, {"key", "fleet-search-loading"}});
        if (m_error) {
            push({{"kind", "error"}, {"text", *m_error}});
            if (m_needsServerUpdate && m_inputs.hasLocalList)
                push({{"kind", "note"}, {"text", showingLocal.toString()}});
            push({{"kind", "retry"}, {"key", "fleet-search-retry"}, {"text", "Retry search"}});
        }
        if (!listMode && !m_loading && !m_error && m_results.isEmpty() && categories.isEmpty())
            push({{"kind", "empty"}, {"text", nothingFound.toString()}});

        for (const QString& type : {QStringLiteral("client"), QStringLiteral("customer"), QStringLiteral("site"),
                                   QStringLiteral("category"), QStringLiteral("asset")}) {
            // Category rows come from the inputs, not from hits of that type, so they appear while
            // the search is still loading.
            if (type == QLatin1String("category")) {
                if (categories.isEmpty())
                    continue;
                push({{"kind", "heading"}, {"text", heading(type, categories.size())}});
                for (const MapFleetSearchFilter& filter : categories) {
                    const std::optional<qint64> count =
                        m_inputs.countFor ? m_inputs.countFor(filter) : std::optional<qint64>();
                    push({{"kind", "category"},
                          {"key", QStringLiteral("fleet-search-") + filter.key()},
                          {"icon", iconOf(type)},
                          {"title", filter.label()},
                          {"detail", countText(count)},
                          {"filterTip", QStringLiteral("Filter map to ") + filter.label()}},
                         {filter});
                }
                continue;
            }
            const QList<int> hits = byType.value(type);
            if (!hits.isEmpty()) {
                push({{"kind", "heading"}, {"text", heading(type, hits.size())}});
                for (const int i : hits) {
                    const NativeSearchResult& result = m_results.at(i);
                    const MapFleetSearchFilter filter = MapFleetSearchFilter::fromResult(result);
                    std::optional<qint64> count;
                    // The hub's count wins over the map's: with 12 from the hub and 3 on the map
                    // the row says "12 assets". Asset hits carry no count.
                    if (type != QLatin1String("asset"))
                        count = result.assetCount ? result.assetCount
                                : m_inputs.countFor ? m_inputs.countFor(filter)
                                                    : std::nullopt;
                    QString beacon;
                    // The type is checked as well as the id, because a client or site could share
                    // its id with an asset.
                    if (const auto found = localAsset.constFind(result.id);
                        type == QLatin1String("asset") && found != localAsset.constEnd() && m_inputs.beaconSummary)
                        beacon = m_inputs.beaconSummary(*found);
                    QList<NativeHubAction> actions;
                    QVariantList actionRows;
                    for (const NativeHubAction& action : result.actions) {
                        if (action.kind != QLatin1String("history") && action.kind != QLatin1String("prestart"))
                            continue;
                        // The index is the position in the filtered `actions`, which runAction()
                        // uses, not in result.actions. If an unsupported action comes first,
                        // History after it still gets 0.
                        actionRows.append(QVariantMap{
                            {"label", action.kind == QLatin1String("history") ? "History" : "Pre-start"},
                            {"index", actions.size()}});
                        actions.append(action);
                    }
                    // The type is part of the key so that client 7 and site 7 stay distinct rows.
                    const QString key = type + QLatin1Char('-') + result.id;
                    push({{"kind", "result"},
                          {"key", QStringLiteral("fleet-search-") + key},
                          {"actionsKey", QStringLiteral("fleet-search-actions-") + key},
                          {"icon", iconOf(type)},
                          {"title", result.title},
                          {"beacon", beacon},
                          {"detail", resultDetail(result, count)},
                          {"filterTip", QStringLiteral("Filter map to ") + result.title},
                          {"actionsTip", QStringLiteral("More actions for ") + result.title},
                          {"actions", actionRows}},
                         {filter, i, actions});
                }
                continue;
            }
            // Reached only when this kind has no hits, so hits and local entities of one kind are
            // never mixed.
            const QList<MapFleetLocalEntity> locals = localByType.value(type);
            if (locals.isEmpty())
                continue;
            push({{"kind", "heading"}, {"text", heading(type, locals.size())}});
            for (const MapFleetLocalEntity& entity : locals) {
                const std::optional<qint64> count =
                    m_inputs.countFor ? m_inputs.countFor(entity.filter) : std::optional<qint64>();
                QStringList detail;
                if (count)
                    detail.append(assetCountLabel(*count));
                if (!entity.detail.trimmed().isEmpty())
                    detail.append(entity.detail.trimmed());
                push({{"kind", "local"},
                      {"key", QStringLiteral("fleet-search-local-") + entity.filter.key()},
                      {"icon", iconOf(type)},
                      {"title", entity.filter.label()},
                      {"detail", detail.join(QStringLiteral(" · "))},
                      {"filterTip", QStringLiteral("Filter map to ") + entity.filter.label()}},
                     {entity.filter});
            }
        }
        // `extra` is filled only outside list mode, so this block and the next never both run and
        // the local heading appears at most once.
        if (!extra.isEmpty()) {
            push({{"kind", "heading"}, {"text", localHeading.toString()}});
            for (const LiveMapAsset& asset : extra)
                push({{"kind", "localAsset"}, {"assetId", asset.assetId()}});
        }
        if (listMode) {
            push({{"kind", "heading"}, {"text", localHeading.toString()}});
            push({{"kind", "localList"}});
        }
    }
    // Replaced even when the rows compare equal, because the filters and actions behind identical
    // texts may have changed.
    m_targets = targets;
    // The screen sets the inputs on every redraw; a list that did not change keeps its place.
    if (rows == m_rows)
        return;
    m_rows = rows;
    m_rowModel->setRows(keyedRows(m_rows));
    emit rowsChanged();
}

void MapFleetSearchResults::choose(int row)
{
    if (row < 0 || row >= m_targets.size() || !m_targets.at(row).filter || !onSelect)
        return;
    onSelect(*m_targets.at(row).filter);
}

// `index` is the value stored in the row's action entry. Rows that are not hits keep result at -1
// and are ignored. The title is read through m_results, so targets and results must come from the
// same rebuild.
void MapFleetSearchResults::runAction(int row, int index)
{
    if (row < 0 || row >= m_targets.size() || !onAction)
        return;
    const RowTarget& target = m_targets.at(row);
    if (index < 0 || index >= target.actions.size() || target.result < 0)
        return;
    onAction(target.actions.at(index), m_results.at(target.result).title);
}

} // namespace vantorel

#include "map_fleet_search_results.moc"
