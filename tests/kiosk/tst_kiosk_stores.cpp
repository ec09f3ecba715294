/*
 * Tests what a kiosk keeps in its secure store: the PIN vault, the online operators and the
 * handset credential. The first class seeds a MemorySecureStore with text, works on it through
 * PinVault or OnlineOperatorStore, and compares the stored text or what is read back. The second
 * does the same for the credential and the use a device may make of it. The last runs a sync
 * against the simulator, where one reply fills both the vault and the operator list. Stored texts
 * are compared character by character, so field order in the expected texts matters.
 */
#include "auth/test_support.h"
#include "config.h"
#include "core/iso_date_time.h"
#include "core/json.h"
#include "kiosk/kiosk_handset.h"
#include "kiosk/kiosk_session.h"
#include "kiosk/online_operator_store.h"
#include "kiosk/pin_vault.h"
#include "platform/memory_secure_store.h"
#include "prestart/api/api_client.h"
#include "prestart/api/handset_identity.h"
#include "prestart/api/server_capabilities.h"
#include "prestart/api/sync_service.h"
#include "prestart/cache/asset_cache.h"
#include "prestart/queue/outbound_queue.h"
#include "support/core/fake_clock.h"
#include "support/sim/sim_sign_in.h"
#include "support/sim/simulator_fixture.h"
#include "support/test_classes.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

using namespace vantorel;
using namespace vantorel::testing;

using IdList = QList<qint64>;

// A test table column needs a type known to Qt's meta-type system. The macro has to stand outside
// any namespace and before the type's first use as a column.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(HandsetUse)

namespace {

// Both keys are taken from the classes under test, so text seeded or inspected directly in the
// store sits where those classes look for it.
const QString vaultKey = QString::fromLatin1(PinVault::key);
const QString onlineKey = QString::fromLatin1(OnlineOperatorStore::key);

// Splices the parts in without quoting, so each argument must already be JSON: the default with
// its inner quotes is a text, null means no snapshot, and 12 is a number the vault has to reject.
// The order of v, snapshot, entries and attempts is the one the vault writes.
QString vaultText(const QByteArray& entries, const QByteArray& attempts, const QByteArray& snapshot = "\"S1\"")
{
    return QString::fromUtf8("{\"v\":1,\"snapshot\":" + snapshot + ",\"entries\":" + entries + ",\"attempts\":" + attempts
                             + "}");
}

// Id 3 tells this entry apart from those a test puts in.
const QByteArray oneEntry =
    R"([{"website_user_id":3,"full_name":"Old","pin_hash":"pbkdf2_sha256$old","pin_length":4,"locked_until":null,"asset_ids":[1]}])";
// The counters differ from one another, so mixed-up fields would show: soft is 2, hard 7 and
// unreported 5. wiped is true, which a refill has to turn to false.
const QByteArray countedAttempts =
    R"({"soft":2,"soft_since":"2026-12-29T10:00:00.000Z","hard":7,"hard_since":"2026-12-29T09:30:00.000Z","cool_until":null,"wiped":true,"unreported":5})";

// Goes through the real JSON decoding, so a missing field and a null one stay different on their
// way to the parser.
SnapshotOperator snapshotOperator(const QByteArray& json)
{
    return SnapshotOperator::fromJson(decodeJson(json));
}

// Content-Length counts the bytes of the encoded body; a wrong figure would cut the reply short or
// leave the client waiting for more.
QByteArray rawJsonReply(const QByteArray& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\nConnection: close\r\n\r\n" + body;
}

} // namespace

/// The kiosk's PIN vault and online operators in the secure store.
class TestKioskStores : public QObject
{
    Q_OBJECT

private slots:
    // The hash alone decides here whether an entry is made: missing, null and empty all count as
    // none. The second row has id in place of website_user_id and must still give operator 7.
    void aPinEntryNeedsAPinHash_data()
    {
        QTest::addColumn<QByteArray>("person");
        QTest::addColumn<bool>("entry");
        QTest::addColumn<IdList>("assetIds");
        QTest::newRow("a PIN hash") << QByteArray(R"({"website_user_id": 7, "pin_hash": "h", "asset_ids": [4, 5]})")
                                    << true << IdList{4, 5};
        QTest::newRow("no asset ids: an empty list") << QByteArray(R"({"id": 7, "pin_hash": "h"})") << true << IdList{};
        QTest::newRow("no PIN hash") << QByteArray(R"({"website_user_id": 7, "asset_ids": [4]})") << false << IdList{};
        QTest::newRow("a null PIN hash") << QByteArray(R"({"website_user_id": 7, "pin_hash": null})") << false
                                         << IdList{};
        QTest::newRow("an empty PIN hash") << QByteArray(R"({"website_user_id": 7, "pin_hash": ""})") << false
                                           << IdList{};
    }

