/*
 * Runs the pre-start sync, the upload queue's drain and the coordinator that joins them against a
 * platform simulator, and checks the matching of answer ids in a reply on its own without a
 * network. Each test enrols a fresh handset with its own temporary databases and fake clock,
 * queues pre-starts or photos, runs a pass and compares the report, the stored rows and what the
 * simulator received. The simulator and its web session are shared by the whole class, so
 * identifiers must not repeat, request counts are compared as differences, and faults are cleared
 * after each test. Kiosk tests add a fake PIN vault and operator store that share one call log,
 * which shows the order of writes.
 */
#include "auth/test_support.h"
#include "config.h"
#include "core/json.h"
#include "platform/memory_secure_store.h"
#include "prestart/api/api_client.h"
#include "prestart/api/handset_identity.h"
#include "prestart/api/kiosk_sync_stores.h"
#include "prestart/api/offline_coordinator.h"
#include "prestart/api/server_capabilities.h"
#include "prestart/cache/asset_cache.h"
#include "prestart/queue/outbound_queue.h"
#include "support/core/fake_clock.h"
#include "support/sim/sim_sign_in.h"
#include "support/sim/simulator_fixture.h"
#include "support/test_classes.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

using namespace vantorel;
using namespace vantorel::testing;
using namespace std::chrono_literals;

using AnswerIdMap = std::map<qint64, qint64>;
// The alias is needed because the comma between the map's template arguments would split the
// macro's single parameter in two.
Q_DECLARE_METATYPE(AnswerIdMap)

namespace {

constexpr const char* syncPath = "/api/v1/prestart/sync/";
constexpr const char* submitPath = "/api/v1/prestart/submissions/";

// Every UUID of the run differs: the simulator keeps what it received for the whole binary.
int lastUuid = 0;

// Pads the shared counter to twelve decimal digits, so a counter of 7 gives a last group of
// 000000000007.
QString nextUuid()
{
    return QStringLiteral("2b9e4c1d-7a3f-4e68-9c0b-%1").arg(++lastUuid, 12, 10, QLatin1Char('0'));
}

// Draws on the same counter as the submission ids but with another prefix, so neither kind repeats
// and the two cannot be confused in a failure message.
QString handsetUuid()
{
    return QStringLiteral("6f1c2b3a-4d5e-4f60-8a7b-%1").arg(++lastUuid, 12, 10, QLatin1Char('0'));
}

QString signOutPath(const QString& clientUuid)
{
    return QStringLiteral("/api/v1/prestart/submissions/%1/signout/").arg(clientUuid);
}

// Builds a complete HTTP response by hand. Content-Length is taken from the body's byte count, so
// a body of two bytes such as {} announces 2 and the client knows where the reply ends.
QByteArray rawJsonReply(int status, const QByteArray& body)
{
    return "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nContent-Type: application/json\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

/// A drain that keeps each run's report.
class RecordedDrain final : public QueueDrain
{
public:
    using QueueDrain::QueueDrain;
    // Delegates to the real drain and only records the outcome. The number of reports therefore
    // equals the number of drain runs one coordinator pass made, which the combined report does
    // not show.
    QCoro::Task<DrainReport> run(QDateTime now) override
    {
        auto running = QueueDrain::run(now);
        const DrainReport report = co_await running;
        reports.push_back(report);
        co_return report;
    }
    std::vector<DrainReport> reports;
};

/// A kiosk screen's PIN vault that logs each call and answers as a test sets it.
class FakePinVault final : public SyncPinVault
{
public:
    // Selects how replaceEntries ends. Both refuse and ownerMovesOn return false, but the second
    // gets there by way of the caller's own isCurrent check, while fail throws.
    enum class Answer { store, refuse, ownerMovesOn, fail };

    explicit FakePinVault(AssetCache& cache)
        : m_cache(cache)
    { }

    // True only when an id is given and equals the one stored with the entries. An empty id never
    // matches, not even a vault that is itself empty.
    QCoro::Task<bool> filledFrom(std::optional<QString> snapshotId) override
    {
        calls.append(QStringLiteral("filledFrom"));
        askedFilledFrom.append(snapshotId);
        // Stands for a vault that cannot answer. The call has already been logged, so a test can
        // still see that the question was asked.
        if (filledFromFails)
            throw std::runtime_error("the secure store is locked");
        co_return snapshotId && snapshotId == this->snapshotId;
    }

    // Logs the call, notes what the cache holds, then applies the chosen answer, asks whether the
    // owner is still current, and only then stores entries and snapshot id together.
    QCoro::Task<bool> replaceEntries(QList<PinEntry> entries, std::function<bool()> isCurrent,
                                     QString snapshotId) override
    {
        calls.append(QStringLiteral("replaceEntries"));
        auto reading = m_cache.meta();
        const std::optional<SyncMetaRow> meta = co_await reading;
        // Records the cache's state at the moment of the vault write. An empty value on a first
        // sync proves that the vault was filled before the cache.
        cacheServerTimeAtWrite = meta ? meta->serverTime : std::nullopt;
        if (answer == Answer::fail)
            throw std::runtime_error("the secure store is locked");
        if (answer == Answer::refuse)
            co_return false;
        if (answer == Answer::ownerMovesOn)
            moveOwnerOn();
        // Asked last, with no wait between the answer and the assignments, so an owner that moved
        // on during the cache read above is still noticed.
        if (!isCurrent())
            co_return false;
        this->entries = std::move(entries);
        this->snapshotId = std::move(snapshotId);
        co_return true;
    }

    QCoro::Task<PinVaultContents> read() override
    {
        calls.append(QStringLiteral("read"));
        PinAttempts attempts;
        attempts.unreported = unreported;
        co_return PinVaultContents{snapshotId, entries, attempts};
    }

    // Subtracts what was reported instead of setting zero, so failures counted while the report
    // was on its way survive: 5 unreported with 3 marked leaves 2. The lower bound keeps the count
    // from going negative.
    QCoro::Task<> markReported(qint64 count) override
    {
        calls.append(QStringLiteral("markReported %1").arg(count));
        unreported = std::max<qint64>(0, unreported - count);
        co_return;
    }

    Answer answer = Answer::store;
    bool filledFromFails = false;
    // Must be set before ownerMovesOn is chosen, since calling an empty std::function throws.
    std::function<void()> moveOwnerOn;
    std::optional<QString> snapshotId;
    QList<PinEntry> entries;
    qint64 unreported = 0;
    // The fake operator store writes into this same list, which makes the order of calls across
    // the two stores visible.
    QStringList calls;
    QList<std::optional<QString>> askedFilledFrom;
    /// The server time the cache named when the vault was written.
    std::optional<QString> cacheServerTimeAtWrite;

private:
    AssetCache& m_cache;
};

} // namespace

// The macro specialises a Qt template and has to stand outside any namespace, which is why the
// unnamed namespace is closed above and opened again below.
Q_DECLARE_METATYPE(FakePinVault::Answer)

namespace {

class FakeOnlineOperators final : public SyncOnlineOperatorStore
{
public:
    // Holds a reference to the PIN vault's log, so the vault must be declared before this store in
    // any owner.
    explicit FakeOnlineOperators(QStringList& calls)
        : m_calls(calls)
    { }

