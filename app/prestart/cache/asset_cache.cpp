/*
 * Keeps the platform's last snapshot in local SQLite tables and answers the pre-start screens'
 * questions from them. The public methods hand a job to the database's worker and await its
 * result; the jobs use the functions in asset_cache_work, which turn snapshot structs into rows
 * and rows into values. An import empties the snapshot tables, refills them and updates the single
 * sync_meta row in one transaction, so the rows and their entity tag change together. Serials are
 * normalised when written and again when looked up by code, so both sides must keep the same form.
 */
#include "prestart/cache/asset_cache.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace vantorel {

namespace asset_cache_work {

// Children before the rows they point to; sync_meta is not among them.
constexpr const char* snapshotTables[] = {
    "DELETE FROM \"cached_serials\"",           "DELETE FROM \"cached_tracker_serials\"",
    "DELETE FROM \"cached_asset_guides\"",      "DELETE FROM \"cached_asset_qualifications\"",
    "DELETE FROM \"cached_questions\"",         "DELETE FROM \"cached_documents\"",
    "DELETE FROM \"cached_sub_qualifications\"", "DELETE FROM \"cached_held_qualifications\"",
    "DELETE FROM \"cached_induction_requirements\"", "DELETE FROM \"cached_assets\"",
    "DELETE FROM \"cached_guides\"",            "DELETE FROM \"cached_qualifications\"",
    "DELETE FROM \"cached_inductions\"",        "DELETE FROM \"cached_observers\"",
};

// A macro so that each SELECT is one literal, joined by the compiler.
#define VN_CACHED_ASSET_COLUMNS \
    "\"id\", \"reference\", \"name\", \"image_url\", \"site\", \"customer\", \"client\", " \
    "\"include_linked_qualifications\", \"offline_eligible\", \"pre_start_status\", \"hour_meter\", \"meters\", " \
    "\"site_id\", \"customer_id\", \"client_id\""

// Reads by position: 0 to 14 follow VN_CACHED_ASSET_COLUMNS, so a column added in the middle of
// that list shifts the numbers here. The statement must already stand on a row, that is, next()
// has returned true. Columns count from 0 and bound parameters from 1, which is why hour_meter is
// 10 here and ?11 in the insert.
CachedAsset assetFrom(const CacheStatement& row, CacheTextPool& pool)
{
    CachedAsset asset;
    asset.id = row.integer(0);
    asset.reference = row.text(1);
    asset.name = row.text(2);
    asset.imageUrl = row.optionalText(3);
    // A fleet has few sites, customers, clients and statuses: one string each for all its rows.
    asset.site = row.optionalText(4, pool);
    asset.customer = row.optionalText(5, pool);
    asset.client = row.optionalText(6, pool);
    asset.includeLinkedQualifications = row.flag(7);
    asset.offlineEligible = row.flag(8);
    asset.preStartStatus = row.optionalText(9, pool);
    asset.hourMeter = row.optionalReal(10);
    asset.meters = row.optionalInteger(11);
    asset.siteId = row.optionalInteger(12);
    asset.customerId = row.optionalInteger(13);
    asset.clientId = row.optionalInteger(14);
    return asset;
}

// Gives nullopt when the cache has no asset with this id. It works on the connection of a running
// job, so a job can combine it with other reads.
std::optional<CachedAsset> readAsset(CacheConnection& db, qint64 id)
{
    CacheStatement row = db.statement("SELECT " VN_CACHED_ASSET_COLUMNS " FROM \"cached_assets\" WHERE \"id\" = ?1");
    row.bind(1, id);
    if (!row.next())
        return std::nullopt;
    // A single row has nothing to share; the pool is here because assetFrom needs one.
    CacheTextPool pool;
    return assetFrom(row, pool);
}

/// Whether `text` has a unit that UTF-16 order and code point order place differently.
bool hasHighUnits(QStringView text)
{
    // Below 0xD800 both orders agree. Text with U+E000 to U+FFFF but no surrogates is flagged too,
    // because it can meet a surrogate in the other string.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0xD800; });
}

/// The order SQLite gives text by default: its UTF-8 bytes, which is code point order. UTF-16
/// code units sort in that order too, except that surrogates (characters past U+FFFF) must
/// come after U+E000 to U+FFFF; only texts with such units need the slow walk.
int codePointCompare(QStringView a, bool aHigh, QStringView b, bool bHigh)
{
    // One flagged side cannot go wrong: where the texts first differ, the unflagged side has a
    // unit below 0xD800, which is the lower one in both orders.
    if (!aHigh || !bHigh)
        return a.compare(b);
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x == y)
            continue;
        // Swaps the two upper blocks: E000 to FFFF move down to D800 to F7FF, and surrogates move
        // up to F800 to FFFF. Take U+FF21 against U+1F600, whose first unit is D83D: the plain
        // units would put FF21 last, but mapped they are F721 and F83D, so U+FF21 comes first, as
        // its code point does.
        if (x >= 0xD800 && y >= 0xD800) {
            x = char16_t(x >= 0xE000 ? x - 0x800 : x + 0x2000);
            y = char16_t(y >= 0xE000 ? y - 0x800 : y + 0x2000);
        }
        return x < y ? -1 : 1;
    }
    // The common part is equal, so the shorter text comes first, as AB does before ABC.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

