/*
 * Moves a group of assets to one site in two stages. MapSiteAssignment::open checks the ids and
 * the view, reads each asset's editor and then the bulk options, and returns a session that holds
 * the revisions, the offered sites and the site the assets share, if they do. replaceSite checks
 * the chosen site against that list and runs move, which rereads the options, sends the change and
 * compares the answer with the request. Because the fleet view can change while a coroutine is
 * suspended, open checks it again after its awaits, before it uses what was loaded.
 */
#include "live_map/fleet/map_site_assignment.h"

#include "asset_control/native_asset_control_api.h"
#include "core/validation.h"

#include <QSet>

namespace vantorel {

namespace {

using Flags = AssetControlException::Flags;

const QString viewChangedSiteAssignment = QStringLiteral("The fleet view changed. Reopen site assignment.");
const QString unavailableSiteAssignment = QStringLiteral("Site assignment is unavailable for this account.");
const QString identityChangedSiteAssignment = QStringLiteral("The asset identity changed. Reload the fleet.");
const QString invalidDataSiteAssignment = QStringLiteral("Could not load valid site assignment data. Reload the fleet.");
const QString noPermissionSiteAssignment = QStringLiteral("You do not have permission to assign these assets to a site.");
const QString invalidSites = QStringLiteral("Could not load valid destination sites. Reopen site assignment.");
const QString selectionChangedSiteAssignment = QStringLiteral("The asset selection changed. Reopen site assignment.");
const QString invalidSite = QStringLiteral("Choose a valid site.");
const QString siteNotOffered = QStringLiteral("This site is unavailable for the selected assets.");
const QString siteNoLongerOffered = QStringLiteral("This site is no longer available. Reopen site assignment.");
const QString unverifiedSiteAssignment = QStringLiteral("Could not verify the updated asset sites. Reload the fleet.");
const QString closedSentenceSiteAssignment = QStringLiteral("Site assignment was closed. Open it again to continue.");
const QString reopenFirst = QStringLiteral("Reopen site assignment before saving again.");

using map_assignment::isId;
using map_assignment::plain;

// Keeps the order and any repeats, so validateOptions can still detect duplicate sites in the
// result.
QStringList siteIds(const QList<AssetControlSite>& sites)
{
    QStringList ids;
    for (const AssetControlSite& site : sites)
        ids.append(site.id);
    return ids;
}

/// The editor's "site_id": none when absent or null; std::invalid_argument when malformed.
std::optional<QString> editorSite(const AssetControlEditorData& editor)
{
    const Json* value = jsonMember(editor.values, "site_id");
    if (!value || value->is_null())
        return std::nullopt;
    // A value that is present but is no valid id must not pass as "no site", or open would record
    // the asset as having none.
    const std::optional<QString> id = jsonString(*value);
    if (!id || !isId(*id))
        throw std::invalid_argument("Invalid site.");
    return id;
}

const map_assignment::Checks& siteChecks()
{
    // Built on the first call and shared afterwards. The entries are matched by position, so the
    // sentences must stay in this order. The first lambda drops the site and calls editorSite only
    // because it throws on a malformed one.
    static const map_assignment::Checks checks{
        viewChangedSiteAssignment,
        identityChangedSiteAssignment,
        invalidDataSiteAssignment,
        noPermissionSiteAssignment,
        [](const AssetControlEditorData& editor) { editorSite(editor); },
        [](const AssetControlEditorData& editor) { return editor.capabilities.move; }};
    return checks;
}

} // namespace

namespace map_site_assignment {

QStringList assetIds(const QStringList& ids)
{
    return map_assignment::validatedIds(ids, false, 100);
}

void checkCurrent(const MapAssignmentCurrent& isCurrent)
{
    map_assignment::checkCurrent(isCurrent, siteChecks());
}

void validateEditor(const AssetControlEditorData& editor, const QString& assetId)
{
    map_assignment::validateEditor(editor, assetId, siteChecks());
}

void validateOptions(const AssetControlBulkOptions& options, const QStringList& assetIds)
{
    // A mismatch of the assets is reported first, since the permission and the sites of another
    // selection say nothing about this one.
    if (!map_assignment::sameIds(options.assetIds, assetIds))
        throw plain(selectionChangedSiteAssignment);
    if (!options.capabilities.move)
        throw plain(noPermissionSiteAssignment, 403);
    const QStringList ids = siteIds(options.sites);
    // The set drops repeats, so equal sizes mean distinct ids: A, B, A gives 2 against 3 and
    // fails. An empty list passes here, and replaceSite then finds no site to accept.
    bool valid = QSet<QString>(ids.begin(), ids.end()).size() == ids.size();
    for (const QString& id : ids)
        valid = valid && isId(id);
    if (!valid)
        throw plain(invalidSites);
}

} // namespace map_site_assignment

MapSiteAssignmentSession::MapSiteAssignmentSession()
    : MapAssignmentSession({viewChangedSiteAssignment, closedSentenceSiteAssignment, reopenFirst})
{ }

QCoro::Task<AssetControlBulkResult> MapSiteAssignmentSession::replaceSite(QString siteId)
{
    // The lambda below captures a bare this, so this reference keeps the session alive until the
    // awaited move has finished, even if the caller lets go of it.
    const auto self = shared_from_this();
    requireAvailable();
    if (!isId(siteId))
        throw plain(invalidSite);
    // This compares with the sites loaded by open, without a request; move repeats the test on
    // fresh options.
    if (!siteIds(m_sites).contains(siteId))
        throw plain(siteNotOffered);
    auto moved = whileBusy<AssetControlBulkResult>([this, siteId] { return move(siteId); });
    co_return co_await moved;
}

QCoro::Task<AssetControlBulkResult> MapSiteAssignmentSession::move(QString siteId)
{
    // The user may have taken a while to choose, so the options are read and validated again
    // before anything is sent.
    auto reread = rereadOptions();
    const AssetControlBulkOptions options = co_await reread;
    map_site_assignment::validateOptions(options, m_assetIds);
    // A site that was offered at opening but has gone from the fresh list stops here, before the
    // session is spent and before the mutation is sent.
    if (!siteIds(options.sites).contains(siteId))
        throw plain(siteNoLongerOffered);
    // Set before the request rather than after it, because a request that fails midway may still
    // have moved the assets. Nothing in this method resets it, so the session stays spent when a
    // later step throws.
    m_spent = true;
    auto sent = m_api->bulkMutate(m_revisions, QStringLiteral("move"), Json::object(), siteId);
    const AssetControlBulkResult result = co_await sent;
    // The change has already been sent by now, so a failure from here on does not undo it.
    auto after = recheck();
    co_await after;
    QStringList itemIds;
    for (const AssetControlAsset& asset : result.items)
        itemIds.append(asset.id);
    // The answer must name the move and cover the requested assets twice, in the applied ids and
    // in the returned items.
    if (result.operation != u"move" || !map_assignment::sameIds(result.appliedIds, m_assetIds)
        || !map_assignment::sameIds(itemIds, m_assetIds))
        throw plain(unverifiedSiteAssignment);
    // With A and B sent to site S, an answer that shows A at S but B elsewhere is reported as
    // unverified instead of returned as a success.
    for (const AssetControlAsset& asset : result.items)
        if (asset.siteId != siteId)
            throw plain(unverifiedSiteAssignment);
    co_return result;
}

QCoro::Task<std::shared_ptr<MapSiteAssignmentSession>>
MapSiteAssignment::open(QStringList assetIds, AssetControlRepositoryFactory createRepository,
                        MapAssignmentCurrent isCurrent)
{
    const QStringList ids = map_site_assignment::assetIds(assetIds);
    map_site_assignment::checkCurrent(isCurrent);
    auto create = createRepository();
    std::unique_ptr<AssetControlRepository> repository = co_await create;
    std::shared_ptr<MapSiteAssignmentSession> session(new MapSiteAssignmentSession);
    // The session takes the repository over before the next check, so a view that changed during
    // creation is handled by the close() in the catch block.
    session->attach(std::move(repository), isCurrent, ids);
    try {
        map_site_assignment::checkCurrent(isCurrent);
        if (!session->m_api)
            throw AssetControlException(unavailableSiteAssignment, Flags{true, false, false, false});
        NativeAssetControlApi& api = *session->m_api;
        auto verify = api.verifySession();
        co_await verify;
        map_site_assignment::checkCurrent(isCurrent);
        QList<std::optional<QString>> siteIdsHeld;
        // Editors are loaded one after another, which keeps the revisions and the held sites in
        // the order of ids. The view is checked after both awaits, before the editor is validated
        // or its revision stored.
        for (const QString& id : ids) {
            auto load = api.loadEditor(id);
            const AssetControlEditorData editor = co_await load;
            map_site_assignment::checkCurrent(isCurrent);
            auto again = api.verifySession();
            co_await again;
            map_site_assignment::checkCurrent(isCurrent);
            map_site_assignment::validateEditor(editor, id);
            session->m_revisions.append(AssetControlRevision(editor.assetId, editor.revision));
            siteIdsHeld.append(editorSite(editor));
        }
        auto read = api.loadBulkOptions(session->m_revisions);
        const AssetControlBulkOptions options = co_await read;
        map_site_assignment::checkCurrent(isCurrent);
        auto verifyOptions = api.verifySession();
        co_await verifyOptions;
        map_site_assignment::checkCurrent(isCurrent);
        map_site_assignment::validateOptions(options, ids);
        session->m_sites = options.sites;
        // first() is valid because ids holds at least one entry. Assets that all have no site
        // count as sharing "none", while one at S and one without a site do not share, and
        // m_currentSiteId is then left untouched.
        const bool shared =
            std::all_of(siteIdsHeld.begin(), siteIdsHeld.end(),
                        [&](const std::optional<QString>& site) { return site == siteIdsHeld.first(); });
        if (shared)
            session->m_currentSiteId = siteIdsHeld.first();
    } catch (...) {
        // The caller never receives a session that failed to open, so it is closed here before the
        // exception goes on.
        session->close();
        throw;
    }
    co_return session;
}

} // namespace vantorel