    QCoro::Task<> replace(QList<SnapshotOperator> operators) override
    {
        m_calls.append(QStringLiteral("onlineOperators"));
        replaced = std::move(operators);
        co_return;
    }

    // Optional, so that never having been called differs from having been given an empty list.
    std::optional<QList<SnapshotOperator>> replaced;

private:
    QStringList& m_calls;
};

/// An enrolled handset with its own cache, queue and coordinator on a fake clock.
struct Device
{
    // The network manager is borrowed and must outlive the device. The identity is passed while
    // the list is still being built, which works because it is declared above the api member.
    explicit Device(QNetworkAccessManager& network)
        : api(identity, &network)
    { }

    // Each member is made from those above it.
    QTemporaryDir documents;
    MemorySecureStore store;
    FakeClock clock;
    QString handsetId = handsetUuid();
    // Reads the handset id through a callback, so the id has to be declared above it.
    HandsetIdentity identity{store, [this] { return handsetId; }};
    VantorelApi api;
    // Both databases live in the device's temporary folder. They are declared above the cache and
    // queue that use them, and so are destroyed after them.
    const std::unique_ptr<CacheDatabase> cacheDb = CacheDatabase::open(documents.path());
    const std::unique_ptr<QueueDatabase> queueDb = QueueDatabase::open(documents.path());
    AssetCache cache{*cacheDb, clock};
    OutboundQueue queue{*queueDb, clock};
    ServerCapabilities capabilities{store};
    // Read by the probe below on each check, so a test changes the network's state just by
    // assigning to it.
    Reachable reachable = Reachable::yes;
    Reachability reachability{[this]() -> QCoro::Task<ReachabilityResult> {
                                  co_return ReachabilityResult{reachable, {}};
                              },
                              clock};
    // Asked on the cache's worker inside an import.
    std::shared_ptr<std::atomic_bool> current = std::make_shared<std::atomic_bool>(true);
    // The callback holds its own share of the flag, so the flag stays alive for as long as the
    // sync may ask. It is atomic because it is read on the cache's worker while the test thread
    // writes it.
    SyncService sync{SyncService::Parts{capabilities, api, cache, queue, [flag = current] { return flag->load(); }}};
    RecordedDrain drain{api, queue};
    OfflineCoordinator coordinator{reachability, sync, drain, clock};
    // The same handset's sync as a kiosk screen makes it, over the same cache.
    FakePinVault pinVault{cache};
    // Shares the vault's call log, so the vault has to be declared first.
    FakeOnlineOperators onlineOperators{pinVault.calls};
    // Uses the same cache, queue and current flag as the plain sync. What one stores the other
    // finds, and clearing the flag supersedes either of them.
    SyncService kioskSync{SyncService::Parts{capabilities, api, cache, queue, [flag = current] { return flag->load(); },
                                             &pinVault, &onlineOperators}};
    // Zero until the fixture's device() puts in an asset from the platform's snapshot. Submissions
    // queued before that would name no real asset.
    qint64 assetId = 0;

    // Runs the sync directly, without the coordinator, so there is no reachability check and no
    // drain behind the result.
    SyncResult runKiosk(bool force) { return finish(kioskSync.run(force, clock.now())); }

    // Goes through the coordinator, which checks reachability and its throttle before it syncs and
    // drains.
    OfflineReport run(bool force, bool drainOnly = false) { return finish(coordinator.run(force, drainOnly)); }
    // Makes a single drain run without the coordinator, so the report covers exactly one pass over
    // the due items.
    DrainReport drainOnce() { return finish(drain.run(clock.now())); }

    /// A pending offline pre-start of the device's asset.
    QString enqueue(OrderedJson answers = OrderedJson::array(), std::vector<PendingPhoto> photos = {},
                    bool submittedOffline = true)
    {
        SubmissionToStore s;
        s.assetId = assetId;
        // The same id goes into the row and into the payload; the simulator finds the received
        // submission by it later.
        s.clientUuid = nextUuid();
        s.completedAt = clock.now();
        // OrderedJson keeps members in the order they are added, so the stored text starts with
        // client_uuid and ends with the answers.
        s.payload = OrderedJson{{"client_uuid", s.clientUuid.toStdString()}, {"asset_id", assetId}};
        if (submittedOffline)
            s.payload["submitted_offline"] = true;
        s.payload["answers"] = std::move(answers);
        s.photos = std::move(photos);
        // The clock's time is the completion time, so advancing the clock between two calls gives
        // the rows distinct times.
        queue.enqueueSubmission(s);
        return s.clientUuid;
    }

    // The key says which answer the photo belongs to. A positive key is a question id, a negative
    // one is the complement of the answer's position (-1 for the first, -2 for the second), and
    // none means that the answer is not known.
    PendingPhoto photo(std::optional<qint64> questionKey)
    {
        PendingPhoto p;
        p.photoUuid = nextUuid();
        // A real file is written because the drain has to send its contents, and one test checks
        // that the file is gone after the upload.
        p.filePath = documents.filePath(p.photoUuid + QStringLiteral(".jpg"));
        QFile file(p.filePath);
        if (!file.open(QIODevice::WriteOnly) || file.write("\xff\xd8\xff\xe0 photo") < 0)
            qFatal("could not write a photo");
        p.questionId = questionKey;
        return p;
    }