/// Every row of `rows` (the asset columns) as values, ordered by reference and then id. Sorted
/// here rather than by SQLite, whose sorter would copy every column of every row first.
QList<CachedAsset> assetsByReference(CacheStatement& rows)
{
    QList<CachedAsset> found;
    CacheTextPool pool;
    while (rows.next())
        found.append(assetFrom(rows, pool));
    // These small keys are sorted in place of the assets. reference is a view into found, so found
    // must not change until the sort is done. high is worked out once per text, not once per
    // comparison.
    struct SortKey
    {
        QStringView reference;
        bool high;
        qint64 id;
        qsizetype row;
    };
    std::vector<SortKey> order;
    order.reserve(std::size_t(found.size()));
    for (qsizetype i = 0; i < found.size(); ++i) {
        // Const access cannot detach the list, so the views taken from it keep pointing at the
        // strings held in found.
        const CachedAsset& asset = std::as_const(found)[i];
        order.push_back({asset.reference, hasHighUnits(asset.reference), asset.id, i});
    }
    std::sort(order.begin(), order.end(), [](const SortKey& a, const SortKey& b) {
        const int byReference = codePointCompare(a.reference, a.high, b.reference, b.high);
        // std::sort does not keep the order of equal elements, so assets that share a reference
        // need the id to get a fixed place.
        return byReference != 0 ? byReference < 0 : a.id < b.id;
    });
    QList<CachedAsset> sorted;
    sorted.reserve(found.size());
    // The views in the keys are no longer read from here on, so the assets may be moved out.
    // key.row is the place an asset had before the sort: with references B, A, C as read, the rows
    // are taken in the order 1, 0, 2.
    for (const SortKey& key : order)
        sorted.append(std::move(found[key.row]));
    return sorted;
}

/// Ids as one bound JSON list, read back by json_each: no SQL is ever built from values.
QString idList(const QSet<qint64>& ids)
{
    QStringList texts;
    texts.reserve(ids.size());
    for (const qint64 id : ids)
        texts.append(QString::number(id));
    // The set has no fixed order, so ids 7 and 12 may give [7,12] or [12,7]; the IN test that
    // reads the list does not depend on it. An empty set gives [].
    return QLatin1Char('[') + texts.join(QLatin1Char(',')) + QLatin1Char(']');
}

