/*
 * Decides which tabs an asset inspector shows, tracks the selected and the visited ones, and works
 * out the layout's sizes. Free functions translate between the enum and its names, labels and
 * icons, so that QML can speak in names while C++ keeps the enum. Tabs enter through setTabs or
 * setTabNames, select moves among them, and a single changed() covers tabs, selection and visits.
 * Once constructed, the state keeps its selected tab both in the shown list and among the visited
 * ones.
 */
#include "live_map/details/native_asset_tab_set.h"

#include <QVariantMap>

#include <algorithm>
#include <stdexcept>

namespace vantorel {

namespace {

// inspectorTabFromName searches only this list, so a new tab has to be added here as well as to
// the enum.
constexpr NativeAssetInspectorTab allTabs[] = {NativeAssetInspectorTab::overview, NativeAssetInspectorTab::bluetooth,
                                               NativeAssetInspectorTab::activity, NativeAssetInspectorTab::insights,
                                               NativeAssetInspectorTab::cameras};

constexpr double splitMinimumHeight = 240;
// The pages keep at least this much of the height below the header and the strip.
constexpr double pagesReserve = 64;
constexpr double defaultLabelFontSize = 14;

} // namespace

// inspectorTabFromName matches against these names, so changing one also changes what select() and
// setTabNames() accept. A value outside the enum gives an empty string.
QString inspectorTabName(NativeAssetInspectorTab tab)
{
    switch (tab) {
    case NativeAssetInspectorTab::overview:
        return QStringLiteral("overview");
    case NativeAssetInspectorTab::bluetooth:
        return QStringLiteral("bluetooth");
    case NativeAssetInspectorTab::activity:
        return QStringLiteral("activity");
    case NativeAssetInspectorTab::insights:
        return QStringLiteral("insights");
    case NativeAssetInspectorTab::cameras:
        return QStringLiteral("cameras");
    }
    return {};
}

QString inspectorTabLabel(NativeAssetInspectorTab tab)
{
    switch (tab) {
    case NativeAssetInspectorTab::overview:
        return QStringLiteral("Overview");
    case NativeAssetInspectorTab::bluetooth:
        return QStringLiteral("Bluetooth");
    case NativeAssetInspectorTab::activity:
        return QStringLiteral("Activity");
    case NativeAssetInspectorTab::insights:
        return QStringLiteral("Insights");
    case NativeAssetInspectorTab::cameras:
        return QStringLiteral("Cameras");
    }
    return {};
}

QString inspectorTabIcon(NativeAssetInspectorTab tab)
{
    switch (tab) {
    case NativeAssetInspectorTab::overview:
        return QStringLiteral("dashboard");
    case NativeAssetInspectorTab::bluetooth:
        return QStringLiteral("bluetooth");
    case NativeAssetInspectorTab::activity:
        return QStringLiteral("timeline");
    case NativeAssetInspectorTab::insights:
        return QStringLiteral("insights");
    case NativeAssetInspectorTab::cameras:
        return QStringLiteral("videocam");
    }
    return {};
}

// The comparison is exact and heeds case: "cameras" is found, the label "Cameras" is not.
std::optional<NativeAssetInspectorTab> inspectorTabFromName(const QString& name)
{
    for (NativeAssetInspectorTab tab : allTabs)
        if (inspectorTabName(tab) == name)
            return tab;
    return std::nullopt;
}

// The order here is the display order and differs from the enum, as Cameras stand before Insights.
// An asset with cameras but no Bluetooth gets Overview, Activity, Cameras, Insights. Three tabs
// are unconditional, so the result is never empty and suits setTabs.
QList<NativeAssetInspectorTab> liveMapInspectorTabs(const LiveMapInspectorTabInputs& in)
{
    QList<NativeAssetInspectorTab> tabs{NativeAssetInspectorTab::overview};
    if (in.hasBeacons || in.bluetoothCapable)
        tabs.append(NativeAssetInspectorTab::bluetooth);
    tabs.append(NativeAssetInspectorTab::activity);
    if (in.hasCameras)
        tabs.append(NativeAssetInspectorTab::cameras);
    tabs.append(NativeAssetInspectorTab::insights);
    return tabs;
}

namespace inspector_layout {

double controlSize(bool large, bool compact)
{
    if (large)
        return 48;
    return compact ? 36 : 44;
}

double tabStripHeight(double controlSize, std::optional<double> labelFontSize, double textScale)
{
    // A label line counts as 1.5 times its scaled font size, plus 20. Size 14 at scale 1 needs 41,
    // so a control of 44 decides; at scale 2 it needs 62 and the strip grows.
    return std::max(controlSize, labelFontSize.value_or(defaultLabelFontSize) * textScale * 1.5 + 20);
}

bool usesSplitLayout(bool hasScrollController, std::optional<double> availableHeight)
{
    return !hasScrollController && (!availableHeight || *availableHeight >= splitMinimumHeight);
}

double headerHeightLimit(double availableHeight, double stripHeight, double headerMaxHeight)
{
    // A height of 400 with a strip of 44 and a maximum of 300 leaves 292; a height of 100 would
    // leave -8 and gives 0. The inner max keeps the upper bound at 0 or more, because std::clamp
    // is undefined for reversed bounds.
    return std::clamp(availableHeight - stripHeight - pagesReserve, 0.0, std::max(0.0, headerMaxHeight));
}

} // namespace inspector_layout

NativeAssetInspectorState::NativeAssetInspectorState(QObject* parent)
    : QObject(parent)
{
    // Starting with Overview gives the view a valid selection before the owner has set any tabs.
    setTabs({NativeAssetInspectorTab::overview});
}

void NativeAssetInspectorState::setTabs(const QList<NativeAssetInspectorTab>& tabs)
{
    if (tabs.isEmpty())
        throw std::invalid_argument("an inspector shows at least one tab");
    // Only the constructor's call finds nothing visited. The default selection would already pass
    // as valid then, so this flag makes sure it is recorded as visited.
    const bool first = m_visited.isEmpty();
    m_tabs = tabs;
    // A tab that leaves and later returns counts as unvisited until it is selected again.
    m_visited.removeIf([&](NativeAssetInspectorTab tab) { return !m_tabs.contains(tab); });
    // With Activity selected, a new list of Overview and Cameras moves to Overview; a list that
    // still holds Activity keeps it, wherever it stands.
    if (first || !m_tabs.contains(m_selected)) {
        m_selected = m_tabs.first();
        m_visited.insert(m_selected);
    }
    emit changed();
}

// Unlike setTabs this does not throw on an empty list: unknown names and repeats are dropped, and
// if nothing remains the old tabs stay. The names "overview", "x", "overview" give Overview once.
void NativeAssetInspectorState::setTabNames(const QStringList& names)
{
    QList<NativeAssetInspectorTab> tabs;
    for (const QString& name : names)
        if (const std::optional<NativeAssetInspectorTab> tab = inspectorTabFromName(name); tab && !tabs.contains(*tab))
            tabs.append(*tab);
    if (!tabs.isEmpty())
        setTabs(tabs);
}

void NativeAssetInspectorState::select(const QString& name)
{
    const std::optional<NativeAssetInspectorTab> tab = inspectorTabFromName(name);
    // Tapping the tab that is already selected emits nothing, so the view's bindings do not run
    // again without a change.
    if (!tab || !m_tabs.contains(*tab) || (*tab == m_selected && m_visited.contains(*tab)))
        return;
    m_selected = *tab;
    m_visited.insert(*tab);
    emit changed();
}

bool NativeAssetInspectorState::isVisited(const QString& name) const
{
    const std::optional<NativeAssetInspectorTab> tab = inspectorTabFromName(name);
    return tab && m_visited.contains(*tab);
}

QVariantList NativeAssetInspectorState::tabsForView() const
{
    QVariantList out;
    for (NativeAssetInspectorTab tab : m_tabs)
        out.append(QVariantMap{{QStringLiteral("name"), inspectorTabName(tab)},
                               {QStringLiteral("label"), inspectorTabLabel(tab)},
                               {QStringLiteral("icon"), inspectorTabIcon(tab)},
                               {QStringLiteral("selected"), tab == m_selected},
                               {QStringLiteral("visited"), m_visited.contains(tab)}});
    return out;
}

bool NativeAssetInspectorState::splitLayout(bool hasScrollController, double availableHeight) const
{
    return inspector_layout::usesSplitLayout(
        hasScrollController, availableHeight > 0 ? std::optional<double>(availableHeight) : std::nullopt);
}

double NativeAssetInspectorState::stripHeight(bool large, bool compact, double labelFontSize, double textScale) const
{
    // A label size of 0 or less means that none was given, and the default of 14 applies.
    return inspector_layout::tabStripHeight(inspector_layout::controlSize(large, compact),
                                            labelFontSize > 0 ? std::optional<double>(labelFontSize) : std::nullopt,
                                            textScale);
}

double NativeAssetInspectorState::headerLimit(double availableHeight, double stripHeight, double headerMaxHeight) const
{
    return inspector_layout::headerHeightLimit(availableHeight, stripHeight, headerMaxHeight);
}

} // namespace vantorel
