/*
 * Turns a workspace's page, filters and selection into the values an asset list view binds to, and
 * passes the user's actions back to that workspace. Nearly all of it is read from the workspace on
 * demand; what is kept here is the id rows, two revision counters, the load generation and a few
 * flags. A workspace change runs through one handler, which notes a finished load, rebuilds the
 * rows, raises the counters and then emits. The rows hold ids alone, so a view rereads cardAt when
 * the revision moves. The workspace pointer may be null at any time, and the methods that use it
 * test it first.
 */
#include "asset_control/ui/asset_control_collection_state.h"

#include "asset_control/asset_control_workspace.h"
#include "asset_control/ui/asset_control_asset_marks.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>

namespace vantorel {

namespace {

// Only the first cards of a list play their entrance; the rest would play unseen or late.
constexpr int animatedEntrances = 11;

// Gathers the five filters that decide the wording, icon and actions of the empty state. The empty
// getters call it afresh on each read, so they follow the filters without a copy to keep in step.
acmarks::Filters filtersOf(const AssetControlWorkspace& ws)
{
    acmarks::Filters filters;
    filters.search = ws.searchText();
    filters.favouritesOnly = ws.favouritesOnly();
    filters.category = ws.category();
    filters.status = ws.status();
    filters.scope = ws.scope();
    return filters;
}

// A name other than the three listed, the empty one included, becomes muted. An absent ring in
// cardAt is an empty string, so passing it on to toneColour is harmless and asks for the muted
// tone.
AssetControlTone toneOf(const QString& name)
{
    if (name == QLatin1String("green"))
        return AssetControlTone::green;
    if (name == QLatin1String("amber"))
        return AssetControlTone::amber;
    if (name == QLatin1String("red"))
        return AssetControlTone::red;
    return AssetControlTone::muted;
}

} // namespace

AssetControlCollectionState::AssetControlCollectionState(QObject* parent)
    : QObject(parent)
    , m_cards(std::make_unique<AssetControlCardKeys>())
{ }

AssetControlCollectionState::~AssetControlCollectionState() = default;

QObject* AssetControlCollectionState::workspaceObject() const
{
    return m_workspace.data();
}

void AssetControlCollectionState::setWorkspace(QObject* workspace)
{
    // An object of another type casts to null and is then handled as having no workspace.
    auto* ws = qobject_cast<AssetControlWorkspace*>(workspace);
    if (ws == m_workspace)
        return;
    // Destroying the old context object drops the connections made with it, so this must come
    // before new ones are made. Otherwise the previous workspace would go on raising the counters
    // here.
    m_links = std::make_unique<QObject>();
    m_workspace = ws;
    if (ws) {
        QObject* links = m_links.get();
        // Starts from the new workspace's own state. A load already running when it is set is then
        // seen to finish, and a value left from the previous workspace cannot pass for a finished
        // load.
        m_wasLoading = ws->listLoading() || ws->loadingMore();
        // The rows are empty unless the cards are showing, so a reveal during a load or in table
        // mode finds -1 and emits nothing.
        connect(ws, &AssetControlWorkspace::revealRow, links, [this](const QString& assetId) {
            if (const int index = m_cards->indexOf(assetId); index >= 0)
                emit reveal(index);
        });
        // One reading for a change, however many of these it emits.
        enum : quint32 {
            // The three bits pair with the first three signals of the list below, in its order;
            // reordering that list means changing them too.
            data = 1,
            status = 2,
            selection = 4
        };
        ws->onChanges(links,
                      {&AssetControlWorkspace::dataChanged, &AssetControlWorkspace::statusChanged,
                       &AssetControlWorkspace::selectionChanged, &AssetControlWorkspace::filtersChanged,
                       &AssetControlWorkspace::viewChanged, &AssetControlWorkspace::ticked},
                      [this](quint32 fired) {
                          // Runs before the rows are rebuilt, so that cards made for the new rows
                          // find the entrances already cleared when they call takeEntrance.
                          if (fired & status)
                              followLoading();
                          rebuildCards();
                          // Raised even when the ids are the same. The row model then stays
                          // silent, and this counter is what tells a visible card that its status
                          // or age may read differently.
                          ++m_revision;
                          // The list's failure sentence and the selection arrive on the selection's signal.
                          if (fired & (data | selection)) {
                              ++m_tickRevision;
                              emit selectionChanged();
                          }
                          emit changed();
                      });
    }
    // Runs for a null workspace as well: the rows empty and the bindings reread their fallback
    // values.
    pageChanged();
    emit workspaceChanged();
}

// The workspace's data is untouched here, so neither revision moves; only the mode may flip
// between table and cards, which fills or empties the rows.
void AssetControlCollectionState::setCardsOnly(bool cards)
{
    if (cards == m_cardsOnly)
        return;
    m_cardsOnly = cards;
    rebuildCards();
    emit changed();
}

void AssetControlCollectionState::pageChanged()
{
    rebuildCards();
    ++m_revision;
    ++m_tickRevision;
    emit changed();
    emit selectionChanged();
}

// Acts on the change from loading to not loading. Successive readings of true, true, false raise
// the generation once, at the third; false followed by false raises nothing. Loading further rows
// counts as loading here, though mode does not treat it so.
void AssetControlCollectionState::followLoading()
{
    const bool loading = m_workspace && (m_workspace->listLoading() || m_workspace->loadingMore());
    if (m_wasLoading && !loading) {
        // Every finished load is a fresh list whose first cards enter again.
        ++m_listGeneration;
        m_entered.clear();
    }
    m_wasLoading = loading;
}

void AssetControlCardKeys::show(const QList<AssetControlAsset>* items)
{
    const qsizetype count = items ? items->size() : 0;
    // Equal counts are compared id by id up to the first difference: rows a, b against items b, a
    // differ at 0 and are replaced. With null items and no rows the loop body never runs, so the
    // null pointer is not touched and the method returns.
    if (count == rowCount()) {
        bool same = true;
        for (qsizetype i = 0; same && i < count; ++i)
            same = rows().at(i).assetId == items->at(i).id;
        if (same)
            return;
    }
    QList<AssetControlCardKey> keys;
    keys.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        keys.append(AssetControlCardKey{items->at(i).id});
    setRows(keys);
}

// A linear search, so a missing id costs a walk over the whole page.
int AssetControlCardKeys::indexOf(const QString& assetId) const
{
    for (qsizetype i = 0; i < rows().size(); ++i)
        if (rows().at(i).assetId == assetId)
            return int(i);
    return -1;
}

void AssetControlCollectionState::rebuildCards()
{
    // The mode "cards" implies a page with at least one item, which is what makes the dereference
    // of page() below valid. Any other mode passes null and empties the rows.
    const bool shown = m_workspace && mode() == QLatin1String("cards");
    m_cards->show(shown ? &m_workspace->page()->items : nullptr);
}

// The order of the tests matters. Loading wins over whatever page is still held, and the failure
// notice is consulted only when there is nothing to list, so a notice beside existing items leaves
// them showing. Loading more is not tested, so the list stays in place while it grows.
QString AssetControlCollectionState::mode() const
{
    if (!m_workspace || m_workspace->loading() || m_workspace->listLoading())
        return QStringLiteral("loading");
    const std::optional<AssetControlPage>& page = m_workspace->page();
    if (!page || page->items.isEmpty())
        return m_workspace->listNotice().isEmpty() ? QStringLiteral("empty") : QStringLiteral("error");
    return tableChosen() ? QStringLiteral("table") : QStringLiteral("cards");
}

// The saved table setting alone is not enough: the workspace must also be wide and cardsOnly off.
bool AssetControlCollectionState::tableChosen() const
{
    return m_workspace && m_workspace->viewSettings().tableView && m_workspace->wide() && !m_cardsOnly;
}

QObject* AssetControlCollectionState::cards() const
{
    return m_cards.get();
}

QString AssetControlCollectionState::errorText() const
{
    return m_workspace ? m_workspace->listNotice() : QString();
}

QString AssetControlCollectionState::emptyTitle() const
{
    return m_workspace ? acmarks::emptyState(filtersOf(*m_workspace)).title : QString();
}

QString AssetControlCollectionState::emptyMessage() const
{
    return m_workspace ? acmarks::emptyState(filtersOf(*m_workspace)).message : QString();
}

QString AssetControlCollectionState::emptyIcon() const
{
    return m_workspace ? acmarks::emptyState(filtersOf(*m_workspace)).icon : QStringLiteral("inventory_2");
}

// The key in each map is what identifies the action when a view calls runEmptyAction.
QVariantList AssetControlCollectionState::emptyActions() const
{
    QVariantList actions;
    if (!m_workspace)
        return actions;
    for (const acmarks::EmptyAction& action : acmarks::emptyState(filtersOf(*m_workspace)).actions)
        actions.append(QVariantMap{{QStringLiteral("key"), action.key},
                                   {QStringLiteral("icon"), action.icon},
                                   {QStringLiteral("label"), action.label}});
    return actions;
}

bool AssetControlCollectionState::hasMore() const
{
    return m_workspace && m_workspace->hasMore();
}

bool AssetControlCollectionState::loadingMore() const
{
    return m_workspace && m_workspace->loadingMore();
}

bool AssetControlCollectionState::compactCards() const
{
    return m_workspace && m_workspace->viewSettings().compactCards;
}

QString AssetControlCollectionState::selectedId() const
{
    return m_workspace ? m_workspace->selectedAssetIdText() : QString();
}

int AssetControlCollectionState::checkedCount() const
{
    return m_workspace ? int(m_workspace->tickedAssetIds().size()) : 0;
}

// The offer is worked out from the checked assets on each read, as in canEdit and
// subscriptionOptions, so the three follow the same ticks without a cached result.
bool AssetControlCollectionState::canMove() const
{
    return m_workspace && acmarks::bulkOffer(m_workspace->management(), m_workspace->checkedAssets()).move;
}

bool AssetControlCollectionState::canEdit() const
{
    return m_workspace && acmarks::bulkOffer(m_workspace->management(), m_workspace->checkedAssets()).edit;
}

QVariantList AssetControlCollectionState::subscriptionOptions() const
{
    QVariantList options;
    if (!m_workspace)
        return options;
    for (const QString& value :
         acmarks::bulkOffer(m_workspace->management(), m_workspace->checkedAssets()).subscription)
        options.append(QVariantMap{{QStringLiteral("value"), value},
                                   {QStringLiteral("label"), acmarks::subscriptionLabel(value)}});
    return options;
}

QVariantMap AssetControlCollectionState::cardAt(int index) const
{
    // A view may ask with an index from before a page shrank or vanished; it gets an empty map
    // rather than a read past the end.
    if (!m_workspace || !m_workspace->page() || index < 0 || index >= m_workspace->page()->items.size())
        return {};
    const AssetControlAsset& asset = m_workspace->page()->items.at(index);
    // One time serves the operation, the ring and the age, so the parts of a card cannot disagree
    // about what is current.
    const QDateTime now = QDateTime::currentDateTime();
    const QString title = acmarks::title(asset);
    const acmarks::Operation operation = acmarks::operation(asset, now);
    const std::optional<AssetControlTone> ring = acmarks::ring(asset, now);
    const std::optional<QDateTime> reported = acmarks::reportedAt(asset);
    // The name is left empty when it equals the title: an asset titled "Pump 4" and named "Pump 4"
    // shows the words once. The ring and the age are empty strings when the asset has none.
    return {
        {QStringLiteral("assetId"), asset.id},
        {QStringLiteral("title"), title},
        {QStringLiteral("name"), asset.name.isEmpty() || asset.name == title ? QString() : asset.name},
        {QStringLiteral("location"), acmarks::location(asset)},
        {QStringLiteral("statusLabel"), asset.statusLabel()},
        {QStringLiteral("pillTone"), acmarks::toneName(acmarks::pillTone(asset.status))},
        {QStringLiteral("operation"), operation.text},
        {QStringLiteral("operationTone"), acmarks::toneName(operation.tone)},
        {QStringLiteral("ring"), ring ? acmarks::toneName(*ring) : QString()},
        {QStringLiteral("tracker"), asset.trackerLabel},
        {QStringLiteral("age"), reported ? acmarks::age(*reported, now) : QString()},
    };
}

bool AssetControlCollectionState::isTicked(const QString& assetId) const
{
    return m_workspace && m_workspace->tickedAssetIds().contains(assetId);
}

void AssetControlCollectionState::setTicked(const QString& assetId, bool ticked)
{
    if (!m_workspace)
        return;
    // The workspace takes the whole set of ticks, so one id is changed in a copy and the full set
    // handed back. Ticking a ticked id or clearing an unticked one gives the same set again. The
    // list's order is arbitrary, as it comes from a QSet.
    QSet<QString> ids = m_workspace->tickedAssetIds();
    ids.remove(assetId);
    if (ticked)
        ids.insert(assetId);
    m_workspace->setTicked(QStringList(ids.cbegin(), ids.cend()));
}

void AssetControlCollectionState::clearTicks()
{
    if (m_workspace)
        m_workspace->setTicked({});
}

void AssetControlCollectionState::select(const QString& assetId)
{
    if (!m_workspace)
        return;
    // The keyboard shortcuts keep working after a tap on a card.
    emit m_workspace->focusShortcutsRequested();
    auto selecting = m_workspace->select(assetId);
    Q_UNUSED(selecting)
}

void AssetControlCollectionState::loadMore()
{
    // A view may call this repeatedly as it nears the end of the list; calls made while a further
    // load is running start no second one.
    if (!m_workspace || !m_workspace->hasMore() || m_workspace->loadingMore())
        return;
    auto more = m_workspace->loadMore();
    Q_UNUSED(more)
}

void AssetControlCollectionState::retry()
{
    if (!m_workspace)
        return;
    // Passes the selected asset along with the reload, so the request still carries the selection.
    auto again = m_workspace->loadList(m_workspace->selectedAssetId());
    Q_UNUSED(again)
}

// Each key undoes one filter and leaves the others as they are; a key that matches none of the
// five does nothing.
void AssetControlCollectionState::runEmptyAction(const QString& key)
{
    if (!m_workspace)
        return;
    AssetControlWorkspace& ws = *m_workspace;
    if (key == QLatin1String("asset-control-empty-clear-favourites")) {
        auto change = ws.changeFavouritesOnly(false);
        Q_UNUSED(change)
    } else if (key == QLatin1String("asset-control-empty-clear-search")) {
        ws.searchChanged(QString());
    } else if (key == QLatin1String("asset-control-empty-clear-category")) {
        auto change = ws.changeCategory(QStringLiteral("all"));
        Q_UNUSED(change)
    } else if (key == QLatin1String("asset-control-empty-all-statuses")) {
        auto change = ws.changeStatus(AssetControlStatus::all);
        Q_UNUSED(change)
    } else if (key == QLatin1String("asset-control-empty-all-assets")) {
        auto change = ws.changeScope(AssetControlScope::all());
        Q_UNUSED(change)
    }
}

bool AssetControlCollectionState::takeEntrance(const QString& assetId, int index)
{
    if (index < 0 || index >= animatedEntrances)
        return false;
    // The comma expression records the id and yields true, and is reached only if the id was not
    // yet recorded. The first call for a card at index 0 to 10 is therefore true and the next
    // false, until a finished load clears the set. Index 11 is turned away earlier and leaves no
    // record.
    return !m_entered.contains(assetId) && (m_entered.insert(assetId), true);
}

void AssetControlCollectionState::scrolledTo(double offset)
{
    // Signals only when the threshold is crossed. Offsets 0, 4, 5, 90, 2 emit twice, at 5 and at
    // 2; 4 itself still counts as the top.
    const bool scrolled = offset > 4;
    if (scrolled == m_listScrolled)
        return;
    m_listScrolled = scrolled;
    emit listScrolledChanged();
}

void AssetControlCollectionState::copyTitles()
{
    if (!m_workspace)
        return;
    QStringList titles;
    for (const AssetControlAsset& asset : m_workspace->checkedAssets())
        titles.append(acmarks::title(asset));
    // With nothing checked the clipboard keeps what it held and no message is sent.
    if (titles.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(titles.join(QLatin1Char('\n')));
    emit message(QStringLiteral("Selected references copied."));
}

QColor AssetControlCollectionState::toneColour(const QString& tone, const QColor& muted) const
{
    return acmarks::colour(toneOf(tone), muted);
}

QColor AssetControlCollectionState::readable(const QColor& colour, bool glass, bool dark) const
{
    return acmarks::readable(colour, glass, dark);
}

} // namespace vantorel