/// The statements an asset and a checklist are written with, prepared once for a whole import.
struct AssetWriters
{
    // The parameter numbers belong to the bind calls in writeAssetLinks, writeAsset and writeGuide
    // and must change with them. On a key that is already there, OR REPLACE lets the later row win
    // and OR IGNORE keeps the first; either way an entry repeated in a snapshot does not abort the
    // import.
    explicit AssetWriters(CacheConnection& db)
        : asset(db.statement(
            "INSERT OR REPLACE INTO \"cached_assets\" (\"id\", \"reference\", \"name\", \"image_url\", \"site\", "
            "\"customer\", \"client\", \"include_linked_qualifications\", \"offline_eligible\", "
            "\"pre_start_status\", \"hour_meter\", \"meters\", \"site_id\", \"customer_id\", \"client_id\") "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)"))
        , serial(db.statement("INSERT OR REPLACE INTO \"cached_serials\" (\"serial\", \"asset_id\") VALUES (?1, ?2)"))
        , trackerSerial(
              db.statement("INSERT OR REPLACE INTO \"cached_tracker_serials\" (\"serial\", \"asset_id\") VALUES (?1, ?2)"))
        , assetGuide(
              db.statement("INSERT OR IGNORE INTO \"cached_asset_guides\" (\"asset_id\", \"guide_id\") VALUES (?1, ?2)"))
        , assetQualification(db.statement("INSERT OR IGNORE INTO \"cached_asset_qualifications\" (\"asset_id\", "
                                          "\"qualification_id\") VALUES (?1, ?2)"))
        , guide(db.statement(
              "INSERT OR REPLACE INTO \"cached_guides\" (\"id\", \"name\", \"signature_required\", "
              "\"nominate_observer\", \"randomise_questions\", \"allow_hours_update\", \"require_hours_update\", "
              "\"require_kilometers_update\", \"meter_type_to_update_kms\", \"is_on_hire_checklist\") "
              "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)"))
        , question(db.statement(
              "INSERT OR REPLACE INTO \"cached_questions\" (\"id\", \"guide_id\", \"order\", \"title\", "
              "\"context\", \"image_url\", \"required_to_be_yes\", \"no_still_operates\", "
              "\"image_required_for_yes_response\", \"generate_work_order_on_failure\", \"updated_at\") "
              "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)"))
        , document(db.statement("INSERT OR REPLACE INTO \"cached_documents\" (\"id\", \"guide_id\", \"title\", "
                                "\"context\", \"url\", \"required_to_be_yes\") VALUES (?1, ?2, ?3, ?4, ?5, ?6)"))
    { }

    CacheStatement asset;
    CacheStatement serial;
    CacheStatement trackerSerial;
    CacheStatement assetGuide;
    CacheStatement assetQualification;
    CacheStatement guide;
    CacheStatement question;
    CacheStatement document;
};

/// One (value, asset id) row per value of an asset's list.
template <typename Value>
void writeAssetLinks(CacheStatement& insert, qint64 assetId, const QList<Value>& values)
{
    for (const Value& value : values) {
        // The value type decides both the column order and the treatment. Text is taken as a
        // serial, normalised and bound before the asset id; a number is a linked id and is bound
        // after it. A list of strings that are not serials would be normalised too, so it needs
        // its own writer.
        if constexpr (std::is_same_v<Value, QString>)
            insert.reset().bind(1, AssetCache::normaliseSerial(value)).bind(2, assetId).run();
        else
            insert.reset().bind(1, assetId).bind(2, value).run();
    }
}

// Writes the asset's row and then its four lists. It adds and replaces but removes no link that
// has dropped off a list, so the old rows must be gone first: writeSnapshot empties the whole
// tables, upsertAsset deletes the rows of this one asset.
void writeAsset(AssetWriters& writers, const SnapshotAsset& asset)
{
    // reset() makes the shared statement ready for another run. All 15 parameters are bound again
    // on each call, so no value of the asset before carries over.
    writers.asset.reset()
        .bind(1, asset.id)
        .bind(2, asset.reference)
        .bind(3, asset.name)
        .bind(4, asset.imageUrl)
        .bind(5, asset.siteName)
        .bind(6, asset.customerName)
        .bind(7, asset.client)
        .bind(8, asset.includeLinkedQualifications)
        .bind(9, asset.offlineEligible)
        .bind(10, asset.preStartStatus)
        .bind(11, asset.hourMeter)
        .bind(12, asset.meters)
        .bind(13, asset.siteId)
        .bind(14, asset.customerId)
        .bind(15, asset.clientId)
        .run();
    writeAssetLinks(writers.serial, asset.id, asset.serials);
    writeAssetLinks(writers.trackerSerial, asset.id, asset.trackerSerials);
    writeAssetLinks(writers.assetGuide, asset.id, asset.guideIds);
    writeAssetLinks(writers.assetQualification, asset.id, asset.qualificationIds);
}

// Questions and documents take their guide_id from the guide they are nested in. As with
// writeAsset, nothing is removed here: a question the platform has dropped stays cached unless the
// caller deleted that guide's rows beforehand.
void writeGuide(AssetWriters& writers, const SnapshotGuide& guide)
{
    // The snapshot's title is stored in the name column, which guide() reads back.
    writers.guide.reset()
        .bind(1, guide.id)
        .bind(2, guide.title)
        .bind(3, guide.signatureRequired)
        .bind(4, guide.nominateObserver)
        .bind(5, guide.randomiseQuestions)
        .bind(6, guide.allowHoursUpdate)
        .bind(7, guide.requireHoursUpdate)
        .bind(8, guide.requireKilometersUpdate)
        .bind(9, guide.meterTypeToUpdateKms)
        .bind(10, guide.isOnHireChecklist)
        .run();
    for (const SnapshotQuestion& question : guide.questions) {
        writers.question.reset()
            .bind(1, question.id)
            .bind(2, guide.id)
            .bind(3, question.order)
            .bind(4, question.title)
            .bind(5, question.context)
            .bind(6, question.imageUrl)
            .bind(7, question.requiredToBeYes)
            .bind(8, question.noStillOperates)
            .bind(9, question.imageRequiredForYesResponse)
            .bind(10, question.generateWorkOrderOnFailure)
            .bind(11, question.updatedAt)
            .run();
    }
    for (const SnapshotDocument& document : guide.documents) {
        writers.document.reset()
            .bind(1, document.id)
            .bind(2, guide.id)
            .bind(3, document.title)
            .bind(4, document.context)
            .bind(5, document.url)
            .bind(6, document.requiredToBeYes)
            .run();
    }
}

/// One entry per operator and qualification. A ticket without expiry never runs out, so it
/// wins over any dated one; between dated ones the later expiry wins.
QList<SnapshotHeldQualification> reduceHeld(const QList<SnapshotHeldQualification>& held)
{
    QList<SnapshotHeldQualification> kept;
    // Maps a pair to its place in kept. The places stay valid because kept only grows, and a
    // better entry overwrites the old one where it stands, so the result keeps the order of first
    // appearance.
    QHash<QPair<qint64, qint64>, qsizetype> index;
    for (const SnapshotHeldQualification& entry : held) {
        const QPair<qint64, qint64> pair(entry.websiteUserId, entry.qualificationId);
        const auto found = index.constFind(pair);
        if (found == index.constEnd()) {
            index.insert(pair, kept.size());
            kept.append(entry);
            continue;
        }
        SnapshotHeldQualification& current = kept[*found];
        // With expiries 1 March, 1 June, none and 1 May for one pair, June replaces March, the
        // undated entry replaces June, and May is passed over because current.expiry is empty by
        // then. Between equal dates the first entry stays.
        if (current.expiry && (!entry.expiry || *entry.expiry > *current.expiry))
            current = entry;
    }
    return kept;
}

// Replaces the whole cached snapshot. It has to run inside a transaction, as it does in
// applySnapshot: the tables are empty for part of the time, and after a failed insert the old rows
// and the old sync_meta must both come back.
void writeSnapshot(CacheConnection& db, const SyncSnapshot& snapshot, const std::optional<QString>& etag,
                   const QDateTime& syncedAt)
{
    for (const char* sql : snapshotTables)
        db.statement(sql).run();
    AssetWriters writers(db);
    for (const SnapshotAsset& asset : snapshot.assets)
        writeAsset(writers, asset);
    for (const SnapshotGuide& guide : snapshot.guides)
        writeGuide(writers, guide);
    for (const SnapshotQualification& qualification : snapshot.qualifications) {
        db.statement("INSERT INTO \"cached_qualifications\" (\"id\", \"name\") VALUES (?1, ?2)")
            .bind(1, qualification.id)
            .bind(2, qualification.name)
            .run();
        // Merges both lists without repeats, in the order of the snapshot. For sub ids 4, 5, 4 and
        // direct ids 5, 9 the result is 4, 5, 9: a direct id that the full list lacks is added, so
        // no direct link is lost.
        QList<qint64> subs;
        QSet<qint64> seen;
        for (const qint64 id : qualification.subQualificationIds) {
            if (!seen.contains(id)) {
                seen.insert(id);
                subs.append(id);
            }
        }
        QSet<qint64> direct;
        if (qualification.directSubQualificationIds) {
            for (const qint64 id : *qualification.directSubQualificationIds) {
                direct.insert(id);
                if (!seen.contains(id)) {
                    seen.insert(id);
                    subs.append(id);
                }
            }
        }
        for (const qint64 id : subs) {
            CacheStatement row = db.statement("INSERT OR IGNORE INTO \"cached_sub_qualifications\" "
                                              "(\"qualification_id\", \"sub_qualification_id\", \"direct\") "
                                              "VALUES (?1, ?2, ?3)");
            row.bind(1, qualification.id).bind(2, id);
            // The column has three states: true or false when the snapshot lists direct ids, null
            // when it gives no such list. With subs 4, 5, 9 and direct ids 5, 9, the row for 4
            // gets false and the others true. readQualificationContext treats null differently
            // from false, so the two must not be merged.
            if (qualification.directSubQualificationIds)
                row.bind(3, direct.contains(id));
            else
                row.bindNull(3);
            row.run();
        }
    }
    // Duplicates are settled by expiry before writing. OR REPLACE alone would let the last entry
    // win, even one that runs out sooner.
    for (const SnapshotHeldQualification& held : reduceHeld(snapshot.heldQualifications)) {
        db.statement("INSERT OR REPLACE INTO \"cached_held_qualifications\" (\"website_user_id\", "
                     "\"qualification_id\", \"expiry\") VALUES (?1, ?2, ?3)")
            .bind(1, held.websiteUserId)
            .bind(2, held.qualificationId)
            .bind(3, held.expiry)
            .run();
    }
    for (const SnapshotObserver& observer : snapshot.observers) {
        db.statement("INSERT INTO \"cached_observers\" (\"id\", \"name\") VALUES (?1, ?2)")
            .bind(1, observer.id)
            .bind(2, observer.fullName)
            .run();
    }
    for (const SnapshotInduction& induction : snapshot.inductions) {
        db.statement("INSERT OR REPLACE INTO \"cached_inductions\" (\"id\", \"name\") VALUES (?1, ?2)")
            .bind(1, induction.id)
            .bind(2, induction.name)
            .run();
    }
    for (const SnapshotInductionRequirement& requirement : snapshot.inductionRequirements) {
        // One requirement fans out into a row per place. Assets 3 and 4 with site 8 give three
        // rows, two at asset level and one at site level, all with the same induction and
        // next_due. A requirement whose four lists are empty leaves no row.
        const std::pair<InductionLevel, const QList<qint64>*> levels[] = {
            {InductionLevel::asset, &requirement.assetIds},
            {InductionLevel::site, &requirement.siteIds},
            {InductionLevel::customer, &requirement.customerIds},
            {InductionLevel::client, &requirement.clientIds},
        };
        for (const auto& [level, places] : levels) {
            // The level is stored as text, and inductionsDueFor turns it back with
            // inductionLevelFromName. A name that function does not know makes the cached row be
            // skipped, so the two functions must change together.
            const QString name = inductionLevelName(level);
            for (const qint64 place : *places) {
                db.statement("INSERT OR REPLACE INTO \"cached_induction_requirements\" (\"website_user_id\", "
                             "\"induction_id\", \"level\", \"place_id\", \"next_due\") VALUES (?1, ?2, ?3, ?4, ?5)")
                    .bind(1, requirement.websiteUserId)
                    .bind(2, requirement.inductionId)
                    .bind(3, name)
                    .bind(4, place)
                    .bind(5, requirement.nextDue)
                    .run();
            }
        }
    }
    // Id 0 is the one row of sync_meta: the insert creates it the first time, and the conflict
    // branch overwrites it afterwards. etag and server_time must describe the rows written above,
    // because SyncService may send that etag with its next request, and a 304 then leaves these
    // rows in use.
    db.statement("INSERT INTO \"sync_meta\" (\"id\", \"server_time\", \"etag\", \"last_sync_at\", "
                 "\"stale_sync_warning_days\", \"website_user_id\", \"kiosk_asset_named\", \"kiosk_asset_id\") "
                 "VALUES (0, ?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT (\"id\") DO UPDATE SET "
                 "\"server_time\" = \"excluded\".\"server_time\", \"etag\" = \"excluded\".\"etag\", "
                 "\"last_sync_at\" = \"excluded\".\"last_sync_at\", "
                 "\"stale_sync_warning_days\" = \"excluded\".\"stale_sync_warning_days\", "
                 "\"website_user_id\" = \"excluded\".\"website_user_id\", "
                 "\"kiosk_asset_named\" = \"excluded\".\"kiosk_asset_named\", "
                 "\"kiosk_asset_id\" = \"excluded\".\"kiosk_asset_id\"")
        .bind(1, snapshot.serverTime)
        .bind(2, etag)
        .bind(3, syncedAt)
        .bind(4, snapshot.staleSyncWarningDays)
        .bind(5, snapshot.websiteUserId)
        .bind(6, snapshot.kioskAssetNamed)
        .bind(7, snapshot.kioskAssetId)
        .run();
}

/// A whole snapshot changes far more pages than SQLite keeps by default (2 MB); with too few it
/// writes changed pages out early, syncing the journal each time, in the middle of the import.
/// The import alone gets room for them, and the connection's own size comes back after it.
class RoomForAnImport
{
public:
    explicit RoomForAnImport(CacheConnection& db)
        : m_db(db)
    {
        CacheStatement size = db.statement("PRAGMA cache_size");
        m_previous = size.next() ? size.integer(0) : -2000;
        size.reset();
        db.execute("PRAGMA cache_size = -65536");
    }
    ~RoomForAnImport()
    {
        // The destructor may run while a failed import is already unwinding. An exception that
        // left it would end the program, so it is swallowed here.
        try {
            m_db.execute(QByteArray("PRAGMA cache_size = " + QByteArray::number(m_previous)).constData());
        } catch (...) {
            // Only the page cache's size: the next import sets it again.
        }
    }
    // A copy would put the old size back a second time, possibly in the middle of the import.
    RoomForAnImport(const RoomForAnImport&) = delete;
    RoomForAnImport& operator=(const RoomForAnImport&) = delete;

private:
    CacheConnection& m_db;
    qint64 m_previous = -2000;
};

// nullopt means that no snapshot has been applied since the cache was created or cleared, as
// writeSnapshot is what creates the row.
std::optional<SyncMetaRow> readMeta(CacheConnection& db)
{
    CacheStatement row = db.statement(
        "SELECT \"id\", \"server_time\", \"etag\", \"last_sync_at\", \"stale_sync_warning_days\", "
        "\"website_user_id\", \"kiosk_asset_named\", \"kiosk_asset_id\" FROM \"sync_meta\" WHERE \"id\" = 0");
    if (!row.next())
        return std::nullopt;
    SyncMetaRow meta;
    meta.id = row.integer(0);
    meta.serverTime = row.optionalText(1);
    meta.etag = row.optionalText(2);
    meta.lastSyncAt = row.optionalTime(3);
    meta.staleSyncWarningDays = row.integer(4);
    meta.websiteUserId = row.optionalInteger(5);
    meta.kioskAssetNamed = row.flag(6);
    meta.kioskAssetId = row.optionalInteger(7);
    return meta;
}

// Gathers the input for the qualification gate: the asset's required ids, the sub-qualifications
// of all qualifications, and what one person holds. An asset that is not cached does not fail; it
// gives includeLinkedQualifications as false.
QualificationContext readQualificationContext(CacheConnection& db, qint64 assetId,
                                              std::optional<qint64> websiteUserId)
{
    QualificationContext context;
    const std::optional<CachedAsset> asset = readAsset(db, assetId);
    CacheStatement required = db.statement(
        "SELECT \"qualification_id\" FROM \"cached_asset_qualifications\" WHERE \"asset_id\" = ?1");
    required.bind(1, assetId);
    while (required.next())
        context.requiredQualificationIds.append(required.integer(0));
    QSet<qint64> undecided;
    CacheStatement subs = db.statement(
        "SELECT \"qualification_id\", \"sub_qualification_id\", \"direct\" FROM \"cached_sub_qualifications\"");
    while (subs.next()) {
        const qint64 qualification = subs.integer(0);
        const qint64 sub = subs.integer(1);
        const std::optional<bool> direct = subs.optionalFlag(2);
        context.subQualifications[qualification].append(sub);
        // operator[] creates the entry even if this sub is not direct, and that matters. An empty
        // list says that none is direct; a missing entry says that the platform did not tell. Rows
        // (1, 4, false) and (2, 6, null) end as an empty list for 1 and no entry for 2.
        QList<qint64>& directs = context.directSubQualifications[qualification];
        if (direct == true)
            directs.append(sub);
        // Tests whether the flag is present, not its value: a stored false does not get here.
        if (!direct)
            undecided.insert(qualification);
    }
    // Done after the loop, because a later row of the same qualification would create the entry
    // again.
    for (const qint64 qualification : undecided)
        context.directSubQualifications.remove(qualification);
    // held is assigned only for a known person. Someone without any ticket gets an empty list,
    // while without a person the field keeps its initial value.
    if (websiteUserId) {
        QList<HeldQualification> held;
        CacheStatement rows = db.statement("SELECT \"qualification_id\", \"expiry\" FROM "
                                           "\"cached_held_qualifications\" WHERE \"website_user_id\" = ?1");
        rows.bind(1, *websiteUserId);
        while (rows.next())
            held.append(HeldQualification{rows.integer(0), rows.optionalTime(1)});
        context.held = std::move(held);
    }
    context.includeLinkedQualifications = asset && asset->includeLinkedQualifications;
    return context;
}

// The statement must select the id first and the name second. A cached row without a name gives an
// entry with nullopt, which stays distinct from an id that has no entry.
QHash<qint64, std::optional<QString>> readNames(CacheConnection& db, const char* sql)
{
    QHash<qint64, std::optional<QString>> names;
    CacheStatement rows = db.statement(sql);
    while (rows.next())
        names.insert(rows.integer(0), rows.optionalText(1));
    return names;
}

} // namespace asset_cache_work

