/*
 * Checks how a kiosk token and the provisioning bundle belonging to it are stored, read, replaced
 * and forgotten, and how the bundle is read from and written to JSON. A bundle lives under a key
 * derived from its token, with one older shared key as a fallback, and much of the code proves
 * that a bundle is never handed to a token it was not made for. Two fakes make the timing
 * controllable: a store that calls back after each operation, and a platform that can hold its
 * answer. With them a test can swap the token in the middle of a request or let two callers
 * overlap.
 */
#include "kiosk_tests.h"

#include "auth/test_support.h"
#include "config.h"
#include "core/json.h"
#include "kiosk/kiosk_api.h"
#include "kiosk/kiosk_identity.h"
#include "kiosk/kiosk_mode.h"
#include "live_map/task_runner.h"
#include "platform/memory_secure_store.h"

#include <QTest>

#include <functional>

namespace vantorel {

using namespace vantorel::testing;

namespace {

// Both tokens are longer than the 40 characters an address needs and use only letters, digits, _
// and -. Their lengths differ, 45 and 46, so a log line giving the length also tells which one was
// stored.
const QString identityToken = QStringLiteral("KioskTokenOfTheYardScreen_0123456789-abcdefgh");
const QString identityOtherToken = QStringLiteral("AnotherKioskTokenForTheGate_9876543210-zyxwvut");

QString identityTokenKey()
{
    return QString::fromLatin1(KioskIdentity::tokenKey);
}

QString identityFallbackKey()
{
    return QString::fromLatin1(KioskIdentity::provisioningKey);
}

// A handset token also switches offline on: identityBundle(9) is offline false, identityBundle(9,
// "handset-secret") offline true. The flag is right whichever argument is evaluated first, because
// a moved-from std::optional still has a value.
KioskProvisioning identityBundle(qint64 screenId, std::optional<QString> handsetToken = std::nullopt)
{
    return KioskProvisioning(screenId, 42, QStringLiteral("HLC-7"), QString(), handsetToken.has_value(),
                             std::move(handsetToken), std::nullopt);
}

/// A bundle as the secure store keeps it, with the token it names (none: the older form).
QString storedBundleText(qint64 screenId, const std::optional<QString>& owner)
{
    // The owner is written beside the bundle's own members, as it is no part of KioskProvisioning
    // itself. The reader uses it to tell whose bundle it found.
    OrderedJson stored = identityBundle(screenId).toJson();
    if (owner)
        stored["kiosk_token"] = owner->toStdString();
    return QString::fromUtf8(encodeJson(stored));
}

/// The memory store with a hook before each operation, so a test can replace the token at any
/// step of the identity's work, as a second enrolment would.
class SteppedSecureStore : public SecureStore
{
public:
    /// Called with "read", "write" or "remove" and the key, after the operation.
    std::function<void(const QString& operation, const QString& key)> after;
    // Public so that a test can seed or change values directly. Such writes do not pass through
    // the hook and so cannot set it off again.
    MemorySecureStore inner;

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        // The value is fetched before the hook runs. If the hook replaces the token, the caller
        // still receives what was there before, just as it would when another enrolment lands
        // right after its read.
        auto reading = inner.read(key);
        std::optional<QString> value = co_await reading;
        step(QStringLiteral("read"), key);
        co_return value;
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        // The key is copied because the hook needs it afterwards; the value is not used again and
        // can be moved. The hook runs once the write is done, so it sees the new value in place.
        auto writing = inner.write(key, std::move(value));
        co_await writing;
        step(QStringLiteral("write"), key);
    }
    QCoro::Task<> remove(QString key) override
    {
        auto removing = inner.remove(key);
        co_await removing;
        step(QStringLiteral("remove"), key);
    }

private:
    void step(const QString& operation, const QString& key)
    {
        // With no hook set the class behaves like the plain memory store.
        if (after)
            after(operation, key);
    }
};

/// The platform's provisioning, answered by the test: at once with `answer`, or held until
/// `release` settles.
class FakeKioskApi : public KioskApi
{
public:
    // Left empty, it stands for a platform that refuses.
    std::optional<KioskProvisioning> answer;
    std::optional<OneShot<std::optional<KioskProvisioning>>> held;
    // Runs after the request is recorded and before the answer is given, which is the moment a
    // token can change under a request on its way.
    std::function<void()> whileAsked;
    QStringList asked;

