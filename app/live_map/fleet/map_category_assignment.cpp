/*
 * Loads category editing data for a selection of assets and writes changed categories back.
 * MapCategoryAssignment::open builds a session, loads one editor per asset and works out which
 * categories they share; replaceCategories and addCategory then work from that loaded state. The
 * map_assignment functions hold the checks and set arithmetic, while MapAssignmentSession holds
 * the repository and the closed, busy and spent states. Server calls are bracketed by session and
 * fleet view checks, because either can change while a coroutine is suspended. The editors,
 * revisions and asset ids are parallel lists, so they must keep the same order.
 */
#include "live_map/fleet/map_category_assignment.h"

#include "asset_control/native_asset_control_api.h"
#include "core/validation.h"

#include <QHash>
#include <QSet>

#include <stdexcept>

namespace vantorel {

namespace {

using Flags = AssetControlException::Flags;

// The first two limits apply to what a caller passes in, the last two to what a loaded editor may
// hold.
constexpr int maxAssets = 100;
constexpr int maxChosenCategories = 100;
constexpr qsizetype maxCategoryOptions = 10000;
constexpr qsizetype maxAssignedCategories = 1000;
// The same name is spelled out in assignedCategories, which reads the field, and in replace, which
// writes it; all three must stay the same text.
const QString categoryField = QStringLiteral("category_ids");

const QString viewChanged = QStringLiteral("The fleet view changed. Open category editing again.");
const QString unavailable = QStringLiteral("Category editing is unavailable for this account.");
const QString identityChanged = QStringLiteral("The asset identity changed. Reload the fleet.");
const QString invalidData = QStringLiteral("Could not load valid category editing data. Reload the fleet.");
const QString noPermission = QStringLiteral("You do not have permission to change these categories.");
const QString selectionChanged = QStringLiteral("The asset selection changed. Open category editing again.");
const QString notOffered = QStringLiteral("A selected category is unavailable for these assets.");
const QString noLongerOffered = QStringLiteral("A selected category is no longer available. Reload and try again.");
const QString unverified = QStringLiteral("Could not verify the updated asset categories. Reload the fleet.");
const QString closedSentence = QStringLiteral("Category editing was closed. Open it again to continue.");
const QString reloadFirst = QStringLiteral("Reload category editing before saving again.");
const QString oneAssetOnly = QStringLiteral("Drag one asset at a time to add a category.");
const QString categoriesChanged = QStringLiteral("The asset categories changed. Open category editing again.");
const QString invalidCategory = QStringLiteral("This category cannot be added. Reload the fleet.");

using map_assignment::isId;
using map_assignment::plain;

// Duplicates collapse in the set, so "5", "5", "7" gives 2 against 3 and is refused.
bool distinct(const QStringList& ids)
{
    return QSet<QString>(ids.begin(), ids.end()).size() == ids.size();
}

QStringList categoryIds(const QList<AssetControlCategory>& categories)
{
    QStringList ids;
    for (const AssetControlCategory& category : categories)
        ids.append(category.id);
    return ids;
}

/// The ids of the first list that every other list holds, in the first list's order; option
/// lists run to thousands, so the others are looked up as sets.
QStringList idsInEvery(const QList<QStringList>& lists)
{
    // Without this, lists.first() below would be called on an empty list.
    if (lists.isEmpty())
        return {};
    QList<QSet<QString>> others;
    // Starts at 1 because the first list supplies the order. A single list therefore meets no
    // other set and comes back whole; 3,1,2 with 2,3 gives 3,2.
    for (qsizetype i = 1; i < lists.size(); ++i)
        others.append(QSet<QString>(lists[i].begin(), lists[i].end()));
    QStringList shared;
    for (const QString& id : lists.first()) {
        bool everywhere = true;
        for (const QSet<QString>& ids : std::as_const(others))
            everywhere = everywhere && ids.contains(id);
        if (everywhere)
            shared.append(id);
    }
    return shared;
}

const map_assignment::Checks& categoryChecks()
{
    static const map_assignment::Checks checks{
        viewChanged,
        identityChanged,
        invalidData,
        noPermission,
        [](const AssetControlEditorData& editor) {
            const QStringList options = categoryIds(editor.categories);
            // The size is tested first, so an oversized list is refused without being hashed.
            if (options.size() > maxCategoryOptions || !distinct(options))
                throw std::invalid_argument("Invalid category options.");
            for (const QString& id : options)
                if (!isId(id))
                    throw std::invalid_argument("Invalid category options.");
            // Called only for its std::invalid_argument; the ids are read again when needed. Once
            // this has passed, later calls on the same editor can rely on its values being well
            // formed.
            map_assignment::assignedCategories(editor);
        },
        [](const AssetControlEditorData& editor) { return editor.editableFields.contains(categoryField); }};
    return checks;
}

void checkCurrent(const MapAssignmentCurrent& isCurrent)
{
    map_assignment::checkCurrent(isCurrent, categoryChecks());
}

void validateEditor(const AssetControlEditorData& editor, const QString& assetId)
{
    map_assignment::validateEditor(editor, assetId, categoryChecks());
}

/// The result of one group's edit holds exactly its assets, each with exactly its categories.
void verifyEdit(const AssetControlBulkResult& result, const QStringList& assetIds, const QStringList& categories)
{
    // An edit counts as verified only if both the applied ids and the returned items name the
    // group's assets, without regard to order. A failure here comes after the edit was sent, so
    // the sentence asks for a reload.
    QStringList itemIds;
    for (const AssetControlAsset& asset : result.items)
        itemIds.append(asset.id);
    if (result.operation != u"edit" || !map_assignment::sameIds(result.appliedIds, assetIds)
        || !map_assignment::sameIds(itemIds, assetIds))
        throw plain(unverified);
    // An asset returned without a category list counts as having none, which passes only when the
    // group was cleared to an empty set.
    for (const AssetControlAsset& asset : result.items)
        if (!map_assignment::sameIds(categoryIds(asset.categories.value_or(QList<AssetControlCategory>())), categories))
            throw plain(unverified);
}

} // namespace

namespace map_assignment {

AssetControlException plain(const QString& sentence, std::optional<int> status)
{
    return AssetControlException(sentence, Flags{}, status);
}

bool isId(const QString& id)
{
    return validation::isEntityId(id, 2147483647);
}

void checkCurrent(const MapAssignmentCurrent& isCurrent, const Checks& checks)
{
    if (!isCurrent())
        throw plain(checks.viewChanged);
}

void validateEditor(const AssetControlEditorData& editor, const QString& assetId, const Checks& checks)
{
    // Identity is compared first, so data belonging to another asset is never reported as invalid
    // or forbidden.
    if (editor.assetId != assetId)
        throw plain(checks.identityChanged);
    try {
        // The returned value is dropped; the call sits in the try block so that a
        // std::invalid_argument from it becomes the invalid data sentence. Other exception types
        // pass through unchanged.
        assetControlRevision(editor.revision);
        checks.checkFields(editor);
    } catch (const std::invalid_argument&) {
        throw plain(checks.invalidData);
    }
    // Runs after the field checks, so malformed data is reported as such even when the field is
    // not editable either.
    if (!checks.allowed(editor))
        throw plain(checks.noPermission, 403);
}

QStringList validatedIds(const QStringList& ids, bool allowEmpty, int max)
{
    // Size is checked before distinctness to avoid hashing an oversized list. The allowEmpty flag
    // also picks the wording: true speaks of categories, false of assets.
    bool valid = (allowEmpty || !ids.isEmpty()) && ids.size() <= max && distinct(ids);
    for (const QString& id : ids)
        valid = valid && isId(id);
    if (!valid)
        throw plain(allowEmpty ? QStringLiteral("Choose up to %1 distinct categories.").arg(max)
                               : QStringLiteral("Choose between 1 and %1 distinct assets.").arg(max));
    return ids;
}

bool sameIds(const QStringList& first, const QStringList& second)
{
    // Order is ignored but duplicates are not: 1,2 equals 2,1, while 1,1 differs from 1 because
    // its set is smaller than its list. Two empty lists are equal.
    const QSet<QString> a(first.begin(), first.end());
    const QSet<QString> b(second.begin(), second.end());
    return a.size() == first.size() && b.size() == second.size() && a == b;
}

QStringList assignedCategories(const AssetControlEditorData& editor)
{
    // Failures are thrown as std::invalid_argument, which validateEditor turns into a sentence for
    // the user. A missing field is an error, whereas an empty array means no categories.
    const Json* value = jsonMember(editor.values, "category_ids");
    if (!value || !value->is_array())
        throw std::invalid_argument("Invalid asset categories.");
    QStringList ids;
    for (const Json& item : *value) {
        const std::optional<QString> id = jsonString(item);
        if (!id)
            throw std::invalid_argument("Invalid asset categories.");
        ids.append(*id);
    }
    bool valid = ids.size() <= maxAssignedCategories && distinct(ids);
    for (const QString& id : std::as_const(ids))
        valid = valid && isId(id);
    if (!valid)
        throw std::invalid_argument("Invalid asset categories.");
    return ids;
}

QList<AssetControlCategory> sharedCategoryOptions(const QList<AssetControlEditorData>& editors)
{
    QList<QStringList> offered;
    for (const AssetControlEditorData& editor : editors)
        offered.append(categoryIds(editor.categories));
    // Only ids are intersected; the category objects, and so their order and other data, come from
    // the first editor.
    const QStringList sharedIds = idsInEvery(offered);
    const QSet<QString> shared(sharedIds.begin(), sharedIds.end());
    QList<AssetControlCategory> categories;
    if (!editors.isEmpty())
        for (const AssetControlCategory& category : editors.first().categories)
            if (shared.contains(category.id))
                categories.append(category);
    return categories;
}

QStringList sharedAssignedCategories(const QList<AssetControlEditorData>& editors)
{
    QList<QStringList> held;
    for (const AssetControlEditorData& editor : editors)
        held.append(assignedCategories(editor));
    return idsInEvery(held);
}

QStringList resultingCategories(const QStringList& own, const QStringList& before, const QStringList& chosen)
{
    // Applies the user's change without touching categories that only some assets hold. With own
    // 1,2,3, before 1,2 and chosen 2,4: 1 was shared and is no longer chosen, so it goes; 2 stays;
    // 3 was not shared, so it stays; 4 is added. The result is 2,3,4.
    const QSet<QString> shared(before.begin(), before.end());
    const QSet<QString> kept(chosen.begin(), chosen.end());
    QStringList result;
    QSet<QString> held;
    for (const QString& id : own)
        if (!shared.contains(id) || kept.contains(id)) {
            result.append(id);
            held.insert(id);
        }
    // An id the asset already holds is skipped, so choosing one that was held by only some assets
    // creates no duplicate.
    for (const QString& id : chosen)
        if (!held.contains(id)) {
            result.append(id);
            held.insert(id);
        }
    return result;
}

} // namespace map_assignment

MapAssignmentSession::MapAssignmentSession(Texts texts)
    : m_texts(std::move(texts))
{ }

MapAssignmentSession::~MapAssignmentSession()
{
    // Dropping the last reference to a session closes its repository too.
    close();
}

void MapAssignmentSession::checkCurrent() const
{
    // Calls m_isCurrent, so attach must have run first.
    if (!m_isCurrent())
        throw plain(m_texts.viewChanged);
}

void MapAssignmentSession::requireOpen() const
{
    // The view is tested before the closed flag, so a session that is closed and outdated reports
    // the changed view.
    checkCurrent();
    if (m_closed)
        throw plain(m_texts.closed);
}

void MapAssignmentSession::requireAvailable() const
{
    requireOpen();
    // Busy means an operation is still running; spent means replace has begun sending edits, after
    // which the loaded revisions must not be used for another save.
    if (m_busy || m_spent)
        throw plain(m_texts.saveAgain);
}

void MapAssignmentSession::close()
{
    if (m_closed)
        return;
    // Set before the repository is closed, so a repeated call, including the one from the
    // destructor, returns early.
    m_closed = true;
    if (m_repository)
        m_repository->close();
}

void MapAssignmentSession::attach(std::unique_ptr<AssetControlRepository> repository, MapAssignmentCurrent isCurrent,
                                  QStringList assetIds)
{
    // Must come before the move, which empties the pointer. The result does not own the repository
    // and is null when it is of another type; open tests that before using it.
    m_api = dynamic_cast<NativeAssetControlApi*>(repository.get());
    m_repository = std::move(repository);
    m_isCurrent = std::move(isCurrent);
    m_assetIds = std::move(assetIds);
}

QCoro::Task<> MapAssignmentSession::recheck()
{
    // Checked on both sides of the await, since the session can be closed or the view changed
    // while the call is pending.
    requireOpen();
    auto verify = m_api->verifySession();
    co_await verify;
    requireOpen();
}

QCoro::Task<AssetControlBulkOptions> MapAssignmentSession::rereadOptions()
{
    // The read lies between two session checks, so the options are returned only if the session
    // was still valid afterwards.
    auto before = m_api->verifySession();
    co_await before;
    requireOpen();
    auto read = m_api->loadBulkOptions(m_revisions);
    const AssetControlBulkOptions options = co_await read;
    auto checked = recheck();
    co_await checked;
    co_return options;
}

MapCategoryAssignmentSession::MapCategoryAssignmentSession()
    : MapAssignmentSession({viewChanged, closedSentence, reloadFirst})
{ }

QCoro::Task<AssetControlBulkResult> MapCategoryAssignmentSession::replaceCategories(QStringList categoryIds)
{
    // Keeps the session alive across the awaits even if the caller drops its reference; the lambda
    // below captures only a bare this.
    const auto self = shared_from_this();
    requireAvailable();
    // An empty list is allowed and removes the categories all assets share; ones held by only some
    // of them stay.
    const QStringList ids = map_assignment::validatedIds(categoryIds, true, maxChosenCategories);
    // Qualified because the parameter categoryIds hides the helper function of that name.
    const QStringList offered = vantorel::categoryIds(m_categories);
    for (const QString& id : ids)
        if (!offered.contains(id))
            throw plain(notOffered);
    auto replaced = whileBusy<AssetControlBulkResult>([this, ids] { return replace(ids); });
    co_return co_await replaced;
}

QCoro::Task<AssetControlBulkResult> MapCategoryAssignmentSession::replace(QStringList ids)
{
    auto reread = rereadOptions();
    const AssetControlBulkOptions options = co_await reread;
    // What was loaded at opening may be outdated by now, so selection, permission and offered
    // categories are tested again on fresh options before anything is sent.
    if (!map_assignment::sameIds(options.assetIds, m_assetIds))
        throw plain(selectionChanged);
    if (!options.editableFields.contains(categoryField))
        throw plain(noPermission, 403);
    const QStringList available = categoryIds(options.categories);
    for (const QString& id : std::as_const(ids))
        if (!available.contains(id))
            throw plain(noLongerOffered);

    // One edit per resulting set, groups in the order of their first asset.
    struct Group
    {
        QStringList categories;
        QStringList assetIds;
        QList<AssetControlRevision> revisions;
    };
    QList<Group> groups;
    QHash<QString, qsizetype> groupOf;
    for (qsizetype i = 0; i < m_editors.size(); ++i) {
        const QStringList own = map_assignment::assignedCategories(m_editors[i]);
        const QStringList result = map_assignment::resultingCategories(own, m_assignedCategoryIds, ids);
        // Sorting makes the key independent of order: assets ending with 2,3 and 3,2 share one
        // group, which sends the order of its first asset.
        QStringList key = result;
        key.sort();
        const QString keyText = key.join(u',');
        auto found = groupOf.constFind(keyText);
        if (found == groupOf.constEnd()) {
            // The size is read before the append below, so it is the index the new group will get.
            found = groupOf.insert(keyText, groups.size());
            groups.append(Group{result, {}, {}});
        }
        groups[*found].assetIds.append(m_assetIds[i]);
        groups[*found].revisions.append(m_revisions[i]);
    }

    // Set before the first send, because a failure in the second of three groups leaves the first
    // already applied. The checks above throw without setting it.
    m_spent = true;
    AssetControlBulkResult combined{QStringLiteral("edit"), {}, {}};
    for (const Group& group : std::as_const(groups)) {
        Json categories = Json::array();
        for (const QString& id : group.categories)
            categories.push_back(id.toStdString());
        auto sent = m_api->bulkMutate(group.revisions, QStringLiteral("edit"), Json{{"category_ids", categories}});
        const AssetControlBulkResult result = co_await sent;
        // A lost session or changed view is reported ahead of a mismatch in the result. Either way
        // this group's edit has been sent and the remaining groups are not.
        auto after = recheck();
        co_await after;
        verifyEdit(result, group.assetIds, group.categories);
        // Ids are collected group by group, not in selection order: if the first and third assets
        // share a group, they come before the second.
        combined.appliedIds.append(result.appliedIds);
        combined.items.append(result.items);
    }
    co_return combined;
}

QCoro::Task<> MapCategoryAssignmentSession::addCategory(QString categoryId)
{
    const auto self = shared_from_this();
    requireAvailable();
    if (m_assetIds.size() != 1)
        throw plain(oneAssetOnly);
    if (!isId(categoryId))
        throw plain(invalidCategory);
    const QStringList assigned = map_assignment::assignedCategories(m_editors.first());
    // Appending an id already held would fail the distinct check in replaceCategories, so this
    // case writes nothing and only confirms that the server still has it.
    if (assigned.contains(categoryId)) {
        auto confirmed = whileBusy<void>([this, categoryId] { return confirm(categoryId); });
        co_await confirmed;
        co_return;
    }
    // With one asset its own categories are also the shared ones, so the full list is passed to
    // keep them. That list is subject to the same limit: 100 assigned plus one is refused.
    auto replaced = replaceCategories(QStringList(assigned) << categoryId);
    co_await replaced;
    requireOpen();
}

QCoro::Task<> MapCategoryAssignmentSession::confirm(QString categoryId)
{
    auto before = m_api->verifySession();
    co_await before;
    requireOpen();
    // Reads the asset afresh, as the category may have been removed since the session was opened.
    auto read = m_api->loadEditor(m_assetIds.first());
    const AssetControlEditorData editor = co_await read;
    auto after = recheck();
    co_await after;
    validateEditor(editor, m_assetIds.first());
    if (!map_assignment::assignedCategories(editor).contains(categoryId))
        throw AssetControlException(categoriesChanged, Flags{false, false, false, true});
}

QCoro::Task<std::shared_ptr<MapCategoryAssignmentSession>>
MapCategoryAssignment::open(QStringList assetIds, AssetControlRepositoryFactory createRepository,
                            MapAssignmentCurrent isCurrent)
{
    // Runs before the repository is created, so a bad selection opens nothing.
    const QStringList ids = map_assignment::validatedIds(assetIds, false, maxAssets);
    checkCurrent(isCurrent);
    auto create = createRepository();
    std::unique_ptr<AssetControlRepository> repository = co_await create;
    std::shared_ptr<MapCategoryAssignmentSession> session(new MapCategoryAssignmentSession);
    // Attached before the checks below, so that the catch block can close the repository through
    // the session whatever fails.
    session->attach(std::move(repository), isCurrent, ids);
    try {
        checkCurrent(isCurrent);
        if (!session->m_api)
            throw AssetControlException(unavailable, Flags{true, false, false, false});
        NativeAssetControlApi& api = *session->m_api;
        auto verify = api.verifySession();
        co_await verify;
        checkCurrent(isCurrent);
        // Assets are loaded one after another, each followed by a session check: three assets take
        // three loads and four verifySession calls.
        for (const QString& id : ids) {
            checkCurrent(isCurrent);
            auto load = api.loadEditor(id);
            AssetControlEditorData editor = co_await load;
            checkCurrent(isCurrent);
            auto again = api.verifySession();
            co_await again;
            checkCurrent(isCurrent);
            validateEditor(editor, id);
            // Must precede the next line, which moves the editor away. Both appends follow the
            // order of ids, which replace relies on when it pairs the lists by index.
            session->m_revisions.append(AssetControlRevision(editor.assetId, editor.revision));
            session->m_editors.append(std::move(editor));
        }
        session->m_categories = map_assignment::sharedCategoryOptions(session->m_editors);
        session->m_assignedCategoryIds = map_assignment::sharedAssignedCategories(session->m_editors);
    } catch (...) {
        // Closes at once rather than waiting for the last reference to go, then passes the
        // original exception on.
        session->close();
        throw;
    }
    co_return session;
}

} // namespace vantorel