    // Throws when no such row exists, so a missing submission ends the test at once instead of
    // being compared as an empty row.
    QueuedSubmission row(const QString& clientUuid) { return queue.submissionFor(clientUuid).value(); }
    QueuedPhoto photoRow(const QString& photoUuid)
    {
        // Queries the table directly, whatever state the photo is in, so rows already given up or
        // uploaded can be inspected as well.
        QSqlQuery query(queueDb->connection());
        query.prepare(QStringLiteral("SELECT * FROM queued_photos WHERE photo_uuid = ?"));
        query.addBindValue(photoUuid);
        if (!query.exec() || !query.next())
            qFatal("no such photo");
        return queueDb->queuedPhotos().map(query);
    }
};

} // namespace

namespace vantorel {

// What differed, when a report is not the one expected.
char* toString(const DrainReport& r)
{
    // Lists the fields in the order of the braces used for expected reports: accepted, photos,
    // sign-outs, given up, needs enrolment, pending. QCOMPARE finds this function by argument
    // lookup, which is why it sits in the namespace of DrainReport.
    return QTest::toString(QStringLiteral("DrainReport{%1, %2, %3, %4, %5, %6}")
                               .arg(r.submissionsAccepted)
                               .arg(r.photosSent)
                               .arg(r.signOutsSent)
                               .arg(r.deadLettered)
                               .arg(r.needsEnrolment)
                               .arg(r.pending));
}

} // namespace vantorel

/// The answer ids of a submission reply, by question key.
class TestAnswerIds : public QObject
{
    Q_OBJECT

private slots:
    void answerIds_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<AnswerIdMap>("expected");
        // Three sent answers without question ids. They can be named only by position, as -1, -2
        // and -3, the complements of 0, 1 and 2.
        const QByteArray threeUnnamed = R"([{"answer": true}, {"answer": false}, {"answer": true}])";
        QTest::newRow("in line without question ids: the complements of the positions")
            << QByteArray(R"([{"answer_id": 11}, {"answer_id": 12}, {"answer_id": 13}])") << threeUnnamed
            << AnswerIdMap{{-1, 11}, {-2, 12}, {-3, 13}};
        // Position is trusted only when the ids strictly rise. The repeated 11 breaks that, and
        // then even the plausible 13 gets no key.
        QTest::newRow("ids that do not rise: not in line, so no keys")
            << QByteArray(R"([{"answer_id": 11}, {"answer_id": 11}, {"answer_id": 13}])") << threeUnnamed
            << AnswerIdMap{};
        // Two replies for three answers leave open which one is missing, so no position is used.
        QTest::newRow("another count of replies: not in line")
            << QByteArray(R"([{"answer_id": 11}, {"answer_id": 12}])") << threeUnnamed << AnswerIdMap{};
        QTest::newRow("question ids")
            << QByteArray(R"([{"answer_id": 21, "question_id": 7}, {"answer_id": 22, "question_id": 9}])")
            << QByteArray(R"([{"question_id": 7}, {"question_id": 9}])") << AnswerIdMap{{7, 21}, {9, 22}};
        // Question 7 is claimed by both 21 and 22 and is left out altogether, neither the first
        // nor the last winning. Question 9 is unaffected and keeps 23.
        QTest::newRow("two claims on one question: it gets no answer id")
            << QByteArray(R"([{"answer_id": 21, "question_id": 7}, {"answer_id": 22, "question_id": 7},
                             {"answer_id": 23, "question_id": 9}])")
            << QByteArray(R"([{"question_id": 7}, {"question_id": 7}, {"question_id": 9}])") << AnswerIdMap{{9, 23}};
        // Both entries say 21 for question 7, so there is no conflict. Question 8 was sent but is
        // not named in the reply and gets nothing.
        QTest::newRow("the same claim twice stands")
            << QByteArray(R"([{"answer_id": 21, "question_id": 7}, {"answer_id": 21, "question_id": 7}])")
            << QByteArray(R"([{"question_id": 7}, {"question_id": 8}])") << AnswerIdMap{{7, 21}};
        // The index counts from zero, so 2 is the third answer and its key is the complement, -3.
        QTest::newRow("answer_index 2 names the third sent answer")
            << QByteArray(R"([{"answer_id": 31, "answer_index": 2}])") << threeUnnamed << AnswerIdMap{{-3, 31}};
        // Index 1 points to an answer that has a question id of its own, so a positional key would
        // name it a second way.
        QTest::newRow("answer_index of an answer with a question id: skipped")
            << QByteArray(R"([{"answer_id": 31, "answer_index": 1}])")
            << QByteArray(R"([{"answer": true}, {"question_id": 4}])") << AnswerIdMap{};
        // Three answers allow the indexes 0 to 2, so both 3 and -1 fall outside.
        QTest::newRow("answer_index out of range: skipped")
            << QByteArray(R"([{"answer_id": 31, "answer_index": 3}, {"answer_id": 32, "answer_index": -1}])")
            << threeUnnamed << AnswerIdMap{};
        // A usable question id is a positive JSON integer. Zero, a negative number, text and the
        // decimal 5.0 are each refused, even though the sent answers carry the very same values.
        QTest::newRow("question ids that are no ids: skipped")
            << QByteArray(R"([{"answer_id": 41, "question_id": 0}, {"answer_id": 42, "question_id": -4},
                             {"answer_id": 43, "question_id": "5"}, {"answer_id": 44, "question_id": 5.0}])")
            << QByteArray(R"([{"question_id": 0}, {"question_id": -4}, {"question_id": "5"}, {"question_id": 5.0}])")
            << AnswerIdMap{};
        // The bad entries are zero, text, a missing id and a bare number where an object belongs.
        // Each is passed over without an error, leaving an empty map.
        QTest::newRow("answer ids that are no ids: skipped")
            << QByteArray(R"([{"answer_id": 0, "question_id": 3}, {"answer_id": "51", "question_id": 4},
                             {"question_id": 5}, 7])")
            << QByteArray(R"([{"question_id": 3}, {"question_id": 4}, {"question_id": 5}, {"question_id": 6}])")
            << AnswerIdMap{};
        QTest::newRow("no list of answers") << QByteArray(R"({"answer_id": 1})") << threeUnnamed << AnswerIdMap{};
    }

    void answerIds()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, sent);
        QFETCH(AnswerIdMap, expected);
        // The reply list is wrapped in a body with an id, the form in which a submission's reply
        // arrives, and the sent list is wrapped as a stored payload.
        const Json body{{"id", 1}, {"answers", decodeJson(reply)}};
        const Json payload{{"answers", decodeJson(sent)}};
        const AnswerIdMap found = QueueDrain::answerIds(body, payload);
        QCOMPARE(found, expected);
    }
};

/// Sync, drain and the offline pass against the simulator over TLS.
class TestOfflineSync : public QObject
{
    Q_OBJECT

private slots:
    // The simulator plays the platform for the whole class, with one signed-in web session.
    void initTestCase() { startPlatform(); }
    // Runs after every test function and every data row. A fault or setting left behind would
    // otherwise reach the next test, since the simulator is shared.
    void cleanup()
    {
        m_sim->control().clearFaults();
        m_sim->control().run([](sim::PlatformSimulator& s) { s.prestart().idAsText = false; });
    }
    void cleanupTestCase()
    {
        m_sim.reset();
        // Takes back the configuration override, so that later code in this process no longer uses
        // the simulator that has just been destroyed.
        VantorelConfig::overrideForTesting(std::nullopt);
    }

    // ---- the sync ----

    void aSecondRunWithinTwoMinutesIsThrottled()
    {
        // The fixture already fetched one snapshot for this handset, but straight through the api.
        // The cache has recorded no sync, so the unforced run below is not throttled.
        auto d = device();
        const OfflineReport first = d->run(false);
        QCOMPARE(first.reachable, Reachable::yes);
        QCOMPARE(first.sync->status, SyncStatus::updated);
        QVERIFY(first.sync->assets.value_or(0) > 0);
        const std::optional<SyncMetaRow> synced = finish(d->cache.meta());
        QCOMPARE(synced->lastSyncAt, std::optional<QDateTime>(d->clock.now()));
        // Counted only after the set-up and the first run, both of which also reach the sync path.
        const int requests = syncRequests();

        // Half of the two minutes, so the next unforced run must end without sending a request.
        d->clock.advance(60s);
        const OfflineReport second = d->run(false);
        QCOMPARE(second.sync, (SyncResult{SyncStatus::unchanged, std::nullopt, QStringLiteral("throttled")}));
        QCOMPARE(syncRequests(), requests);
        // A forced run at the same moment asks.
        const OfflineReport forced = d->run(true);
        QCOMPARE(syncRequests(), requests + 1);
        QCOMPARE(forced.sync->status, SyncStatus::unchanged);
        QCOMPARE(forced.sync->message, std::nullopt);
    }