AssetCache::AssetCache(CacheDatabase& database, const Clock& clock)
    : m_db(database)
    , m_clock(clock)
{ }

// Upper case, with no white space anywhere: " vq x-12 " becomes "VQX-12", and other signs such as
// the dash stay. The writers and assetBySerial both go through here. Rows already cached keep the
// form they were written in, so after a change here they match again only once they are rewritten.
QString AssetCache::normaliseSerial(const QString& serial)
{
    QString normal;
    const QString upper = serial.trimmed().toUpper();
    normal.reserve(upper.size());
    for (const QChar c : upper) {
        if (!c.isSpace())
            normal.append(c);
    }
    return normal;
}

// ---- writing ----

QCoro::Task<bool> AssetCache::applySnapshot(SyncSnapshot snapshot, std::optional<QString> etag,
                                            std::function<bool()> stillCurrent, QDateTime syncedAt)
{
    // Only the job holds the snapshot, so it is freed on the cache's thread, not on this one.
    auto job = m_db.run<bool>([shared = std::make_shared<const SyncSnapshot>(std::move(snapshot)), etag,
                               stillCurrent, syncedAt](CacheConnection& db) {
        // Declared before the transaction so that it is destroyed after it: the larger page cache
        // covers the commit too, and the old size comes back whether the import commits, is
        // refused or throws.
        const asset_cache_work::RoomForAnImport room(db);
        return db.transaction([&] {
            // Asked once the transaction has the file to itself: a run that stopped being
            // current before this writes nothing.
            if (!stillCurrent || !stillCurrent())
                return false;
            asset_cache_work::writeSnapshot(db, *shared, etag, syncedAt);
            return true;
        });
    });
    // False means that stillCurrent was empty or said no, and the former snapshot is still in
    // place; SyncService reports that as superseded.
    co_return co_await job;
}

