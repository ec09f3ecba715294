#pragma once

#include "asset_control/asset_control_access.h"
#include "asset_control/asset_control_models.h"
#include "core/json.h"
#include "core/one_shot.h"
#include "live_map/client/live_map_api.h"

#include <QCoro/QCoroTask>

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace vantorel {

class LiveMapException;

/// A caller's mistake found before any request (a search too long, a limit out of range): a
/// programming or input error the caller shows or fixes; name() is the argument at fault.
class AssetControlArgumentError : public std::invalid_argument
{
public:
    AssetControlArgumentError(QString name, const QString& message);
    QString name() const { return m_name; }
    QString message() const { return QString::fromUtf8(what()); }

private:
    QString m_name;
};

/// The e-mail form of a statistics tile: where it posts and the values it carries.
struct AssetStatEmail
{
    QString actionPath;
    QMap<QString, QString> fields;
};

/// The platform's two tag enrolment calls as asset control makes them.
struct AssetControlTagCalls
{
    std::function<QCoro::Task<Json>(LiveMapQueryItems query)> options;
    std::function<QCoro::Task<Json>(Json body)> enroll;
};

/// The asset-control client of one verified account: it owns the platform client made for the
/// workspace and the account's website user id, pins the web session it first saw, checks every
/// reply's envelope and echo, and turns every failure into an AssetControlException with a
/// sentence for the user. A request still running when the client goes keeps what it needs
/// alive and fails at its next step.
class NativeAssetControlApi : public AssetControlRepository, public AssetControlQueryRepository
{
public:
    using Visibility = AssetControlHierarchyVisibility;
    /// Whether a hierarchy count run is still wanted.
    using StillCurrent = std::function<bool()>;

    /// `websiteUserId` must be an asset-control identifier.
    NativeAssetControlApi(std::unique_ptr<LiveMapApi> client, QString websiteUserId);
    ~NativeAssetControlApi() override;

    LiveMapApi& client() const { return *m_state->client; }
    const QString& websiteUserId() const { return m_state->websiteUserId; }
    /// Whether the last bootstrap offered the client, customer and site status filters.
    bool supportsHierarchyVisibility() const { return m_state->hierarchySupported; }

    // ---- reads of the workspace ------------------------------------------------------------
    QCoro::Task<AssetControlBootstrap> bootstrap(Visibility visibility = Visibility()) override;
    QCoro::Task<AssetControlSummary> summary(std::optional<QString> category, QString search, AssetControlScope scope,
                                             AssetControlStatus status, Visibility visibility) override;
    QCoro::Task<AssetControlCategories> categories(AssetControlScope scope, AssetControlStatus status,
                                                   Visibility visibility, QString query = {}) override;
    QCoro::Task<AssetControlPage> list(std::optional<QString> cursor, AssetControlScope scope,
                                       AssetControlStatus status, Visibility visibility, int limit = 50,
                                       QString query = {}) override;
    QCoro::Task<AssetControlPage> listFiltered(QString category, std::optional<QString> cursor, QString search,
                                               AssetControlScope scope, QString sort, AssetControlStatus status,
                                               Visibility visibility, int limit = 50) override;
    QCoro::Task<AssetControlDetail> detail(QString assetId, Visibility visibility = Visibility()) override;
    QCoro::Task<> verifyAccount() override;
    /// verifyAccount() under the name the live map's assignment calls.
    QCoro::Task<> verifySession() { return verifyAccount(); }

    // ---- management ------------------------------------------------------------------------
    /// The editor data of one asset.
    QCoro::Task<AssetControlEditorData> loadEditor(QString assetId);
    /// The editor data of a new asset, on `siteId` when given.
    QCoro::Task<AssetControlEditorData> loadNewEditor(std::optional<QString> siteId);
    /// Saves `fields` over the asset at `expectedRevision`; the editor data of the new revision.
    QCoro::Task<AssetControlEditorData> saveEditor(QString assetId, QString expectedRevision, Json fields);
    /// A new asset of "reference", "name" and "category_ids" on `siteId`.
    QCoro::Task<AssetControlDetail> createAsset(Json fields, QString siteId);
    /// What 1 to 100 distinct assets, at these revisions, offer together.
    QCoro::Task<AssetControlBulkOptions> loadBulkOptions(QList<AssetControlRevision> revisions);
    /// One bulk change: "edit" with `fields`, "move" with `siteId`, or "activate",
    /// "deactivate", "activation_ready" with neither.
    QCoro::Task<AssetControlBulkResult> bulkMutate(QList<AssetControlRevision> revisions, QString operation,
                                                   Json fields = Json::object(),
                                                   std::optional<QString> siteId = std::nullopt);

    // ---- history, statistics and tags ------------------------------------------------------
    /// The checked reply of an asset's "changes" or "device-log" page.
    QCoro::Task<Json> readHistoryJson(QString assetId, QString section, LiveMapQueryItems query);
    /// The statistics tiles page of an asset, as HTML.
    QCoro::Task<QString> readStatsTiles(QString assetId);
    /// One statistics tile; `options` pass through the tile option filter.
    QCoro::Task<QString> readStatsTile(QString assetId, QString key, QMap<QString, QString> options);
    /// Sends a tile's e-mail form; the form must post to one of the two statistics e-mail pages.
    QCoro::Task<QString> emailStatsReport(QString assetId, AssetStatEmail email);
    /// Tag enrolment under this client's session, in the context "asset_control": the two calls
    /// keep what they need of the client, so they outlive it and fail once it is closed. The
    /// enrolment screens take them as `BeaconEnrollmentApi::forAssetControl`.
    AssetControlTagCalls tagEnrollment();

    void close() override;
    bool isClosed() const;

    /// The pages a statistics e-mail form may post to.
    static const QStringList& statsEmailPaths();
    /// The tile options a request takes: "window", "from", "to", "limit", "limit_source" and
    /// "refresh" where each has its form; the others are dropped.
    static QMap<QString, QString> statsOptions(const QMap<QString, QString>& options);

private:
    struct State
    {
        std::shared_ptr<LiveMapApi> client;
        QString websiteUserId;
        std::optional<QString> session;
        QString csrf;
        std::optional<OneShot<AssetControlBootstrap>> pendingBootstrap;
        bool hierarchySupported = false;
    };
    using StatePtr = std::shared_ptr<State>;

    /// How the call wrapper words a failure.
    struct Call
    {
        bool endpointLevel = false;
        bool write = false;
        QString notFound;
    };

    template <typename T>
    static QCoro::Task<T> guarded(StatePtr state, Call call, std::function<QCoro::Task<T>()> work);
    static QCoro::Task<> verify(StatePtr state);
    static AssetControlException translate(const LiveMapException& error, const Call& call);
    static void checkEnvelope(const State& state, const Json& reply);
    static QCoro::Task<Json> getChecked(StatePtr state, QString path, LiveMapQueryItems query);
    static QCoro::Task<Json> postChecked(StatePtr state, QString path, Json body);
    /// The body of a hierarchy read, asked once more without the filter where an older
    /// platform refuses it; hierarchyRead() decodes and checks it.
    static QCoro::Task<QByteArray> hierarchyBody(StatePtr state, QString path, Visibility visibility, bool bootstrap,
                                                 LiveMapQueryItems query);
    /// The envelope and the filter's echo of a hierarchy reply (null: no object).
    static void checkHierarchyReply(const State& state, const Json& reply, const Visibility& visibility,
                                    bool bootstrap);
    static QCoro::Task<Json> hierarchyRead(StatePtr state, QString path, Visibility visibility, bool bootstrap,
                                           LiveMapQueryItems query);
    /// A hierarchy reply read from its text by `read` (a model's fromJsonText), its envelope
    /// checked first and then handed to `envelope`; a fault of JSON fails as hierarchyRead() fails.
    template <typename Model, typename Read>
    static Model readHierarchyText(const State& state, const QByteArray& body, const Visibility& visibility,
                                   bool bootstrap, Read read, const std::function<void(const Json&)>& envelope = {});
    static QCoro::Task<AssetControlBootstrap> readBootstrap(StatePtr state, Visibility visibility);
    static QCoro::Task<AssetControlBootstrap> sharedBootstrap(StatePtr state);
    static QCoro::Task<QString> managementCsrf(StatePtr state);
    /// A page of assets under the call wrapper, held against the request by `check`.
    static QCoro::Task<AssetControlPage> readPage(StatePtr state, LiveMapQueryItems query, Visibility visibility,
                                                  std::function<void(const AssetControlPage&)> check);
    static QCoro::Task<QString> postStatsEmail(StatePtr state, QString assetId, AssetStatEmail email);

    StatePtr m_state;
};

/// Adds up the asset counts of every hierarchy node and status over the pages of the whole
/// fleet (every status, by reference), each asset once. Throws AssetControlFormatError for a
/// page that is not one of those, a cursor met before, or totals the last page does not confirm.
class AssetControlHierarchyTally
{
public:
    /// Every node starts at zero for every status, and the whole fleet under "all".
    explicit AssetControlHierarchyTally(const QList<AssetControlScope>& scopes);
    AssetControlHierarchyTally(const AssetControlHierarchyTally&) = delete;
    AssetControlHierarchyTally& operator=(const AssetControlHierarchyTally&) = delete;

    void add(const AssetControlPage& page);
    /// The cursor of the page to read next; none once the last page was added.
    const std::optional<QString>& next() const { return m_next; }
    AssetControlHierarchyCounts finish() const;

private:
    using Counts = std::array<qint64, 4>; // by AssetControlStatus

    static void count(Counts* counts, AssetControlStatus status);

    QHash<QString, Counts> m_counts; // by scope key
    // The nodes by their id alone, so that a row's ids find their counts without a key made.
    QHash<QString, Counts*> m_clients;
    QHash<QString, Counts*> m_customers;
    QHash<QString, Counts*> m_sites;
    Counts* m_all = nullptr;
    QSet<QString> m_counted;
    QSet<QString> m_cursors;
    std::optional<QString> m_next;
    AssetControlStatusCounts m_lastCounts;
};

/// The asset counts of every hierarchy node and status: the bootstrap's own when it carries them
/// for every node, else counted over every page of the fleet. Fails with "The asset hierarchy
/// changed. Refresh to update counts." once `stillCurrent` says no, and with a format error when
/// the pages do not add up.
QCoro::Task<AssetControlHierarchyCounts>
loadAssetControlHierarchyCounts(NativeAssetControlApi& client, AssetControlBootstrap bootstrap,
                                NativeAssetControlApi::StillCurrent stillCurrent,
                                AssetControlHierarchyVisibility visibility);

} // namespace vantorel