    void aPinEntryNeedsAPinHash()
    {
        QFETCH(QByteArray, person);
        QFETCH(bool, entry);
        QFETCH(IdList, assetIds);
        const SnapshotOperator from = snapshotOperator(person);
        const std::optional<PinEntry> made = PinEntry::fromSnapshot(from);
        QCOMPARE(made.has_value(), entry);
        // Without an entry there is nothing more to check, and an empty optional must not be
        // dereferenced.
        if (!made)
            return;
        QCOMPARE(made->websiteUserId, qint64(7));
        QCOMPARE(made->pinHash, QStringLiteral("h"));
        // No row gives a pin_length, so this is the default.
        QCOMPARE(made->pinLength, qint64(6));
        QCOMPARE(made->assetIds, assetIds);
        // The hash is a secret: it never shows in the text form.
        QCOMPARE(made->toString(), QStringLiteral("PinEntry(7)"));
    }

    // A missing and a null asset_ids both drop the operator (22 and 23), while an empty list keeps
    // one (24). No list and a list of nothing are different answers and must stay so through
    // parsing.
    void onlineOperatorsKeepThoseWhoseAssetIdsArePresent()
    {
        MemorySecureStore store;
        OnlineOperatorStore operators(store);
        finish(operators.replace({snapshotOperator(R"({"website_user_id": 21, "full_name": "Dee", "pin_length": 5,
                                                         "pin_hash": "secret", "asset_ids": [5, 6]})"),
                                  snapshotOperator(R"({"website_user_id": 22, "full_name": "Eve"})"),
                                  snapshotOperator(R"({"website_user_id": 23, "asset_ids": null})"),
                                  snapshotOperator(R"({"id": 24, "name": "Gus", "asset_ids": []})")}));
        // The hash given for 21 is left out of the stored text. For 24, id and name are stored as
        // website_user_id and full_name, and the absent length becomes 6.
        QCOMPARE(store.values().value(onlineKey),
                 QStringLiteral(R"([{"website_user_id":21,"full_name":"Dee","pin_length":5,"asset_ids":[5,6]},)"
                                R"({"website_user_id":24,"full_name":"Gus","pin_length":6,"asset_ids":[]}])"));
    }

    void fillingTheVaultKeepsTheCounters()
    {
        MemorySecureStore store;
        // The state a refill meets: an old entry, running counters and the wiped mark set.
        finish(store.write(vaultKey, vaultText(oneEntry, countedAttempts)));
        PinVault vault(store);
        PinEntry entry{7, QStringLiteral("Ada Lovelace"), QStringLiteral("pbkdf2_sha256$new"), 4,
                       QDateTime(QDate(2026, 12, 30), QTime(8, 0), Qt::UTC), {5, 6}};
        // The second argument is asked whether the refill is still wanted; true lets it go ahead,
        // and the returned true says the entries were replaced. Entry 3 must be gone afterwards,
        // since a refill replaces and does not merge.
        QVERIFY(finish(vault.replaceEntries({entry}, [] { return true; }, QStringLiteral("2026-12-29T11:00:00.000Z"))));
        // The counters stay; only the stop of a wiped vault is lifted.
        QCOMPARE(store.values().value(vaultKey),
                 vaultText(R"([{"website_user_id":7,"full_name":"Ada Lovelace","pin_hash":"pbkdf2_sha256$new",)"
                           R"("pin_length":4,"locked_until":"2026-12-30T08:00:00.000Z","asset_ids":[5,6]}])",
                           R"({"soft":2,"soft_since":"2026-12-29T10:00:00.000Z","hard":7,)"
                           R"("hard_since":"2026-12-29T09:30:00.000Z","cool_until":null,"wiped":false,"unreported":5})",
                           "\"2026-12-29T11:00:00.000Z\""));
        // Reading back checks the other direction: the stored time text becomes the same QDateTime
        // again, and the 5 failures are still waiting to be reported.
        const PinVaultContents contents = finish(vault.read());
        QCOMPARE(contents.snapshotId, std::optional<QString>(QStringLiteral("2026-12-29T11:00:00.000Z")));
        QCOMPARE(contents.entries, QList<PinEntry>{entry});
        QCOMPARE(contents.attempts.unreported, qint64(5));
    }

    // Covers the gap between asking for a refill and getting a turn on the store. If the condition
    // were asked at the time of the call, it would pass and the vault would be overwritten with an
    // empty list.
    void theTestIsAskedWhenTheVaultsTurnComes()
    {
        MemorySecureStore store;
        const QString before = vaultText(oneEntry, countedAttempts);
        finish(store.write(vaultKey, before));
        // Two vaults on one store wait in the same chain of operations, so one can hold up the
        // other.
        PinVault vault(store);
        PinVault another(store);
        store.operations().hold();
        // Another vault's operation holds the chain; the owner moves on while this one waits.
        QCoro::Task<> marking = another.markReported(1);
        bool current = true;
        // A QCoro task runs at the call up to its first wait, so the refill is queued while
        // current is still true. The lambda holds a reference and therefore sees the change made
        // on the next line once its turn comes.
        QCoro::Task<bool> replacing = vault.replaceEntries({}, [&current] { return current; }, QStringLiteral("S2"));
        current = false;
        // The release has to come after current turns false and before finish(): with the chain
        // still held, the waiting tasks could not end.
        store.operations().release();
        finish(std::move(marking));
        // false reports a refill that was given up; it is not an error.
        QVERIFY(!finish(std::move(replacing)));
        // Snapshot S1 and its one entry are still there, so neither S2 nor the empty list was
        // written.
        QCOMPARE(finish(vault.read()).snapshotId, std::optional<QString>(QStringLiteral("S1")));
        QCOMPARE(finish(vault.read()).entries.size(), qsizetype(1));
    }

    // The vault counts as filled from a snapshot when both ids are present and equal. S1 against
    // S2, a missing id and a vault never written each give false.
    void filledFrom_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<std::optional<QString>>("snapshotId");
        QTest::addColumn<bool>("filled");
        const QString s1 = vaultText(oneEntry, countedAttempts);
        QTest::newRow("the stored snapshot") << s1 << std::optional<QString>(QStringLiteral("S1")) << true;
        QTest::newRow("another snapshot") << s1 << std::optional<QString>(QStringLiteral("S2")) << false;
        QTest::newRow("no id") << s1 << std::optional<QString>() << false;
        // A null QString means that nothing is written to the store, which is not the same as
        // storing an empty text.
        QTest::newRow("an empty vault") << QString() << std::optional<QString>(QStringLiteral("S1")) << false;
    }

    void filledFrom()
    {
        QFETCH(QString, stored);
        QFETCH(std::optional<QString>, snapshotId);
        QFETCH(bool, filled);
        MemorySecureStore store;
        if (!stored.isNull())
            finish(store.write(vaultKey, stored));
        PinVault vault(store);
        QCOMPARE(finish(vault.filledFrom(snapshotId)), filled);
        // Without an id the store is not read at all.
        store.setFailReads(true);
        QCOMPARE(finish(vault.filledFrom(std::nullopt)), false);
    }

    // The seed has 5 unreported: taking 3 leaves 2, taking 5 leaves 0, and taking 9 stops at 0
    // instead of going to -4.
    void markingReportedLowersTheCountNotBelowZero_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<qint64>("left");
        QTest::newRow("some of them") << qint64(3) << qint64(2);
        QTest::newRow("all of them") << qint64(5) << qint64(0);
        QTest::newRow("more than were counted") << qint64(9) << qint64(0);
    }

    void markingReportedLowersTheCountNotBelowZero()
    {
        QFETCH(qint64, count);
        QFETCH(qint64, left);
        MemorySecureStore store;
        finish(store.write(vaultKey, vaultText(oneEntry, countedAttempts)));
        PinVault vault(store);
        finish(vault.markReported(count));
        QString expected = vaultText(oneEntry, countedAttempts);
        // Changing just this number in the expected text shows that marking leaves the entries,
        // the snapshot, the other counters and the wiped mark as they were.
        expected.replace(QStringLiteral("\"unreported\":5"), QStringLiteral("\"unreported\":%1").arg(left));
        QCOMPARE(store.values().value(vaultKey), expected);
    }

    // Two degrees of damage are told apart. A list element that cannot be an entry is skipped and
    // its neighbours are kept, but a field of the wrong type in an entry that has its id and hash
    // empties the whole vault, including the snapshot id and the count.
    void readingTheVault_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<std::optional<QString>>("snapshotId");
        QTest::addColumn<IdList>("entries");
        QTest::addColumn<qint64>("unreported");
        // Of the four elements, 8 has no hash, "9" is an id given as text and 7 is no object, so
        // 10 remains. Its asset list loses the text "4" and keeps 3 and 5.
        const QByteArray mixed = R"([{"website_user_id": 8, "full_name": "Ben"}, {"website_user_id": "9", "pin_hash": "h"},
                                     7, {"website_user_id": 10, "pin_hash": "h", "asset_ids": [3, "4", 5]}])";
        const std::optional<QString> s1 = QStringLiteral("S1");
        QTest::newRow("nothing stored") << QString() << std::optional<QString>() << IdList{} << qint64(0);
        QTest::newRow("not JSON") << QStringLiteral("{") << std::optional<QString>() << IdList{} << qint64(0);
        QTest::newRow("entries without a hash or an integer id are skipped")
            << vaultText(mixed, countedAttempts) << s1 << IdList{10} << qint64(5);
        // Attempts of the wrong shape cost the counters alone: entry 3 and S1 stay. A wrong type
        // inside the attempts, as in a later row, costs everything.
        QTest::newRow("attempts that are no object count nothing")
            << vaultText(oneEntry, "[]") << s1 << IdList{3} << qint64(0);
        // The entry is not skipped for its bad length; the read gives up the vault, so the seeded
        // count of 5 comes back as 0.
        QTest::newRow("a PIN length as text empties the vault")
            << vaultText(R"([{"website_user_id": 8, "pin_hash": "h", "pin_length": "6"}])", countedAttempts)
            << std::optional<QString>() << IdList{} << qint64(0);
        QTest::newRow("a count as text empties the vault")
            << vaultText(oneEntry, R"({"unreported": "5"})") << std::optional<QString>() << IdList{} << qint64(0);
        QTest::newRow("a snapshot id that is no text empties the vault")
            << vaultText(oneEntry, countedAttempts, "12") << std::optional<QString>() << IdList{} << qint64(0);
        // A null list and an absent snapshot are valid and simply empty, so the count of 2
        // survives.
        QTest::newRow("no entries and no snapshot")
            << QStringLiteral(R"({"v":1,"entries":null,"attempts":{"unreported":2}})") << std::optional<QString>()
            << IdList{} << qint64(2);
        // An object in place of the list is damage, where null in the row above was not.
        QTest::newRow("entries that are no list empty the vault")
            << vaultText("{}", countedAttempts) << std::optional<QString>() << IdList{} << qint64(0);
        QTest::newRow("a name that is no text empties the vault")
            << vaultText(R"([{"website_user_id": 8, "pin_hash": "h", "full_name": 1}])", countedAttempts)
            << std::optional<QString>() << IdList{} << qint64(0);
        // The count of 5 is valid in itself but is lost along with the bad flag beside it.
        QTest::newRow("a flag that is no boolean empties the vault")
            << vaultText(oneEntry, R"({"wiped": "no", "unreported": 5})") << std::optional<QString>() << IdList{}
            << qint64(0);
    }

    void readingTheVault()
    {
        QFETCH(QString, stored);
        QFETCH(std::optional<QString>, snapshotId);
        QFETCH(IdList, entries);
        QFETCH(qint64, unreported);
        MemorySecureStore store;
        if (!stored.isNull())
            finish(store.write(vaultKey, stored));
        // The temporary vault lives to the end of the full expression, so it outlasts the read
        // that finish() waits for.
        const PinVaultContents contents = finish(PinVault(store).read());
        QCOMPARE(contents.snapshotId, snapshotId);
        IdList ids;
        for (const PinEntry& entry : contents.entries)
            ids.append(entry.websiteUserId);
        QCOMPARE(ids, entries);
        QCOMPARE(contents.attempts.unreported, unreported);
        // The row with the mixed list is the one that yields id 10, so its filtered asset ids are
        // checked here and need no column of their own.
        if (entries == IdList{10})
            QCOMPARE(contents.entries.first().assetIds, (IdList{3, 5}));
    }
};

