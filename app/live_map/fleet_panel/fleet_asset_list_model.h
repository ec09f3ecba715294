#pragma once

#include "live_map/fleet/fleet_asset_lookups.h"
#include "live_map/fleet_panel/fleet_list_rows.h"

#include <QAbstractListModel>
#include <QSet>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <vector>

namespace vantorel {

/// What the rows' texts and marks are made from at one build.
struct FleetTileContext
{
    qint64 nowMs = 0;
    bool blinkOn = true;
    /// The list spans clients: each tile names its client.
    bool showClient = false;
    std::optional<GeoPoint> myLocation;
    bool distanceGrouping = false;
    QSet<QString> highlighted;
    std::function<bool(const LiveMapAsset&)> favourite;
    /// Assets whose favourite change is being saved.
    QSet<QString> favouriteSaving;
    QStringList collapsedGroups;
    std::optional<QString> categoryFilter;
    /// The platform's origin, which relative photo addresses are read against.
    QUrl origin;
};

/// The fleet list for a view: group headers, asset tiles, the distance error and the empty
/// state as rows of one model. A build that keeps the rows' identities tells their views to
/// read them again instead of resetting, so the list keeps its scroll position.
class FleetAssetListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        KeyRole,
        TitleRole,
        CountRole,
        CollapsedRole,
        CategoryGroupRole,
        CategoryFilteredRole,
        CanFitRole,
        AssetIdRole,
        NameLineRole,
        SiteLineRole,
        MetadataLineRole,
        ClientRole,
        StatusColourRole,
        BluetoothOnlyRole,
        SelectedRole,
        FavouriteRole,
        FavouriteSavingRole,
        ThumbnailRole,
    };
    Q_ENUM(Role)

    explicit FleetAssetListModel(QObject* parent = nullptr);

    void setRows(FleetListRows rows, std::unique_ptr<FleetAssetLookups> lookups, FleetTileContext context);
    const FleetListRows& rows() const { return m_rows; }
    /// A new blink phase: only the rows whose status dot flashes are told to read their colour.
    void setBlinkOn(bool on);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// The display name of an asset tile: its reference, else its name.
    static QString displayName(const LiveMapAsset& asset);
    /// Status label, " · ", the age, and " · No GPS position" without a map position; with
    /// distance grouping and a known distance the distance and " away · " lead.
    static QString metadataLine(const LiveMapAsset& asset, const FleetTileContext& context);

private:
    QVariant headerData(const MapAssetGroup& group, int role) const;
    QVariant assetData(const LiveMapAsset& asset, int role) const;
    /// Keeps the dots known of the rows `next` leaves as they were, for a build at `nowMs`.
    void keepDots(const FleetListRows& next, qint64 nowMs);

    FleetListRows m_rows;
    std::unique_ptr<FleetAssetLookups> m_lookups;
    FleetTileContext m_context;
    // The asset rows whose dot flashes, found at the first phase change after a build.
    std::optional<std::vector<int>> m_flashingRows;
    // By row, what the dot was found to be at m_context.nowMs; a build of the same rows keeps
    // it for the records it kept that are not demoted since, so the first phase after a
    // message reads only the records that changed.
    struct RowDot
    {
        enum class Known : quint8 { no, solid, flashing };
        Known known = Known::no;
        std::optional<qint64> staleFromMs;
    };
    std::vector<RowDot> m_dots;
};

} // namespace vantorel