    void a304RecordsTheTimeAlone()
    {
        auto d = device();
        QCOMPARE(d->run(false).sync->status, SyncStatus::updated);
        const SyncMetaRow before = finish(d->cache.meta()).value();
        const int assets = int(finish(d->cache.searchAssets(QString())).size());
        // Past the 120 second throttle, so the unforced run asks the platform again.
        d->clock.advance(130s);
        const OfflineReport again = d->run(false);
        QCOMPARE(again.sync, (SyncResult{SyncStatus::unchanged, std::nullopt, std::nullopt}));
        const sim::SimRequest seen = m_sim->control().lastRequest(QString::fromLatin1(syncPath));
        QCOMPARE(seen.header("if-none-match"), before.etag.value().toUtf8());
        // Copies the whole earlier row and changes only the sync time. Any other field that the
        // 304 touched would make the comparison fail.
        SyncMetaRow expected = before;
        expected.lastSyncAt = d->clock.now();
        QCOMPARE(finish(d->cache.meta()), std::optional<SyncMetaRow>(expected));
        QCOMPARE(int(finish(d->cache.searchAssets(QString())).size()), assets);
        // The next unforced sync within 120 s of the 304 is throttled.
        d->clock.advance(119s);
        QCOMPARE(d->run(false).sync->message, std::optional<QString>(QStringLiteral("throttled")));
    }

    void withoutTheAccountOfTheCacheAFullSnapshotIsAskedFor()
    {
        auto d = device();
        QCOMPARE(d->run(false).sync->status, SyncStatus::updated);
        QVERIFY(finish(d->cache.meta())->etag);
        // Clears the account behind the cache's back while the entity tag stays. The tag alone
        // must then not be enough for a conditional request.
        finish(d->cacheDb->run<int>([](CacheConnection& db) {
            db.execute("UPDATE sync_meta SET website_user_id = NULL");
            return 0;
        }));
        const OfflineReport again = d->run(true);
        QCOMPARE(again.sync->status, SyncStatus::updated);
        // With the header sent, the platform could answer 304 and the missing account would never
        // be filled in again.
        QVERIFY(!m_sim->control().lastRequest(QString::fromLatin1(syncPath)).hasHeader("if-none-match"));
        QVERIFY(finish(d->cache.meta())->websiteUserId);
    }

    void anOwnerThatMovedOnGetsNothingWritten()
    {
        auto d = device();
        // Makes the sync's isCurrent callback answer no from the start. The force flag does not
        // override that.
        d->current->store(false);
        const OfflineReport report = d->run(true);
        QCOMPARE(report.sync, (SyncResult{SyncStatus::superseded, std::nullopt, QStringLiteral("superseded")}));
        QCOMPARE(finish(d->cache.meta()), std::nullopt);
        QVERIFY(finish(d->cache.searchAssets(QString())).isEmpty());
        // Nothing recorded, so the next run is not throttled.
        d->current->store(true);
        QCOMPARE(d->run(false).sync->status, SyncStatus::updated);
        const std::optional<SyncMetaRow> synced = finish(d->cache.meta());

        // A 304 that comes after the owner moved on does not record the sync either.
        d->clock.advance(130s);
        d->current->store(false);
        QCOMPARE(d->run(false).sync->status, SyncStatus::superseded);
        QCOMPARE(finish(d->cache.meta()), synced);
    }

    void aPortalOrNoNetworkEndsTheRunBeforeTheSync_data()
    {
        QTest::addColumn<Reachable>("reachable");
        QTest::newRow("a captive portal") << Reachable::captivePortal;
        QTest::newRow("no network") << Reachable::no;
    }

    void aPortalOrNoNetworkEndsTheRunBeforeTheSync()
    {
        QFETCH(Reachable, reachable);
        auto d = device();
        // One waiting item, so that the unchanged pending count further down proves that the drain
        // did not run.
        d->enqueue();
        d->reachable = reachable;
        const int requests = syncRequests();
        const OfflineReport report = d->run(true);
        QCOMPARE(report.reachable, reachable);
        // All three stay empty: the pass ends at the reachability check, even though it was
        // forced.
        QVERIFY(!report.sync && !report.drain && !report.retired);
        QCOMPARE(syncRequests(), requests);
        QCOMPARE(d->queue.pendingCount(), 1);
    }

    void aRetiredHandsetDrainsToExhaustion_data()
    {
        QTest::addColumn<QByteArray>("refusal");
        QTest::addColumn<QString>("message");
        // An empty refusal makes the test retire the handset in the simulator itself. The other
        // rows only replace the sync's reply, so there the platform still accepts uploads.
        QTest::newRow("the platform's detail") << QByteArray() << "This handset has been retired.";
        // A detail of blanks alone counts as missing, so the app's own sentence is shown in its
        // place.
        QTest::newRow("a blank detail") << QByteArray(R"({"detail": "  "})") << "This device has been retired.";
        QTest::newRow("no detail") << QByteArray(R"({})") << "This device has been retired.";
    }

    void aRetiredHandsetDrainsToExhaustion()
    {
        QFETCH(QByteArray, refusal);
        QFETCH(QString, message);
        auto d = device();
        for (int i = 0; i < 3; ++i)
            d->enqueue();
        if (refusal.isEmpty())
            m_sim->control().run([&](sim::PlatformSimulator& s) { s.prestart().retire(d->handsetId); });
        else
            m_sim->control().answerRaw(QString::fromLatin1(syncPath), rawJsonReply(403, refusal));
        const OfflineReport report = d->run(false);
        // The sync's refusal does not end the pass: the drain still runs, so finished pre-starts
        // get their chance to be uploaded.
        QCOMPARE(report.sync, (SyncResult{SyncStatus::deviceRevoked, std::nullopt, message}));
        QVERIFY(report.retired);
        QVERIFY(report.drain);
        if (refusal.isEmpty()) {
            // A retired token uploads nothing: every item is refused for good in the first run.
            QCOMPARE(d->drain.reports.size(), size_t(1));
            QCOMPARE(report.drain->deadLettered, 3);
        } else {
            // The handset still uploads: the drain goes on until the queue is empty.
            QCOMPARE(report.drain->submissionsAccepted, 3);
        }
        QCOMPARE(report.drain->pending, d->queue.pendingCount());
    }

    // ---- the kiosk screen's sync ----

