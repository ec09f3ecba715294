/*
 * Turns one input of assets, columns and settings into two table models that share the rows and
 * split the columns into pinned ones and the rest. setInput() is the central path: changes of
 * column order, width, text scale and viewport run it again with the input already held, while a
 * blink takes a shorter way that only recolours status cells. The models keep just their columns
 * and row count and read values from the state when asked. Row actions are checked against the
 * current rows and leave as signals; column changes are applied here first and then announced.
 */
#include "live_map/fleet/map_fleet_table_state.h"

#include "live_map/fleet/map_fleet_flashing_rows.h"
#include "live_map/fleet/map_fleet_table_layout.h"

#include <QClipboard>
#include <QGuiApplication>

namespace vantorel {

namespace {

// One step of the narrower and wider menu items, in unscaled pixels.
constexpr double widthStep = 24;

QVariantMap menuItem(const QString& value, const QString& label, bool enabled)
{
    return {{QStringLiteral("value"), value}, {QStringLiteral("label"), label}, {QStringLiteral("enabled"), enabled}};
}

// The columns that may change places. Left and right neighbours are looked up in this list, so a
// move never lands among the identity columns.
QStringList movableColumns(const QStringList& columns)
{
    QStringList movable;
    for (const QString& id : columns) {
        if (!isMapFleetIdentityColumn(id))
            movable.append(id);
    }
    return movable;
}

} // namespace

// The state that creates a model is also its QObject parent, so the plain pointer needs no
// ownership of its own.
MapFleetTableModel::MapFleetTableModel(const MapFleetTableState* table, QObject* parent)
    : QAbstractTableModel(parent)
    , m_table(table)
{ }

int MapFleetTableModel::rowCount(const QModelIndex& parent) const
{
    // The count last announced by update(), not the size of the current asset list: the state may
    // already hold a new list before this model has been reset. A valid parent gives 0 because
    // table cells have no children.
    return parent.isValid() ? 0 : int(m_rows);
}

int MapFleetTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant MapFleetTableModel::data(const QModelIndex& index, int role) const
{
    const int row = index.row();
    const int column = index.column();
    // An invalid index has row -1, for which assetAt() gives null.
    if (!m_table->assetAt(row) || column < 0 || column >= m_columns.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return cellText(row, column);
    case AssetIdRole:
        return assetIdAt(row);
    case ColumnIdRole:
        return m_columns.at(column);
    case LabelRole:
        return columnLabelAt(column);
    case ShadeRole:
        return cellShade(row, column);
    case StatusColourRole:
        return cellStatusColour(row, column);
    case ObjectNameRole:
        return cellObjectName(row, column);
    case AccessibleNameRole:
        return columnLabelAt(column) + QStringLiteral(": ") + cellText(row, column);
    default:
        return {};
    }
}

// MapFleetTableCell calls this and the other cell functions directly, without data() and its range
// check. Each checks for itself, since a new cell starts at row -1 and column -1.
QString MapFleetTableModel::cellText(int row, int column) const
{
    const LiveMapAsset* asset = m_table->assetAt(row);
    if (!asset || column < 0 || column >= m_columns.size())
        return {};
    const MapFleetTableInput& input = m_table->input();
    return mapFleetColumnText(*asset, m_columns.at(column), input.lookups, input.age, input.nowMs);
}

int MapFleetTableModel::cellShade(int row, int column) const
{
    const LiveMapAsset* asset = m_table->assetAt(row);
    if (!asset || column < 0 || column >= m_columns.size())
        return 0;
    // The parity comes from the row's position, not from the asset, so the stripes stay regular
    // after a sort. A selected asset in row 3 gives 2 + 1 + 4 = 7 in the status column and 3
    // elsewhere.
    return (m_table->input().selectedIds.contains(asset->assetId()) ? 2 : 0) + row % 2
        + (m_columns.at(column) == u"status" ? 4 : 0);
}

QColor MapFleetTableModel::cellStatusColour(int row, int column) const
{
    const LiveMapAsset* asset = m_table->assetAt(row);
    const MapFleetTableInput& input = m_table->input();
    // Without a colour function, or outside the status column, the result is transparent and the
    // cell draws no marker.
    if (!asset || column < 0 || column >= m_columns.size() || m_columns.at(column) != u"status" || !input.statusColour)
        return QColor(Qt::transparent);
    return input.statusColour(*asset, input.blinkOn);
}

QString MapFleetTableModel::cellObjectName(int row, int column) const
{
    const LiveMapAsset* asset = m_table->assetAt(row);
    if (!asset || column < 0 || column >= m_columns.size())
        return {};
    // Built from the asset and column rather than the position: asset A1 under speed is
    // "fleet-cell-A1-speed" in whatever row it stands.
    return QStringLiteral("fleet-cell-") + asset->assetId() + u'-' + m_columns.at(column);
}

QString MapFleetTableModel::columnLabelAt(int column) const
{
    return column < 0 || column >= m_columns.size() ? QString() : m_table->columnLabel(m_columns.at(column));
}

QVariant MapFleetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole || role == LabelRole)
        return m_table->columnLabel(m_columns.at(section));
    if (role == ColumnIdRole)
        return m_columns.at(section);
    return {};
}

