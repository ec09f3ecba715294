#pragma once

#include "live_map/fleet/map_fleet_page_storage.h"
#include "live_map/fleet/map_fleet_tree.h"

#include <QAbstractListModel>
#include <QColor>
#include <QHash>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vantorel {

/// What the owner hands the tree view on every build.
struct MapFleetTreeViewInput
{
    std::shared_ptr<const MapFleetTree> tree;
    std::optional<QString> activeNodeKey;
    /// The fleet search field holds text.
    bool searching = false;
    /// Not owned; none keeps the open branches only as long as the view.
    MapFleetPageStorage* storage = nullptr;
    QString storageKey;
    /// The tile roles of an asset row ("name", "metadata").
    std::function<QVariantMap(const LiveMapAsset&)> assetTile;
    /// An asset row's status dot in a blink phase.
    std::function<QColor(const LiveMapAsset&, bool blinkOn)> statusColour;
    bool blinkOn = true;
};

/// The fleet tree as rows: each branch, open or closed, with its children before its own
/// assets; which branches are open is kept per storage key, apart for browsing and searching.
class MapFleetTreeView : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The fleet panel owns its tree.")
    Q_PROPERTY(bool empty READ empty NOTIFY changed)

public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        KeyRole,
        TitleRole,
        NodeTypeRole,
        IndentRole,
        ExpandedRole,
        NeedsLoadRole,
        CountTextRole,
        ActiveRole,
        AccessibleNameRole,
        ExpandTipRole,
        AssetIdRole,
        TileRole,
        StatusColourRole,
    };
    Q_ENUM(Role)

    explicit MapFleetTreeView(QObject* parent = nullptr);

    void setInput(MapFleetTreeViewInput input);
    /// A new blink phase: only the asset rows whose dot differs between the phases are told to
    /// read their colour again.
    void setBlinkOn(bool on);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool empty() const { return m_rows.isEmpty(); }
    bool isExpanded(const MapFleetTreeNode& node) const;

    /// The expand button: loads a client that needs it, else opens or closes the branch.
    Q_INVOKABLE void pressExpand(const QString& key);
    /// A tap on a branch: loads a client that needs it, else asks to scope the map to it.
    Q_INVOKABLE void tapNode(const QString& key);

signals:
    void changed();
    void scopeRequested(const QString& key, const QString& title);
    void loadClientRequested(const QString& clientId);

private:
    struct Row
    {
        const MapFleetTreeNode* node = nullptr;
        const LiveMapAsset* asset = nullptr;
        int depth = 0;
    };

    void restore();
    void save() const;
    void flatten();
    void append(const MapFleetTreeNode& node, int depth);

    MapFleetTreeViewInput m_input;
    QHash<QString, bool> m_expanded;
    QHash<QString, bool> m_search;
    QList<Row> m_rows;
    QStringList m_rowKeys;
    /// The rows whose dot blinks, found at the first phase after the rows change.
    std::optional<std::vector<int>> m_flashingRows;
    std::optional<QString> m_restoredKey;
    const MapFleetPageStorage* m_restoredFrom = nullptr;
};

/// A branch that can be loaded instead of opened: a client not loaded that names an entity.
bool mapFleetTreeNodeNeedsLoading(const MapFleetTreeNode& node);

} // namespace vantorel