// Renews one asset and the checklists given with it, leaving sync_meta alone: its entity tag goes
// on naming the last whole snapshot. A guide id in the asset's list is linked even if that guide
// is not in guides; the guide's own cached rows then stay as they are.
QCoro::Task<> AssetCache::upsertAsset(SnapshotAsset asset, QList<SnapshotGuide> guides)
{
    auto job = m_db.run<bool>([asset, guides](CacheConnection& db) {
        db.transaction([&] {
            // The old rows go first because the writers do not remove what has dropped off a list.
            // If question 12 has left guide 3, it would otherwise remain part of the cached
            // checklist.
            for (const char* sql :
                 {"DELETE FROM \"cached_serials\" WHERE \"asset_id\" = ?1",
                  "DELETE FROM \"cached_tracker_serials\" WHERE \"asset_id\" = ?1",
                  "DELETE FROM \"cached_asset_guides\" WHERE \"asset_id\" = ?1",
                  "DELETE FROM \"cached_asset_qualifications\" WHERE \"asset_id\" = ?1"})
                db.statement(sql).bind(1, asset.id).run();
            for (const SnapshotGuide& guide : guides) {
                db.statement("DELETE FROM \"cached_questions\" WHERE \"guide_id\" = ?1").bind(1, guide.id).run();
                db.statement("DELETE FROM \"cached_documents\" WHERE \"guide_id\" = ?1").bind(1, guide.id).run();
            }
            asset_cache_work::AssetWriters writers(db);
            asset_cache_work::writeAsset(writers, asset);
            for (const SnapshotGuide& guide : guides)
                asset_cache_work::writeGuide(writers, guide);
        });
        // The value carries no answer; the caller just waits for the job to end.
        return true;
    });
    co_await job;
}