QHash<int, QByteArray> MapFleetTableModel::roleNames() const
{
    return {
        {Qt::DisplayRole, "display"},   {AssetIdRole, "assetId"},
        {ColumnIdRole, "columnId"},     {LabelRole, "label"},
        {ShadeRole, "shade"},           {StatusColourRole, "statusColour"},
        {ObjectNameRole, "objectName"}, {AccessibleNameRole, "accessibleName"},
    };
}

QString MapFleetTableModel::assetIdAt(int row) const
{
    const LiveMapAsset* asset = m_table->assetAt(row);
    return asset ? asset->assetId() : QString();
}

// Resets the model when its shape or row order changed, and otherwise announces new values in
// place. The caller has to pass `rowsChanged`, because a new order with the same number of rows
// cannot be seen from here.
void MapFleetTableModel::update(const QStringList& columns, bool rowsChanged)
{
    const qsizetype rows = m_table->input().assets.size();
    if (rowsChanged || columns != m_columns || rows != m_rows) {
        beginResetModel();
        m_columns = columns;
        m_rows = rows;
        endResetModel();
        return;
    }
    // An empty table has no last row or column to build an index from.
    if (m_rows > 0 && !m_columns.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows) - 1, int(m_columns.size()) - 1));
}

void MapFleetTableModel::recolourStatus(const std::vector<int>& rows)
{
    const int column = int(m_columns.indexOf(QStringLiteral("status")));
    // The status column is in one of the two models at most, so the other returns here.
    if (column < 0)
        return;
    // Naming the role tells a view that the text and shade are unchanged.
    const QList<int> roles{StatusColourRole};
    forEachMapFleetRowRun(
        rows, [&](int first, int last) { emit dataChanged(index(first, column), index(last, column), roles); });
}

MapFleetTableState::MapFleetTableState(QObject* parent)
    : QObject(parent)
    , m_pinnedModel(new MapFleetTableModel(this, this))
    , m_bodyModel(new MapFleetTableModel(this, this))
{ }

MapFleetTableState::~MapFleetTableState() = default;

// Takes the input by value, which is what lets the state pass its own m_input: the copy is made
// before the old one is overwritten.
void MapFleetTableState::setInput(MapFleetTableInput input)
{
    // Normalised only when the given list differs from the last one given. A local reorder()
    // therefore survives later inputs that repeat the old list, and gives way once a different
    // list arrives.
    if (m_givenColumns != input.columns) {
        m_givenColumns = input.columns;
        m_columns = normaliseMapFleetTableColumns(input.columns);
    }
    // The same rule keeps a width changed here until other widths are given.
    if (m_givenWidths != input.columnWidths) {
        m_givenWidths = input.columnWidths;
        m_widths = normaliseMapFleetColumnWidths(input.columnWidths);
    }
    QStringList ids;
    ids.reserve(input.assets.size());
    for (const LiveMapAsset& asset : input.assets)
        ids.append(asset.assetId());
    // The order counts too, so a new sort is a change of rows, while new values for the same
    // assets are not.
    const bool newRows = ids != m_rowIds;
    m_input = std::move(input);
    // These are row positions in the previous asset list, so they must not be used with the new
    // one.
    m_flashingRows.reset();
    if (newRows) {
        m_rowIds = std::move(ids);
        m_rowOfAsset.clear();
        // If an id occurs twice, its last row wins.
        for (int row = 0; row < m_rowIds.size(); ++row)
            m_rowOfAsset.insert(m_rowIds.at(row), row);
    }
    // Must come before the model updates, which need the new pinned columns and whose listeners
    // may read the labels.
    relayout();
    const QStringList body = [this] {
        QStringList rest;
        for (const QString& id : std::as_const(m_columns)) {
            if (!m_pinned.contains(id))
                rest.append(id);
        }
        return rest;
    }();
    m_pinnedModel->update(m_pinned, newRows);
    m_bodyModel->update(body, newRows);
    // Emitted last, when both models and the row lookup agree.
    if (newRows)
        emit rowsChanged();
}

void MapFleetTableState::setBlinkOn(bool on)
{
    const std::vector<int>* flashing = mapFleetBlinkPhase(
        m_input.blinkOn, on, m_flashingRows, m_input.assets.size(),
        [this](qsizetype row) { return assetAt(int(row)); }, m_input.statusColour);
    // Null means there is nothing to recolour. Otherwise only the status cells of the flashing
    // rows are announced, with no relayout or reset.
    if (!flashing)
        return;
    m_pinnedModel->recolourStatus(*flashing);
    m_bodyModel->recolourStatus(*flashing);
}

