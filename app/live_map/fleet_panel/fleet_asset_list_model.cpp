/*
 * Serves the built fleet rows to QML views while keeping redraws small. setRows compares the new
 * rows with the held ones and either announces changed data or resets the model; data() then
 * answers by row kind from the rows, lookups and context stored by that call. setBlinkOn announces
 * only the flashing rows, which it finds once per build. What it learns about each dot is held by
 * row number, so it is valid only while the row sequence stands, and keepDots drops the entries a
 * new build has outdated.
 */
#include "live_map/fleet_panel/fleet_asset_list_model.h"

#include "live_map/canvas/map_markers.h"
#include "live_map/fleet/map_asset_grouping.h"
#include "live_map/fleet/map_fleet_flashing_rows.h"
#include "live_map/fleet_panel/fleet_age.h"
#include "live_map/fleet_panel/fleet_thumbnail.h"

#include <QColor>

namespace vantorel {

namespace {

QString kindName(FleetListRow::Kind kind)
{
    switch (kind) {
    case FleetListRow::Kind::header:
        return QStringLiteral("header");
    case FleetListRow::Kind::asset:
        return QStringLiteral("asset");
    case FleetListRow::Kind::distanceError:
        return QStringLiteral("distanceError");
    case FleetListRow::Kind::empty:
        return QStringLiteral("empty");
    }
    return {};
}

// The identity of a row: the same sequence means the views can keep their delegates.
bool sameRows(const FleetListRows& a, const FleetListRows& b)
{
    if (a.rows().size() != b.rows().size())
        return false;
    for (qsizetype i = 0; i < a.rows().size(); ++i) {
        const FleetListRow& x = a.rows()[i];
        const FleetListRow& y = b.rows()[i];
        if (x.kind != y.kind)
            return false;
        // A group index has meaning only within its own build, so the keys are compared, not the
        // indexes. A new title or count leaves the row the same; the views just read it again.
        if (x.kind == FleetListRow::Kind::header && a.groups()[x.group].key != b.groups()[y.group].key)
            return false;
        // Relies on each row of kind asset carrying an asset, as data() does when it dereferences
        // one.
        if (x.kind == FleetListRow::Kind::asset && x.asset->assetId() != y.asset->assetId())
            return false;
    }
    return true;
}

// What a role reads on a row that has no such value: a value of the role's own type, so that
// a reused delegate reading a header's asset roles (or the other way round) never meets an
// undefined value while its row kind is still changing.
QVariant emptyValue(int role)
{
    // The type matters more than the value: a role added with a boolean, number, colour or URL
    // needs a case here, or rows without it read as text.
    switch (role) {
    case FleetAssetListModel::CountRole:
        return 0;
    case FleetAssetListModel::CollapsedRole:
    case FleetAssetListModel::CategoryGroupRole:
    case FleetAssetListModel::CategoryFilteredRole:
    case FleetAssetListModel::CanFitRole:
    case FleetAssetListModel::BluetoothOnlyRole:
    case FleetAssetListModel::SelectedRole:
    case FleetAssetListModel::FavouriteRole:
    case FleetAssetListModel::FavouriteSavingRole:
        return false;
    case FleetAssetListModel::StatusColourRole:
        return QColor(Qt::transparent);
    case FleetAssetListModel::ThumbnailRole:
        return QUrl();
    default:
        return QString();
    }
}

} // namespace

FleetAssetListModel::FleetAssetListModel(QObject* parent)
    : QAbstractListModel(parent)
{ }

void FleetAssetListModel::setRows(FleetListRows rows, std::unique_ptr<FleetAssetLookups> lookups,
                                  FleetTileContext context)
{
    // Dropped on every build, even when the rows stay the same, because a status may have changed
    // and with it whether the dot flashes.
    m_flashingRows.reset();
    if (sameRows(m_rows, rows)) {
        // Must run before the moves below: it compares the rows and the time of the previous
        // build, still held in m_rows and m_context, with the new ones.
        keepDots(rows, context.nowMs);
        m_rows = std::move(rows);
        m_lookups = std::move(lookups);
        m_context = std::move(context);
        // Without rows there is no first or last index to announce. The signal names no roles,
        // which tells views that all of them may have changed.
        if (!m_rows.rows().isEmpty())
            emit dataChanged(index(0), index(int(m_rows.rows().size()) - 1));
        return;
    }
    // The row numbers now stand for other rows, so nothing known about the dots carries over.
    m_dots.clear();
    beginResetModel();
    m_rows = std::move(rows);
    m_lookups = std::move(lookups);
    m_context = std::move(context);
    endResetModel();
}

void FleetAssetListModel::keepDots(const FleetListRows& next, qint64 nowMs)
{
    // The sizes differ when no blink phase has filled m_dots since the last reset, so there is
    // nothing to keep.
    if (m_dots.size() != std::size_t(m_rows.rows().size())) {
        m_dots.clear();
        return;
    }
    const QList<FleetListRow>& before = m_rows.rows();
    const QList<FleetListRow>& after = next.rows();
    // One index serves both lists because setRows calls this only after sameRows found them
    // equally long and in the same order.
    for (qsizetype n = 0; n < after.size(); ++n) {
        RowDot& dot = m_dots[std::size_t(n)];
        if (dot.known == RowDot::Known::no)
            continue;
        const std::optional<LiveMapAsset>& was = before[n].asset;
        const std::optional<LiveMapAsset>& is = after[n].asset;
        // Rows without an asset, such as headers, count as kept. When `is` holds a record, the
        // first test has already shown that `was` does too, so dereferencing it is valid.
        const bool kept = was.has_value() == is.has_value() && (!is || is->isSameRecord(*was));
        // An unchanged record's dot changes only where its status is demoted.
        const bool demoted =
            dot.staleFromMs && (m_context.nowMs >= *dot.staleFromMs) != (nowMs >= *dot.staleFromMs);
        // With staleFromMs at 10,000, a previous build at 9,000 and this one at 10,000, the two
        // comparisons differ and the dot is forgotten. Builds at 11,000 and 12,000 both lie past
        // the limit, so the dot stays known.
        if (!kept || demoted)
            dot = RowDot();
    }
}

void FleetAssetListModel::setBlinkOn(bool on)
{
    if (on == m_context.blinkOn)
        return;
    // Stored before any signal goes out, since views answer dataChanged by reading the colour
    // through data(), which uses this phase.
    m_context.blinkOn = on;
    // The first phase change after a build does the search; later ones reuse the list until
    // setRows resets it.
    if (!m_flashingRows) {
        m_flashingRows.emplace();
        const QList<FleetListRow>& rows = m_rows.rows();
        // Entries kept by keepDots survive the resize, and added ones start as Known::no, so the
        // status is worked out only for those still unknown.
        m_dots.resize(std::size_t(rows.size()));
        for (qsizetype n = 0; n < rows.size(); ++n) {
            RowDot& dot = m_dots[std::size_t(n)];
            if (dot.known == RowDot::Known::no) {
                const FleetListRow& row = rows[n];
                const bool flashing = row.kind == FleetListRow::Kind::asset && row.asset
                    && isFlashingKey(row.asset->effectiveStatus(m_context.nowMs).colourKey());
                // Solid is recorded as well as flashing, so that a steady row is not examined
                // again after the next build that keeps it.
                dot.known = flashing ? RowDot::Known::flashing : RowDot::Known::solid;
                dot.staleFromMs = row.asset ? row.asset->staleFromMs() : std::nullopt;
            }
            if (dot.known == RowDot::Known::flashing)
                m_flashingRows->push_back(int(n));
        }
    }
    // The status colour is the only role that depends on blinkOn, so the views need not read any
    // other.
    const QList<int> roles{StatusColourRole};
    forEachMapFleetRowRun(*m_flashingRows,
                          [&](int first, int last) { emit dataChanged(index(first), index(last), roles); });
}

int FleetAssetListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_rows.rows().size());
}