/// How the device uses its handset credential, and when a kiosk token takes it over.
class TestHandsetCredential : public QObject
{
    Q_OBJECT

private slots:
    // With kiosk mode off, a kiosk token or a retiring one may only drain. With it on, the kiosk
    // token moves in at once if nothing is stored or if the stored one is a kiosk token of the
    // same row. A different stored token stays in place and may only drain.
    void reconcile_data()
    {
        QTest::addColumn<bool>("kioskMode");
        QTest::addColumn<QString>("kioskToken");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("kioskMark");
        QTest::addColumn<bool>("retiring");
        QTest::addColumn<HandsetUse>("use");
        QTest::addColumn<QString>("storedAfter");
        QTest::addColumn<bool>("kioskMarkAfter");
        QTest::addColumn<bool>("retiringAfter");
        // Null stands for no token; an empty text is a case of its own further down.
        const QString none;
        const QString kiosk = QStringLiteral("12.kioskSecret");
        QTest::newRow("off: no token") << false << none << none << false << false << HandsetUse::none << none << false
                                       << false;
        QTest::newRow("off: a personal token") << false << kiosk << QStringLiteral("5.personal") << false << false
                                               << HandsetUse::full << QStringLiteral("5.personal") << false << false;
        QTest::newRow("off: a retiring personal token")
            << false << none << QStringLiteral("5.personal") << false << true << HandsetUse::drainOnly
            << QStringLiteral("5.personal") << false << true;
        // Leaving kiosk mode keeps both the token and its mark. The mark is what limits the use,
        // since the unmarked personal token above has full use.
        QTest::newRow("off: a kiosk token") << false << kiosk << kiosk << true << false << HandsetUse::drainOnly << kiosk
                                            << true << false;
        QTest::newRow("on without a kiosk token: a stored token drains")
            << true << none << QStringLiteral("5.personal") << false << false << HandsetUse::drainOnly
            << QStringLiteral("5.personal") << false << false;
        // An empty kiosk token is treated like a missing one: nothing is stored and nothing
        // marked.
        QTest::newRow("on with an empty kiosk token and nothing stored")
            << true << QString(QLatin1String("")) << none << false << false << HandsetUse::none << none << false << false;
        QTest::newRow("on, nothing stored: the kiosk token is stored")
            << true << kiosk << none << false << false << HandsetUse::full << kiosk << true << false;
        // The retiring mark stays set and does not limit the use here.
        QTest::newRow("on, the kiosk token already stored: no write")
            << true << kiosk << kiosk << true << true << HandsetUse::full << kiosk << true << true;
        // The stored text is already right, so setting the mark is enough. Without it, switching
        // kiosk mode off later would give this token full use.
        QTest::newRow("on, the same token without its mark: marked")
            << true << kiosk << kiosk << false << false << HandsetUse::full << kiosk << true << false;
        // The row number 12 matches the kiosk token's, but the kiosk mark is missing. Row and mark
        // must both fit before a stored token is replaced.
        QTest::newRow("on, a personal token: left to drain")
            << true << kiosk << QStringLiteral("12.personal") << false << false << HandsetUse::drainOnly
            << QStringLiteral("12.personal") << false << false;
        QTest::newRow("on, a kiosk token of another row: left to drain")
            << true << kiosk << QStringLiteral("13.oldKiosk") << true << false << HandsetUse::drainOnly
            << QStringLiteral("13.oldKiosk") << true << false;
        // Tokens without a dot have no row number, so two different ones cannot be shown to belong
        // together, and the stored one stays although it is marked.
        QTest::newRow("on, a start page's token of another screen: left to drain")
            << true << QString(40, QLatin1Char('k')) << QString(40, QLatin1Char('j')) << true << false
            << HandsetUse::drainOnly << QString(40, QLatin1Char('j')) << true << false;
        // 012 and 12 are the same row, so the stored token gives way. Its retiring mark goes with
        // it; left behind, it would apply to the new token.
        QTest::newRow("on, a kiosk token of the same row: replaced")
            << true << kiosk << QStringLiteral("012.oldKiosk") << true << true << HandsetUse::full << kiosk << true
            << false;
    }

