#pragma once

#include "asset_control/asset_control_scope.h"
#include "core/keyed_list_model.h"

#include "asset_control/ui/asset_control_workspace_view.h"
#include <QColor>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace vantorel {

class AssetControlWorkspace;
class NativeAssetControlApi;

/// One segment of the status filter; the badge empty while its count is not known.
class AssetControlStatusSegment
{
    Q_GADGET
    Q_PROPERTY(QString key MEMBER wire)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QString badge MEMBER badge)
    /// Transparent for "all", which shows an eye instead of a dot.
    Q_PROPERTY(QColor colour MEMBER colour)
    Q_PROPERTY(bool selected MEMBER selected)

public:
    QString wire;
    QString label;
    QString badge;
    QColor colour;
    bool selected = false;

    const QString& key() const { return wire; }
    friend bool operator==(const AssetControlStatusSegment&, const AssetControlStatusSegment&) = default;
};

/// One entry of the filter menu: a caption, a note, a divider or a choice that may be ticked.
class AssetControlFilterEntry
{
    Q_GADGET
    /// The control's key: "asset-control-client-status-0", "asset-control-hierarchy-filter-all"...
    Q_PROPERTY(QString key MEMBER name)
    /// "caption", "note", "divider" or "choice".
    Q_PROPERTY(QString kind MEMBER kind)
    Q_PROPERTY(QString label MEMBER text)
    /// The choice it makes: "clientActive" … "clientClosed", "customers", "sites", "assetAll",
    /// "assetActive", "assetDeactivated", "assetReady".
    Q_PROPERTY(QString choice MEMBER action)
    Q_PROPERTY(bool ticked MEMBER ticked)
    Q_PROPERTY(bool available MEMBER enabled)

public:
    QString name;
    QString kind;
    QString text;
    QString action;
    bool ticked = false;
    bool enabled = true;

    const QString& key() const { return name; }
    friend bool operator==(const AssetControlFilterEntry&, const AssetControlFilterEntry&) = default;
};

using AssetControlStatusSegments = KeyedListModel<AssetControlStatusSegment>;
using AssetControlFilterEntries = KeyedListModel<AssetControlFilterEntry>;

/// The status filter's four segments with their counts, and the filter menu of the hierarchy
/// panel: which client statuses and deactivated customers and sites the hierarchy shows, and the
/// asset status. The menu acts only for the run and client it was opened in.
class AssetControlFilterState : public AssetControlWorkspaceView
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* segments READ segments CONSTANT)
    Q_PROPERTY(QObject* menuEntries READ menuEntries CONSTANT)
    Q_PROPERTY(QString triggerTooltip READ triggerTooltip NOTIFY changed)
    /// A filter other than all statuses and the whole hierarchy is in force.
    Q_PROPERTY(bool narrowed READ narrowed NOTIFY changed)

public:
    explicit AssetControlFilterState(QObject* parent = nullptr);
    ~AssetControlFilterState() override;

    AssetControlStatusSegments* segments() const { return m_segments.get(); }
    AssetControlFilterEntries* menuEntries() const { return m_entries.get(); }
    QString triggerTooltip() const;
    bool narrowed() const;

    /// A segment ("all", "active", "deactivated", "activation_ready") was tapped.
    Q_INVOKABLE void chooseStatus(const QString& wire);
    /// The menu opens: its entries are made from the filters now, and its choices are tied to
    /// the workspace's run and client now.
    Q_INVOKABLE void openMenu();
    /// A choice of the menu last opened; nothing when the workspace started again, changed its
    /// client, or is hidden or in the background since.
    Q_INVOKABLE void chooseEntry(const QString& action);

signals:
    void changed();

private:
    struct Captured
    {
        quint64 generation = 0;
        NativeAssetControlApi* repository = nullptr;
        AssetControlStatus status = AssetControlStatus::active;
        AssetControlHierarchyVisibility visibility;
        bool serverFiltering = false;
    };

    void refresh() override;
    void forgetWorkspace() override { m_captured.reset(); }
    void buildEntries();

    std::optional<Captured> m_captured;
    std::unique_ptr<AssetControlStatusSegments> m_segments;
    std::unique_ptr<AssetControlFilterEntries> m_entries;
};

} // namespace vantorel