QString FleetAssetListModel::displayName(const LiveMapAsset& asset)
{
    const QString reference = asset.reference();
    return reference.isEmpty() ? asset.name() : reference;
}

QString FleetAssetListModel::metadataLine(const LiveMapAsset& asset, const FleetTileContext& context)
{
    QString line;
    // With grouping on but no distance to be had, the line simply starts with the status.
    if (context.distanceGrouping) {
        if (const std::optional<double> meters = mapAssetDistanceMeters(asset, context.myLocation))
            line = formatMapAssetDistance(*meters) + QStringLiteral(" away · ");
    }
    // Status and age are taken at the build's nowMs, not the current time, so the text stands
    // still until the next setRows.
    line += asset.effectiveStatus(context.nowMs).label() + QStringLiteral(" · ")
        + fleetAge(asset.lastUpdatedMs(), context.nowMs);
    if (!asset.hasMapPosition())
        line += QStringLiteral(" · No GPS position");
    return line;
}

QVariant FleetAssetListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.rows().size()))
        return {};
    // Relies on KindRole being first and ThumbnailRole last in the enum; a role declared after
    // ThumbnailRole would read as nothing until this test is moved. Qt's built-in roles, such as
    // DisplayRole, end here.
    if (role < KindRole || role > ThumbnailRole)
        return {};
    const FleetListRow& row = m_rows.rows()[index.row()];
    if (role == KindRole)
        return kindName(row.kind);
    QVariant value;
    if (row.kind == FleetListRow::Kind::header)
        value = headerData(m_rows.groups()[row.group], role);
    else if (row.kind == FleetListRow::Kind::asset)
        value = assetData(*row.asset, role);
    else if (row.kind == FleetListRow::Kind::distanceError && role == TitleRole)
        value = m_rows.locationError().value_or(QString());
    // An empty QString inside a QVariant still counts as valid and is returned as it is; only a
    // role the row kind does not answer falls back to emptyValue.
    return value.isValid() ? value : emptyValue(role);
}