    void reconcile()
    {
        QFETCH(bool, kioskMode);
        QFETCH(QString, kioskToken);
        QFETCH(QString, stored);
        QFETCH(bool, kioskMark);
        QFETCH(bool, retiring);
        QFETCH(HandsetUse, use);
        QFETCH(QString, storedAfter);
        QFETCH(bool, kioskMarkAfter);
        QFETCH(bool, retiringAfter);
        MemorySecureStore store;
        if (!stored.isNull())
            finish(store.write(HandsetIdentity::tokenKey, stored));
        // Marks are written only when set, so false in a row means the key is absent from the
        // store.
        if (kioskMark)
            finish(store.write(HandsetIdentity::kioskKey, QStringLiteral("1")));
        if (retiring)
            finish(store.write(HandsetIdentity::retiringKey, QStringLiteral("1")));
        HandsetIdentity identity(store, [] { return QStringLiteral("6f1c2b3a-4d5e-4f60-8a7b-000000000001"); });
        // Null becomes nullopt, while an empty text is passed on as a value, which keeps the two
        // cases apart for the call.
        const std::optional<QString> given = kioskToken.isNull() ? std::nullopt : std::optional<QString>(kioskToken);

        QCOMPARE(finish(kiosk_handset::reconcileHandsetCredential(identity, kioskMode, given)), use);
        QCOMPARE(finish(identity.token()), storedAfter.isNull() ? std::nullopt : std::optional<QString>(storedAfter));
        QCOMPARE(finish(identity.isKioskToken()), kioskMarkAfter);
        QCOMPARE(finish(identity.isRetiring()), retiringAfter);
    }

