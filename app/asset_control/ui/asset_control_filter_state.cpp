/*
 * Presents a workspace's asset and hierarchy filters as a row of status segments and a menu of
 * choices, and applies what the user picks. The segments are rebuilt by refresh from live values.
 * The menu instead is built from a snapshot taken in openMenu, and chooseEntry checks that
 * snapshot against the workspace before it changes anything. Changes are requested from the
 * workspace and not written into the rows here.
 */
#include "asset_control/ui/asset_control_filter_state.h"

#include "asset_control/asset_control_workspace.h"
#include "asset_control/ui/asset_control_hierarchy_tables.h"

#include <array>

namespace vantorel {

namespace {

// The order the controls list the statuses in.
constexpr std::array<AssetControlStatus, 4> shownStatuses{AssetControlStatus::all, AssetControlStatus::active,
                                                          AssetControlStatus::deactivated,
                                                          AssetControlStatus::activationReady};

// Matched by position with assetControlClientStatusCodes, both when the menu is built and when a
// choice is applied. The two must keep the same order and length: a reordered entry would toggle
// another status, and a code beyond the fifth would make at() throw.
constexpr std::array<const char*, 5> clientActions{"clientActive", "clientInactive", "clientSuspended", "clientTrial",
                                                   "clientClosed"};

// The segments use the short "All"; the menu and the tooltip use the status's own word.
QString segmentLabel(AssetControlStatus status)
{
    return status == AssetControlStatus::all ? QStringLiteral("All") : assetControlStatusWord(status);
}

QColor statusColour(AssetControlStatus status)
{
    switch (status) {
    case AssetControlStatus::active:
        return QColor(0xFF1E8449);
    case AssetControlStatus::activationReady:
        return QColor(0xFFB9770E);
    case AssetControlStatus::deactivated:
        return QColor(0xFFC0392B);
    case AssetControlStatus::all:
        break;
    }
    return QColor(Qt::transparent);
}

// An empty result tells chooseEntry that the action is not an asset status and may be a hierarchy
// one.
std::optional<AssetControlStatus> statusOfAction(QStringView action)
{
    if (action == u"assetAll")
        return AssetControlStatus::all;
    if (action == u"assetActive")
        return AssetControlStatus::active;
    if (action == u"assetDeactivated")
        return AssetControlStatus::deactivated;
    if (action == u"assetReady")
        return AssetControlStatus::activationReady;
    return std::nullopt;
}

// Starts out disabled because captions, dividers and notes cannot be chosen; menuChoice sets the
// flag again for the entries that can.
AssetControlFilterEntry menuEntry(const QString& name, const char* kind, const QString& text = {})
{
    AssetControlFilterEntry made;
    made.name = name;
    made.kind = QLatin1String(kind);
    made.text = text;
    made.enabled = false;
    return made;
}

AssetControlFilterEntry menuChoice(const QString& name, const QString& text, const char* action, bool ticked,
                                   bool enabled)
{
    AssetControlFilterEntry made = menuEntry(name, "choice", text);
    made.action = QLatin1String(action);
    made.ticked = ticked;
    made.enabled = enabled;
    return made;
}

} // namespace

// The two signals handed to the base are the ones this view depends on: counts come with the data,
// the chosen status with the filters.
AssetControlFilterState::AssetControlFilterState(QObject* parent)
    : AssetControlWorkspaceView({&AssetControlWorkspace::dataChanged, &AssetControlWorkspace::filtersChanged}, parent)
    , m_segments(std::make_unique<AssetControlStatusSegments>())
    , m_entries(std::make_unique<AssetControlFilterEntries>())
{ }

AssetControlFilterState::~AssetControlFilterState() = default;

QString AssetControlFilterState::triggerTooltip() const
{
    if (!workspace())
        return {};
    QStringList labels;
    // A code without a label is shown as it is, so the tooltip still names it.
    for (const QString& code : workspace()->effectiveVisibility().clientStatuses())
        labels.append(assetControlClientStatusLabel(code).value_or(code));
    return QStringLiteral("Hierarchy and asset filters. Asset subscription: %1. Client statuses: %2.")
        .arg(assetControlStatusWord(workspace()->status()),
             labels.isEmpty() ? QStringLiteral("None") : labels.join(QStringLiteral(", ")));
}

// True as soon as one of four things departs from showing everything: the asset status, the client
// statuses, deactivated customers or deactivated sites.
bool AssetControlFilterState::narrowed() const
{
    if (!workspace())
        return false;
    const AssetControlHierarchyVisibility& visibility = workspace()->effectiveVisibility();
    return workspace()->status() != AssetControlStatus::all
        || visibility.clientStatusMask() != AssetControlHierarchyVisibility::everyStatusMask
        || !visibility.showDeactivatedCustomers() || !visibility.showDeactivatedSites();
}

// The wire text is looked up among the statuses on show; text that matches none of them changes
// nothing.
void AssetControlFilterState::chooseStatus(const QString& wire)
{
    if (!workspace())
        return;
    for (const AssetControlStatus status : shownStatuses)
        if (assetControlStatusWire(status) == wire) {
            auto change = workspace()->changeStatus(status);
            Q_UNUSED(change)
            return;
        }
}

void AssetControlFilterState::openMenu()
{
    if (!workspace())
        return;
    const AssetControlWorkspace& ws = *workspace();
    // The generation and the repository identify the workspace state the menu was opened on.
    // Without a bootstrap, server filtering counts as unsupported.
    m_captured = Captured{ws.workspaceGeneration(), ws.repository(), ws.status(), ws.effectiveVisibility(),
                          ws.bootstrap() && ws.bootstrap()->features.hierarchyVisibility};
    buildEntries();
}

// Needs m_captured to be filled, as it is read without a test; openMenu does so just before the
// call. Ticks come from the snapshot, and refresh leaves these rows alone, so they show the state
// at opening.
void AssetControlFilterState::buildEntries()
{
    const Captured& at = *m_captured;
    const QStringList shownCodes = at.visibility.clientStatuses();
    QList<AssetControlFilterEntry> entries;
    entries.append(
        menuEntry(QStringLiteral("asset-control-filter-client-caption"), "caption", QStringLiteral("Client status")));
    for (size_t i = 0; i < assetControlClientStatusCodes.size(); ++i) {
        const QString code = QLatin1String(assetControlClientStatusCodes.at(i));
        entries.append(menuChoice(QStringLiteral("asset-control-client-status-") + code,
                                  assetControlClientStatusLabel(code).value_or(code), clientActions.at(i),
                                  shownCodes.contains(code), at.serverFiltering));
    }
    entries.append(menuEntry(QStringLiteral("asset-control-filter-divider-hierarchy"), "divider"));
    entries.append(menuEntry(QStringLiteral("asset-control-filter-nodes-caption"), "caption",
                             QStringLiteral("Customers and sites")));
    entries.append(menuChoice(QStringLiteral("asset-control-show-deactivated-customers"),
                              QStringLiteral("Show deactivated customers"), "customers",
                              at.visibility.showDeactivatedCustomers(), at.serverFiltering));
    entries.append(menuChoice(QStringLiteral("asset-control-show-deactivated-sites"),
                              QStringLiteral("Show deactivated sites"), "sites", at.visibility.showDeactivatedSites(),
                              at.serverFiltering));
    // Without server support the hierarchy choices stay listed but disabled, and this note gives
    // the reason.
    if (!at.serverFiltering)
        entries.append(menuEntry(QStringLiteral("asset-control-filter-update-note"), "note",
                                 QStringLiteral("Update the server to filter hierarchy statuses.")));
    // The saved visibility differs from the one in force only while a destination is revealed.
    if (workspace() && workspace()->preferredVisibility() != workspace()->effectiveVisibility())
        entries.append(menuEntry(QStringLiteral("asset-control-filter-destination-note"), "note",
                                 QStringLiteral("This destination is shown regardless of saved hierarchy filters.")));
    entries.append(menuEntry(QStringLiteral("asset-control-filter-divider-status"), "divider"));
    entries.append(menuEntry(QStringLiteral("asset-control-filter-status-caption"), "caption",
                             QStringLiteral("Asset subscription status")));
    // Matched by position with shownStatuses, and spelled as statusOfAction expects. These choices
    // are enabled whatever the server supports.
    constexpr std::array<const char*, 4> statusActions{"assetAll", "assetActive", "assetDeactivated", "assetReady"};
    for (size_t i = 0; i < shownStatuses.size(); ++i)
        entries.append(menuChoice(
            QStringLiteral("asset-control-hierarchy-filter-") + assetControlStatusWire(shownStatuses.at(i)),
            assetControlStatusWord(shownStatuses.at(i)), statusActions.at(i), at.status == shownStatuses.at(i), true));
    m_entries->setRows(entries);
}

void AssetControlFilterState::chooseEntry(const QString& action)
{
    if (!workspace() || !m_captured)
        return;
    AssetControlWorkspace& ws = *workspace();
    const Captured at = *m_captured;
    // A menu can outlive the state it was opened on. If the workspace is no longer active, or its
    // generation or repository has changed since, the choice is dropped rather than applied to
    // other data.
    if (!ws.isActive() || ws.workspaceGeneration() != at.generation || ws.repository() != at.repository)
        return;
    // Tested before server support, because the asset status can be changed without it.
    if (const std::optional<AssetControlStatus> status = statusOfAction(action)) {
        auto change = ws.changeStatus(*status);
        Q_UNUSED(change)
        return;
    }
    if (!at.serverFiltering)
        return;
    // Starts from the visibility in force now, not the captured one, so a choice does not bring
    // back settings changed since the menu opened. If clientTrial has been switched off meanwhile,
    // choosing clientClosed toggles that one alone and leaves clientTrial off.
    const AssetControlHierarchyVisibility& visibility = ws.effectiveVisibility();
    std::optional<AssetControlHierarchyVisibility> next;
    for (size_t i = 0; i < clientActions.size(); ++i)
        if (action == QLatin1String(clientActions.at(i))) {
            const QString code = QLatin1String(assetControlClientStatusCodes.at(i));
            QStringList codes = visibility.clientStatuses();
            if (codes.contains(code))
                codes.removeAll(code);
            else
                codes.append(code);
            next = visibility.copyWith(codes);
        }
    // std::nullopt stands in for the parts that are not being toggled, so customers and sites flip
    // independently of each other and of the client statuses.
    if (action == QLatin1String("customers"))
        next = visibility.copyWith(std::nullopt, !visibility.showDeactivatedCustomers());
    else if (action == QLatin1String("sites"))
        next = visibility.copyWith(std::nullopt, std::nullopt, !visibility.showDeactivatedSites());
    // An unknown action leaves next empty and requests no change.
    if (next) {
        auto change = ws.changeHierarchyVisibility(*next);
        Q_UNUSED(change)
    }
}

void AssetControlFilterState::refresh()
{
    QList<AssetControlStatusSegment> segments;
    if (workspace()) {
        const AssetControlWorkspace& ws = *workspace();
        // With favourites only, the fallback counts must be the favourites' own, or the segments
        // would count assets the list leaves out.
        const std::optional<AssetControlHierarchyCounts>& counts =
            ws.favouritesOnly() ? ws.favouriteCounts() : ws.hierarchyCounts();
        for (const AssetControlStatus status : shownStatuses) {
            std::optional<qint64> count;
            // A loaded page's counts take precedence, and a status it lacks is not filled in from
            // the hierarchy. If the page counts only active, at 12, that segment reads "12" and
            // the other three are blank. A count of 0 is a known value and reads "0".
            if (ws.page()) {
                if (ws.page()->counts.contains(status))
                    count = ws.page()->counts.value(status);
            } else if (counts) {
                count = counts->countFor(ws.scope(), status);
            }
            segments.append({assetControlStatusWire(status), segmentLabel(status),
                             count ? QString::number(*count) : QString(), statusColour(status), ws.status() == status});
        }
    }
    // Without a workspace the list is still empty here, so the segments are cleared.
    m_segments->setRows(segments);
    emit changed();
}

} // namespace vantorel
