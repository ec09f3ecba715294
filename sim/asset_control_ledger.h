#pragma once

#include "sim/fleet.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <optional>
#include <variant>

namespace vantorel::sim {

/// An asset's lifecycle in asset control.
enum class AssetLifecycle {
    Active,
    ActivationReady,
    Deactivated
};

/// "active", "activation_ready" or "deactivated".
const char* lifecycleWire(AssetLifecycle lifecycle);
/// The lifecycle of a wire name other than "all".
std::optional<AssetLifecycle> lifecycleOfWire(const QString& wire);

/// What asset control holds of one asset beside the fleet: its categories, its allocated site,
/// its texts, its lifecycle and the revision that every change raises.
struct AssetControlRecord
{
    QList<int> categoryIds;
    int siteId = 0; // 0: no site
    int revision = 1;
    AssetLifecycle lifecycle = AssetLifecycle::Active;
    std::optional<QString> reference; // none: the fleet's own
    std::optional<QString> name;
    /// The settings a bulk edit replaced, by field name: true or false, or a choice's value.
    QHash<QString, std::variant<bool, QString>> settings;
};

/// An asset made through asset control: it has no tracker and no place in the moving fleet.
struct CreatedAsset
{
    int id = 0;
    int clientId = 0;
    QString reference;
    QString name;
};

/// An e-mail of statistics the platform was asked to send.
struct StatsEmail
{
    QString path;
    int assetId = 0;
    QString recipient;
    QString tile;
};

/// The features a bootstrap offers.
struct AssetControlFeatures
{
    bool management = true;
    bool sorting = true;
    bool categories = true;
    bool summary = true;
    bool createUntracked = true;
    bool history = true;
    bool bluetoothEnrollment = true;
    bool hierarchyVisibility = true;
    int bulkLimit = 100;
};

/// The asset-control side of the platform: the records of the fleet's assets, the assets made
/// through it, and the switches of older or misbehaving platforms that tests flip.
class AssetControlLedger
{
public:
    explicit AssetControlLedger(Fleet& fleet)
        : m_fleet(fleet)
    { }
    AssetControlLedger(const AssetControlLedger&) = delete;
    AssetControlLedger& operator=(const AssetControlLedger&) = delete;

    Fleet& fleet() const { return m_fleet; }

    /// The record of an asset, made from the fleet on first use.
    AssetControlRecord& record(const FleetAsset& asset);
    /// The record of an asset asset control has read or changed; none before that.
    const AssetControlRecord* find(const FleetAsset& asset) const;
    /// The lifecycle, categories and site without making a record.
    AssetLifecycle lifecycleOf(const FleetAsset& asset) const;
    QList<int> categoriesOf(const FleetAsset& asset) const;
    QString referenceOf(const FleetAsset& asset) const;
    QString nameOf(const FleetAsset& asset) const;
    /// "<asset id>:<revision>": changes with every change of the asset.
    QString revisionText(const FleetAsset& asset);
    /// Raises an asset's revision, as a change made elsewhere would.
    void touch(const FleetAsset& asset);
    /// Marks every stored listing out of date; every change of an asset calls it.
    void changed() { ++m_generation; }
    int generation() const { return m_generation; }

    /// The ids of one listing (filters and order in `key`), kept until the next change.
    const QList<int>* listing(const QString& key) const;
    void keepListing(const QString& key, QList<int> ids);

    CreatedAsset& create(int clientId, const QString& reference, const QString& name);
    CreatedAsset* created(int id);
    /// Every asset made through asset control, oldest first.
    const QList<CreatedAsset>& createdAssets() const { return m_created; }
    /// The record of a created asset.
    AssetControlRecord& createdRecord(int id) { return m_createdRecords[id]; }

    /// A client's account status code ("0" unless set).
    QString clientStatus(int clientId) const { return clientStatuses.value(clientId, QStringLiteral("0")); }

    // ---- switches ------------------------------------------------------------------------
    /// Every switch back to a platform that serves all of asset control, and no e-mails sent;
    /// the records stay.
    void resetSwitches();

    /// 0, or the status (405, 501) with which every asset-control endpoint answers.
    int unavailableStatus = 0;
    AssetControlFeatures features;
    /// The bootstrap's "asset_counts", and every scope's own counts.
    bool bootstrapCounts = true;
    bool scopeCounts = true;
    /// An older platform: any of the three visibility parameters is a 400.
    bool refuseVisibilityQuery = false;
    /// Assets whose calls answer 403 or 404 though the fleet holds them.
    QSet<int> forbiddenAssets;
    QSet<int> missingAssets;
    /// Replies name the account's website user id as a JSON number.
    bool numericUserId = false;
    /// The session of a request to this path ends before its reply (the reply is then 401).
    QString endSessionOn;
    QHash<int, QString> clientStatuses;
    QSet<int> deactivatedCustomers; // by client id: each client has one customer of its id
    QSet<int> deactivatedSites;

    QList<StatsEmail> emails;
    /// Tile replies of these keys are written this many milliseconds late.
    QHash<QString, int> slowStatsTiles;
    /// The query of every statistics tile read, oldest first.
    QList<QUrlQuery> statsTileReads;
    /// The speeding rule's limit in km/h; 0 when the asset has no speeding rule.
    int statsRuleLimit = 80;

private:
    Fleet& m_fleet;
    QHash<int, AssetControlRecord> m_records;
    QHash<int, AssetControlRecord> m_createdRecords;
    QList<CreatedAsset> m_created;
    int m_generation = 0;
    QHash<QString, QList<int>> m_listings;
    int m_listingsGeneration = 0;
};

} // namespace vantorel::sim