    // The row is the number before the dot, compared as a number, so 012 equals 12. Where either
    // token lacks such a number the answer is false, even for two equal tokens, so this cannot
    // serve as a test for equality.
    void sameCredentialRow_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("12 before both dots") << QStringLiteral("12.one") << QStringLiteral("12.two") << true;
        QTest::newRow("012 and 12") << QStringLiteral("012.one") << QStringLiteral("12.two") << true;
        QTest::newRow("12 and 13") << QStringLiteral("12.one") << QStringLiteral("13.one") << false;
        QTest::newRow("a token that begins with a dot") << QStringLiteral(".12") << QStringLiteral(".12") << false;
        QTest::newRow("a token without a dot") << QStringLiteral("12") << QStringLiteral("12") << false;
        QTest::newRow("no number before the dot") << QStringLiteral("x1.one") << QStringLiteral("x1.two") << false;
        QTest::newRow("the second without a row") << QStringLiteral("12.one") << QStringLiteral("12") << false;
    }

    void sameCredentialRow()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(kiosk_handset::sameCredentialRow(a, b), same);
    }
};

/// A kiosk screen's sync with the real vault and online operators, against the simulator.
class TestKioskSync : public QObject
{
    Q_OBJECT

private slots:
    // Runs once after the last test of the class, failed or not, and drops the config override so
    // that later tests in this process do not inherit it.
    void cleanupTestCase() { VantorelConfig::overrideForTesting(std::nullopt); }

