#pragma once

#include "asset_control/asset_control_access.h"
#include "asset_control/asset_control_models.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace vantorel {

class NativeAssetControlApi;

/// The boot screen's asset-control client factory, as the live map holds it.
using AssetControlRepositoryFactory = std::function<QCoro::Task<std::unique_ptr<AssetControlRepository>>()>;
/// Whether the fleet view that opened an assignment is still the current one.
using MapAssignmentCurrent = std::function<bool()>;

/// Checks shared by the category and site assignments.
namespace map_assignment {

/// A refusal without flags.
AssetControlException plain(const QString& sentence, std::optional<int> status = std::nullopt);

/// How one kind of assignment checks its fleet view and an asset's editor: its sentences, the
/// check of its own editor fields and whether an editor allows its change.
struct Checks
{
    QString viewChanged;
    QString identityChanged;
    QString invalidData;
    QString noPermission;
    /// Throws std::invalid_argument when the kind's fields of the editor are malformed.
    std::function<void(const AssetControlEditorData&)> checkFields;
    std::function<bool(const AssetControlEditorData&)> allowed;
};
/// Fails with the kind's view sentence when the view is no longer current.
void checkCurrent(const MapAssignmentCurrent& isCurrent, const Checks& checks);
/// The editor of `assetId` with a valid revision and fields, allowing the change (403 otherwise).
void validateEditor(const AssetControlEditorData& editor, const QString& assetId, const Checks& checks);
/// An asset-control id: "^[1-9][0-9]{0,9}$" within the 32-bit range.
bool isId(const QString& id);
/// A copy of `ids` when there are 1 to `max` (or none, with `allowEmpty`) distinct asset-control
/// ids; otherwise an AssetControlException naming the limit.
QStringList validatedIds(const QStringList& ids, bool allowEmpty, int max);
/// Both lists without repeats and holding the same ids, in any order.
bool sameIds(const QStringList& first, const QStringList& second);
/// The editor's "category_ids", checked; std::invalid_argument "Invalid asset categories."
/// otherwise.
QStringList assignedCategories(const AssetControlEditorData& editor);
/// The categories offered to every editor, in the first editor's order.
QList<AssetControlCategory> sharedCategoryOptions(const QList<AssetControlEditorData>& editors);
/// The category ids every editor holds, in the first editor's order.
QStringList sharedAssignedCategories(const QList<AssetControlEditorData>& editors);
/// What each asset ends up with when the shared `before` becomes `chosen`: its own ids without
/// those the user removed, then those the user added. Ids only some assets hold are kept.
QStringList resultingCategories(const QStringList& own, const QStringList& before, const QStringList& chosen);

} // namespace map_assignment

/// What the category and site sessions share: the asset-control client they own, the check of
/// the fleet view that opened them, and their open, busy and spent states.
class MapAssignmentSession
{
public:
    virtual ~MapAssignmentSession();

    const QStringList& assetIds() const { return m_assetIds; }
    const QList<AssetControlRevision>& revisions() const { return m_revisions; }
    bool isClosed() const { return m_closed; }
    bool isBusy() const { return m_busy; }
    bool isSpent() const { return m_spent; }
    /// Closes the client; later calls do nothing, later operations fail.
    void close();

protected:
    /// The session's own sentences.
    struct Texts
    {
        QString viewChanged;
        QString closed;
        QString saveAgain;
    };

    explicit MapAssignmentSession(Texts texts);

    void checkCurrent() const;
    void requireOpen() const;
    /// requireOpen(), and no change running or sent.
    void requireAvailable() const;
    /// Takes the factory's client: its failures from here on close it before they pass on.
    void attach(std::unique_ptr<AssetControlRepository> repository, MapAssignmentCurrent isCurrent,
                QStringList assetIds);

    /// After a network wait: still open and current, and the web session unchanged.
    QCoro::Task<> recheck();
    /// The bulk options read again right before a change, checked around the wait.
    QCoro::Task<AssetControlBulkOptions> rereadOptions();

    /// Runs `step` with the session busy, until it ends either way.
    template <typename T>
    QCoro::Task<T> whileBusy(std::function<QCoro::Task<T>()> step)
    {
        m_busy = true;
        try {
            auto running = step();
            if constexpr (std::is_void_v<T>) {
                co_await running;
                m_busy = false;
            } else {
                T value = co_await running;
                m_busy = false;
                co_return value;
            }
        } catch (...) {
            m_busy = false;
            throw;
        }
    }

    Texts m_texts;
    std::unique_ptr<AssetControlRepository> m_repository;
    NativeAssetControlApi* m_api = nullptr;
    MapAssignmentCurrent m_isCurrent;
    QStringList m_assetIds;
    QList<AssetControlRevision> m_revisions;
    bool m_closed = false;
    bool m_busy = false;
    bool m_spent = false;
};

/// The categories of 1 to 100 assets, opened over asset control from a snapshot of their editor
/// data; sends at most one change per asset group, with the revisions read at opening. Every
/// step re-checks the fleet view, the session and the web session around each network wait.
class MapCategoryAssignmentSession : public MapAssignmentSession,
                                     public std::enable_shared_from_this<MapCategoryAssignmentSession>
{
public:
    const QList<AssetControlEditorData>& editors() const { return m_editors; }
    /// The categories every asset may take.
    const QList<AssetControlCategory>& categories() const { return m_categories; }
    /// The categories every asset holds.
    const QStringList& assignedCategoryIds() const { return m_assignedCategoryIds; }

    /// Makes `categoryIds` the categories the assets share: what the user took off the shared
    /// set goes from every asset, what was added goes on, and categories only some assets hold
    /// stay. Assets that end with the same set go in one "edit"; a refused edit stops the rest.
    QCoro::Task<AssetControlBulkResult> replaceCategories(QStringList categoryIds);
    /// Adds one category to the session's single asset, keeping its others.
    QCoro::Task<> addCategory(QString categoryId);

private:
    friend struct MapCategoryAssignment;
    MapCategoryAssignmentSession();

    QCoro::Task<AssetControlBulkResult> replace(QStringList ids);
    QCoro::Task<> confirm(QString categoryId);

    QList<AssetControlEditorData> m_editors;
    QList<AssetControlCategory> m_categories;
    QStringList m_assignedCategoryIds;
};

/// Opens category assignment for the assets of a fleet view.
struct MapCategoryAssignment
{
    /// Fails before asking the factory when the ids are not 1 to 100 distinct ids.
    static QCoro::Task<std::shared_ptr<MapCategoryAssignmentSession>>
    open(QStringList assetIds, AssetControlRepositoryFactory createRepository, MapAssignmentCurrent isCurrent);
};

/// The allocated site of 1 to 100 assets, opened over asset control; sends at most one move.
class MapSiteAssignmentSession : public MapAssignmentSession,
                                 public std::enable_shared_from_this<MapSiteAssignmentSession>
{
public:
    /// The sites the assets may move to.
    const QList<AssetControlSite>& sites() const { return m_sites; }
    /// The site every asset has, when they share one.
    const std::optional<QString>& currentSiteId() const { return m_currentSiteId; }

    /// Moves every asset of the session to the site.
    QCoro::Task<AssetControlBulkResult> replaceSite(QString siteId);

private:
    friend struct MapSiteAssignment;
    MapSiteAssignmentSession();

    QCoro::Task<AssetControlBulkResult> move(QString siteId);

    QList<AssetControlSite> m_sites;
    std::optional<QString> m_currentSiteId;
};

} // namespace vantorel
