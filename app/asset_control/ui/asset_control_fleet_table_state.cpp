/*
 * Presents one workspace's loaded assets as a table for QML: row keys in a model, cell contents
 * built on request, and text and flags worked out from the workspace when read. Requests to sort,
 * tick, select or load go to the workspace, and its change signals come back through
 * setWorkspace's connections to pageChanged, which refreshes the rows and raises the revision
 * counters. Columns and density are held here and written back through changeView. Rearranging
 * columns works on a separate draft that touches the table only when applied.
 */
#include "asset_control/ui/asset_control_fleet_table_state.h"

#include "asset_control/asset_control_workspace.h"
#include "asset_control/ui/asset_control_asset_marks.h"
#include "core/en_au_format.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>

#include <algorithm>

namespace vantorel {

namespace {

// The tick column and the reference/name column, which never move.
constexpr int fixedWidth = 48 + 270;

// An empty key marks a column that has no sort of its own. The other keys are ones that
// sortOptions also offers, so a header and the sort menu name the same order.
QString sortKeyOf(AssetControlFleetColumn column)
{
    switch (column) {
    case AssetControlFleetColumn::allocation:
        return QStringLiteral("site");
    case AssetControlFleetColumn::device:
        return QStringLiteral("device");
    case AssetControlFleetColumn::subscription:
        return QStringLiteral("status");
    default:
        return QString();
    }
}

// Gives an empty string when the asset has no categories or an empty list of them, which cell then
// shows as a dash.
QString categoriesOf(const AssetControlAsset& asset)
{
    QStringList names;
    if (asset.categories)
        for (const AssetControlCategory& category : *asset.categories)
            names.append(category.name);
    return names.join(QStringLiteral(", "));
}

/// One cell: its kind ("text", "state" or "subscription"), two lines, a tone and a tooltip.
QVariantMap cell(const QString& kind, const QString& first, const QString& second, const QString& tone = {},
                 const QString& tooltip = {})
{
    // Without a tooltip of its own, a cell repeats its non-empty lines there. It uses the raw
    // texts, so an empty first line shows a dash in the cell but adds none to the tooltip: "" and
    // "Depot" give just "Depot".
    QString tip = tooltip;
    if (tip.isEmpty()) {
        QStringList lines;
        for (const QString& line : {first, second})
            if (!line.isEmpty())
                lines.append(line);
        tip = lines.join(QLatin1Char('\n'));
    }
    return {{QStringLiteral("kind"), kind},
            {QStringLiteral("first"), first.isEmpty() ? QStringLiteral("—") : first},
            {QStringLiteral("second"), second},
            {QStringLiteral("tone"), tone},
            {QStringLiteral("tooltip"), tip}};
}

// The caller passes the time in, so that the cells of one row are all judged at the same moment.
QVariantMap cellOf(const AssetControlAsset& asset, AssetControlFleetColumn column, const QDateTime& now)
{
    switch (column) {
    case AssetControlFleetColumn::allocation: {
        const auto [site, owners] = acmarks::allocation(asset);
        return cell(QStringLiteral("text"), site, owners);
    }
    case AssetControlFleetColumn::state: {
        const acmarks::TrackerState state = acmarks::trackerState(asset, now);
        return cell(QStringLiteral("state"), state.label, state.detail, acmarks::toneName(state.tone), state.tooltip);
    }
    case AssetControlFleetColumn::meters:
        return cell(QStringLiteral("text"), acmarks::meterNumber(asset.engineHours) + QStringLiteral(" h"),
                    acmarks::meterNumber(asset.odometerKm) + QStringLiteral(" km"), {},
                    QStringLiteral("Stored meter totals. Tracker report time is separate."));
    case AssetControlFleetColumn::device:
        return cell(QStringLiteral("text"), asset.trackerLabel, {});
    case AssetControlFleetColumn::subscription:
        return cell(QStringLiteral("subscription"), asset.statusLabel(), {},
                    acmarks::toneName(acmarks::subscriptionTone(asset.status)));
    case AssetControlFleetColumn::serial:
        return cell(QStringLiteral("text"), asset.serialNumber, {});
    case AssetControlFleetColumn::categories:
        return cell(QStringLiteral("text"), categoriesOf(asset), {});
    }
    // Reached only by a value outside the cases above; the cell is then an empty map.
    return {};
}

} // namespace

// The row model is made once and lives as long as the table, which lets QML treat rows as constant
// while its contents change.
AssetControlFleetTableState::AssetControlFleetTableState(QObject* parent)
    : QObject(parent)
    , m_rows(std::make_unique<AssetControlCardKeys>())
{ }

AssetControlFleetTableState::~AssetControlFleetTableState() = default;

// Becomes null by itself when the workspace is destroyed, as m_workspace is a QPointer. The table
// does not own the workspace.
QObject* AssetControlFleetTableState::workspaceObject() const
{
    return m_workspace.data();
}

void AssetControlFleetTableState::setWorkspace(QObject* workspace)
{
    // Null, or an object of another type, gives null here and detaches the table from its
    // workspace.
    auto* ws = qobject_cast<AssetControlWorkspace*>(workspace);
    if (ws == m_workspace)
        return;
    // Destroying the previous context object cuts the connections made with it, so the old
    // workspace can no longer reach this table. This has to come before the new connections below.
    m_links = std::make_unique<QObject>();
    m_workspace = ws;
    if (ws) {
        // The table owns its columns and density from here on; the saved ones only start it.
        const AssetControlWorkspace::ViewFields fields = ws->viewSettings();
        // Repeated columns are dropped and the first place kept: device, state, device becomes
        // device, state. toggleColumn removes a single occurrence, so with a duplicate, hiding a
        // column would leave it on screen.
        m_columns.clear();
        for (AssetControlFleetColumn column : fields.tableColumns)
            if (!m_columns.contains(column))
                m_columns.append(column);
        m_compact = fields.compactTable;
        // An asset that is not among the rows has index -1 and asks for no scrolling.
        connect(ws, &AssetControlWorkspace::revealRow, m_links.get(), [this](const QString& assetId) {
            if (const int index = m_rows->indexOf(assetId); index >= 0)
                emit reveal(index);
        });
        // One reading for a change, however many of these it emits; the selection alone leaves
        // the rows as they are.
        constexpr quint32 selection = 1; // the first of them
        // The bits of fired follow the order of this list, so selectionChanged has to stay first
        // to match the constant above.
        ws->onChanges(m_links.get(),
                      {&AssetControlWorkspace::selectionChanged, &AssetControlWorkspace::dataChanged,
                       &AssetControlWorkspace::statusChanged, &AssetControlWorkspace::filtersChanged,
                       &AssetControlWorkspace::ticked},
                      [this](quint32 fired) {
                          // With fired at 1 only the selection changed and the short path below
                          // runs. With 3 the data changed too, and pageChanged covers both, since
                          // it also emits selectionChanged.
                          if (fired & ~selection) {
                              pageChanged();
                              return;
                          }
                          // QML cannot tell that the result of a method call such as isTicked has
                          // changed. A binding that reads a counter beside the call is evaluated
                          // again when the counter moves.
                          ++m_tickRevision;
                          ++m_revision;
                          emit selectionChanged();
                          emit changed();
                      });
    }
    pageChanged();
    emit workspaceChanged();
    emit columnsChanged();
    emit compactChanged();
}

void AssetControlFleetTableState::pageChanged()
{
    // While the whole list is read again the collection hides the table: its rows stay as they
    // were, unread, and go once the new list is in. Letting them go now would read every row on
    // screen again, on each keystroke in the search.
    if (m_workspace && !m_workspace->page() && m_workspace->listLoading() && m_rows->rowCount() > 0) {
        m_rowsStale = true;
        return;
    }
    // Reads and clears the mark in one step, so a list counts as replaced once. A read that ends
    // without a page also comes through here and leaves the table empty.
    const bool replaced = std::exchange(m_rowsStale, false);
    if (replaced)
        m_rows->show(nullptr);
    // When nothing was stale, as when more assets are added to the page, the model goes straight
    // from the old keys to the new ones and rowsReplaced is not sent, so the view is not told to
    // return to the top.
    m_rows->show(items());
    ++m_revision;
    ++m_tickRevision;
    emit changed();
    emit selectionChanged();
    // Sent last, so that the new rows and counters are in place before the view goes to the top.
    if (replaced)
        emit rowsReplaced();
}

// Borrowed from the workspace's current page, so use it at once and do not keep it. Null means
// there is no page, which differs from a page with an empty list.
const QList<AssetControlAsset>* AssetControlFleetTableState::items() const
{
    if (!m_workspace || !m_workspace->page())
        return nullptr;
    return &m_workspace->page()->items;
}

QObject* AssetControlFleetTableState::rows() const
{
    return m_rows.get();
}

QVariantList AssetControlFleetTableState::columns() const
{
    QVariantList list;
    for (AssetControlFleetColumn column : m_columns)
        list.append(QVariantMap{{QStringLiteral("name"), assetControlFleetColumnName(column)},
                                {QStringLiteral("label"), assetControlFleetColumnLabel(column)},
                                {QStringLiteral("width"), assetControlFleetColumnWidth(column)},
                                {QStringLiteral("sortKey"), sortKeyOf(column)}});
    return list;
}

QVariantList AssetControlFleetTableState::columnOptions() const
{
    QVariantList list;
    for (AssetControlFleetColumn column : assetControlFleetColumns)
        list.append(QVariantMap{{QStringLiteral("name"), assetControlFleetColumnName(column)},
                                {QStringLiteral("label"), assetControlFleetColumnLabel(column)},
                                {QStringLiteral("shown"), m_columns.contains(column)}});
    return list;
}

int AssetControlFleetTableState::gridWidth() const
{
    // Starts at 318, the width of the two fixed columns, which is also the result when every other
    // column is hidden.
    int width = fixedWidth;
    for (AssetControlFleetColumn column : m_columns)
        width += assetControlFleetColumnWidth(column);
    return width;
}

void AssetControlFleetTableState::setTextScale(double scale)
{
    if (qFuzzyCompare(scale, m_textScale))
        return;
    m_textScale = scale;
    // rowHeight depends on the scale and shares this signal with the density, so this also updates
    // the height.
    emit compactChanged();
}

double AssetControlFleetTableState::rowHeight() const
{
    // Compact rows at scale 1.5 are 96 high; normal rows at scale 0.8 stay at 80.
    return (m_compact ? 64 : 80) * std::max(1.0, m_textScale);
}

// False until the workspace has its bootstrap data, so chooseSort does nothing before then.
bool AssetControlFleetTableState::sortable() const
{
    return m_workspace && m_workspace->bootstrap() && m_workspace->bootstrap()->features.sorting;
}

QString AssetControlFleetTableState::sort() const
{
    return m_workspace ? m_workspace->sort() : QString();
}

QVariantList AssetControlFleetTableState::sortOptions()
{
    // A leading minus asks for descending order. The labels contain a non-ASCII dash, which is why
    // they are read as UTF-8.
    static const std::pair<const char*, const char*> entries[] = {
        {"reference", "Reference A–Z"}, {"-reference", "Reference Z–A"}, {"name", "Name A–Z"},
        {"-name", "Name Z–A"},          {"client", "Client A–Z"},        {"customer", "Customer A–Z"},
        {"site", "Site A–Z"},           {"device", "Tracker A–Z"},       {"status", "Subscription"}};
    QVariantList list;
    for (const auto& [key, label] : entries)
        list.append(QVariantMap{{QStringLiteral("key"), QString::fromUtf8(key)},
                                {QStringLiteral("label"), QString::fromUtf8(label)}});
    return list;
}

// With 50 assets loaded of 120 matching and more to fetch: "50 of 120 loaded · more available".
// The "of 120" is left out when the total is not known.
QString AssetControlFleetTableState::loadedText() const
{
    const QList<AssetControlAsset>* shown = items();
    QString text = enau::integer(shown ? shown->size() : 0);
    if (m_workspace && m_workspace->page() && m_workspace->page()->totalMatching)
        text += QStringLiteral(" of ") + enau::integer(*m_workspace->page()->totalMatching);
    text += QStringLiteral(" loaded");
    if (hasMore())
        text += QStringLiteral(" · more available");
    return text;
}

bool AssetControlFleetTableState::hasMore() const
{
    return m_workspace && m_workspace->hasMore();
}

bool AssetControlFleetTableState::loadingMore() const
{
    return m_workspace && m_workspace->loadingMore();
}

QString AssetControlFleetTableState::error() const
{
    return m_workspace ? m_workspace->listNotice() : QString();
}

QString AssetControlFleetTableState::selectedId() const
{
    return m_workspace ? m_workspace->selectedAssetIdText() : QString();
}

int AssetControlFleetTableState::selectedCount() const
{
    // The workspace keeps ticks of loaded assets only.
    return m_workspace ? int(m_workspace->tickedAssetIds().size()) : 0;
}

QString AssetControlFleetTableState::selectionText() const
{
    const QList<AssetControlAsset>* shown = items();
    return QString::number(selectedCount()) + QStringLiteral(" of ") + QString::number(shown ? shown->size() : 0)
        + QStringLiteral(" loaded selected");
}

// Comparing counts is enough because ticks cover loaded assets only: 3 of 50 is mixed, 50 of 50 is
// ticked. Zero is tested first, otherwise an empty list would match its own size and show as
// ticked.
int AssetControlFleetTableState::loadedCheckState() const
{
    const QList<AssetControlAsset>* shown = items();
    const int selected = selectedCount();
    if (selected == 0)
        return Qt::Unchecked;
    return shown && selected == shown->size() ? Qt::Checked : Qt::PartiallyChecked;
}

QVariantList AssetControlFleetTableState::draftColumns() const
{
    QVariantList list;
    for (AssetControlFleetColumn column : m_draft)
        list.append(QVariantMap{{QStringLiteral("name"), assetControlFleetColumnName(column)},
                                {QStringLiteral("label"), assetControlFleetColumnLabel(column)}});
    return list;
}

// Reads the asset from the current page by position. An index out of range, or no page, as while
// old rows are kept during a reload, gives an empty map.
QVariantMap AssetControlFleetTableState::rowAt(int index) const
{
    const QList<AssetControlAsset>* shown = items();
    if (!shown || index < 0 || index >= shown->size())
        return {};
    const AssetControlAsset& asset = shown->at(index);
    const QDateTime now = QDateTime::currentDateTime();
    QVariantList cells;
    for (AssetControlFleetColumn column : m_columns)
        cells.append(cellOf(asset, column, now));
    return {
        {QStringLiteral("assetId"), asset.id},
        {QStringLiteral("title"), acmarks::title(asset)},
        {QStringLiteral("name"), asset.name},
        {QStringLiteral("cells"), cells},
    };
}

bool AssetControlFleetTableState::isTicked(const QString& assetId) const
{
    return m_workspace && m_workspace->tickedAssetIds().contains(assetId);
}

// setTicked takes the whole set, so one change means copying the present ticks, altering the copy
// and sending it back. Nothing is emitted here; the table updates when the workspace reports the
// change.
void AssetControlFleetTableState::toggle(const QString& assetId, bool ticked)
{
    if (!m_workspace)
        return;
    QSet<QString> ids = m_workspace->tickedAssetIds();
    if (ticked)
        ids.insert(assetId);
    else
        ids.remove(assetId);
    // The workspace drops any id that is not loaded.
    m_workspace->setTicked(QStringList(ids.cbegin(), ids.cend()));
}

// Replaces the whole set of ticks. An empty list clears them, which is also what happens when all
// is true but no page is loaded.
void AssetControlFleetTableState::toggleLoaded(bool all)
{
    if (!m_workspace)
        return;
    QStringList ids;
    if (all)
        if (const QList<AssetControlAsset>* shown = items())
            for (const AssetControlAsset& asset : *shown)
                ids.append(asset.id);
    m_workspace->setTicked(ids);
}

// A mixed box goes to fully ticked: with 3 of 50 ticked all 50 become ticked, and only from 50 of
// 50 are they cleared.
void AssetControlFleetTableState::changeLoaded()
{
    toggleLoaded(loadedCheckState() != Qt::Checked);
}

void AssetControlFleetTableState::open(const QString& assetId)
{
    if (!m_workspace)
        return;
    auto selecting = m_workspace->select(assetId);
    Q_UNUSED(selecting)
}

void AssetControlFleetTableState::loadMore()
{
    // Repeated calls are harmless to the list: while one request for more is running, further ones
    // are dropped.
    if (!m_workspace || !m_workspace->hasMore() || m_workspace->loadingMore())
        return;
    auto more = m_workspace->loadMore();
    Q_UNUSED(more)
}

// For a header tap: the next order is worked out from the current one and the tapped key.
// chooseSort instead takes a complete key, with its minus if any.
void AssetControlFleetTableState::sortBy(const QString& sortKey)
{
    chooseSort(acmarks::nextSort(sort(), sortKey));
}

void AssetControlFleetTableState::chooseSort(const QString& sortKey)
{
    if (!sortable())
        return;
    // The workspace reloads the list in the new order; the table never reorders rows itself.
    auto sorting = m_workspace->changeSort(sortKey);
    Q_UNUSED(sorting)
}

int AssetControlFleetTableState::sortArrow(const QString& sortKey) const
{
    const std::optional<bool> down = acmarks::sortArrowDown(sort(), sortKey);
    // No value means the list is not sorted by this key, which is distinct from false, meaning
    // ascending.
    return !down ? 0 : (*down ? 2 : 1);
}

// Only the plain ascending key matches: when sorted by "name" the text says descending, when
// sorted by "-name" or by something else it says ascending.
QString AssetControlFleetTableState::sortTooltip(const QString& label, const QString& sortKey) const
{
    return QStringLiteral("Sort ") + label
        + (sort() == sortKey ? QStringLiteral(" descending") : QStringLiteral(" ascending"));
}

void AssetControlFleetTableState::toggleColumn(const QString& name)
{
    const std::optional<AssetControlFleetColumn> column = assetControlFleetColumnFromName(name);
    if (!column)
        return;
    // removeOne returns false when the column was not shown, and only then is it appended. A
    // column hidden and shown again therefore loses its former place and comes last.
    if (!m_columns.removeOne(*column))
        m_columns.append(*column);
    saveColumns();
}

// The table updates first and the workspace is told afterwards. Without a workspace the change
// still applies here but is not saved. The lambda holds its own copy of the columns, so it does
// not depend on this object.
void AssetControlFleetTableState::saveColumns()
{
    // A row's cells come in the columns' order: the rows are read again with them.
    ++m_revision;
    emit columnsChanged();
    emit changed();
    if (m_workspace)
        m_workspace->changeView(
            [columns = m_columns](AssetControlWorkspace::ViewFields& fields) { fields.tableColumns = columns; });
}

// Only the row height changes, not the cells, so the revision stays and rows are not read again.
void AssetControlFleetTableState::toggleCompact()
{
    m_compact = !m_compact;
    emit compactChanged();
    if (m_workspace)
        m_workspace->changeView(
            [compact = m_compact](AssetControlWorkspace::ViewFields& fields) { fields.compactTable = compact; });
}

void AssetControlFleetTableState::copySelection(const QString& kind)
{
    const QList<AssetControlAsset>* shown = items();
    if (!m_workspace || !shown)
        return;
    const QStringList texts = acmarks::identifiers(*shown, m_workspace->tickedAssetIds(), kind);
    // With nothing to copy, the clipboard keeps what it had.
    if (texts.isEmpty()) {
        emit message(QStringLiteral("No identifiers available for this selection."));
        return;
    }
    QGuiApplication::clipboard()->setText(texts.join(QLatin1Char('\n')));
    // The number is that of the texts copied. Any kind other than "serial" is reported as
    // references.
    emit message(QString::number(texts.size())
                 + (kind == QLatin1String("serial") ? QStringLiteral(" serial numbers") : QStringLiteral(" references"))
                 + QStringLiteral(" copied."));
}

// Has to come before applyDraft: the draft starts empty, and applying it unfilled would hide every
// movable column.
void AssetControlFleetTableState::beginArrange()
{
    m_draft = m_columns;
    emit draftChanged();
}

void AssetControlFleetTableState::moveDraft(int from, int to)
{
    // Both positions must lie within the draft, as QList::move requires. Moving 0 to 2 in A, B, C
    // gives B, C, A.
    if (from < 0 || from >= m_draft.size() || to < 0 || to >= m_draft.size() || from == to)
        return;
    m_draft.move(from, to);
    emit draftChanged();
}

// Changes the draft alone; the visible columns follow only on applyDraft.
void AssetControlFleetTableState::resetDraft()
{
    m_draft = assetControlInitialFleetColumns();
    emit draftChanged();
}

// The draft replaces the visible columns entirely, so a column toggled since beginArrange goes
// back to how the draft has it.
void AssetControlFleetTableState::applyDraft()
{
    m_columns = m_draft;
    saveColumns();
}

} // namespace vantorel