    QCoro::Task<std::optional<KioskProvisioning>> provision(QString token) override
    {
        asked.append(token);
        if (whileAsked)
            whileAsked();
        if (held) {
            // A copy shares its result with the original, so the waiting coroutine keeps its own
            // handle. A test may then reset `held` without pulling it away from a caller that
            // still waits.
            OneShot<std::optional<KioskProvisioning>> wait = *held;
            co_return co_await wait;
        }
        // A copy: GCC 12 moves a member named alone in co_return.
        co_return std::optional<KioskProvisioning>(answer);
    }
};

} // namespace

// Most tests seed a MemorySecureStore directly, run one KioskIdentity call to its end with
// finish(), and then compare what the store holds. Seeding past the identity keeps its own logging
// and clean-up out of the starting state.
class TestKioskIdentity : public QObject
{
    Q_OBJECT

private slots:
    // The mode is one static flag that storing a token turns on and clearing turns off. Resetting
    // it before and after each row keeps one row from deciding the outcome of the next.
    void init() { KioskMode::setActive(false); }
    void cleanup() { KioskMode::setActive(false); }

    void tokenFromNavigation_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<std::optional<QString>>("token");
        const QString origin = VantorelConfig::platformOrigin();
        // 39 letters and one underscore make exactly 40 characters, the shortest token accepted.
        // Cutting the last one off gives the 39 character row, which must be refused.
        const QString forty = QString(39, QLatin1Char('a')) + QLatin1Char('_');
        QTest::newRow("40 characters") << origin + "/kiosk/" + forty + "/" << std::optional<QString>(forty);
        QTest::newRow("letters, digits, _ and -")
            << origin + "/kiosk/" + identityToken + "/" << std::optional<QString>(identityToken);
        QTest::newRow("39 characters") << origin + "/kiosk/" + forty.left(39) + "/" << std::optional<QString>();
        QTest::newRow("a dot in it") << origin + "/kiosk/" + forty + ".x/" << std::optional<QString>();
        QTest::newRow("no trailing slash") << origin + "/kiosk/" + forty << std::optional<QString>();
        QTest::newRow("a page below it") << origin + "/kiosk/" + forty + "/provision/" << std::optional<QString>();
        // The encoded line feed matters because a pattern ending in $ also matches just before a
        // final line feed. An address that is not exactly the kiosk page must give no token.
        QTest::newRow("a line feed after it") << origin + "/kiosk/" + forty + "/%0A" << std::optional<QString>();
        QTest::newRow("another host") << "https://elsewhere.example/kiosk/" + forty + "/" << std::optional<QString>();
        QTest::newRow("the platform without TLS")
            << "http://" + VantorelConfig::platformHost() + "/kiosk/" + forty + "/" << std::optional<QString>();
        // The host here is the platform's own, so a check of the host alone would let this address
        // through.
        QTest::newRow("user information")
            << "https://someone@" + VantorelConfig::platformHost() + "/kiosk/" + forty + "/" << std::optional<QString>();
    }

    void tokenFromNavigation()
    {
        QFETCH(QString, address);
        QFETCH(std::optional<QString>, token);
        // Strict mode keeps QUrl from repairing a malformed address into one that might match.
        QCOMPARE(KioskIdentity::tokenFromNavigation(QUrl(address, QUrl::StrictMode)), token);
    }

    // With a digest as the key, bundles of different tokens can sit side by side, and the key name
    // does not show the token. The known digest of a short text pins the format: changing it would
    // leave bundles already stored under keys nobody looks up.
    void theBundleKeyIsTheTokensDigest()
    {
        // SHA-256 of the UTF-8 bytes of "abc".
        QCOMPARE(KioskIdentity::provisioningKeyFor(QStringLiteral("abc")),
                 QStringLiteral("vantorel.kiosk_provisioning."
                                "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    }

    void storingATokenKeepsOrDropsTheBundles_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("ownBundleKept");
        QTest::newRow("the same token again keeps its bundle") << identityToken << true;
        QTest::newRow("a new token drops the old one's") << identityOtherToken << false;
    }

    void storingATokenKeepsOrDropsTheBundles()
    {
        QFETCH(QString, stored);
        QFETCH(bool, ownBundleKept);
        MemorySecureStore store;
        finish(store.write(identityTokenKey(), identityToken));
        const QString ownKey = KioskIdentity::provisioningKeyFor(identityToken);
        finish(store.write(ownKey, storedBundleText(7, identityToken)));
        // Names no owner, so the reader would accept it for whichever token is current. That is
        // why it must not survive a change of token.
        finish(store.write(identityFallbackKey(), storedBundleText(6, std::nullopt)));
        KioskIdentity identity(store);
        LogCapture log;

        finish(identity.store(stored));
        const QMap<QString, QString> left = store.values();
        QCOMPARE(left.value(identityTokenKey()), stored);
        QCOMPARE(left.contains(ownKey), ownBundleKept);
        // The older place goes whenever the token changes; the same token leaves it be.
        QCOMPARE(left.contains(identityFallbackKey()), ownBundleKept);
        QVERIFY(KioskMode::isActive());
        // Exactly one line, with the length in place of the token: 45 for the same token, 46 for
        // the new one.
        QCOMPARE(log.lines(), QStringList{QStringLiteral("[VN-KIOSK] token stored (%1 chars)").arg(stored.size())});
        // Asks through the identity as well: after a change of token, neither the own key nor the
        // older place may still yield a bundle.
        QCOMPARE(finish(identity.provisioning()).has_value(), ownBundleKept);
    }

    void clearingForgetsTheTokenAndItsBundles_data()
    {
        QTest::addColumn<bool>("tokenStored");
        QTest::addColumn<bool>("keepForReport");
        QTest::addColumn<bool>("reportKept");
        QTest::newRow("without a report") << true << false << false;
        QTest::newRow("kept for a report") << true << true << true;
        // The flag alone creates no report, since a report consists of the token and there is none
        // to keep.
        QTest::newRow("a report asked for without a token") << false << true << false;
    }

    void clearingForgetsTheTokenAndItsBundles()
    {
        QFETCH(bool, tokenStored);
        QFETCH(bool, keepForReport);
        QFETCH(bool, reportKept);
        MemorySecureStore store;
        if (tokenStored)
            finish(store.write(identityTokenKey(), identityToken));
        finish(store.write(KioskIdentity::provisioningKeyFor(identityToken), storedBundleText(7, identityToken)));
        finish(store.write(identityFallbackKey(), storedBundleText(6, std::nullopt)));
        KioskMode::setActive(true);
        KioskIdentity identity(store);
        LogCapture log;

        finish(identity.clear(keepForReport));
        QMap<QString, QString> expected;
        // The bundle's key is computed from the token, so without a token clear() cannot find that
        // bundle and it stays. The older place has a fixed key and is emptied in all three rows.
        if (!tokenStored)
            expected.insert(KioskIdentity::provisioningKeyFor(identityToken), storedBundleText(7, identityToken));
        // The cleared token moves to the report key, where it is the only thing left in the store.
        if (reportKept)
            expected.insert(QString::fromLatin1(KioskIdentity::pendingUnbindReportKey), identityToken);
        QCOMPARE(store.values(), expected);
        QVERIFY(!KioskMode::isActive());
        // The line repeats the argument, not the outcome: the row without a token logs true
        // although no report was kept.
        QCOMPARE(log.lines(), QStringList{QStringLiteral("[VN-KIOSK] token cleared (report pending: %1)")
                                              .arg(keepForReport ? QStringLiteral("true") : QStringLiteral("false"))});
    }

    void theStartPageIsTheTokensPage()
    {
        MemorySecureStore store;
        KioskIdentity identity(store);
        QCOMPARE(finish(identity.startUrl()), std::optional<QUrl>());
        // An empty token counts as none; otherwise the address would become /kiosk// with no token
        // in it. The same identity is asked three times, so it has to read the store again on each
        // call.
        finish(store.write(identityTokenKey(), QString()));
        QCOMPARE(finish(identity.startUrl()), std::optional<QUrl>());
        finish(store.write(identityTokenKey(), identityToken));
        QCOMPARE(finish(identity.startUrl()),
                 std::optional<QUrl>(QUrl(VantorelConfig::platformOrigin() + "/kiosk/" + identityToken + "/")));
    }

    void readingTheBundle_data()
    {
        QTest::addColumn<QString>("ownBundle");
        QTest::addColumn<QString>("fallbackBundle");
        // The screen of the bundle read; 0: none.
        QTest::addColumn<qint64>("screenId");
        // A null text means the key is not written at all, which differs from a stored but
        // unreadable bundle.
        const QString none;
        QTest::newRow("the token's own") << storedBundleText(7, identityToken) << none << qint64(7);
        // Both places name the right token, so only the order of reading decides, and screen 7
        // must win over 6.
        QTest::newRow("the token's own before the older place")
            << storedBundleText(7, identityToken) << storedBundleText(6, identityToken) << qint64(7);
        QTest::newRow("the older place naming the token") << none << storedBundleText(6, identityToken) << qint64(6);
        // The older form carries no owner. It is accepted here, because refusing it would drop
        // bundles stored before owners were written.
        QTest::newRow("the older place naming no token") << none << storedBundleText(6, std::nullopt) << qint64(6);
        QTest::newRow("the older place naming another token")
            << none << storedBundleText(6, identityOtherToken) << qint64(0);
        // Sitting under the right key is not enough: a named owner is compared there too.
        QTest::newRow("the token's key naming another token")
            << storedBundleText(7, identityOtherToken) << none << qint64(0);
        // The text is valid JSON, but the screen is given as a string where a number is needed, so
        // it reads as no bundle instead of failing the call.
        QTest::newRow("a bundle that does not decode") << QStringLiteral("{\"screen_id\": \"7\"}") << none
                                                       << qint64(0);
        QTest::newRow("no bundle") << none << none << qint64(0);
    }

    void readingTheBundle()
    {
        QFETCH(QString, ownBundle);
        QFETCH(QString, fallbackBundle);
        QFETCH(qint64, screenId);
        MemorySecureStore store;
        finish(store.write(identityTokenKey(), identityToken));
        if (!ownBundle.isNull())
            finish(store.write(KioskIdentity::provisioningKeyFor(identityToken), ownBundle));
        if (!fallbackBundle.isNull())
            finish(store.write(identityFallbackKey(), fallbackBundle));
        KioskIdentity identity(store);

        const std::optional<KioskProvisioning> bundle = finish(identity.provisioning());
        // No bundle becomes 0, which lets a single column express both which bundle was read and
        // that none was.
        QCOMPARE(bundle ? bundle->screenId() : 0, screenId);
    }

    void aBundleIsReadOnlyUnderAToken()
    {
        MemorySecureStore store;
        // This ownerless bundle would be accepted under whichever token is current, so only the
        // missing token can explain the empty answer.
        finish(store.write(identityFallbackKey(), storedBundleText(6, std::nullopt)));
        KioskIdentity identity(store);
        QCOMPARE(finish(identity.provisioning()), std::optional<KioskProvisioning>());
        FakeKioskApi api;
        api.answer = identityBundle(8);
        QCOMPARE(finish(identity.ensureProvisioning(api)), std::optional<KioskProvisioning>());
        // Without a token there is nothing to ask with, so no request is made even though the fake
        // has an answer ready.
        QVERIFY(api.asked.isEmpty());
    }

    void storingABundleRetiresTheOlderPlace()
    {
        MemorySecureStore store;
        finish(store.write(identityTokenKey(), identityToken));
        finish(store.write(identityFallbackKey(), storedBundleText(6, identityToken)));
        KioskIdentity identity(store);
        LogCapture log;

        // Carries a handset token so that the checks below can show it reaches the store but not
        // the log.
        const KioskProvisioning bundle = identityBundle(9, QStringLiteral("handset-secret"));
        finish(identity.storeProvisioning(bundle, identityToken));
        QVERIFY(!store.values().contains(identityFallbackKey()));
        // Read from the raw store because the owner is not part of the bundle that provisioning()
        // returns. The comparison after this one shows that the extra member does not alter the
        // bundle read back.
        const Json kept = decodeJson(store.values().value(KioskIdentity::provisioningKeyFor(identityToken)).toUtf8());
        QCOMPARE(jsonString(kept["kiosk_token"]), std::optional<QString>(identityToken));
        QCOMPARE(finish(identity.provisioning()), std::optional<KioskProvisioning>(bundle));
        QCOMPARE(log.lines(), QStringList{QStringLiteral("[VN-KIOSK] provisioned screen 9 (offline: true)")});
        QVERIFY(!log.mentions(QStringLiteral("handset-secret")) && !log.mentions(identityToken));
    }

    void aBundleForAnotherTokenIsNotStored_data()
    {
        QTest::addColumn<QString>("given");
        QTest::newRow("another token") << identityOtherToken;
        QTest::newRow("an empty token") << QString(QLatin1String(""));
    }

    void aBundleForAnotherTokenIsNotStored()
    {
        QFETCH(QString, given);
        MemorySecureStore store;
        finish(store.write(identityTokenKey(), identityToken));
        KioskIdentity identity(store);
        // The bundle comes with the token it was fetched for. When that is not the current one,
        // nothing is written, neither under the given token's key nor under the current one's.
        finish(identity.storeProvisioning(identityBundle(9), given));
        QCOMPARE(store.values().keys(), QStringList{identityTokenKey()});
    }

    // The rows follow the order of work in ensureProvisioning: read the own key, ask the platform,
    // write the bundle, delete the older place. A change during the first step is noticed before
    // asking, hence 0 requests; the later ones come after the single request.
    void provisioningWhileTheTokenChanges_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("requests");
        const QString own = KioskIdentity::provisioningKeyFor(identityToken);
        // The change comes right after this operation on this key (none: while the platform answers).
        QTest::newRow("while the stored bundle is read") << "read" << own << 0;
        QTest::newRow("while the platform answers") << QString() << QString() << 1;
        QTest::newRow("while the bundle is written") << "write" << own << 1;
        QTest::newRow("while the older place is deleted") << "remove" << identityFallbackKey() << 1;
    }

    void provisioningWhileTheTokenChanges()
    {
        QFETCH(QString, operation);
        QFETCH(QString, key);
        QFETCH(int, requests);
        SteppedSecureStore store;
        finish(store.inner.write(identityTokenKey(), identityToken));
        KioskIdentity identity(store);
        FakeKioskApi api;
        api.answer = identityBundle(9, QStringLiteral("handset-secret"));
        // Writes to the inner store, as a second enrolment would change the token without this
        // identity taking part.
        const auto replaceToken = [&] { finish(store.inner.write(identityTokenKey(), identityOtherToken)); };
        if (operation.isNull())
            api.whileAsked = replaceToken;
        else
            store.after = [&, done = false](const QString& op, const QString& k) mutable {
                // Only the first matching operation replaces the token. The flag is set before the
                // replacement, and the lambda is mutable because it changes its own copy.
                if (!done && op == operation && k == key) {
                    done = true;
                    replaceToken();
                }
            };

        // No bundle may come back although the platform did answer in three of the rows: the
        // answer belongs to a token that is no longer current.
        QCOMPARE(finish(identity.ensureProvisioning(api)), std::optional<KioskProvisioning>());
        QCOMPARE(api.asked.size(), requests);
        // Neither token holds the old token's bundle.
        QVERIFY(!store.inner.values().contains(KioskIdentity::provisioningKeyFor(identityToken)));
        // In the last two rows the bundle had already been written when the token changed, so it
        // must also be taken out again. It holds a handset token, which must not outlive its kiosk
        // token or pass to the next one.
        QVERIFY(!store.inner.values().contains(KioskIdentity::provisioningKeyFor(identityOtherToken)));
    }

    void provisioningFetchesOnlyWhatIsMissing()
    {
        MemorySecureStore store;
        finish(store.write(identityTokenKey(), identityToken));
        KioskIdentity identity(store);
        FakeKioskApi api;

        // A refused request keeps nothing, and the next call asks again.
        QCOMPARE(finish(identity.ensureProvisioning(api)), std::optional<KioskProvisioning>());
        // Only the token is left: a refusal is not remembered, so a screen refused once can still
        // be provisioned later.
        QCOMPARE(store.values().keys(), QStringList{identityTokenKey()});
        api.answer = identityBundle(9);
        QCOMPARE(finish(identity.ensureProvisioning(api)), api.answer);
        QCOMPARE(api.asked, QStringList({identityToken, identityToken}));
        // Stored now: no further request.
        QCOMPARE(finish(identity.ensureProvisioning(api)), api.answer);
        // Still the two requests from before: the third call was answered from the store.
        QCOMPARE(api.asked.size(), 2);
    }

    void aSecureStoreThatFailsAnswersNone_data()
    {
        QTest::addColumn<bool>("failReads");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("logged");
        // A token that cannot be read ends the call before any request. A failing write shows only
        // after the platform has answered, so that row counts one request.
        QTest::newRow("reads fail") << true << 0
                                    << "[VN-KIOSK] could not read the kiosk token: Could not read from the secure store.";
        QTest::newRow("writes fail") << false << 1
                                     << "[VN-KIOSK] could not keep the provisioning: Could not write to the secure store.";
    }

    void aSecureStoreThatFailsAnswersNone()
    {
        QFETCH(bool, failReads);
        QFETCH(int, requests);
        QFETCH(QString, logged);
        MemorySecureStore store;
        finish(store.write(identityTokenKey(), identityToken));
        // Switched on after the token is seeded, since the seeding itself needs a working store.
        // Exactly one of the two kinds of operation fails in each row.
        store.setFailReads(failReads);
        store.setFailWrites(!failReads);
        KioskIdentity identity(store);
        FakeKioskApi api;
        api.answer = identityBundle(9, QStringLiteral("handset-secret"));
        LogCapture log;

        // The failure ends in a log line and an empty answer, not in an exception for the caller.
        // In the write row the fetched bundle is withheld as well, as it could not be kept.
        QCOMPARE(finish(identity.ensureProvisioning(api)), std::optional<KioskProvisioning>());
        QCOMPARE(api.asked.size(), requests);
        QCOMPARE(store.values().keys(), QStringList{identityTokenKey()});
        QCOMPARE(log.lines(), QStringList{logged});
    }

    void twoCallersShareOneRequest_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::newRow("a bundle") << true;
        QTest::newRow("a refusal") << false;
    }

    void twoCallersShareOneRequest()
    {
        QFETCH(bool, answered);
        MemorySecureStore store;
        finish(store.write(identityTokenKey(), identityToken));
        KioskIdentity identity(store);
        FakeKioskApi api;
        OneShot<std::optional<KioskProvisioning>> release;
        // The fake gets a copy that shares its result with `release`, so setting `release` below
        // lets the held request go on.
        api.held = release;

        auto first = start(identity.ensureProvisioning(api));
        auto second = start(identity.ensureProvisioning(api));
        QVERIFY(waitUntil([&] { return !api.asked.isEmpty(); }));
        // Gives the second caller time to go as far as it can. Without this a second request might
        // simply not have been made yet, and the count below would prove nothing.
        settle();
        QVERIFY(!first.isDone() && !second.isDone());
        const std::optional<KioskProvisioning> answer =
            answered ? std::optional<KioskProvisioning>(identityBundle(9)) : std::nullopt;
        release.set(answer);
        // Both callers get the one answer, and a refusal is shared just like a bundle.
        QCOMPARE(first.get(), answer);
        QCOMPARE(second.get(), answer);
        QCOMPARE(api.asked.size(), 1);
        // Once it has ended the next call starts afresh: it reads the stored bundle, or asks again.
        api.held.reset();
        // A different screen tells the two paths apart: after a bundle the next call returns the
        // stored screen 9 with the count still 1, after a refusal it asks again and gets screen 10
        // with the count at 2.
        api.answer = identityBundle(10);
        QCOMPARE(finish(identity.ensureProvisioning(api)), answered ? answer : api.answer);
        QCOMPARE(api.asked.size(), answered ? 1 : 2);
    }
};