QCoro::Task<std::optional<SyncMetaRow>> AssetCache::meta()
{
    auto job = m_db.run<std::optional<SyncMetaRow>>([](CacheConnection& db) { return asset_cache_work::readMeta(db); });
    co_return co_await job;
}

QCoro::Task<> AssetCache::recordUnchangedSync(QDateTime syncedAt)
{
    auto job = m_db.run<bool>([syncedAt](CacheConnection& db) {
        // Only the time moves: after a 304 the etag and server_time still describe the cached
        // rows. Without row 0 the update matches nothing and creates nothing, so the cache goes on
        // counting as never synced.
        db.statement("UPDATE \"sync_meta\" SET \"last_sync_at\" = ?1 WHERE \"id\" = 0").bind(1, syncedAt).run();
        return true;
    });
    co_await job;
}

QCoro::Task<bool> AssetCache::isSyncStale()
{
    const QDateTime now = m_clock.now().toLocalTime();
    auto read = meta();
    const std::optional<SyncMetaRow> row = co_await read;
    // Without a recorded sync the cache is stale whatever the limit is.
    if (!row || !row->lastSyncAt)
        co_return true;
    // This is elapsed time, not a difference of calendar dates, so a change to or from summer time
    // does not shift it.
    const qint64 elapsedMs = row->lastSyncAt->msecsTo(now);
    // Whole days, any fraction dropped.
    const qint64 days = elapsedMs / 86'400'000;
    // With a limit of 7, a sync 6 days and 23 hours old counts as 6 days and is not stale; at
    // exactly 168 hours it counts as 7 and is. A last sync in the future gives zero or a negative
    // count, which stays below any positive limit.
    co_return days >= row->staleSyncWarningDays;
}

QCoro::Task<> AssetCache::clear()
{
    auto job = m_db.run<bool>([](CacheConnection& db) {
        // sync_meta must go together with the rows. If it stayed, its etag could earn a 304 and
        // the empty cache would pass for an up-to-date one; without it SyncService sends no etag
        // and asks for a full snapshot.
        db.transaction([&] {
            for (const char* sql : asset_cache_work::snapshotTables)
                db.statement(sql).run();
            db.statement("DELETE FROM \"sync_meta\"").run();
        });
        return true;
    });
    co_await job;
}

// ---- reading ----

QCoro::Task<QList<CachedAsset>> AssetCache::searchAssets(QString text)
{
    const QString needle = text.trimmed().toLower();
    auto job = m_db.run<QList<CachedAsset>>([needle](CacheConnection& db) {
        // Blank text lists the whole fleet, in the same order as a search.
        if (needle.isEmpty()) {
            CacheStatement rows = db.statement("SELECT " VN_CACHED_ASSET_COLUMNS " FROM \"cached_assets\"");
            return asset_cache_work::assetsByReference(rows);
        }
        // Stored serials hold no white space, so the serial pattern drops it while the pattern for
        // names and references keeps it. Typing VQ 12 gives %vq 12% for names and references and
        // %vq12% for serials, and LIKE matches the latter with a stored VQ12.
        QString squeezed;
        for (const QChar c : needle) {
            if (!c.isSpace())
                squeezed.append(c);
        }
        const QString pattern = QLatin1Char('%') + needle + QLatin1Char('%');
        const QString serialPattern = QLatin1Char('%') + squeezed + QLatin1Char('%');
        // Each matching sticker or tracker serial reduces to its asset's id, and the ids are one
        // set; one pass over the assets takes those in the set and those whose name or reference
        // matches, each once. SQLite's LIKE folds ASCII letters as LOWER does (and no
        // others, as LOWER does not), so the columns need no LOWER of their own for the
        // lower-cased text to match.
        QSet<qint64> ids;
        for (const char* sql : {"SELECT \"asset_id\" FROM \"cached_serials\" WHERE \"serial\" LIKE ?1",
                                "SELECT \"asset_id\" FROM \"cached_tracker_serials\" WHERE \"serial\" LIKE ?1"}) {
            CacheStatement serials = db.statement(sql);
            serials.bind(1, serialPattern);
            while (serials.next())
                ids.insert(serials.integer(0));
        }
        CacheStatement rows = db.statement("SELECT " VN_CACHED_ASSET_COLUMNS " FROM \"cached_assets\" WHERE "
                                           "\"name\" LIKE ?1 OR \"reference\" LIKE ?1 OR vn_listed(?2, \"id\")");
        // The ids travel as one bound value, so the SQL text is the same however many serials
        // matched. With an empty set the name and the reference decide alone.
        rows.bind(1, pattern).bind(2, ids);
        return asset_cache_work::assetsByReference(rows);
    });
    co_return co_await job;
}