void MapFleetTableState::setTextScale(double scale)
{
    // NaN and infinity count as 1, and 0.8 is raised to 1. resizeBy() divides by the scale, so it
    // must never be 0.
    const double usable = std::max(1.0, std::isfinite(scale) ? scale : 1.0);
    if (usable == m_scale)
        return;
    m_scale = usable;
    setInput(m_input);
}

void MapFleetTableState::setViewportWidth(double width)
{
    if (width == m_viewportWidth)
        return;
    m_viewportWidth = width;
    // The width decides which columns can be pinned, so the split between the models is worked out
    // again.
    setInput(m_input);
}

double MapFleetTableState::rowHeight() const
{
    return mapFleetTableRowHeight(m_scale);
}

double MapFleetTableState::pinnedWidth() const
{
    double total = 0;
    for (const QString& id : m_pinned)
        total += scaledWidth(id);
    return total;
}

double MapFleetTableState::totalWidth() const
{
    double total = 0;
    for (const QString& id : m_columns)
        total += scaledWidth(id);
    return total;
}

double MapFleetTableState::columnWidth(const QString& id) const
{
    // Stored widths are already clamped, and a missing one means the default. The result is
    // unscaled.
    return m_widths.value(id, mapFleetColumnWidth(id));
}

QString MapFleetTableState::columnLabel(const QString& id) const
{
    // m_labels is filled only while a gauge column is shown; an id it lacks gets its label from
    // mapFleetColumnLabel().
    return m_labels.value(id, mapFleetColumnLabel(id));
}

QString MapFleetTableState::sortArrow(const QString& id) const
{
    if (id != m_input.sortColumn)
        return {};
    return m_input.sortAscending ? QStringLiteral("up") : QStringLiteral("down");
}

// Finds the row by asset id, as the menus do, so the answer still fits the asset after the rows
// have moved.
QString MapFleetTableState::cellText(const QString& assetId, const QString& column) const
{
    const int row = rowOf(assetId);
    if (row < 0)
        return {};
    return mapFleetColumnText(m_input.assets.at(row), column, m_input.lookups, m_input.age, m_input.nowMs);
}

// Only passes the request on. The rows change when an input with the new order comes in.
void MapFleetTableState::sortBy(const QString& column)
{
    if (m_columns.contains(column))
        emit sortRequested(column);
}

void MapFleetTableState::select(const QString& assetId)
{
    // An asset that has left the rows since it was shown is ignored.
    if (rowOf(assetId) >= 0)
        emit selectRequested(assetId);
}

void MapFleetTableState::openContextMenu(const QString& assetId, double globalX, double globalY)
{
    if (rowOf(assetId) >= 0)
        emit contextMenuRequested(assetId, globalX, globalY);
}

void MapFleetTableState::reorder(const QString& moved, const QString& target, bool after)
{
    const QStringList order = reorderMapFleetColumn(m_columns, moved, target, after);
    // A move that is not allowed comes back as the same list and is not announced.
    if (order == m_columns)
        return;
    // Set before setInput(), which keeps it because the given columns in m_input are still the
    // same.
    m_columns = order;
    setInput(m_input);
    emit columnsChanged(m_columns);
}

void MapFleetTableState::beginResize(const QString& column)
{
    if (!m_columns.contains(column))
        return;
    m_resizing = column;
    // The width at the start of the drag stays the base for every step of it.
    m_resizeStart = columnWidth(column);
    m_resizeMoved = 0;
}

void MapFleetTableState::resizeBy(const QString& column, double dx)
{
    // An empty m_resizing equals no column, so a move outside a drag does nothing.
    if (m_resizing != column)
        return;
    m_resizeMoved = dx;
    // `dx` is the whole distance since the drag began, in scaled pixels. From 150 at scale 1.5, a
    // dx of 30 gives 170 and a following 60 gives 190, not 210. The change is not announced until
    // endResize().
    changeWidth(column, m_resizeStart + dx / m_scale, false);
}

void MapFleetTableState::endResize()
{
    if (!m_resizing)
        return;
    m_resizing.reset();
    emit columnWidthsChanged(m_widths);
}

void MapFleetTableState::resetWidth(const QString& column)
{
    // Removing the entry makes columnWidth() fall back to the default, so no width is stored for
    // the column.
    m_widths.remove(column);
    setInput(m_input);
    emit columnWidthsChanged(m_widths);
}