    void aKioskSyncFillsTheVaultBeforeTheCache()
    {
        // The snapshot is read separately from the platform to have something to compare the
        // stored entries with, and this reading leaves cache and vault untouched.
        auto d = kioskDevice();
        const Json snapshot = platformSnapshot(*d);
        QVERIFY(!snapshot["operators"].empty());
        const SyncResult result = d->runKiosk(true);
        QCOMPARE(result.status, SyncStatus::updated);
        const SyncMetaRow meta = finish(d->cache.meta()).value();
        QVERIFY(meta.kioskAssetNamed);
        // The snapshot's server time serves as its id. Equal values in vault and cache mean that
        // both came from the same snapshot.
        QCOMPARE(d->pinVault.snapshotId, meta.serverTime);
        // The cache was still empty when the vault took the snapshot's PINs.
        QCOMPARE(d->pinVault.cacheServerTimeAtWrite, std::nullopt);
        QCOMPARE(d->pinVault.entries.size(), qsizetype(snapshot["operators"].size()));
        // Compared by index, so the entries have to keep the order of the snapshot's operators.
        for (qsizetype i = 0; i < d->pinVault.entries.size(); ++i) {
            const Json& person = snapshot["operators"][size_t(i)];
            QCOMPARE(d->pinVault.entries[i].websiteUserId, person["website_user_id"].get<qint64>());
            QCOMPARE(d->pinVault.entries[i].pinHash, jsonString(person["pin_hash"]).value());
        }
        QCOMPARE(d->onlineOperators.replaced.value().size(), qsizetype(snapshot["online_operators"].size()));
        // The whole log is compared. It has no filledFrom, since an empty cache has no entity tag
        // to decide about, and read comes last, after both stores are filled.
        QCOMPARE(d->pinVault.calls, (QStringList{"replaceEntries", "onlineOperators", "read"}));
    }

    void aVaultThatSaysNoSupersedesTheSync_data()
    {
        QTest::addColumn<FakePinVault::Answer>("answer");
        QTest::newRow("the vault refuses") << FakePinVault::Answer::refuse;
        QTest::newRow("the owner moved on while the vault waited") << FakePinVault::Answer::ownerMovesOn;
    }

    void aVaultThatSaysNoSupersedesTheSync()
    {
        QFETCH(FakePinVault::Answer, answer);
        auto d = kioskDevice();
        d->pinVault.answer = answer;
        // Clears the flag that the sync's own isCurrent reads. It is called only for the
        // ownerMovesOn answer; a refusing vault returns before reaching it.
        d->pinVault.moveOwnerOn = [flag = d->current] { flag->store(false); };
        // Both ways of saying no end the same: superseded and not failed, with neither the cache
        // nor the online operators written.
        QCOMPARE(d->runKiosk(true), (SyncResult{SyncStatus::superseded, std::nullopt, QStringLiteral("superseded")}));
        QCOMPARE(finish(d->cache.meta()), std::nullopt);
        QVERIFY(finish(d->cache.searchAssets(QString())).isEmpty());
        QCOMPARE(d->pinVault.snapshotId, std::nullopt);
        QVERIFY(!d->onlineOperators.replaced);
    }

    void aVaultThatCannotBeWrittenFailsTheSyncBeforeTheCache()
    {
        auto d = kioskDevice();
        d->pinVault.answer = FakePinVault::Answer::fail;
        // The vault's exception becomes a failed result with a sentence for the screen; the
        // exception's own text does not reach it.
        QCOMPARE(d->runKiosk(true),
                 (SyncResult{SyncStatus::failed, std::nullopt,
                             QStringLiteral("Could not store who can sign in on this screen.")}));
        // An empty cache matters here: a recorded sync would carry a tag, and a later 304 could
        // then leave the vault without its entries.
        QCOMPARE(finish(d->cache.meta()), std::nullopt);
        QVERIFY(finish(d->cache.searchAssets(QString())).isEmpty());
        QVERIFY(!d->onlineOperators.replaced);
    }

    void theEntityTagGoesOnlyWithTheVaultOfTheCachedSnapshot_data()
    {
        QTest::addColumn<QString>("vault");
        QTest::addColumn<bool>("kioskAssetNamed");
        QTest::addColumn<bool>("tagSent");
        // The tag may go only when the vault confirms the cached snapshot and that snapshot named
        // a kiosk asset. Every other row must fetch in full, because a 304 would bring no PINs.
        QTest::newRow("the vault holds the cached snapshot's entries") << "same" << true << true;
        QTest::newRow("the vault holds another snapshot's entries") << "other" << true << false;
        QTest::newRow("the vault cannot tell") << "fails" << true << false;
        QTest::newRow("the cached snapshot named no kiosk asset") << "same" << false << false;
    }

    void theEntityTagGoesOnlyWithTheVaultOfTheCachedSnapshot()
    {
        QFETCH(QString, vault);
        QFETCH(bool, kioskAssetNamed);
        QFETCH(bool, tagSent);
        auto d = kioskDevice();
        // Fills both stores first, so that each row starts from a matching pair and spoils at most
        // one side of it.
        QCOMPARE(d->runKiosk(true).status, SyncStatus::updated);
        const SyncMetaRow first = finish(d->cache.meta()).value();
        QVERIFY(first.etag);
        if (vault == QLatin1String("other"))
            d->pinVault.snapshotId = QStringLiteral("2020-01-01T00:00:00.000Z");
        d->pinVault.filledFromFails = vault == QLatin1String("fails");
        if (!kioskAssetNamed) {
            // Edits the cached row directly, since the simulator's snapshot for this handset does
            // name a kiosk asset.
            finish(d->cacheDb->run<int>([](CacheConnection& db) {
                db.execute("UPDATE sync_meta SET kiosk_asset_named = 0");
                return 0;
            }));
        }
        // Drops the first run's log, so the check for filledFrom below concerns only the second
        // run.
        d->pinVault.calls.clear();
        d->clock.advance(130s);

        const SyncResult again = d->runKiosk(false);
        QCOMPARE(m_sim->control().lastRequest(QString::fromLatin1(syncPath)).hasHeader("if-none-match"), tagSent);
        QCOMPARE(again.status, tagSent ? SyncStatus::unchanged : SyncStatus::updated);
        // Without a kiosk asset the decision is already made, so the vault is not even asked.
        if (kioskAssetNamed)
            QCOMPARE(d->pinVault.askedFilledFrom.last(), first.serverTime);
        else
            QVERIFY(!d->pinVault.calls.contains(QStringLiteral("filledFrom")));
        // A full snapshot refills the vault with its own server time.
        QCOMPARE(d->pinVault.snapshotId, finish(d->cache.meta())->serverTime);
    }

