#pragma once

#include <QHashFunctions>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vantorel {

/// The inspector's tabs, in their declared order.
enum class NativeAssetInspectorTab {
    overview,
    bluetooth,
    activity,
    insights,
    cameras
};

inline size_t qHash(NativeAssetInspectorTab tab, size_t seed = 0)
{
    return ::qHash(int(tab), seed);
}

/// "overview", "bluetooth", …: the tab's name in keys.
QString inspectorTabName(NativeAssetInspectorTab tab);
/// "Overview", "Bluetooth", …
QString inspectorTabLabel(NativeAssetInspectorTab tab);
/// The material icon's name.
QString inspectorTabIcon(NativeAssetInspectorTab tab);
std::optional<NativeAssetInspectorTab> inspectorTabFromName(const QString& name);

/// What decides the live map's inspector tabs for one asset.
struct LiveMapInspectorTabInputs
{
    bool hasBeacons = false;
    /// Reads Bluetooth tags, has reader history or has detected other assets' tags.
    bool bluetoothCapable = false;
    /// The camera probe reported cameras.
    bool hasCameras = false;
};

/// Overview; Bluetooth for tagged or Bluetooth capable assets; Activity; Cameras when the probe
/// found some; Insights.
QList<NativeAssetInspectorTab> liveMapInspectorTabs(const LiveMapInspectorTabInputs& inputs);

/// Sizes and the layout choice of the inspector.
namespace inspector_layout {

/// 48 when large, else 36 compact and 44 comfortable.
double controlSize(bool large, bool compact);
/// The larger of the control size and the scaled label line with its padding.
double tabStripHeight(double controlSize, std::optional<double> labelFontSize, double textScale);
/// The split layout (header above the strip, pages scrolling below) needs no outer scroll
/// controller and at least 240 of height; an unbounded height counts as enough.
bool usesSplitLayout(bool hasScrollController, std::optional<double> availableHeight);
/// The header's height limit in the split layout.
double headerHeightLimit(double availableHeight, double stripHeight, double headerMaxHeight);

} // namespace inspector_layout

/// The tab host's state: the selected tab and the tabs whose pages were built once, which stay
/// alive (hidden) while another tab shows.
class NativeAssetInspectorState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// [{name, label, icon, selected, visited}] in tab order.
    Q_PROPERTY(QVariantList tabs READ tabsForView NOTIFY changed)
    Q_PROPERTY(QString selected READ selectedName NOTIFY changed)

public:
    explicit NativeAssetInspectorState(QObject* parent = nullptr);

    /// The tabs shown; an empty list is refused (std::invalid_argument). Visited tabs that are
    /// gone are forgotten; a selection that is gone moves to the first tab.
    void setTabs(const QList<NativeAssetInspectorTab>& tabs);
    Q_INVOKABLE void setTabNames(const QStringList& names);
    const QList<NativeAssetInspectorTab>& tabs() const { return m_tabs; }
    NativeAssetInspectorTab selectedTab() const { return m_selected; }
    bool visited(NativeAssetInspectorTab tab) const { return m_visited.contains(tab); }
    QString selectedName() const { return inspectorTabName(m_selected); }

    /// A tap on a shown tab; a name no shown tab has is ignored.
    Q_INVOKABLE void select(const QString& name);
    Q_INVOKABLE bool isVisited(const QString& name) const;

    QVariantList tabsForView() const;

    // The layout rules for the view; a height of 0 or less counts as unbounded.
    Q_INVOKABLE bool splitLayout(bool hasScrollController, double availableHeight) const;
    Q_INVOKABLE double stripHeight(bool large, bool compact, double labelFontSize, double textScale) const;
    Q_INVOKABLE double headerLimit(double availableHeight, double stripHeight, double headerMaxHeight) const;

signals:
    void changed();

private:
    QList<NativeAssetInspectorTab> m_tabs;
    NativeAssetInspectorTab m_selected = NativeAssetInspectorTab::overview;
    QSet<NativeAssetInspectorTab> m_visited;
};

} // namespace vantorel