QCoro::Task<std::optional<CachedAsset>> AssetCache::assetById(qint64 id)
{
    auto job = m_db.run<std::optional<CachedAsset>>(
        [id](CacheConnection& db) { return asset_cache_work::readAsset(db, id); });
    co_return co_await job;
}

QCoro::Task<std::optional<CachedAsset>> AssetCache::assetBySerial(QString stickerCode)
{
    const QString normal = normaliseSerial(stickerCode);
    const QString prefix = QStringLiteral("VQX");
    // The code is looked up both with and without the prefix: VQX123 also tries 123, and 123 also
    // tries VQX123. Normalising comes first, so a prefix in lower case or with spaces in it is
    // recognised too.
    const QString other = normal.startsWith(prefix) ? normal.mid(prefix.size()) : prefix + normal;
    auto job = m_db.run<std::optional<CachedAsset>>(
        [normal, other](CacheConnection& db) -> std::optional<CachedAsset> {
            CacheStatement row =
                db.statement("SELECT \"asset_id\" FROM \"cached_serials\" WHERE \"serial\" IN (?1, ?2) LIMIT 1");
            row.bind(1, normal).bind(2, other);
            if (!row.next())
                return std::nullopt;
            const qint64 assetId = row.integer(0);
            // A serial whose asset row is not cached ends as nullopt here, the same answer as for
            // an unknown serial.
            return asset_cache_work::readAsset(db, assetId);
        });
    co_return co_await job;
}

QCoro::Task<QHash<qint64, QString>> AssetCache::serialsFor(QList<qint64> assetIds)
{
    // The set drops repeated ids, and an empty request is answered without a trip to the worker.
    const QSet<qint64> ids(assetIds.begin(), assetIds.end());
    if (ids.isEmpty())
        co_return QHash<qint64, QString>();
    auto job = m_db.run<QHash<qint64, QString>>([ids](CacheConnection& db) {
        QHash<qint64, QStringList> serials;
        CacheStatement rows = db.statement("SELECT \"asset_id\", \"serial\" FROM \"cached_serials\" WHERE "
                                           "\"asset_id\" IN (SELECT \"value\" FROM json_each(?1))");
        rows.bind(1, asset_cache_work::idList(ids));
        while (rows.next())
            serials[rows.integer(0)].append(rows.text(1));
        QHash<qint64, QString> joined;
        for (auto it = serials.begin(); it != serials.end(); ++it) {
            // Sorting makes the text independent of the order the rows came in: B2 and A1 become
            // "A1, B2". An asset without serials has no entry in the result, so a caller must
            // expect missing keys.
            std::sort(it->begin(), it->end());
            joined.insert(it.key(), it->join(QStringLiteral(", ")));
        }
        return joined;
    });
    co_return co_await job;
}

QCoro::Task<std::optional<GuideBundle>> AssetCache::guide(qint64 id)
{
    auto job = m_db.run<std::optional<GuideBundle>>([id](CacheConnection& db) -> std::optional<GuideBundle> {
        CacheStatement row = db.statement(
            "SELECT \"id\", \"name\", \"signature_required\", \"nominate_observer\", \"randomise_questions\", "
            "\"allow_hours_update\", \"require_hours_update\", \"require_kilometers_update\", "
            "\"meter_type_to_update_kms\", \"is_on_hire_checklist\" FROM \"cached_guides\" WHERE \"id\" = ?1");
        row.bind(1, id);
        if (!row.next())
            return std::nullopt;
        GuideBundle bundle;
        // Filled by position: the values follow the SELECT list above and the order in which
        // CachedGuide takes them, so a new column must be added at the same place in both. The
        // same holds for CachedQuestion and CachedDocument below.
        bundle.guide = CachedGuide{row.integer(0), row.optionalText(1), row.flag(2), row.flag(3), row.flag(4),
                                   row.flag(5),    row.flag(6),         row.flag(7), row.text(8), row.flag(9)};
        // The id breaks ties, so questions that share an order value keep a fixed sequence.
        // randomise_questions has no effect here; it is handed on in the bundle.
        CacheStatement questions = db.statement(
            "SELECT \"id\", \"guide_id\", \"order\", \"title\", \"context\", \"image_url\", \"required_to_be_yes\", "
            "\"no_still_operates\", \"image_required_for_yes_response\", \"generate_work_order_on_failure\", "
            "\"updated_at\" FROM \"cached_questions\" WHERE \"guide_id\" = ?1 ORDER BY \"order\", \"id\"");
        questions.bind(1, id);
        while (questions.next()) {
            bundle.questions.append(CachedQuestion{
                questions.integer(0), questions.integer(1), questions.integer(2), questions.text(3),
                questions.optionalText(4), questions.optionalText(5), questions.flag(6), questions.flag(7),
                questions.flag(8), questions.flag(9), questions.optionalTime(10)});
        }
        CacheStatement documents =
            db.statement("SELECT \"id\", \"guide_id\", \"title\", \"context\", \"url\", \"required_to_be_yes\" "
                         "FROM \"cached_documents\" WHERE \"guide_id\" = ?1");
        documents.bind(1, id);
        while (documents.next()) {
            bundle.documents.append(CachedDocument{documents.integer(0), documents.integer(1),
                                                   documents.optionalText(2), documents.optionalText(3),
                                                   documents.text(4), documents.flag(5)});
        }
        return bundle;
    });
    co_return co_await job;
}