    void pinFailuresAreReportedOnceAndMarked()
    {
        const QString path = QStringLiteral("/api/v1/handsets/pin-failures/");
        auto d = kioskDevice();
        // The simulator's total runs through the whole class, so only the increase over this value
        // means anything.
        const int before = platformPinFailures();
        d->pinVault.unreported = 3;
        QCOMPARE(d->runKiosk(true).status, SyncStatus::updated);
        QCOMPARE(platformPinFailures(), before + 3);
        QCOMPARE(d->pinVault.unreported, 0);
        QVERIFY(d->pinVault.calls.contains(QStringLiteral("markReported 3")));

        // Nothing counted since: a 304 sends nothing.
        const int requests = m_sim->control().requestCount(path);
        QCOMPARE(d->runKiosk(true).status, SyncStatus::unchanged);
        QCOMPARE(m_sim->control().requestCount(path), requests);
        // Counted since: the 304 reports them.
        d->pinVault.unreported = 2;
        QCOMPARE(d->runKiosk(true).status, SyncStatus::unchanged);
        QCOMPARE(platformPinFailures(), before + 5);
        QCOMPARE(d->pinVault.unreported, 0);
        // A refused report keeps the count for the next sync, which still stands.
        d->pinVault.unreported = 4;
        // The failure is limited to the reporting path. The sync itself gets its normal answer, so
        // its result must stay unchanged.
        m_sim->control().failEndpoint(path, 503);
        QCOMPARE(d->runKiosk(true).status, SyncStatus::unchanged);
        QCOMPARE(d->pinVault.unreported, 4);
        QCOMPARE(platformPinFailures(), before + 5);
        // The start-up router's sync has no vault and reports nothing.
        const int withVault = m_sim->control().requestCount(path);
        d->pinVault.calls.clear();
        // This is the coordinator's sync, made without a vault. The 4 failures still waiting must
        // neither be sent nor even be read.
        QCOMPARE(d->run(true).sync->status, SyncStatus::unchanged);
        QCOMPARE(m_sim->control().requestCount(path), withVault);
        QVERIFY(d->pinVault.calls.isEmpty());
    }

    // ---- the drain ----

    void aHundredDueSubmissionsDrainInThreeRuns()
    {
        auto d = device();
        QStringList uuids;
        // More than two full runs of forty, so the pass has to go round three times: 40, 40 and
        // the remaining 20.
        for (int i = 0; i < 100; ++i)
            uuids.append(d->enqueue());
        // The second argument asks for a drain alone, which is why the report has no sync result.
        const OfflineReport report = d->run(false, true);
        QVERIFY(!report.sync);
        QCOMPARE(d->drain.reports.size(), size_t(3));
        QCOMPARE(d->drain.reports[0].submissionsAccepted, 40);
        QCOMPARE(d->drain.reports[1].submissionsAccepted, 40);
        QCOMPARE(d->drain.reports[2].submissionsAccepted, 20);
        // The combined report adds up the three runs, while its pending count is the one left at
        // the end.
        QCOMPARE(*report.drain, (DrainReport{100, 0, 0, 0, false, 0}));
        // Exactly once each: no submission is sent again by a later run of the same pass.
        QCOMPARE(timesReceived(uuids), QList<int>(100, 1));
    }

    void aQueueThatFailsForGoodStopsAfterOneRun()
    {
        auto d = device();
        d->assetId = 999999; // not an asset of this handset: refused with 404
        // Five more than one run takes, so work is still due when the first run ends.
        for (int i = 0; i < 45; ++i)
            d->enqueue();
        const OfflineReport report = d->run(false, true);
        QCOMPARE(d->drain.reports.size(), size_t(1));
        // Forty are given up and five were never tried. All 45 count as pending, because a refused
        // submission is still one that was not uploaded.
        QCOMPARE(*report.drain, (DrainReport{0, 0, 0, 40, false, 45}));
    }

    void fortyItemsARun()
    {
        auto d = device();
        QStringList uuids;
        // Only the first submission has a photo. It becomes ready to send in this very run, once
        // its submission is accepted.
        uuids.append(d->enqueue(OrderedJson::parse(R"([{"question_id": 4}])"), {d->photo(4)}));
        for (int i = 1; i < 45; ++i)
            uuids.append(d->enqueue());
        const OfflineReport report = d->run(false);
        QCOMPARE(report.sync->status, SyncStatus::updated);
        // An ordinary pass with a sync makes a single drain run even though work is left; the
        // repeated runs belong to the drain-only pass and the retired handset.
        QCOMPARE(d->drain.reports.size(), size_t(1));
        // The forty submissions use up the run's limit, so the photo is not sent. The 5 pending
        // are submissions, 45 less 40; the waiting photo is not among them.
        QCOMPARE(*report.drain, (DrainReport{40, 0, 0, 0, false, 5}));
        QCOMPARE(d->queue.duePhotos(d->clock.now()).size(), size_t(1));
    }

    void theSentAnswersGetTheirIdsAndThePhotosGoInTheSameRun()
    {
        auto d = device();
        // The keys cover both kinds: question 4 by its id, then the answers at positions 1 and 2
        // by their complements -2 and -3.
        const std::vector<PendingPhoto> photos{d->photo(4), d->photo(-2), d->photo(-3)};
        const QString uuid = d->enqueue(
            OrderedJson::parse(R"([{"question_id": 4}, {"answer": true}, {"question_id": null, "answer": false}])"),
            photos);
        const DrainReport report = d->drainOnce();
        // One submission and three photos in a single run, so the ids from the reply are used at
        // once and not left for the next run.
        QCOMPARE(report, (DrainReport{1, 3, 0, 0, false, 0}));
        const sim::SimPrestartSubmission seen = simSubmission(uuid);
        const AnswerIdMap stored = OutboundQueue::storedAnswerIds(d->row(uuid));
        // The answer with a null question id counts as unnamed and is stored under -3, just like
        // one that lacks the member.
        QCOMPARE(stored.size(), size_t(3));
        QCOMPARE(stored.at(4), seen.answers[0]["answer_id"].get<qint64>());
        QCOMPARE(stored.at(-2), seen.answers[1]["answer_id"].get<qint64>());
        QCOMPARE(stored.at(-3), seen.answers[2]["answer_id"].get<qint64>());
        QCOMPARE(d->row(uuid).serverId, std::optional<qint64>(seen.id));
        QCOMPARE(seen.photos.size(), qsizetype(3));
        // The local files are deleted once they are uploaded; the queue's rows are what remains.
        for (const PendingPhoto& photo : photos)
            QVERIFY(!QFile::exists(photo.filePath));
    }

    void aKeyedPhotoWithoutItsAnswerIsGivenUpUnrepaired()
    {
        auto d = device();
        // The key 7 matches no sent answer, the only one being for question 5. Sending the
        // submission again could not change that.
        const PendingPhoto photo = d->photo(7);
        const QString uuid = d->enqueue(OrderedJson::parse(R"([{"question_id": 5}])"), {photo});
        const DrainReport report = d->drainOnce();
        QCOMPARE(report, (DrainReport{1, 0, 0, 1, false, 0}));
        // Received once, so the photo was given up at the first attempt without trying to learn
        // the id by a second send.
        QCOMPARE(simSubmission(uuid).received, 1);
        const QueuedPhoto row = d->photoRow(photo.photoUuid);
        QCOMPARE(row.state, QueueState::deadLettered);
        QCOMPARE(row.lastError, std::optional<QString>(QStringLiteral("No answer_id for question 7")));
    }