QVariantList MapFleetTableState::columnMenu(const QString& column) const
{
    QVariantList items;
    // Identity columns have a fixed place, so their menu holds only the width items.
    if (!isMapFleetIdentityColumn(column)) {
        const QStringList movable = movableColumns(m_columns);
        items.append(menuItem(QStringLiteral("left"), QStringLiteral("Move column left"),
                              !movable.isEmpty() && movable.constFirst() != column));
        items.append(menuItem(QStringLiteral("right"), QStringLiteral("Move column right"),
                              !movable.isEmpty() && movable.constLast() != column));
        items.append(QVariantMap{{QStringLiteral("divider"), true}});
    }
    // An item is disabled once its limit is reached: a speed column at 88 cannot be made narrower,
    // and one at 640 cannot be made wider.
    const double width = columnWidth(column);
    items.append(menuItem(QStringLiteral("narrow"), QStringLiteral("Narrower column"),
                          width > mapFleetMinimumColumnWidth(column)));
    items.append(menuItem(QStringLiteral("wide"), QStringLiteral("Wider column"), width < mapFleetMaximumColumnWidth));
    items.append(menuItem(QStringLiteral("reset"), QStringLiteral("Reset column width"), true));
    return items;
}

void MapFleetTableState::chooseColumnMenu(const QString& column, const QString& value)
{
    if (!m_columns.contains(column))
        return;
    const QStringList movable = movableColumns(m_columns);
    // The position is looked up again, as the columns may have changed while the menu was open. It
    // is -1 for an identity column, which rules out both moves.
    const qsizetype at = movable.indexOf(column);
    if (value == u"left" && at > 0)
        reorder(column, movable.at(at - 1), false);
    else if (value == u"right" && at >= 0 && at + 1 < movable.size())
        reorder(column, movable.at(at + 1), true);
    else if (value == u"narrow")
        changeWidth(column, columnWidth(column) - widthStep, true);
    else if (value == u"wide")
        changeWidth(column, columnWidth(column) + widthStep, true);
    else if (value == u"reset")
        resetWidth(column);
}

// The subtitle shows the value as the menu opens; copyCell() reads it again, so a live update in
// between is copied in its newer form.
QVariantList MapFleetTableState::cellMenu(const QString& assetId, const QString& column) const
{
    const QString label = columnLabel(column);
    return {
        QVariantMap{{QStringLiteral("value"), QStringLiteral("copy")},
                    {QStringLiteral("label"), QStringLiteral("Copy ") + label},
                    {QStringLiteral("subtitle"), cellText(assetId, column)}},
        QVariantMap{{QStringLiteral("value"), QStringLiteral("asset")},
                    {QStringLiteral("label"), QStringLiteral("Asset actions")}},
    };
}

void MapFleetTableState::chooseCellMenu(const QString& assetId, const QString& column, const QString& value,
                                        double globalX, double globalY)
{
    if (value == u"copy")
        copyCell(assetId, column);
    else if (value == u"asset")
        openContextMenu(assetId, globalX, globalY);
}

QString MapFleetTableState::copyCell(const QString& assetId, const QString& column)
{
    const QString text = cellText(assetId, column);
    // An unknown asset leaves the clipboard as it was, while a known one with an empty value does
    // replace its content.
    if (rowOf(assetId) < 0)
        return {};
    // A run without a GUI (the state's own tests) has no clipboard.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::clipboard()->setText(text);
    return text;
}

const LiveMapAsset* MapFleetTableState::assetAt(int row) const
{
    if (row < 0 || row >= m_input.assets.size())
        return nullptr;
    // The pointer is good only until the next setInput(), which replaces the list.
    return &m_input.assets.at(row);
}

// Stores the width unscaled and within its range, then lays the table out again. `notify` is false
// during a drag, so listeners get one signal at its end instead of one per mouse move.
void MapFleetTableState::changeWidth(const QString& column, double width, bool notify)
{
    m_widths.insert(column, constrainMapFleetColumnWidth(column, width));
    setInput(m_input);
    if (notify)
        emit columnWidthsChanged(m_widths);
}

void MapFleetTableState::relayout()
{
    // Compares scaled widths with the viewport, so a larger text scale can unpin a column that
    // fitted before.
    m_pinned = pinnedMapFleetColumns(
        m_columns, [this](const QString& id) { return scaledWidth(id); }, m_viewportWidth);
    m_labels.clear();
    const bool gauges = std::any_of(m_columns.begin(), m_columns.end(),
                                    [](const QString& id) { return id.startsWith(QLatin1String("gauge:")); });
    // The assets are searched for labels only when a gauge column needs one.
    if (gauges) {
        for (const auto& [id, label] : discoverMapFleetColumns(m_input.assets, m_columns))
            m_labels.insert(id, label);
    }
    emit layoutChanged();
}

int MapFleetTableState::rowOf(const QString& assetId) const
{
    // -1 doubles as the test for whether an asset is in the table.
    return m_rowOfAsset.value(assetId, -1);
}

} // namespace vantorel
