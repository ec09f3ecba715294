/*
 * Tests the kiosk's platform-checked PIN against an in-memory secure store and a simulated
 * platform. One QtTest object covers how the stored operator list is parsed, sorted and filtered
 * by asset; the other covers the choice between that list and the on-device vault, the
 * identification of a PIN through the API client, and the PIN page that guards a request. The
 * second object shares one simulator, one enrolled handset and one API client between its tests,
 * so initTestCase has to succeed first and cleanup lifts faults and locks after each test.
 * Coroutines are run through finish, which hands their result or exception to the test.
 */
#include "kiosk_tests.h"

#include "auth/test_support.h"
#include "core/clock.h"
#include "core/json.h"
#include "kiosk/kiosk_session.h"
#include "kiosk/online_operator_store.h"
#include "kiosk/platform_pin.h"
#include "kiosk/server_pin_check.h"
#include "platform/memory_secure_store.h"
#include "prestart/api/handset_identity.h"
#include "prestart/api/online_prestart_api.h"
#include "prestart/api/online_prestart_models.h"
#include "sim/online_prestart_ledger.h"
#include "sim/platform_simulator.h"
#include "sim/prestart_handset_access.h"
#include "support/core/fake_clock.h"
#include "support/sim/sim_http.h"
#include "support/sim/simulator_fixture.h"

#include <QNetworkAccessManager>
#include <QQuickItem>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

using namespace vantorel::testing;

using PlatformPinIds = QList<qint64>;

namespace {

// Writing under the store's own key lets a test plant raw JSON that OnlineOperatorStore::replace
// might never produce.
const QString platformPinOnlineKey = QString::fromLatin1(OnlineOperatorStore::key);
// %1 takes the asset id. The same path serves to delay or fail the endpoint, to look up the last
// request and to post by hand.
const QString platformPinSignInPath = QStringLiteral("/api/v1/prestart/online/assets/%1/pin-signin/");

// Keeps the order of the entries, so comparing with an expected list checks the sorting as well as
// who is in it.
QList<qint64> platformPinIdsOf(const QList<PinEntry>& entries)
{
    QList<qint64> ids;
    for (const PinEntry& entry : entries)
        ids.append(entry.websiteUserId);
    return ids;
}

/// The on-device check as far as the platform PIN reads it: its operators, and how often it was asked.
class PlatformPinVaultStandIn final : public PinIdentifier
{
public:
    explicit PlatformPinVaultStandIn(QList<PinEntry> entries)
        : m_entries(std::move(entries))
    { }

    // Lets a test tell an empty answer from a vault that was never asked.
    int asked = 0;

    QCoro::Task<PinLockout> lockout() override { co_return PinLockout::pinOpen(); }
    // Neither PIN check of this vault can accept, so an accepted PIN in these tests cannot have
    // come from here.
    QCoro::Task<PinOutcome> identify(qint64, QString) override { co_return PinOutcome::pinCheckUnavailable(); }
    QCoro::Task<PinOutcome> verify(PinEntry, QString) override { co_return PinOutcome::pinCheckUnavailable(); }
    QCoro::Task<QList<PinEntry>> operatorsFor(qint64 assetId) override
    {
        // Counted before filtering, so a question that finds nobody counts too.
        ++asked;
        QList<PinEntry> forAsset;
        for (const PinEntry& entry : m_entries) {
            if (entry.signsInFor(assetId))
                forAsset.append(entry);
        }
        co_return forAsset;
    }
    QDateTime now() const override { return Clock::system().now(); }
    bool identifiesUnlisted() const override { return false; }

private:
    QList<PinEntry> m_entries;
};

// An operator of exactly one asset. The hash is only carried along: the vault above answers its
// PIN checks without reading it.
PinEntry platformPinVaultEntry(qint64 id, qint64 assetId)
{
    PinEntry entry;
    entry.websiteUserId = id;
    entry.fullName = QStringLiteral("Vault %1").arg(id);
    entry.pinHash = QStringLiteral("pbkdf2_sha256$600000$salt$hash");
    entry.pinLength = 4;
    entry.assetIds = {assetId};
    return entry;
}

// A send that succeeds at once.
QCoro::Task<> platformPinSent()
{
    co_return;
}

// A send that fails the way the API client does, with the given exception.
QCoro::Task<> platformPinRefused(OnlinePrestartException refusal)
{
    throw refusal;
    // Never reached, but its presence makes this function a coroutine. The exception is then kept
    // in the task and thrown where the task is awaited; without this line it would escape from the
    // call itself.
    co_return;
}

// Reference and name are derived from the id: 40 gives "FL-40" and "Forklift 40".
CachedAsset platformPinAsset(qint64 id)
{
    CachedAsset asset;
    asset.id = id;
    asset.reference = QStringLiteral("FL-%1").arg(id);
    asset.name = QStringLiteral("Forklift %1").arg(id);
    return asset;
}

/// What the PIN page was given, and what the operator did on it.
struct PlatformPinPageSeen
{
    // Stays 0 when the page was never opened, which is how a test sees that the request ended
    // before it.
    int shown = 0;
    // Both optionals are empty until the page runs: the entry is set as it opens, the outcome once
    // the PIN has been checked.
    std::optional<PinEntry> entry;
    std::optional<PinOutcome> outcome;
};

} // namespace