/// The bundle's wire form.
class TestKioskProvisioning : public QObject
{
    Q_OBJECT

private slots:
    void reading_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");
        // The expected text is compared as a whole, so it fixes the order of the members as well
        // as their values.
        QTest::addColumn<QString>("written");
        QTest::newRow("every field") << QByteArray(R"({"screen_id": 7, "asset_id": 42, "asset_reference": "HLC-7",
                "unbind_code_hash": "h", "offline_enabled": true, "handset": {"token": "t", "handset_id": "kiosk-7"}})")
                                     << true
                                     << QStringLiteral(R"({"screen_id":7,"asset_id":42,"asset_reference":"HLC-7",)"
                                                       R"("unbind_code_hash":"h","offline_enabled":true,)"
                                                       R"("handset":{"token":"t","handset_id":"kiosk-7"}})");
        // A handset whose token is null counts as no handset: its id is dropped and the written
        // text has no "handset" member.
        QTest::newRow("nulls read as their defaults")
            << QByteArray(R"({"screen_id": 7, "asset_id": null, "asset_reference": null, "unbind_code_hash": null,
                "offline_enabled": null, "handset": {"token": null, "handset_id": "kiosk-7"}})")
            << true
            << QStringLiteral(R"({"screen_id":7,"asset_id":null,"asset_reference":"","unbind_code_hash":"",)"
                              R"("offline_enabled":false})");
        QTest::newRow("only the screen") << QByteArray(R"({"screen_id": 7})") << true
                                         << QStringLiteral(R"({"screen_id":7,"asset_id":null,"asset_reference":"",)"
                                                           R"("unbind_code_hash":"","offline_enabled":false})");
        QTest::newRow("a handset that is no object is not read")
            << QByteArray(R"({"screen_id": 7, "handset": "t"})") << true
            << QStringLiteral(R"({"screen_id":7,"asset_id":null,"asset_reference":"","unbind_code_hash":"",)"
                              R"("offline_enabled":false})");
        // The reverse case keeps the handset, because the token is what counts; the missing id is
        // written as null.
        QTest::newRow("a handset token without an id")
            << QByteArray(R"({"screen_id": 7, "handset": {"token": "t"}})") << true
            << QStringLiteral(R"({"screen_id":7,"asset_id":null,"asset_reference":"","unbind_code_hash":"",)"
                              R"("offline_enabled":false,"handset":{"token":"t","handset_id":null}})");
        // The screen is the only member a bundle cannot do without; the row with just a screen is
        // readable.
        QTest::newRow("no screen") << QByteArray(R"({"asset_id": 42})") << false << QString();
        QTest::newRow("the screen as text") << QByteArray(R"({"screen_id": "7"})") << false << QString();
        // Written with a decimal point the number is not an integer in JSON terms here, and it is
        // refused even though its value is whole.
        QTest::newRow("the screen as a decimal") << QByteArray(R"({"screen_id": 7.0})") << false << QString();
        QTest::newRow("the asset as text") << QByteArray(R"({"screen_id": 7, "asset_id": "42"})") << false << QString();
        QTest::newRow("a numeric reference") << QByteArray(R"({"screen_id": 7, "asset_reference": 7})") << false
                                             << QString();
        QTest::newRow("a numeric unbind hash") << QByteArray(R"({"screen_id": 7, "unbind_code_hash": 1})") << false
                                               << QString();
        QTest::newRow("offline as text") << QByteArray(R"({"screen_id": 7, "offline_enabled": "true"})") << false
                                         << QString();
        // Unlike a handset that is no object, which is passed over, a wrongly typed member inside
        // the object makes the whole bundle unreadable.
        QTest::newRow("a numeric handset token")
            << QByteArray(R"({"screen_id": 7, "handset": {"token": 5, "handset_id": "kiosk-7"}})") << false
            << QString();
        QTest::newRow("a numeric handset id")
            << QByteArray(R"({"screen_id": 7, "handset": {"token": "t", "handset_id": 5}})") << false << QString();
        QTest::newRow("a list") << QByteArray(R"([{"screen_id": 7}])") << false << QString();
        QTest::newRow("not JSON") << QByteArray(R"({"screen_id": 7)") << false << QString();
        QTest::newRow("empty") << QByteArray() << false << QString();
    }

    void reading()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        QFETCH(QString, written);
        // decode() turns malformed JSON and wrong types alike into an empty result, whereas
        // fromJson(), used in the test below, throws.
        const std::optional<KioskProvisioning> bundle = KioskProvisioning::decode(QString::fromUtf8(json));
        QCOMPARE(bundle.has_value(), readable);
        if (!bundle)
            return;
        // Encoded from toJson(), so defaults appear as explicit members: a bundle with only a
        // screen is written with a null asset, empty texts and offline false.
        QCOMPARE(QString::fromUtf8(encodeJson(bundle->toJson())), written);
        // What it writes reads back to the same text.
        const std::optional<KioskProvisioning> again = KioskProvisioning::decode(written);
        QVERIFY(again);
        QCOMPARE(QString::fromUtf8(encodeJson(again->toJson())), written);
    }

    // The member at fault may be a secret such as the handset token, so the message gives its name
    // only. Here the value 5 must not appear in it.
    void aRefusalNamesTheMemberNotItsValue()
    {
        try {
            KioskProvisioning::fromJson(decodeJson(R"({"screen_id": 7, "handset": {"token": 5}})"));
            QFAIL("a numeric handset token was read");
        } catch (const std::invalid_argument& refusal) {
            // An exact comparison, so adding the value to the message anywhere would fail the
            // test.
            QCOMPARE(QString::fromUtf8(refusal.what()), QStringLiteral("\"token\" has the wrong type"));
        }
    }
};

// Hands out the identity tests as a QObject owned by the caller, since their class is declared
// only in this .cpp.
std::unique_ptr<QObject> makeKioskIdentityTest()
{
    return std::make_unique<TestKioskIdentity>();
}

std::unique_ptr<QObject> makeKioskProvisioningTest()
{
    return std::make_unique<TestKioskProvisioning>();
}

} // namespace vantorel

#include "test_kiosk_identity.moc"