// Answers for a group's row in the list and is unrelated to Qt's headerData for sections, which
// has other parameters.
QVariant FleetAssetListModel::headerData(const MapAssetGroup& group, int role) const
{
    switch (role) {
    case KeyRole:
        return group.key;
    case TitleRole:
        return group.title;
    case CountRole:
        return int(group.assets.size());
    case CollapsedRole:
        return m_context.collapsedGroups.contains(group.key);
    case CategoryGroupRole:
        return group.key.startsWith(QLatin1String("category:"));
    case CategoryFilteredRole:
        // Without a filter the optional is empty and equals no key, so no header is marked.
        return m_context.categoryFilter == group.key;
    case CanFitRole:
        // One asset with a position is enough; a group without assets gives false.
        return std::any_of(group.assets.begin(), group.assets.end(),
                           [](const LiveMapAsset& asset) { return asset.hasMapPosition(); });
    default:
        return {};
    }
}

QVariant FleetAssetListModel::assetData(const LiveMapAsset& asset, int role) const
{
    switch (role) {
    case KeyRole:
    case AssetIdRole:
        return asset.assetId();
    case TitleRole:
        return displayName(asset);
    case NameLineRole: {
        const QString name = asset.name();
        // Blank when it would repeat the title: an asset without a reference already shows its
        // name there, while one with a different reference shows the name on this line.
        return name.isEmpty() || name == displayName(asset) ? QString() : name;
    }
    case SiteLineRole:
        // The lookups are null until the first setRows, hence the test here and for the client.
        return m_lookups ? m_lookups->siteName(asset) : QString();
    case MetadataLineRole:
        return metadataLine(asset, m_context);
    case ClientRole:
        return m_context.showClient && m_lookups ? m_lookups->clientName(asset) : QString();
    case StatusColourRole:
        return markerColour(asset.effectiveStatus(m_context.nowMs).colourKey(), m_context.blinkOn);
    case BluetoothOnlyRole:
        return asset.bluetoothOnly();
    case SelectedRole:
        return m_context.highlighted.contains(asset.assetId());
    case FavouriteRole:
        // Calling an empty std::function throws, so a context without a favourite test reads as
        // false.
        return m_context.favourite && m_context.favourite(asset);
    case FavouriteSavingRole:
        return m_context.favouriteSaving.contains(asset.assetId());
    case ThumbnailRole:
        return fleetThumbnailUrl(asset.imageUrl(), m_context.origin).value_or(QUrl());
    default:
        return {};
    }
}

// QML reads roles by these names, so a role added to the enum needs an entry here as well.
QHash<int, QByteArray> FleetAssetListModel::roleNames() const
{
    return {
        {KindRole, "kind"},
        {KeyRole, "key"},
        {TitleRole, "title"},
        {CountRole, "count"},
        {CollapsedRole, "collapsed"},
        {CategoryGroupRole, "categoryGroup"},
        {CategoryFilteredRole, "categoryFiltered"},
        {CanFitRole, "canFit"},
        {AssetIdRole, "assetId"},
        {NameLineRole, "nameLine"},
        {SiteLineRole, "siteLine"},
        {MetadataLineRole, "metadataLine"},
        {ClientRole, "client"},
        {StatusColourRole, "statusColour"},
        {BluetoothOnlyRole, "bluetoothOnly"},
        {SelectedRole, "selected"},
        {FavouriteRole, "favourite"},
        {FavouriteSavingRole, "favouriteSaving"},
        {ThumbnailRole, "thumbnail"},
    };
}

} // namespace vantorel