/// The online operators as the secure store holds them.
class TestOnlineOperatorStore : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the stored text, the ids expected for asset 40 and whether reading must
    // throw. The rows separate three results: unusable text reads as an empty list, a bad id or
    // asset list drops one entry, and a bad name or PIN length rejects the whole list.
    void theStoredListIsReadByItsRules_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<PlatformPinIds>("ids");
        QTest::addColumn<bool>("fails");

        // A null string, which tells the test to write nothing at all, unlike an empty text.
        QTest::newRow("nothing stored") << QString() << PlatformPinIds{} << false;
        // Text cut off in the middle is treated like no list, not as an error.
        QTest::newRow("not JSON") << "[{\"website_user_id\":" << PlatformPinIds{} << false;
        QTest::newRow("an object, not a list")
            << R"({"ann": {"website_user_id": 3, "full_name": "Ann", "pin_length": 4, "asset_ids": [40]}})"
            << PlatformPinIds{} << false;
        // Lower case makes "Alice" and "alice" equal, so ids 3 and 4 decide, then 2 and 5 for the
        // two Bobs. Id 9 comes last although a space sorts before letters, so the raw name cannot
        // be the sort key.
        QTest::newRow("by name in lower case, then by id")
            << R"([{"website_user_id": 5, "full_name": "bob", "pin_length": 4, "asset_ids": [40]},
                  {"website_user_id": 4, "full_name": "alice", "pin_length": 4, "asset_ids": [40]},
                  {"website_user_id": 2, "full_name": "Bob", "pin_length": 4, "asset_ids": [40]},
                  {"website_user_id": 9, "full_name": " ", "pin_length": 4, "asset_ids": [40]},
                  {"website_user_id": 3, "full_name": "Alice", "pin_length": 4, "asset_ids": [40]}])"
            << PlatformPinIds{3, 4, 2, 5, 9} << false;
        // Asset 40 may stand anywhere in the list of ids: Ann has it second and is kept. An empty
        // list signs in for no asset.
        QTest::newRow("only the asset's operators")
            << R"([{"website_user_id": 3, "full_name": "Ann", "pin_length": 4, "asset_ids": [41, 40]},
                  {"website_user_id": 4, "full_name": "Ben", "pin_length": 4, "asset_ids": [41]},
                  {"website_user_id": 5, "full_name": "Cat", "pin_length": 4, "asset_ids": []}])"
            << PlatformPinIds{3} << false;
        // Only the entry with the null is lost; Ben after it is still read.
        QTest::newRow("asset ids null: skipped")
            << R"([{"website_user_id": 3, "full_name": "Ann", "pin_length": 4, "asset_ids": null},
                  {"website_user_id": 4, "full_name": "Ben", "pin_length": 4, "asset_ids": [40]}])"
            << PlatformPinIds{4} << false;
        QTest::newRow("asset ids a number: skipped")
            << R"([{"website_user_id": 3, "full_name": "Ann", "pin_length": 4, "asset_ids": 40}])" << PlatformPinIds{}
            << false;
        QTest::newRow("no asset ids: skipped")
            << R"([{"website_user_id": 3, "full_name": "Ann", "pin_length": 4}])" << PlatformPinIds{} << false;
        // Ids are dropped one by one, not with their entry. Ann is left with 41 and so is absent
        // for asset 40, while Ben loses "41" and keeps 40.
        QTest::newRow("asset ids that are not integers are dropped")
            << R"([{"website_user_id": 3, "full_name": "Ann", "pin_length": 4, "asset_ids": [40.0, "40", 41]},
                  {"website_user_id": 4, "full_name": "Ben", "pin_length": 4, "asset_ids": ["41", 40]}])"
            << PlatformPinIds{4} << false;
        // 4.0 is refused although its value is whole, because the JSON type counts and not the
        // value. A missing id is treated the same way.
        QTest::newRow("an id that is not an integer: skipped")
            << R"([{"website_user_id": "3", "full_name": "Ann", "pin_length": 4, "asset_ids": [40]},
                  {"website_user_id": 4.0, "full_name": "Ben", "pin_length": 4, "asset_ids": [40]},
                  {"full_name": "Cat", "pin_length": 4, "asset_ids": [40]},
                  {"website_user_id": 6, "full_name": "Dee", "pin_length": 4, "asset_ids": [40]}])"
            << PlatformPinIds{6} << false;
        QTest::newRow("elements that are not objects: skipped")
            << R"([1, "Ann", null, [3], {"website_user_id": 6, "full_name": "Dee", "pin_length": 4, "asset_ids": [40]}])"
            << PlatformPinIds{6} << false;
        // From here on the type error is not skipped: it has to surface as
        // OnlineOperatorListError.
        QTest::newRow("a PIN length of text fails")
            << R"([{"website_user_id": 3, "full_name": "Ann", "pin_length": "6", "asset_ids": [40]}])" << PlatformPinIds{}
            << true;
        QTest::newRow("a decimal PIN length fails")
            << R"([{"website_user_id": 3, "full_name": "Ann", "pin_length": 6.0, "asset_ids": [40]}])" << PlatformPinIds{}
            << true;
        QTest::newRow("a name that is not text fails")
            << R"([{"website_user_id": 3, "full_name": 7, "pin_length": 4, "asset_ids": [40]}])" << PlatformPinIds{}
            << true;
        // Ben belongs to asset 41 only, yet the question for asset 40 fails. Types are therefore
        // checked over the whole list before it is narrowed to one asset.
        QTest::newRow("a bad type of another asset's operator fails too")
            << R"([{"website_user_id": 3, "full_name": "Ann", "pin_length": 4, "asset_ids": [40]},
                  {"website_user_id": 4, "full_name": "Ben", "pin_length": "4", "asset_ids": [41]}])"
            << PlatformPinIds{} << true;
    }

    void theStoredListIsReadByItsRules()
    {
        QFETCH(QString, stored);
        QFETCH(PlatformPinIds, ids);
        QFETCH(bool, fails);
        MemorySecureStore store;
        // isNull and not isEmpty: only the rows with QString() leave the store without a value.
        if (!stored.isNull())
            finish(store.write(platformPinOnlineKey, stored));
        OnlineOperatorStore online(store);
        try {
            const QList<PinEntry> entries = finish(online.forAsset(40));
            // Reached only when reading did not throw, so a row that expects a failure is caught
            // here. Only the list error is caught below; another exception still fails the test.
            QVERIFY(!fails);
            QCOMPARE(platformPinIdsOf(entries), ids);
        } catch (const OnlineOperatorListError&) {
            QVERIFY(fails);
        }
    }

    // A read failure is answered like an empty store, in contrast to a list of wrong types, which
    // throws.
    void aStoreThatCannotBeReadHoldsNobody()
    {
        MemorySecureStore store;
        finish(store.write(platformPinOnlineKey,
                           QStringLiteral(R"([{"website_user_id": 3, "full_name": "Ann", "pin_length": 4, "asset_ids": [40]}])")));
        // Switched on after the write, so a valid operator of asset 40 is present and the empty
        // answer can only come from the failed read.
        store.setFailReads(true);
        OnlineOperatorStore online(store);
        QCOMPARE(finish(online.forAsset(40)), QList<PinEntry>{});
    }

    // Takes operators through replace and forAsset, to show which of the platform's fields survive
    // the trip and which are replaced.
    void entriesReadBackAreCheckedByThePlatform()
    {
        MemorySecureStore store;
        OnlineOperatorStore online(store);
        finish(online.replace(
            {SnapshotOperator::fromJson(decodeJson(R"({"website_user_id": 21, "full_name": "Dee", "pin_length": 5,
                                                       "pin_hash": "secret", "locked_until": "2099-01-01T00:00:00Z",
                                                       "asset_ids": [40, 41]})")),
             SnapshotOperator::fromJson(decodeJson(R"({"website_user_id": 22, "full_name": null, "pin_length": null,
                                                       "asset_ids": [40]})"))}));

        const QList<PinEntry> entries = finish(online.forAsset(40));
        // "Dee" sorts before "Operator 22", the name shown for the entry without one, so the
        // indexes used below are fixed.
        QCOMPARE(platformPinIdsOf(entries), (PlatformPinIds{21, 22}));
        const PinEntry& dee = entries.at(0);
        QCOMPARE(dee.fullName, QStringLiteral("Dee"));
        QCOMPARE(dee.pinLength, qint64(5));
        QCOMPARE(dee.assetIds, (PlatformPinIds{40, 41}));
        // The "secret" sent by the platform does not come back. A fixed marker takes its place,
        // since this PIN is not checked against a hash on the device.
        QCOMPARE(dee.pinHash, QStringLiteral("checked-by-platform"));
        // The lock until 2099 is not carried over either: whether a PIN is locked is the
        // platform's answer at the time of signing in.
        QVERIFY(!dee.lockedUntil);
        // A missing name is filled in from the id when displayed.
        QCOMPARE(entries.at(1).displayName(), QStringLiteral("Operator 22"));
        // Six digits is the length assumed when the platform gives none.
        QCOMPARE(entries.at(1).pinLength, qint64(6));
    }

    // The same defaults, but from nulls in the stored text itself, so the reading side must supply
    // them whatever replace writes.
    void nullsReadAsTheirDefaults()
    {
        MemorySecureStore store;
        finish(store.write(platformPinOnlineKey,
                           QStringLiteral(R"([{"website_user_id": 3, "full_name": null, "pin_length": null, "asset_ids": [40]}])")));
        OnlineOperatorStore online(store);
        const QList<PinEntry> entries = finish(online.forAsset(40));
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.at(0).fullName, QString());
        QCOMPARE(entries.at(0).pinLength, qint64(6));
    }

    // A deletion that fails must be reported and must leave the list as it was, so the caller does
    // not take the operators for gone.
    void clearingDeletesTheList()
    {
        MemorySecureStore store;
        OnlineOperatorStore online(store);
        finish(store.write(platformPinOnlineKey,
                           QStringLiteral(R"([{"website_user_id": 3, "full_name": "Ann", "pin_length": 4, "asset_ids": [40]}])")));
        // The failure switch for writes also covers deleting, which is what clear needs.
        store.setFailWrites(true);
        QVERIFY_THROWS_EXCEPTION(std::exception, finish(online.clear()));
        QVERIFY(store.values().contains(platformPinOnlineKey));
        store.setFailWrites(false);
        finish(online.clear());
        QVERIFY(!store.values().contains(platformPinOnlineKey));
        QCOMPARE(finish(online.forAsset(40)), QList<PinEntry>{});
    }
};

/// The platform's PIN check as the pre-start screens call it: whom the keypad lists, the PIN the
/// platform identifies over real TLS, and the PIN page that carries a request.
class TestPlatformPin : public QObject
{
    Q_OBJECT

private slots:
    // The order matters: the simulator has to run before its origin can be given to the API
    // client, and the handset must be enrolled before its token can be stored and its assets
    // listed.
    void initTestCase()
    {
        m_sim = std::make_unique<SimulatorFixture>();
        m_sim->useAsAppPlatform();
        const sim::Account operatorAccount = m_sim->account(QStringLiteral("dispatch"));
        m_userId = operatorAccount.websiteUserId;
        m_userName = operatorAccount.name;
        // The lambda fills m_token and m_assets by reference, and both are used right after, so
        // the run has to be finished when this call returns.
        m_sim->control().run([&](sim::PlatformSimulator& s) {
            m_token = s.prestart().enrol(m_handsetId, m_userId, true).token;
            const sim::SimHandset* handset = s.prestart().handset(m_handsetId);
            for (const sim::FleetAsset* asset : sim::prestartAssetsOf(s, *handset))
                m_assets.append(asset->id);
        });
        // Tests pick assets by index: 0 for the ordinary sign-ins, 1 for the hand-made requests
        // and 2 for counting wrong PINs. Fewer than three would index past the end.
        QVERIFY(m_assets.size() >= 3);
        // Stored under the key that HandsetIdentity reads, so m_identity finds the token of the
        // handset enrolled above.
        finish(m_handsetStore.write(QString::fromLatin1(HandsetIdentity::tokenKey), m_token));
        OnlinePrestartApiOptions options;
        options.network = &m_network;
        m_api = std::make_unique<OnlinePrestartApi>(QUrl(m_sim->origin()), m_identity,
                                                    OnlinePrestartApi::WebSessionReader{}, options);
    }

    // QtTest calls this after every data row, also after a failed one, so a lock or fault set by
    // one row never reaches the next. It undoes only what these tests set: the screen lock, for
    // instance, is used on the first asset alone.
    void cleanup()
    {
        m_sim->control().clearFaults();
        m_sim->control().setPinSignInServed(true);
        m_sim->control().lockOperatorPin(m_userId, false);
        m_sim->control().lockPinScreen(int(m_assets.at(0)), false);
    }

    void cleanupTestCase()
    {
        // The client goes first because it points at the simulator's origin.
        m_api.reset();
        m_sim.reset();
    }

    // All rows ask for asset 40, for which the vault knows operator 7. An expected 7 therefore
    // means the vault answered, and 3 means the online list did.
    void theVaultIsAskedOnlyWhenNobodyIsOnline_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<PlatformPinIds>("ids");
        QTest::addColumn<int>("vaultAsked");
        QTest::newRow("online operators of the asset")
            << R"([{"website_user_id": 3, "full_name": "Ann", "pin_length": 4, "asset_ids": [40]}])" << PlatformPinIds{3}
            << 0;
        // The list is not empty here, but it holds nobody for asset 40. That alone is enough to
        // fall back on the vault.
        QTest::newRow("online operators of other assets only")
            << R"([{"website_user_id": 3, "full_name": "Ann", "pin_length": 4, "asset_ids": [41]}])" << PlatformPinIds{7}
            << 1;
        QTest::newRow("no online list") << QString() << PlatformPinIds{7} << 1;
    }

    void theVaultIsAskedOnlyWhenNobodyIsOnline()
    {
        QFETCH(QString, stored);
        QFETCH(PlatformPinIds, ids);
        QFETCH(int, vaultAsked);
        MemorySecureStore store;
        if (!stored.isNull())
            finish(store.write(platformPinOnlineKey, stored));
        OnlineOperatorStore online(store);
        // Operator 8 belongs to asset 41 and must not appear, which shows that the asset id is
        // passed on to the vault.
        PlatformPinVaultStandIn vault({platformPinVaultEntry(7, 40), platformPinVaultEntry(8, 41)});
        QCOMPARE(platformPinIdsOf(finish(platformPinEntries(40, online, vault))), ids);
        QCOMPARE(vault.asked, vaultAsked);
    }

    // Falling back is for an empty answer only. A list of wrong types must reach the caller as an
    // error, with the vault not even asked, or the fault would be hidden behind other operators.
    void aBrokenOnlineListIsNotCoveredByTheVault()
    {
        MemorySecureStore store;
        finish(store.write(platformPinOnlineKey,
                           QStringLiteral(R"([{"website_user_id": 3, "full_name": "Ann", "pin_length": "4", "asset_ids": [40]}])")));
        OnlineOperatorStore online(store);
        PlatformPinVaultStandIn vault({platformPinVaultEntry(7, 40)});
        QVERIFY_THROWS_EXCEPTION(OnlineOperatorListError, finish(platformPinEntries(40, online, vault)));
        QCOMPARE(vault.asked, 0);
    }

    // Follows one PIN all the way: the platform names its operator, the session keeps the pass
    // that came with the answer, and the simulator confirms whose pass it is.
    void thePlatformIdentifiesThePinAndItsPassIsKept()
    {
        FakeClock clock;
        KioskSession session(clock);
        const CachedAsset asset = platformPinAsset(m_assets.at(0));
        session.moveTo(asset.id);
        const QString pin = m_sim->control().onlinePrestartOperatorPin(m_userId);

        // The callback tells whether the sign-in is still wanted; here it always is.
        const KioskOperator person = finish(identifyPlatformPin(*m_api, asset, pin, [] { return true; }, session));
        QCOMPARE(person.websiteUserId, qint64(m_userId));
        QCOMPARE(person.displayName, m_userName);
        // Finding the operator signs nobody in; the caller does, and the pass is then theirs.
        QVERIFY(!session.operatorSignedIn());
        session.signIn(person);
        const std::optional<QString> pass = session.pinPassFor(person);
        QVERIFY(pass && !pass->isEmpty());
        std::optional<int> owner;
        // Looked up on the platform's side, so a pass that is merely not empty would not be
        // enough.
        m_sim->control().run([&](sim::PlatformSimulator& s) { owner = s.onlinePrestarts().operatorOfPinPass(*pass); });
        QCOMPARE(owner, std::optional<int>(m_userId));
        // The whole body is compared: the PIN is sent alone, without an operator id, so it is the
        // platform that finds the person.
        QCOMPARE(m_sim->control().lastRequest(platformPinSignInPath.arg(asset.id)).body,
                 encodeJson(Json{{"pin", pin.toStdString()}}));
    }

    // Each row names what happens to the session while the answer is on its way, and whether the
    // pass may still be kept.
    void anAnswerForASignInGivenUpKeepsNoPass_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("kept");
        QTest::newRow("nothing changed") << "none" << true;
        // A session without an asset does not contradict the sign-in, whereas one bound to a
        // different asset does.
        QTest::newRow("bound to no asset") << "unbound" << true;
        QTest::newRow("the operator signed out") << "sign out" << false;
        QTest::newRow("somebody else signed in") << "other operator" << false;
        QTest::newRow("bound to another asset") << "other asset" << false;
        QTest::newRow("no longer wanted") << "unwanted" << false;
    }

    // Starts a sign-in, changes the session before the answer arrives, then checks both the result
    // and whether a pass was left behind.
    void anAnswerForASignInGivenUpKeepsNoPass()
    {
        QFETCH(QString, change);
        QFETCH(bool, kept);
        FakeClock clock;
        KioskSession session(clock);
        const CachedAsset asset = platformPinAsset(m_assets.at(0));
        // The offsets of 1000 and 2000 only give ids that differ from m_userId and from each
        // other.
        const KioskOperator before{m_userId + 1000, QStringLiteral("Earlier Operator")};
        session.moveTo(change == QLatin1String("unbound") ? std::nullopt : std::optional(asset.id));
        // Nobody signed in, a move or a caller giving up leaves the generation as it was.
        if (change == QLatin1String("sign out") || change == QLatin1String("other operator"))
            session.signIn(before);
        bool wanted = true;
        // The change happens while the platform is still answering.
        m_sim->control().delayEndpoint(platformPinSignInPath.arg(asset.id), 400);
        // A zero timer fires only once finish runs the event loop, when the request has already
        // been started. The 400 ms delay keeps the answer behind the change; without it the answer
        // could win and the rows would prove nothing.
        QTimer::singleShot(0, &session, [&] {
            if (change == QLatin1String("sign out"))
                session.lock();
            else if (change == QLatin1String("other operator"))
                session.signIn(KioskOperator{m_userId + 2000, QStringLiteral("Other Operator")});
            else if (change == QLatin1String("other asset"))
                session.moveTo(asset.id + 1);
            else if (change == QLatin1String("unwanted"))
                wanted = false;
        });

        const QString pin = m_sim->control().onlinePrestartOperatorPin(m_userId);
        const KioskOperator found{m_userId, m_userName};
        try {
            const KioskOperator person =
                finish(identifyPlatformPin(*m_api, asset, pin, [&wanted] { return wanted; }, session));
            // Getting a person back is right only in the rows that keep the pass; in the others
            // the call has to throw.
            QVERIFY(kept);
            QCOMPARE(person, found);
        } catch (const OnlinePrestartException& closed) {
            QVERIFY(!kept);
            // The exception is made on the device, so it carries no HTTP status or code. It must
            // not count as offline either, or the keypad would blame the connection.
            QCOMPARE(closed.detail(), QStringLiteral("The sign-in was closed."));
            QCOMPARE(closed.status(), std::nullopt);
            QCOMPARE(closed.code(), std::nullopt);
            QVERIFY(!closed.mutation());
            QVERIFY(!closed.offline());
            // The keypad shows the sentence rather than a connection problem.
            QCOMPARE(ServerPinCheck::refusalOf(closed, clock.now()),
                     PinOutcome::pinCheckUnavailable(QStringLiteral("The sign-in was closed.")));
        }
        // Signing in the person found makes a pass visible if one was kept. This also catches a
        // call that throws but has stored the pass before.
        session.signIn(found);
        QCOMPARE(session.pinPassFor(found).has_value(), kept);
    }

    // The platform column says what to prepare: empty for nothing, a word for a lock or an old
    // platform, digits for an HTTP status to fail with. A null sentence means the outcome carries
    // no message.
    void theKeypadShowsThePlatformsAnswers_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("rightPin");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("sentence");
        const int unavailable = int(PinOutcome::Kind::checkUnavailable);
        QTest::newRow("the right PIN") << "" << true << int(PinOutcome::Kind::accepted) << QString();
        QTest::newRow("a wrong PIN") << "" << false << int(PinOutcome::Kind::notRecognised) << QString();
        // The PIN is right in this row, so the lock has to win over a match.
        QTest::newRow("a locked PIN") << "locked PIN" << true << int(PinOutcome::Kind::locked) << QString();
        QTest::newRow("a locked screen") << "locked screen" << true << unavailable
                                         << "This screen is locked. Ask your supervisor to unlock it.";
        QTest::newRow("a platform without PIN sign-in")
            << "old" << true << unavailable
            << "The server needs the kiosk PIN sign-in update. Ask your administrator to update Vantorel.";
        // A 503 gives no sentence of its own, while the 403 below, which has no code to explain
        // it, is shown with its status.
        QTest::newRow("a failing platform") << "503" << true << unavailable << QString();
        QTest::newRow("a refusal without a code") << "403" << true << unavailable
                                                  << "Pre-start request failed (HTTP 403).";
    }

    void theKeypadShowsThePlatformsAnswers()
    {
        QFETCH(QString, platform);
        QFETCH(bool, rightPin);
        QFETCH(int, kind);
        QFETCH(QString, sentence);
        const CachedAsset asset = platformPinAsset(m_assets.at(0));
        const QString path = platformPinSignInPath.arg(asset.id);
        // The words are handled first, because the last branch turns whatever is left into a
        // status number.
        if (platform == QLatin1String("locked PIN"))
            m_sim->control().lockOperatorPin(m_userId, true);
        else if (platform == QLatin1String("locked screen"))
            m_sim->control().lockPinScreen(int(asset.id), true);
        else if (platform == QLatin1String("old"))
            m_sim->control().setPinSignInServed(false);
        else if (!platform.isEmpty())
            m_sim->control().failEndpoint(path, platform.toInt());

        const PinOutcome outcome = identifyBy(asset, rightPin ? m_sim->control().onlinePrestartOperatorPin(m_userId)
                                                              : QStringLiteral("000000"));
        QCOMPARE(int(outcome.kind()), kind);
        // Null becomes no message at all; an empty message would not compare equal to it.
        QCOMPARE(outcome.message(), sentence.isNull() ? std::nullopt : std::optional(sentence));
        if (outcome.kind() == PinOutcome::Kind::accepted)
            QCOMPARE(outcome.acceptedOperator()->websiteUserId, qint64(m_userId));
    }

    // Each body lacks a usable PIN in a different way. The number is refused too, so digits have
    // to arrive as text.
    void aSignInWithoutAPinIsRefused_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("no PIN") << QByteArray("{}");
        QTest::newRow("an empty PIN") << QByteArray(R"({"pin": ""})");
        QTest::newRow("a PIN as a number") << QByteArray(R"({"pin": 2417})");
        QTest::newRow("no body") << QByteArray();
    }

    void aSignInWithoutAPinIsRefused()
    {
        QFETCH(QByteArray, body);
        // The client never sends such a request; another one might.
        const SimHttpReply reply = simHttp(*m_sim, "POST", platformPinSignInPath.arg(m_assets.at(1)),
                                           {{"Authorization", "Handset " + m_token.toUtf8()},
                                            {"Content-Type", "application/json"}},
                                           body);
        QCOMPARE(reply.status, 400);
        const Json refusal = decodeJson(reply.body);
        // The code is checked besides the status, because a 400 alone could have other causes.
        QCOMPARE(refusal.value("code", std::string()), std::string("pin_required"));
    }

    // Walks through the platform's limit: wrong PINs below it, the one that reaches it, and a
    // right PIN after it.
    void tooManyWrongPinsCoolTheKeypadDown()
    {
        // An asset of its own: the platform counts wrong PINs per asset.
        const CachedAsset asset = platformPinAsset(m_assets.at(2));
        const QString rightPin = m_sim->control().onlinePrestartOperatorPin(m_userId);
        // Stops one short of the limit: a limit of 5 would give four tries here, and the fifth
        // follows below. Each try uses a new session and a new check, so the count can only be
        // kept by the platform.
        for (int wrong = 1; wrong < sim::OnlinePrestartLedger::pinSignInWrongLimit; ++wrong)
            QCOMPARE(identifyBy(asset, QStringLiteral("0000")), PinOutcome::pinNotRecognised());
        FakeClock clock;
        KioskSession session(clock);
        // The wrong PIN that reaches the limit is answered 429 and still named a wrong PIN.
        try {
            finish(identifyPlatformPin(*m_api, asset, QStringLiteral("0000"), [] { return true; }, session));
            QFAIL("a wrong PIN was accepted");
        } catch (const OnlinePrestartException& refusal) {
            QCOMPARE(refusal.status(), std::optional<int>(429));
            // The status alone would read as throttling. The refusal says in addition that the PIN
            // was wrong, and refusalOf has to prefer that.
            QVERIFY(refusal.pinNotRecognised());
            QCOMPARE(ServerPinCheck::refusalOf(refusal, clock.now()), PinOutcome::pinNotRecognised());
        }
        // From then on, right or not, a PIN is one too many.
        const QDateTime asked = QDateTime::currentDateTimeUtc();
        const PinOutcome throttled = identifyBy(asset, rightPin);
        QCOMPARE(throttled.kind(), PinOutcome::Kind::tooManyRecently);
        // The wait is 60 seconds from some moment during the call. Asked at 12:00:00 and answered
        // by 12:00:02, it must end between 12:01:00 and 12:01:02.
        QVERIFY(throttled.until() >= asked.addSecs(60) && throttled.until() <= QDateTime::currentDateTimeUtc().addSecs(60));

        try {
            finish(identifyPlatformPin(*m_api, asset, rightPin, [] { return true; }, session));
            QFAIL("a throttled sign-in was accepted");
        } catch (const OnlinePrestartException& refusal) {
            // The same refusal without the keypad's translation: the right PIN gets a 429 as well.
            QCOMPARE(refusal.status(), std::optional<int>(429));
        }
    }

    void anOperatorGetsTheKeypadOfTheirEntry_data()
    {
        QTest::addColumn<qint64>("operatorId");
        QTest::addColumn<qint64>("pinLength");
        QTest::addColumn<QString>("name");
        // The caller passes "Lee Quinn" in both rows, so "Ann" shows that the stored entry's name
        // wins for a listed operator.
        QTest::newRow("a listed operator") << qint64(3) << qint64(4) << "Ann";
        // Operator 12 is stored, but for asset 41 only. For asset 40 the entry is made up from the
        // caller's operator with the default of six digits, so neither "Lee" nor the length 4 is
        // taken over.
        QTest::newRow("an operator missing from the list") << qint64(12) << qint64(6) << "Lee Quinn";
    }

    // Runs the whole page with a send that succeeds, then looks at the entry the page was given
    // and at what was sent.
    void anOperatorGetsTheKeypadOfTheirEntry()
    {
        QFETCH(qint64, operatorId);
        QFETCH(qint64, pinLength);
        QFETCH(QString, name);
        MemorySecureStore store;
        finish(store.write(platformPinOnlineKey,
                           QStringLiteral(R"([{"website_user_id": 3, "full_name": "Ann", "pin_length": 4, "asset_ids": [40]},
                                               {"website_user_id": 12, "full_name": "Lee", "pin_length": 4, "asset_ids": [41]}])")));
        OnlineOperatorStore online(store);
        QQuickItem screen;
        QStringList sent;
        PlatformPinPageSeen seen;

        const bool done = finish(askForPlatformPin(
            &screen,
            [&sent](QString pin) {
                sent.append(pin);
                return platformPinSent();
            },
            platformPinAsset(40), KioskOperator{operatorId, QStringLiteral("Lee Quinn")}, QStringLiteral("Enter your PIN"),
            online, pinPage(seen, QStringLiteral("2417"))));

        QVERIFY(done);
        QCOMPARE(seen.shown, 1);
        QVERIFY(seen.entry);
        QCOMPARE(seen.entry->websiteUserId, operatorId);
        QCOMPARE(seen.entry->pinLength, pinLength);
        QCOMPARE(seen.entry->displayName(), name);
        QCOMPARE(seen.entry->pinHash, QStringLiteral("checked-by-platform"));
        // Holds for the made-up entry too: it has to be given the asset in question, or the
        // operator could not sign in for it.
        QVERIFY(seen.entry->signsInFor(40));
        QVERIFY(!seen.entry->lockedUntil);
        // The accepted operator carries the entry's name, not the one the caller passed in.
        QCOMPARE(seen.outcome, std::optional(PinOutcome::pinAccepted(KioskOperator{operatorId, name})));
        // Exactly one send, with the PIN as entered: checking the PIN on this page means sending
        // the request with it.
        QCOMPARE(sent, QStringList{QStringLiteral("2417")});
    }

    // The send's exception must not escape. It becomes the outcome of the check, with the
    // platform's sentence as its message, so the page can show it and the operator can try again
    // or leave.
    void aRefusedSendLeavesTheOperatorOnThePage()
    {
        MemorySecureStore store;
        OnlineOperatorStore online(store);
        QQuickItem screen;
        PlatformPinPageSeen seen;
        const OnlinePrestartException refusal(QStringLiteral("This asset is already in use."), 409,
                                              QStringLiteral("phase_in_use"));
        const bool done = finish(askForPlatformPin(
            &screen, [refusal](QString) { return platformPinRefused(refusal); }, platformPinAsset(40),
            KioskOperator{3, QStringLiteral("Ann")}, QStringLiteral("Enter your PIN to send this"), online,
            pinPage(seen, QStringLiteral("2403"))));
        // False because the page ended without an accepted PIN, not because it failed to open.
        QVERIFY(!done);
        QCOMPARE(seen.outcome, std::optional(PinOutcome::pinCheckUnavailable(QStringLiteral("This asset is already in use."))));
    }

    // Between the call and the page lies the read of the operator list, and the screen may be gone
    // by the time it ends.
    void aScreenClosedMeanwhileShowsNoPage()
    {
        MemorySecureStore store;
        OnlineOperatorStore online(store);
        auto screen = std::make_unique<QQuickItem>();
        PlatformPinPageSeen seen;
        int sends = 0;
        // Holds the store's read, so the call below is still waiting when the timer fires.
        store.operations().hold();
        QTimer::singleShot(0, [&] {
            // The screen is destroyed before the read is released. In the other order the call
            // could go on while the screen still exists, and the page would open.
            screen.reset();
            store.operations().release();
        });
        const bool done = finish(askForPlatformPin(
            screen.get(),
            [&sends](QString) {
                ++sends;
                return platformPinSent();
            },
            platformPinAsset(40), KioskOperator{3, QStringLiteral("Ann")}, QStringLiteral("Enter your PIN"), online,
            pinPage(seen, QStringLiteral("2403"))));
        QVERIFY(!done);
        QCOMPARE(seen.shown, 0);
        QCOMPARE(sends, 0);
    }

private:
    /// A PIN page on which the operator enters `pin` once: true when it was accepted, else the
    /// operator leaves.
    static PlatformPinPage pinPage(PlatformPinPageSeen& seen, QString pin)
    {
        // The lambda is no coroutine itself: it hands everything to enterPinOnce as arguments. The
        // pin then lives in that coroutine's frame and does not depend on the lambda outliving the
        // wait. The record is held by reference, so it has to outlive the page.
        return [&seen, pin](QQuickItem*, CachedAsset, std::shared_ptr<PinIdentifier> check,
                            std::optional<PinEntry> entry, QString) { return enterPinOnce(seen, pin, check, entry); };
    }

    static QCoro::Task<bool> enterPinOnce(PlatformPinPageSeen& seen, QString pin, std::shared_ptr<PinIdentifier> check,
                                          std::optional<PinEntry> entry)
    {
        ++seen.shown;
        // Recorded before the check, so a test can look at the entry whatever the check answers.
        seen.entry = entry;
        // Needs an entry: the page is expected to be opened for a known operator, never without
        // one.
        auto checked = check->verify(*entry, pin);
        seen.outcome = co_await checked;
        co_return seen.outcome->kind() == PinOutcome::Kind::accepted;
    }

    // Enters a PIN the way the keypad does, through ServerPinCheck, so refusals come back as
    // outcomes and not as exceptions. The session is dropped afterwards, and with it a pass that
    // was kept.
    PinOutcome identifyBy(const CachedAsset& asset, const QString& pin)
    {
        FakeClock clock;
        KioskSession session(clock);
        OnlinePrestartApi* api = m_api.get();
        // The check is given no operators of its own, so a name in the outcome can only come from
        // the platform. The system clock matters to the throttling test, which compares the end of
        // the wait with real time.
        ServerPinCheck check(
            [](qint64) -> QCoro::Task<QList<PinEntry>> { co_return QList<PinEntry>{}; }, {},
            [api, asset, &session](QString entered) {
                return identifyPlatformPin(*api, asset, std::move(entered), [] { return true; }, session);
            },
            Clock::system());
        // Runs to the end before returning, which the lambda above relies on: it refers to the
        // local session.
        return finish(check.identify(asset.id, pin));
    }

    std::unique_ptr<SimulatorFixture> m_sim;
    QNetworkAccessManager m_network;
    // A new random id for each test object, enrolled in initTestCase and reported by m_identity.
    QString m_handsetId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString m_token;
    // Declared before m_identity, which refers to it: members are built in this order and
    // destroyed in reverse.
    MemorySecureStore m_handsetStore;
    HandsetIdentity m_identity{m_handsetStore, [this] { return m_handsetId; }};
    std::unique_ptr<OnlinePrestartApi> m_api;
    int m_userId = 0;
    QString m_userName;
    // The assets the platform offers the enrolled handset, in its order. Empty until initTestCase
    // has run.
    QList<qint64> m_assets;
};

// The class is defined in a source file, so other code can create it only through this function
// and sees it as a plain QObject.
std::unique_ptr<QObject> makeOnlineOperatorStoreTest()
{
    return std::make_unique<TestOnlineOperatorStore>();
}

std::unique_ptr<QObject> makePlatformPinTest()
{
    return std::make_unique<TestPlatformPin>();
}

} // namespace vantorel

#include "test_platform_pin.moc"