    void theOneUnnamedAnswerIsLearntBySendingTheSubmissionAgain()
    {
        auto d = device();
        const PendingPhoto photo = d->photo(std::nullopt);
        const QString uuid = d->enqueue(OrderedJson::parse(R"([{"answer": true}])"), {photo});
        // The first reply names no answers: the photo has nothing to go with.
        m_sim->control().answerRaw(QString::fromLatin1(submitPath), rawJsonReply(201, R"({"id": 77, "answers": []})"));
        // The photo's failure is not counted as given up. It stays pending with the reason stored,
        // since this case can still be repaired.
        QCOMPARE(d->drainOnce(), (DrainReport{1, 0, 0, 0, false, 0}));
        QCOMPARE(d->photoRow(photo.photoUuid).lastError, std::optional<QString>(QStringLiteral("No answer_id for question null")));
        QCOMPARE(d->photoRow(photo.photoUuid).state, QueueState::pending);

        // Far enough for the photo's back-off to end.
        d->clock.advance(15s);
        // The submission goes out again to learn the answer's id, yet counts as 0 accepted,
        // because it had already been accepted before.
        QCOMPARE(d->drainOnce(), (DrainReport{0, 1, 0, 0, false, 0}));
        const sim::SimPrestartSubmission seen = simSubmission(uuid);
        QCOMPARE(seen.photos.size(), qsizetype(1));
        // With a single answer in the submission, a photo without a key can belong to no other.
        QCOMPARE(seen.photos[0].answerId, seen.answers[0]["answer_id"].get<int>());
        // The platform id of the first answer stays.
        QCOMPARE(d->row(uuid).serverId, std::optional<qint64>(77));
        QCOMPARE(d->photoRow(photo.photoUuid).state, QueueState::uploaded);
    }

    // The platform keeps and signs the text it receives: the stored body goes out as it is,
    // when it is first sent and when it is sent again to learn an answer id.
    void theStoredBodyGoesOutByteForByte_data()
    {
        QTest::addColumn<QByteArray>("layout");
        // The placeholders take the submission's id and the asset id. Sorting the members by name
        // would put answers first and change the bytes.
        QTest::newRow("members out of alphabetical order, as the queue writes them")
            << QByteArray(R"({"client_uuid":"%1","asset_id":%2,"submitted_offline":true,)"
                          R"("answers":[{"question_id":null,"answer":true}]})");
        // Parsing and writing this again would lose the extra spaces and could turn 1250.50 into
        // 1250.5 and the escape into the letter itself. Only the stored text sent untouched gives
        // the same bytes.
        QTest::newRow("spaces, a decimal's trailing zero and an escape")
            << QByteArray(R"({ "client_uuid": "%1", "asset_id": %2, "submitted_offline": true, )"
                          R"("reported_asset_hours": 1250.50, "answers": [ {"question_id": null, )"
                          R"("answer_no_description": "caf\u00e9", "answer": true} ] })");
    }

    void theStoredBodyGoesOutByteForByte()
    {
        QFETCH(QByteArray, layout);
        auto d = device();
        const PendingPhoto photo = d->photo(std::nullopt);
        // Queued in the normal way first, so that the row and its photo are complete. Only the
        // payload text is then exchanged for the layout under test.
        const QString uuid = d->enqueue(OrderedJson::array(), {photo});
        QueuedSubmissionsCompanion laidOut;
        const QString stored = QString::fromUtf8(layout).arg(uuid).arg(d->assetId);
        laidOut.payloadJson = stored;
        // The update must hit exactly one row; with none changed, the test would go on to check
        // the queue's own text instead of the layout.
        QCOMPARE(d->queueDb->update(d->queueDb->queuedSubmissions(), laidOut.columnValues(),
                                    QStringLiteral("\"client_uuid\" = ?"), {uuid}),
                 1);
        // The first reply names no answers, so the photo's answer is learnt by sending again.
        m_sim->control().answerRaw(QString::fromLatin1(submitPath), rawJsonReply(201, R"({"id": 78, "answers": []})"));
        QCOMPARE(d->drainOnce().submissionsAccepted, 1);
        QCOMPARE(m_sim->control().lastRequest(QString::fromLatin1(submitPath)).body, stored.toUtf8());
        // Taken between the two drains, so that the difference of one shows a single repeat of the
        // submission.
        const int sent = m_sim->control().requestCount(QString::fromLatin1(submitPath));
        d->clock.advance(15s);
        QCOMPARE(d->drainOnce().photosSent, 1);
        QCOMPARE(m_sim->control().requestCount(QString::fromLatin1(submitPath)), sent + 1);
        QCOMPARE(m_sim->control().lastRequest(QString::fromLatin1(submitPath)).body, stored.toUtf8());
    }

    void aSignOutAnswered503StaysPending()
    {
        auto d = device();
        const QString uuid = d->enqueue();
        // The submission is uploaded first, leaving the sign-out as the only work for the drains
        // below.
        QCOMPARE(d->drainOnce().submissionsAccepted, 1);
        QueuedSubmissionsCompanion signOut;
        signOut.signOutAt = std::optional<QDateTime>(d->clock.now());
        // Written straight into the row: a time together with a pending state is what makes the
        // sign-out due.
        signOut.signOutState = std::optional<QueueState>(QueueState::pending);
        QCOMPARE(d->queueDb->update(d->queueDb->queuedSubmissions(), signOut.columnValues(),
                                    QStringLiteral("\"client_uuid\" = ?"), {uuid}),
                 1);
        const QueuedSubmission before = d->row(uuid);
        m_sim->control().failEndpoint(signOutPath(uuid), 503);
        QCOMPARE(d->drainOnce(), (DrainReport{0, 0, 0, 0, false, 0}));
        // Compares the whole row, so the 503 may not have changed an attempt count, a due time or
        // an error text either.
        QCOMPARE(d->row(uuid), before);
        // Due again at once, without a back-off.
        QCOMPARE(d->drainOnce(), (DrainReport{0, 0, 1, 0, false, 0}));
        QCOMPARE(d->row(uuid).signOutState, std::optional<QueueState>(QueueState::uploaded));
        QVERIFY(simSubmission(uuid).signedOutAt);
    }