// An asset without checklists and one that is not cached both give an empty list. An id in the
// list may name a guide that is not cached, for which guide() gives nullopt.
QCoro::Task<QList<qint64>> AssetCache::guideIdsFor(qint64 assetId)
{
    auto job = m_db.run<QList<qint64>>([assetId](CacheConnection& db) {
        QList<qint64> ids;
        CacheStatement rows =
            db.statement("SELECT \"guide_id\" FROM \"cached_asset_guides\" WHERE \"asset_id\" = ?1");
        rows.bind(1, assetId);
        while (rows.next())
            ids.append(rows.integer(0));
        return ids;
    });
    co_return co_await job;
}

QCoro::Task<bool> AssetCache::requiresQualifications(qint64 assetId)
{
    auto job = m_db.run<bool>([assetId](CacheConnection& db) {
        CacheStatement row =
            db.statement("SELECT 1 FROM \"cached_asset_qualifications\" WHERE \"asset_id\" = ?1 LIMIT 1");
        row.bind(1, assetId);
        // Whether a first row exists is the whole answer, so no column is read. An asset that is
        // not cached gives false as well.
        return row.next();
    });
    co_return co_await job;
}

QCoro::Task<QualificationContext> AssetCache::qualificationContext(qint64 assetId,
                                                                   std::optional<qint64> websiteUserId)
{
    // The person is passed on as given: without one, the account in sync_meta is not used, unlike
    // in qualificationRefusalFor.
    auto job = m_db.run<QualificationContext>([assetId, websiteUserId](CacheConnection& db) {
        return asset_cache_work::readQualificationContext(db, assetId, websiteUserId);
    });
    co_return co_await job;
}

QCoro::Task<std::optional<QualificationRefusal>> AssetCache::qualificationRefusalFor(
    qint64 assetId, std::optional<qint64> websiteUserId)
{
    // Taken before the job is handed over, so expiries are judged at the moment of the question,
    // not at the moment the worker gets to it.
    const QDateTime now = m_clock.now().toLocalTime();
    auto job = m_db.run<std::optional<QualificationRefusal>>(
        [assetId, websiteUserId, now](CacheConnection& db) {
            // Without a given person the account the cache was filled for stands in. That one may
            // be missing too, before the first import or when the snapshot named no account; the
            // gate is then asked without held tickets having been read.
            std::optional<qint64> person = websiteUserId;
            if (!person) {
                if (const std::optional<SyncMetaRow> meta = asset_cache_work::readMeta(db))
                    person = meta->websiteUserId;
            }
            const QualificationContext context = asset_cache_work::readQualificationContext(db, assetId, person);
            const QualificationNames names =
                asset_cache_work::readNames(db, "SELECT \"id\", \"name\" FROM \"cached_qualifications\"");
            return qualification_gate::qualificationRefusal(context.directSubQualifications, context.held,
                                                            context.includeLinkedQualifications, names, now,
                                                            context.requiredQualificationIds,
                                                            context.subQualifications);
        });
    co_return co_await job;
}

// An empty list has several causes: no person is known, the asset is not cached, the person has no
// requirement rows, or the check found nothing due. The caller cannot tell them apart.
QCoro::Task<QList<InductionDue>> AssetCache::inductionsDueFor(qint64 assetId, std::optional<qint64> websiteUserId)
{
    const QDateTime now = m_clock.now().toLocalTime();
    auto job = m_db.run<QList<InductionDue>>([assetId, websiteUserId, now](CacheConnection& db) {
        std::optional<qint64> person = websiteUserId;
        if (!person) {
            if (const std::optional<SyncMetaRow> meta = asset_cache_work::readMeta(db))
                person = meta->websiteUserId;
        }
        if (!person)
            return QList<InductionDue>();
        const std::optional<CachedAsset> asset = asset_cache_work::readAsset(db, assetId);
        if (!asset)
            return QList<InductionDue>();
        QList<InductionRequirement> requirements;
        CacheStatement rows = db.statement("SELECT \"induction_id\", \"level\", \"place_id\", \"next_due\" FROM "
                                           "\"cached_induction_requirements\" WHERE \"website_user_id\" = ?1");
        rows.bind(1, *person);
        // Counts rows, not usable requirements: a row with an unknown level is skipped but still
        // sets this, so the check below may run on an empty list.
        bool any = false;
        while (rows.next()) {
            any = true;
            if (const std::optional<InductionLevel> level = inductionLevelFromName(rows.text(1)))
                requirements.append(InductionRequirement{rows.integer(0), *level, rows.integer(2), rows.optionalTime(3)});
        }
        if (!any)
            return QList<InductionDue>();
        const QHash<qint64, std::optional<QString>> names =
            asset_cache_work::readNames(db, "SELECT \"id\", \"name\" FROM \"cached_inductions\"");
        // One id for each of the four levels that writeSnapshot stores places under; site,
        // customer and client may be empty.
        const MachinePlace place{asset->id, asset->siteId, asset->customerId, asset->clientId};
        return induction_check::inductionsDue(place, names, now, requirements);
    });
    co_return co_await job;
}

QCoro::Task<QList<CachedObserver>> AssetCache::observers()
{
    auto job = m_db.run<QList<CachedObserver>>([](CacheConnection& db) {
        QList<CachedObserver> observers;
        // Sorted by SQLite, unlike the assets: a row is just an id and a name, so its sorter has
        // little to copy.
        CacheStatement rows = db.statement("SELECT \"id\", \"name\" FROM \"cached_observers\" ORDER BY \"name\"");
        while (rows.next())
            observers.append(CachedObserver{rows.integer(0), rows.text(1)});
        return observers;
    });
    co_return co_await job;
}

#undef VN_CACHED_ASSET_COLUMNS

} // namespace vantorel