    // Follows one sync from end to end: enrol, seed two unreported failures, answer with a fixed
    // snapshot, then look at the vault, the online operators and the simulator's count.
    void theSnapshotFillsTheVaultAndTheOnlineOperators()
    {
        SimulatorFixture platform;
        platform.useAsAppPlatform();
        const SimSession web = signInOverHttp(platform, QStringLiteral("dispatch"));
        QNetworkAccessManager network;
        // Declared before the databases and so destroyed after them, which means the directory is
        // removed once they are gone.
        QTemporaryDir documents;
        // One store is shared by the identity, the capabilities, the vault and the online
        // operators.
        MemorySecureStore store;
        FakeClock clock;
        const QString handsetId = QStringLiteral("6f1c2b3a-4d5e-4f60-8a7b-00000000a001");
        HandsetIdentity identity(store, [&] { return handsetId; });
        VantorelApi api(identity, &network);
        const std::unique_ptr<CacheDatabase> cacheDb = CacheDatabase::open(documents.path());
        const std::unique_ptr<QueueDatabase> queueDb = QueueDatabase::open(documents.path());
        AssetCache cache(*cacheDb, clock);
        OutboundQueue queue(*queueDb, clock);
        ServerCapabilities capabilities(store);
        PinVault vault(store);
        OnlineOperatorStore operators(store);
        // The vault and the operators go in by address and have to outlive the service, which
        // their earlier declaration ensures.
        SyncService sync(SyncService::Parts{capabilities, api, cache, queue, [] { return true; }, &vault, &operators});
        // The enrolment uses the CSRF token and session of the signed-in web user, and it comes
        // before the sync so that the handset has a credential to sync with.
        QVERIFY(finish(api.enrol(web.csrfToken, handsetId, web.sessionId)).accepted());
        // Two wrong PINs were counted on this screen before.
        finish(store.write(vaultKey, vaultText("[]", R"({"unreported": 2})", "null")));
        // The later check compares a difference, so failures the simulator already holds do not
        // matter.
        int before = 0;
        platform.control().run([&](sim::PlatformSimulator& s) { before = s.prestart().pinFailures(); });

        // A fixed body makes the expected ids and time known. Operator 8 has no hash and 9 an
        // empty one, so the vault ends up with 7; online operator 22 has no asset_ids, so that
        // list ends up with 21 and 24.
        platform.control().answerRaw(QStringLiteral("/api/v1/prestart/sync/"), rawJsonReply(R"({
            "server_time": "2026-12-29T11:00:00.000Z",
            "handset": {"kiosk_asset_id": null},
            "operators": [
                {"website_user_id": 7, "full_name": "Ada", "pin_hash": "h7", "pin_length": 4, "asset_ids": [5]},
                {"website_user_id": 8, "full_name": "Ben"},
                {"website_user_id": 9, "full_name": "Cy", "pin_hash": ""}],
            "online_operators": [
                {"website_user_id": 21, "full_name": "Dee", "pin_length": 5, "asset_ids": [5]},
                {"website_user_id": 22, "full_name": "Eve"},
                {"website_user_id": 24, "full_name": "Gus", "asset_ids": []}]})"));
        QCOMPARE(finish(sync.run(true, clock.now())), (SyncResult{SyncStatus::updated, 0, std::nullopt}));

        const PinVaultContents contents = finish(vault.read());
        // The reply's server_time serves as the snapshot id.
        QCOMPARE(contents.snapshotId, std::optional<QString>(QStringLiteral("2026-12-29T11:00:00.000Z")));
        QCOMPARE(contents.entries.size(), qsizetype(1));
        QCOMPARE(contents.entries[0].websiteUserId, qint64(7));
        QCOMPARE(contents.entries[0].pinHash, QStringLiteral("h7"));
        QCOMPARE(store.values().value(onlineKey),
                 QStringLiteral(R"([{"website_user_id":21,"full_name":"Dee","pin_length":5,"asset_ids":[5]},)"
                                R"({"website_user_id":24,"full_name":"Gus","pin_length":6,"asset_ids":[]}])"));
        // The counted failures reached the platform and are marked reported.
        int after = 0;
        platform.control().run([&](sim::PlatformSimulator& s) { after = s.prestart().pinFailures(); });
        // The two seeded failures arrived exactly once; reporting them twice would give before +
        // 4.
        QCOMPARE(after, before + 2);
        // The contents were read after the sync, and a refill keeps the counters, so this 0 comes
        // from marking the failures as reported.
        QCOMPARE(contents.attempts.unreported, qint64(0));
        // The server time in the cache and the snapshot id in the vault have to agree; this
        // equality shows that both were filled from the same snapshot.
        QVERIFY(finish(vault.filledFrom(finish(cache.meta())->serverTime)));
    }
};

// The application object comes first, for the event loop that network replies need. The classes
// are local to this file, so lambdas create them, and the moc output is included at the end, after
// their full declarations.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::vector<TestClassFactory> classes{[] { return std::make_unique<TestKioskStores>(); },
                                                [] { return std::make_unique<TestHandsetCredential>(); },
                                                [] { return std::make_unique<TestKioskSync>(); }};
    return runTestClasses(classes, argc, argv);
}

#include "tst_kiosk_stores.moc"