    void aCorruptRowDoesNotStopTheOthers()
    {
        auto d = device();
        const QString corrupt = d->enqueue();
        QueuedSubmissionsCompanion broken;
        // Valid JSON, but a list where the payload has to be an object.
        broken.payloadJson = QStringLiteral("[1, 2]");
        d->queueDb->update(d->queueDb->queuedSubmissions(), broken.columnValues(), QStringLiteral("\"client_uuid\" = ?"),
                           {corrupt});
        // Gives the readable submissions a later completion time than the corrupt one.
        d->clock.advance(1s);
        const QStringList good{d->enqueue(), d->enqueue(), d->enqueue()};
        // An older platform gives its id as text; the pre-start was still received.
        m_sim->control().run([](sim::PlatformSimulator& s) { s.prestart().idAsText = true; });
        // The refused row still counts as not uploaded.
        QCOMPARE(d->drainOnce(), (DrainReport{3, 0, 0, 1, false, 1}));
        d->clock.advance(1h);
        // An hour later nothing is tried again. The corrupt row stays given up, and the three
        // accepted ones are not sent twice for want of a numeric id.
        QCOMPARE(d->drainOnce(), (DrainReport{0, 0, 0, 0, false, 1}));
        QCOMPARE(timesReceived(good), (QList<int>{1, 1, 1}));
        for (const QString& uuid : good) {
            QCOMPARE(d->row(uuid).state, QueueState::uploaded);
            // An id given as text is not converted. The row counts as uploaded all the same, with
            // no platform id stored.
            QCOMPARE(d->row(uuid).serverId, std::nullopt);
        }
        QCOMPARE(d->row(corrupt).state, QueueState::deadLettered);
        QCOMPARE(d->row(corrupt).lastError, std::optional<QString>(OutboundQueue::unreadablePayloadSentence));
    }

    void anUnkeyedPhotoIsGivenUpAfterTwelveFailures()
    {
        auto d = device();
        // Two answers without a question: the photo's answer cannot be told, and no repair helps.
        const PendingPhoto photo = d->photo(std::nullopt);
        d->enqueue(OrderedJson::parse(R"([{"answer": true}, {"answer": false}])"), {photo});
        QCOMPARE(d->drainOnce().submissionsAccepted, 1);
        QVERIFY(d->queue.hasUnsentWork());
        // Starts at 1 because the drain above has already made the photo's first failed attempt.
        int runs = 1;
        // The bound of 30 ends the loop if the photo is never given up, so the checks below fail
        // instead of the test hanging.
        while (d->photoRow(photo.photoUuid).state == QueueState::pending && runs < 30) {
            const QueuedPhoto before = d->photoRow(photo.photoUuid);
            // Not due a moment before its back-off ends.
            d->clock.setNowMs(before.nextAttemptAt.toMSecsSinceEpoch() - 1);
            QCOMPARE(d->drainOnce().deadLettered, 0);
            QCOMPARE(d->photoRow(photo.photoUuid).attempts, before.attempts);
            // Exactly at the due time the photo counts as due, so the boundary itself belongs to
            // the next attempt.
            d->clock.setNowMs(before.nextAttemptAt.toMSecsSinceEpoch());
            const DrainReport report = d->drainOnce();
            ++runs;
            // With a limit of n, the attempts up to n-1 report nothing given up, and the attempt
            // that brings the count to n reports 1.
            QCOMPARE(report.deadLettered, before.attempts + 1 == OutboundQueue::unkeyedPhotoAttemptLimit ? 1 : 0);
        }
        const QueuedPhoto row = d->photoRow(photo.photoUuid);
        QCOMPARE(row.state, QueueState::deadLettered);
        QCOMPARE(row.attempts, qint64(OutboundQueue::unkeyedPhotoAttemptLimit));
        // Runs and attempts agree, so each drain at a due time made exactly one attempt.
        QCOMPARE(runs, OutboundQueue::unkeyedPhotoAttemptLimit);
        // Nothing is left to keep a retiring credential alive.
        QVERIFY(!d->queue.hasUnsentWork());
    }

private:
    // The order matters: the simulator has to be the app's platform before the sign-in, whose web
    // session then serves every enrolment of the class.
    void startPlatform()
    {
        m_sim = std::make_unique<SimulatorFixture>();
        m_sim->useAsAppPlatform();
        m_web = signInOverHttp(*m_sim, QStringLiteral("dispatch"));
    }

    // Enrols a new handset and looks up an asset for it. Problems end in qFatal because QVERIFY
    // leaves its function with a bare return, which one that returns a value cannot have.
    std::unique_ptr<Device> device()
    {
        auto d = std::make_unique<Device>(m_network);
        const ApiResult enrolment = finish(d->api.enrol(m_web.csrfToken, d->handsetId, m_web.sessionId));
        if (!enrolment.accepted())
            qFatal("enrolment failed: %s", qPrintable(enrolment.describe()));
        // Fetched through the api and not through the sync service, so the device starts with an
        // empty cache and no recorded sync.
        const ApiResult snapshot = finish(d->api.sync(std::nullopt, 0));
        if (!snapshot.body || (*snapshot.body)["assets"].empty())
            qFatal("the snapshot has no assets");
        d->assetId = (*snapshot.body)["assets"][0]["id"].get<qint64>();
        return d;
    }

    /// An enrolled handset that the platform knows as a shared screen.
    std::unique_ptr<Device> kioskDevice()
    {
        auto d = device();
        // Done after the enrolment, since the simulator knows the handset only from then on.
        m_sim->control().run([&](sim::PlatformSimulator& s) { s.prestart().handset(d->handsetId)->shared = true; });
        return d;
    }

    // Reads what the platform would send without storing it, as a reference for what the sync
    // writes.
    Json platformSnapshot(Device& d)
    {
        const ApiResult snapshot = finish(d.api.sync(std::nullopt, 0));
        if (!snapshot.body)
            qFatal("no snapshot");
        return *snapshot.body;
    }

    int platformPinFailures()
    {
        int count = 0;
        m_sim->control().run([&](sim::PlatformSimulator& s) { count = s.prestart().pinFailures(); });
        return count;
    }

    // Counts since the simulator started, across all tests and handsets, so callers compare two
    // readings.
    int syncRequests() { return m_sim->control().requestCount(QString::fromLatin1(syncPath)); }

    // Returns a copy made inside the simulator's run call, so no pointer into its state is used
    // afterwards. An unknown id gives a default-constructed submission.
    sim::SimPrestartSubmission simSubmission(const QString& uuid)
    {
        sim::SimPrestartSubmission found;
        m_sim->control().run([&](sim::PlatformSimulator& s) {
            if (const sim::SimPrestartSubmission* known = s.prestart().submission(uuid))
                found = *known;
        });
        return found;
    }

    // Gives one count per id in the order asked, so it can be compared with a plain list such as a
    // hundred ones.
    QList<int> timesReceived(const QStringList& uuids)
    {
        QList<int> counts;
        for (const QString& uuid : uuids)
            counts.append(simSubmission(uuid).received);
        return counts;
    }

    // Shared by every device of the class. The devices are local to their tests and so are gone
    // before it is.
    QNetworkAccessManager m_network;
    std::unique_ptr<SimulatorFixture> m_sim;
    SimSession m_web;
};

// Written by hand because the standard QTest main macros run a single class, and this program has
// two. The application object comes first, since network and coroutines need its event loop.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Factories instead of ready objects, so a test class can be made when it is needed rather
    // than here.
    const std::vector<TestClassFactory> classes{[] { return std::make_unique<TestAnswerIds>(); },
                                                [] { return std::make_unique<TestOfflineSync>(); }};
    return runTestClasses(classes, argc, argv);
}

#include "tst_prestart_sync.moc"
