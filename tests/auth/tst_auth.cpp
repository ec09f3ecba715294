/*
 * Drives an AuthGate through sign-in, restore, backup, rotation and sign-out against in-memory
 * stores, a hand-set clock and scripted platform answers, then inspects what is left in the stores
 * and the log. A test builds its own GateFixture, seeds the stores, calls the gate and runs the
 * returned task with finish(), which rethrows the task's failure. The concurrency tests hold a
 * store's operations, start several gate calls, let them settle and release the store, so the
 * interleaving is fixed rather than left to timing. Seeding therefore has to be finished before a
 * hold or an injected failure is switched on.
 */
#include "auth/auth_gate.h"
#include "auth/test_support.h"
#include "config.h"
#include "platform/memory_secure_store.h"
#include "platform/platform_exception.h"
#include "support/core/fake_clock.h"
#include "support/platform/fake_platform.h"
#include "support/platform/fake_web_auth_flow.h"
#include "support/platform/memory_cookie_store.h"

#include <QTest>

#include <memory>

using namespace vantorel;
using testing::finish;
using testing::LogCapture;

namespace {

// Serves both as the configured host and as the default cookie domain, so seeded cookies belong to
// the site the gate looks at.
const QString host = QStringLiteral("app.fleet-platform.example");
// Has to stay in step with host, because startLogin() compares the requested address with it.
const QString origin = QStringLiteral("https://app.fleet-platform.example");
// Besides being the cookie value, this is the text several tests search the log for, to prove that
// it never leaks there.
const QString sessionValue = QStringLiteral("s3ss10nValue0000AAAA");

// Without an expiry the cookie carries none at all, which the gate treats differently from one
// with a date: no expiry key is backed up for it.
WebCookie sessionCookie(const QString& value, std::optional<qint64> expiresMs = std::nullopt,
                        const QString& domain = host)
{
    WebCookie cookie;
    cookie.name = QStringLiteral("sessionid");
    cookie.value = value;
    cookie.domain = domain;
    cookie.path = QStringLiteral("/");
    cookie.expiresMs = expiresMs;
    cookie.secure = true;
    cookie.httpOnly = true;
    return cookie;
}

// Starts from sessionCookie(), so host, path and the secure flag match and the expiry is absent;
// only the name and httpOnly differ.
WebCookie csrfCookie(const QString& value)
{
    WebCookie cookie = sessionCookie(value);
    cookie.name = QStringLiteral("csrftoken");
    cookie.httpOnly = false;
    return cookie;
}

/// Passes every call on to `inner` and counts it.
class CountingCookieStore : public WebViewCookieStore
{
public:
    // Keeps a reference only, so the wrapped store must outlive this object.
    explicit CountingCookieStore(WebViewCookieStore& inner)
        : m_inner(inner)
    { }
    QCoro::Task<QList<WebCookie>> list(QUrl address) override
    {
        // This is a plain function handing back the inner task, not a coroutine, so the count
        // rises at the call itself, even if nobody awaits the result.
        ++calls;
        return m_inner.list(std::move(address));
    }
    QCoro::Task<bool> set(QUrl address, CookieWrite cookie) override
    {
        ++calls;
        return m_inner.set(std::move(address), std::move(cookie));
    }
    QCoro::Task<bool> remove(QString domain, QString name, QString path, QUrl address) override
    {
        ++calls;
        return m_inner.remove(std::move(domain), std::move(name), std::move(path), std::move(address));
    }

    // One total over listing, setting and removing, so an unchanged number rules out all three
    // kinds of access.
    int calls = 0;

private:
    WebViewCookieStore& m_inner;
};

} // namespace

/// Everything one gate works with, fresh for each test.
struct GateFixture
{
    // Members are built in this order and destroyed in reverse. The clock comes before the cookie
    // store that uses it, and the gate comes last because it is handed all the others.
    FakeClock clock;
    MemorySecureStore store;
    MemoryCookieStore cookies{clock};
    FakeLocalAuthentication localAuth;
    FakeWebAuthFlow flow;
    // Sign-out state that several gates can have in common; gatesOfOneProcessShareTheSignOut()
    // passes it to a second gate.
    AuthGateShared shared;
    AuthGate gate{store, cookies, localAuth, flow, clock, shared};

    // Reads the fake store directly instead of asking the gate, and returns copies from every
    // domain, so leftovers under another domain form show up.
    QList<WebCookie> sessionCookies() const
    {
        QList<WebCookie> out;
        for (const WebCookie& cookie : cookies.cookies())
            if (cookie.name == QLatin1String("sessionid"))
                out << cookie;
        return out;
    }
    // One remaining key is enough for true, so a negated check proves that value, domain and
    // expiry are all gone. The signed-in flag does not count as a backup.
    bool hasBackupKeys() const
    {
        const QMap<QString, QString> values = store.values();
        return values.contains(AuthGate::sessionCookieKey) || values.contains(AuthGate::sessionCookieDomainKey)
            || values.contains(AuthGate::sessionCookieExpiresKey);
    }
};

// Qt Test calls the private slots as tests and feeds a slot from the one with the same name plus
// _data, once per row. The rows are the specification: a new case usually needs only a new row.
class TestAuthGate : public QObject
{
    Q_OBJECT

private slots:
    // Must run before any gate is used, so that the gate's host equals the domain of the seeded
    // cookies.
    void initTestCase() { VantorelConfig::overrideForTesting(host, QList<QSslCertificate>{}); }
    void cleanupTestCase() { VantorelConfig::overrideForTesting(std::nullopt); }

    void hasLoggedInBefore_data()
    {
        QTest::addColumn<QString>("flag"); // "<none>" when absent
        QTest::addColumn<bool>("liveCookie");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<QString>("flagAfter");
        QTest::addColumn<bool>("backedUp");

        QTest::newRow("signed in before") << "1" << false << true << "1" << false;
        // A stored "0" is final: the live cookie is neither believed nor backed up, otherwise a
        // sign-out would be undone at the next start.
        QTest::newRow("signed out, even with a live web session") << "0" << true << false << "0" << false;
        QTest::newRow("first start without a web session") << "<none>" << false << false << "<none>" << false;
        QTest::newRow("first start with a live web session is remembered") << "<none>" << true << true << "1" << true;
        // Only "1" and "0" decide by themselves. Any other text is handled like a missing flag,
        // and here the live cookie turns "yes" into "1".
        QTest::newRow("an unknown flag value looks at the web session") << "yes" << true << true << "1" << true;
        // Without a cookie there is nothing to conclude, so the odd value stays as it was and is
        // not rewritten to "0".
        QTest::newRow("an unknown flag without a web session") << "yes" << false << false << "yes" << false;
    }

    void hasLoggedInBefore()
    {
        QFETCH(QString, flag);
        QFETCH(bool, liveCookie);
        QFETCH(bool, expected);
        QFETCH(QString, flagAfter);
        QFETCH(bool, backedUp);

        GateFixture f;
        if (flag != QLatin1String("<none>"))
            finish(f.store.write(AuthGate::hasLoggedInKey, flag));
        if (liveCookie)
            f.cookies.insert(sessionCookie(sessionValue, f.clock.nowMs() + 3600000));

        QCOMPARE(finish(f.gate.hasLoggedInBefore()), expected);
        QCOMPARE(f.store.values().value(AuthGate::hasLoggedInKey, QStringLiteral("<none>")), flagAfter);
        // Compares two booleans: a missing key yields a null string, which differs from
        // sessionValue, so the left side is false when no backup was made.
        QCOMPARE(f.store.values().value(AuthGate::sessionCookieKey) == sessionValue, backedUp);
    }

    // No flag is stored, so the answer depends on the cookie alone. It expires at now + 1000 and
    // the clock then moves by exactly 1000, which lands on the boundary instead of past it.
    void hasLoggedInBeforeIgnoresAnExpiredWebSession()
    {
        GateFixture f;
        WebCookie expired = sessionCookie(sessionValue, f.clock.nowMs() + 1000);
        f.cookies.insert(expired);
        f.clock.setNowMs(f.clock.nowMs() + 1000); // expiry equal to now counts as gone

        QCOMPARE(finish(f.gate.hasLoggedInBefore()), false);
        QVERIFY(!f.hasBackupKeys());
    }

    // The caller sees one recovery exception type whatever went wrong underneath, while the log
    // names the type of the original failure.
    void hasLoggedInBeforeUnreadableStoreIsARecoveryFailure()
    {
        GateFixture f;
        LogCapture log;
        f.store.setFailReads(true);

        QVERIFY_THROWS_EXCEPTION(AuthSessionRecoveryException, finish(f.gate.hasLoggedInBefore()));
        QVERIFY(log.contains(QStringLiteral("[VN-COOKIE] sign-in recovery failed (vantorel::PlatformException)")));
    }

    void restore_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("saved");   // "<none>" when absent
        QTest::addColumn<QString>("expires"); // offset from now in ms, "<none>", or raw text
        QTest::addColumn<QString>("domain");  // "<none>" when absent
        QTest::addColumn<bool>("expected");

        QTest::newRow("a backup without expiry") << "1" << sessionValue << "<none>"
                                                 << "<none>" << true;
        QTest::newRow("a backup that expires later") << "1" << sessionValue << "+60000"
                                                     << "<none>" << true;
        // "+0" parses to offset 0, so the stored expiry equals now. Equality counts as expired, in
        // line with how a live cookie is judged.
        QTest::newRow("a backup expiring this very millisecond") << "1" << sessionValue << "+0"
                                                                 << "<none>" << false;
        QTest::newRow("a backup that expired") << "1" << sessionValue << "-1"
                                               << "<none>" << false;
        // An unreadable expiry makes the backup unusable. It is not treated like a missing one,
        // which would give the cookie thirty more days.
        QTest::newRow("an expiry that is not a number") << "1" << sessionValue << "soon"
                                                        << "<none>" << false;
        QTest::newRow("no backup") << "1"
                                   << "<none>"
                                   << "<none>"
                                   << "<none>" << false;
        QTest::newRow("an empty backup") << "1"
                                         << ""
                                         << "<none>"
                                         << "<none>" << false;
        // The backup itself is good here; the flag "0" alone prevents the restore.
        QTest::newRow("signed out") << "0" << sessionValue << "<none>"
                                    << "<none>" << false;
        QTest::newRow("a backup on the root domain") << "1" << sessionValue << "<none>"
                                                     << ".fleet-platform.example" << true;
    }

    void restore()
    {
        QFETCH(QString, flag);
        QFETCH(QString, saved);
        QFETCH(QString, expires);
        QFETCH(QString, domain);
        QFETCH(bool, expected);

        GateFixture f;
        // The expected expiry is worked out from this one reading, so the clock must not be moved
        // before the comparison below.
        const qint64 now = f.clock.nowMs();
        finish(f.store.write(AuthGate::hasLoggedInKey, flag));
        if (saved != QLatin1String("<none>"))
            finish(f.store.write(AuthGate::sessionCookieKey, saved));
        std::optional<qint64> expiresMs;
        if (expires != QLatin1String("<none>")) {
            bool ok = false;
            const qint64 offset = expires.toLongLong(&ok);
            if (ok)
                expiresMs = now + offset;
            // The row gives an offset but the store holds absolute milliseconds as decimal text:
            // at now = 5000, "+60000" is stored as "65000". "soon" goes in unchanged.
            finish(f.store.write(AuthGate::sessionCookieExpiresKey, ok ? QString::number(now + offset) : expires));
        }
        if (domain != QLatin1String("<none>"))
            finish(f.store.write(AuthGate::sessionCookieDomainKey, domain));

        QCOMPARE(finish(f.gate.restoreSessionCookie()), expected);
        const QList<WebCookie> restored = f.sessionCookies();
        // A refused restore must leave no session cookie behind, and there is then no cookie whose
        // fields could be compared.
        if (!expected) {
            QVERIFY(restored.isEmpty());
            return;
        }
        QCOMPARE(restored.size(), 1);
        const WebCookie cookie = restored.first();
        QCOMPARE(cookie.value, saved);
        QCOMPARE(cookie.path, QStringLiteral("/"));
        QVERIFY(cookie.secure);
        QVERIFY(cookie.httpOnly);
        // The saved domain is used as it stands, leading dot included; the configured host only
        // fills in when none was saved.
        QCOMPARE(cookie.domain, domain == QLatin1String("<none>") ? host : domain);
        // Without a saved expiry the cookie lasts thirty days.
        QCOMPARE(cookie.expiresMs, expiresMs ? expiresMs : std::optional<qint64>(now + 2592000LL * 1000));
        // Reads back through the gate as well, which proves that its own lookup finds the restored
        // cookie, also on the root domain.
        QCOMPARE(finish(f.gate.readSessionCookie()), std::optional<QString>(saved));
    }

    // The web session is newer than the backup, so it wins: the cookie stays untouched and its
    // value replaces the older one in the secure store.
    void restoreKeepsALiveWebSessionAndBacksItUp()
    {
        GateFixture f;
        finish(f.store.write(AuthGate::hasLoggedInKey, QStringLiteral("1")));
        finish(f.store.write(AuthGate::sessionCookieKey, QStringLiteral("olderBackupValue0000")));
        f.cookies.insert(sessionCookie(sessionValue));

        QVERIFY(finish(f.gate.restoreSessionCookie()));
        QCOMPARE(f.sessionCookies().size(), 1);
        QCOMPARE(f.sessionCookies().first().value, sessionValue);
        QCOMPARE(f.store.values().value(AuthGate::sessionCookieKey), sessionValue);
        // The live cookie has no expiry, so none may be stored for it.
        QVERIFY(!f.store.values().contains(AuthGate::sessionCookieExpiresKey));
    }

    void restoreFailures_data()
    {
        QTest::addColumn<bool>("refuseCookie");
        QTest::addColumn<bool>("failReads");
        QTest::addColumn<QString>("logged");
        // A refused write raises no platform error, so the gate has to turn the refusal into an
        // exception itself; the log therefore names the recovery type here.
        QTest::newRow("the cookie store refuses the cookie")
            << true << false << "[VN-COOKIE] restore failed (vantorel::AuthSessionRecoveryException)";
        QTest::newRow("the secure store cannot be read")
            << false << true << "[VN-COOKIE] restore failed (vantorel::PlatformException)";
    }

    void restoreFailures()
    {
        QFETCH(bool, refuseCookie);
        QFETCH(bool, failReads);
        QFETCH(QString, logged);

        GateFixture f;
        LogCapture log;
        finish(f.store.write(AuthGate::hasLoggedInKey, QStringLiteral("1")));
        finish(f.store.write(AuthGate::sessionCookieKey, sessionValue));
        // Switched on only after the seeding writes above, so that the restore is what meets the
        // failure.
        f.cookies.setRefuseWrites(refuseCookie);
        f.store.setFailReads(failReads);

        QVERIFY_THROWS_EXCEPTION(AuthSessionRecoveryException, finish(f.gate.restoreSessionCookie()));
        QVERIFY2(log.contains(logged), qPrintable(log.lines().join('\n')));
        // A failure message must never carry the cookie's value.
        QVERIFY(!log.mentions(sessionValue));
    }

    // Backup and flag would allow a restore, with 60000 ms left on the expiry. It must still give
    // false because the sign-out is called before the restore has finished.
    void signOutWhileARestoreWaitsForTheStoreWins()
    {
        GateFixture f;
        finish(f.store.write(AuthGate::hasLoggedInKey, QStringLiteral("1")));
        finish(f.store.write(AuthGate::sessionCookieKey, sessionValue));
        finish(f.store.write(AuthGate::sessionCookieExpiresKey, QString::number(f.clock.nowMs() + 60000)));

        f.store.operations().hold();
        QCoro::Task<bool> restore = f.gate.restoreSessionCookie();
        testing::settle();
        // Without this check the test could pass for the wrong reason, with the restore not yet
        // started when the sign-out is called.
        QVERIFY(f.store.operations().waitingCount() > 0); // the restore is reading the store
        QCoro::Task<> clearFlag = f.gate.clearLoggedIn();
        QCoro::Task<> clearCookie = f.gate.clearSessionCookie();
        // Released only after both sign-out calls. They queue behind the restore, so it has to
        // notice them at the call, not when their turn comes.
        f.store.operations().release();

        QCOMPARE(finish(std::move(restore)), false);
        finish(std::move(clearFlag));
        finish(std::move(clearCookie));
        QVERIFY(f.sessionCookies().isEmpty());
        QVERIFY(!f.hasBackupKeys());
        QCOMPARE(f.store.values().value(AuthGate::hasLoggedInKey), QStringLiteral("0"));
    }

    // Catches the restore one step later than the test before: the store's answers, still valid
    // when read, are out of date by the time a cookie could be written. Here clearSessionCookie()
    // alone must be enough to stop it.
    void signOutWhileTheRestoreReadsTheWebSessionLeavesNoCookie()
    {
        GateFixture f;
        finish(f.store.write(AuthGate::hasLoggedInKey, QStringLiteral("1")));
        finish(f.store.write(AuthGate::sessionCookieKey, sessionValue));

        // The restore has read the store and waits on the cookie store; the sign-out is queued
        // behind it and must still win.
        f.cookies.operations().hold();
        QCoro::Task<bool> restore = f.gate.restoreSessionCookie();
        testing::settle();
        // Confirms that the restore has got as far as the cookie store before the sign-out is
        // called.
        QVERIFY(f.cookies.operations().waitingCount() > 0);
        QCoro::Task<> clearCookie = f.gate.clearSessionCookie();
        f.cookies.operations().release();

        QCOMPARE(finish(std::move(restore)), false);
        finish(std::move(clearCookie));
        QVERIFY(f.sessionCookies().isEmpty());
        QVERIFY(!f.hasBackupKeys());
    }

    void operationsRunInCallOrder()
    {
        GateFixture f;
        f.store.operations().hold();
        QCoro::Task<> mark = f.gate.markLoggedIn();
        QCoro::Task<bool> before = f.gate.hasLoggedInBefore();
        testing::settle();
        // Only the first operation has reached the store; the second waits in the queue.
        QCOMPARE(f.store.operations().waitingCount(), 1);
        f.store.operations().release();
        finish(std::move(mark));
        // There is no web session, so true can only come from the flag written by markLoggedIn().
        // In the reverse order the answer would be false.
        QCOMPARE(finish(std::move(before)), true);
    }

    // Both calls are made before either is awaited, so the second really stands behind the failing
    // one. Its exception must reach its own caller only and must not leave the queue stuck.
    void aFailingOperationDoesNotStopTheQueue()
    {
        GateFixture f;
        f.store.setFailReads(true);
        QCoro::Task<bool> failing = f.gate.hasLoggedInBefore();
        QCoro::Task<bool> next = f.gate.backupSessionCookie();
        QVERIFY_THROWS_EXCEPTION(AuthSessionRecoveryException, finish(std::move(failing)));
        QCOMPARE(finish(std::move(next)), false); // ran, and found no cookie
    }

    // Signing out blocks backups even though the cookie is still live, or the next page load could
    // save the session again. markLoggedIn() lifts the block, and the same cookie is then saved
    // with its value, domain and expiry.
    void backupIsBlockedFromSignOutUntilTheNextSignIn()
    {
        GateFixture f;
        f.cookies.insert(sessionCookie(sessionValue, f.clock.nowMs() + 60000));

        finish(f.gate.clearLoggedIn());
        QCOMPARE(finish(f.gate.backupSessionCookie()), false);
        QVERIFY(!f.hasBackupKeys());

        finish(f.gate.markLoggedIn());
        QCOMPARE(finish(f.gate.backupSessionCookie()), true);
        QCOMPARE(f.store.values().value(AuthGate::sessionCookieKey), sessionValue);
        QCOMPARE(f.store.values().value(AuthGate::sessionCookieExpiresKey), QString::number(f.clock.nowMs() + 60000));
        QCOMPARE(f.store.values().value(AuthGate::sessionCookieDomainKey), host);
    }

    void aBackupQueuedBeforeASignOutWritesNothing()
    {
        GateFixture f;
        f.cookies.insert(sessionCookie(sessionValue));
        f.store.operations().hold();
        // With no flag stored and a live cookie, this call would normally write a backup too, so
        // the final check covers both operations.
        QCoro::Task<bool> before = f.gate.hasLoggedInBefore(); // occupies the queue
        QCoro::Task<bool> backup = f.gate.backupSessionCookie();
        // Takes its place behind the backup in the queue, yet the block must already hold when the
        // backup's turn comes.
        QCoro::Task<> clear = f.gate.clearLoggedIn(); // called while the backup waits
        f.store.operations().release();
        finish(std::move(before));
        QCOMPARE(finish(std::move(backup)), false);
        finish(std::move(clear));
        QVERIFY(!f.store.values().contains(AuthGate::sessionCookieKey));
    }

    void gatesOfOneProcessShareTheSignOut()
    {
        GateFixture f;
        // Has the same stores and the same shared state as f.gate, but is a separate object, so a
        // block kept inside one gate would not be seen by the other.
        AuthGate other(f.store, f.cookies, f.localAuth, f.flow, f.clock, f.shared);
        f.cookies.insert(sessionCookie(sessionValue));
        finish(other.clearSessionCookie());
        // The sign-out deleted the cookie. It is put back so that the refusal below comes from the
        // shared block and not from a missing cookie.
        f.cookies.insert(sessionCookie(sessionValue));
        QCOMPARE(finish(f.gate.backupSessionCookie()), false);
    }

    void clearSessionCookieDeletesEveryDomainForm()
    {
        GateFixture f;
        // Covers three stored forms: the host itself, the root domain with a leading dot, and the
        // host with a leading dot. Deleting only one form would leave a working session behind.
        for (const QString& domain : {host, QStringLiteral(".fleet-platform.example"), QStringLiteral(".") + host})
            f.cookies.insert(sessionCookie(sessionValue, std::nullopt, domain));
        f.cookies.insert(csrfCookie(QStringLiteral("c").repeated(32)));
        finish(f.store.write(AuthGate::sessionCookieKey, sessionValue));
        finish(f.store.write(AuthGate::sessionCookieDomainKey, host));
        // The value does not matter here; the key just has to exist so that its removal can be
        // seen.
        finish(f.store.write(AuthGate::sessionCookieExpiresKey, QStringLiteral("1")));

        finish(f.gate.clearSessionCookie());
        QVERIFY(f.sessionCookies().isEmpty());
        QCOMPARE(f.cookies.cookies().size(), 1); // the CSRF cookie is not the gate's to delete
        QVERIFY(!f.hasBackupKeys());
        // No flag was stored beforehand, so clearing the cookie records the sign-out by itself,
        // without clearLoggedIn().
        QCOMPARE(f.store.values().value(AuthGate::hasLoggedInKey), QStringLiteral("0"));
    }

    // finish() rethrows, so reaching the checks also proves that neither sign-out call lets the
    // store's failure out. The web cookie must go even when the secure store cannot be changed.
    void clearSessionCookieGoesOnWhenTheStoreRefuses()
    {
        GateFixture f;
        LogCapture log;
        f.cookies.insert(sessionCookie(sessionValue));
        f.store.setFailWrites(true);
        finish(f.gate.clearLoggedIn());
        finish(f.gate.clearSessionCookie());
        QVERIFY(f.sessionCookies().isEmpty());
        QVERIFY(log.contains(QStringLiteral("[VN-COOKIE] sign-out failed (vantorel::PlatformException)")));
    }

    // At the app's end the web view's store goes with the views; the gate must not reach it
    // once closed, whichever operation is still asked for.
    void aClosedGateNeverTouchesTheCookieStore()
    {
        GateFixture f;
        f.cookies.insert(sessionCookie(sessionValue));
        f.cookies.insert(csrfCookie(QStringLiteral("c").repeated(32)));
        finish(f.store.write(AuthGate::hasLoggedInKey, QStringLiteral("1")));
        // Wraps the same cookies for the local gate only; f.gate keeps using the store directly
        // and would not be counted.
        CountingCookieStore counted(f.cookies);
        AuthGate gate(f.store, counted, f.localAuth, f.flow, f.clock, f.shared);
        // Reading once before closing proves that the counter is wired in. Otherwise an unchanged
        // count later would prove nothing.
        QCOMPARE(finish(gate.readSessionCookie()), std::optional<QString>(sessionValue));
        const int before = counted.calls;
        QVERIFY(before > 0);

        gate.close();
        QVERIFY(gate.isClosed());
        QCOMPARE(finish(gate.readSessionCookie()), std::optional<QString>());
        QVERIFY(!finish(gate.readWebviewCredentials()));
        QVERIFY(!finish(gate.backupSessionCookie()));
        // The replacement is 32 plain letters and the expected value matches, so only the closed
        // state can be the cause of the refusal.
        QVERIFY(!finish(gate.replaceSessionCookie(sessionValue, QStringLiteral("R").repeated(32))));
        finish(gate.clearSessionCookie());
        QCOMPARE(counted.calls, before);
        // On a closed gate clearSessionCookie() finishes without an exception, but the web cookie
        // stays.
        QCOMPARE(f.sessionCookies().size(), 1);
    }

    // The rows with a bad character are 17 long, between the refused lengths 15 and 65, so the
    // character alone is at fault. The line feed needs its own row because a regular expression
    // ending in $ also matches just before a final line feed.
    void replaceRefusesMalformedValuesWithoutTouchingTheStore_data()
    {
        QTest::addColumn<QString>("replacement");
        QTest::newRow("15 characters") << QStringLiteral("a").repeated(15);
        QTest::newRow("65 characters") << QStringLiteral("a").repeated(65);
        QTest::newRow("a hyphen") << QStringLiteral("abcdefgh-ijklmnop");
        // The last character is a letter in Unicode, so a general letter test would accept it;
        // only ASCII may pass.
        QTest::newRow("non-ASCII letters") << QStringLiteral("abcdefghijklmnop\u00e9");
        // The value goes into the Cookie header and the secure store.
        QTest::newRow("a trailing line feed") << QStringLiteral("abcdefghijklmnop\n");
        QTest::newRow("a trailing carriage return") << QStringLiteral("abcdefghijklmnop\r");
    }

    void replaceRefusesMalformedValuesWithoutTouchingTheStore()
    {
        QFETCH(QString, replacement);
        GateFixture f;
        f.cookies.insert(sessionCookie(sessionValue));
        f.cookies.operations().hold(); // any use of the cookie store would wait here
        QCoro::Task<bool> replaced = f.gate.replaceSessionCookie(sessionValue, replacement);
        testing::settle();
        // Nothing is waiting, so the value was rejected before the cookie store was even read.
        QCOMPARE(f.cookies.operations().waitingCount(), 0);
        f.cookies.operations().release();
        QCOMPARE(finish(std::move(replaced)), false);
        QCOMPARE(f.sessionCookies().first().value, sessionValue);
    }

    // Two copies of the old session exist, one on the root domain without an expiry and one on the
    // host with an expiry. A single cookie may remain, on the host and with the host copy's
    // expiry; a leftover copy could still send the old value.
    void replaceRotatesTheSessionAndDropsOldCopies()
    {
        GateFixture f;
        const qint64 expiry = f.clock.nowMs() + 3600000;
        f.cookies.insert(sessionCookie(sessionValue, std::nullopt, QStringLiteral(".fleet-platform.example")));
        f.cookies.insert(sessionCookie(sessionValue, expiry));
        const QString replacement = QStringLiteral("R0tatedSessionValue0123");

        QVERIFY(finish(f.gate.replaceSessionCookie(sessionValue, replacement)));
        const QList<WebCookie> left = f.sessionCookies();
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.first().value, replacement);
        QCOMPARE(left.first().domain, host);
        QCOMPARE(left.first().expiresMs, std::optional<qint64>(expiry));
        // The backup has to follow the rotation, or a later restore would bring back the replaced
        // session.
        QCOMPARE(f.store.values().value(AuthGate::sessionCookieKey), replacement);
    }

    // The replacement is well formed, so the refusal comes from the first argument not matching
    // the live cookie. That keeps a late rotation from overwriting a session that has changed
    // meanwhile.
    void replaceNeedsTheExpectedSession()
    {
        GateFixture f;
        f.cookies.insert(sessionCookie(sessionValue));
        QCOMPARE(finish(f.gate.replaceSessionCookie(QStringLiteral("someOtherSession0000"),
                                                    QStringLiteral("R0tatedSessionValue0123"))),
                 false);
        QCOMPARE(f.sessionCookies().first().value, sessionValue);
    }

    void webviewCredentials_data()
    {
        QTest::addColumn<bool>("session");
        QTest::addColumn<bool>("csrf");
        QTest::addColumn<QString>("logged");
        // An empty log text marks the complete case; the test branches on it.
        QTest::newRow("both") << true << true << "";
        QTest::newRow("no CSRF token") << true << false
                                       << "[VN-ENROL] webview credentials incomplete (session=true, csrf=false)";
        QTest::newRow("no session") << false << true
                                    << "[VN-ENROL] webview credentials incomplete (session=false, csrf=true)";
    }

    // Half a pair is useless to the caller, so the gate returns nothing and logs only which half
    // was present.
    void webviewCredentials()
    {
        QFETCH(bool, session);
        QFETCH(bool, csrf);
        QFETCH(QString, logged);
        GateFixture f;
        LogCapture log;
        const QString token = QStringLiteral("T").repeated(32);
        if (session)
            f.cookies.insert(sessionCookie(sessionValue));
        if (csrf)
            f.cookies.insert(csrfCookie(token));

        const std::optional<WebviewCredentials> read = finish(f.gate.readWebviewCredentials());
        if (logged.isEmpty()) {
            QCOMPARE(read, std::optional<WebviewCredentials>(WebviewCredentials{sessionValue, token}));
        } else {
            QVERIFY(!read);
            QVERIFY(log.contains(logged));
        }
        // Checked for every row, because the half that was found must stay out of the log as well.
        QVERIFY(!log.mentions(sessionValue));
        QVERIFY(!log.mentions(token));
    }

    // Both readers answer a failing cookie store with an empty result. An exception would come out
    // of finish() and fail the test.
    void credentialReadFailureLogsOnlyItsType()
    {
        GateFixture f;
        LogCapture log;
        f.cookies.setFailLists(true);
        QVERIFY(!finish(f.gate.readWebviewCredentials()));
        QVERIFY(log.contains(QStringLiteral("[VN-ENROL] credential read error: vantorel::PlatformException")));
        QVERIFY(!finish(f.gate.readSessionCookie()));
    }

    void unlock_data()
    {
        QTest::addColumn<bool>("supported");
        QTest::addColumn<bool>("enrolled");
        // The enum travels through the table as an int and is cast back in unlock().
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<bool>("prompted");
        using A = FakeLocalAuthentication::Answer;
        // Where the device offers nothing to check against, the gate lets the user in without a
        // prompt, so nobody is locked out of the app.
        QTest::newRow("device without local authentication")
            << false << true << int(A::pass) << true << "[VN-BIO] device not supported, passthrough" << false;
        QTest::newRow("nothing enrolled")
            << true << false << int(A::pass) << true << "[VN-BIO] no biometric enrolled, passthrough" << false;
        QTest::newRow("passed") << true << true << int(A::pass) << true << "[VN-BIO] authenticate returned true"
                                << true;
        QTest::newRow("refused") << true << true << int(A::refuse) << false << "[VN-BIO] authenticate returned false"
                                 << true;
        // An error in the prompt counts as a refusal, unlike the two passthrough cases above, and
        // is not thrown to the caller.
        QTest::newRow("the prompt fails") << true << true << int(A::fail) << false
                                          << "[VN-BIO] authenticate failed (vantorel::PlatformException)" << true;
    }

    void unlock()
    {
        QFETCH(bool, supported);
        QFETCH(bool, enrolled);
        QFETCH(int, answer);
        QFETCH(bool, expected);
        QFETCH(QString, logged);
        QFETCH(bool, prompted);
        GateFixture f;
        LogCapture log;
        f.localAuth.setSupported(supported);
        f.localAuth.setEnrolled(enrolled ? QStringList{QStringLiteral("face")} : QStringList{});
        f.localAuth.setAnswer(FakeLocalAuthentication::Answer(answer));

        QCOMPARE(finish(f.gate.unlockWithBiometric()), expected);
        QVERIFY2(log.contains(logged), qPrintable(log.lines().join('\n')));
        // The passthrough rows must not show a prompt at all, and the others show exactly one,
        // without a retry after a refusal or failure.
        QCOMPARE(f.localAuth.requests().size(), prompted ? 1 : 0);
        if (prompted) {
            const auto request = f.localAuth.requests().first();
            QCOMPARE(request.reason, QStringLiteral("Unlock ") + VantorelConfig::appName());
            QVERIFY(!request.options.biometricOnly);
            QVERIFY(request.options.sticky);
            QVERIFY(!request.options.systemErrorDialogs);
            QVERIFY(request.options.sensitiveTransaction);
        }
    }

    void startLogin_data()
    {
        QTest::addColumn<QString>("callback");
        QTest::addColumn<QString>("token"); // empty: fails with the missing-token error
        // The token must arrive percent-decoded: %2D becomes a hyphen and %20 a space, giving
        // "one-time t".
        QTest::newRow("a token") << "vantorel-auth://callback?token=one%2Dtime%20t"
                                 << "one-time t";
        // The scheme differs from the one requested below, yet the token is accepted, so the gate
        // does not insist on an exact match.
        QTest::newRow("a variant scheme") << "vantorel-auth-dev://callback?token=abc"
                                          << "abc";
        QTest::newRow("no token") << "vantorel-auth://callback?state=1"
                                  << "";
        // A token that is present but empty is as useless as a missing one and gives the same
        // error.
        QTest::newRow("an empty token") << "vantorel-auth://callback?token="
                                        << "";
    }

    void startLogin()
    {
        QFETCH(QString, callback);
        QFETCH(QString, token);
        GateFixture f;
        f.flow.respondWith(QUrl(callback));
        if (token.isEmpty()) {
            try {
                finish(f.gate.startLogin());
                // Reached only when startLogin() returns normally; it ends the test there, before
                // the request is checked.
                QFAIL("a callback without a token must fail");
            } catch (const AuthCallbackException& error) {
                QCOMPARE(error.message(), QStringLiteral("Auth callback missing token"));
            }
        } else {
            QCOMPARE(finish(f.gate.startLogin()), token);
        }
        // Checked after both outcomes, since the request is sent before the callback is known and
        // must not depend on it.
        QCOMPARE(f.flow.requests().size(), 1);
        const WebAuthRequest request = f.flow.requests().first();
        QCOMPARE(request.address, QUrl(origin + QStringLiteral("/app-logout/")));
        QCOMPARE(request.callbackScheme, QStringLiteral("vantorel-auth"));
        QVERIFY(request.ephemeral);
        // 300000 ms gives the user five minutes to finish signing in.
        QCOMPARE(request.timeout, std::chrono::milliseconds(300000));
    }

    // A failure of the flow itself comes through with its own type, kind and message, so callers
    // can tell a cancelled login from a callback without a token.
    void startLoginPassesTheFlowFailureOn()
    {
        GateFixture f;
        f.flow.failWith(WebAuthFlow::cancelledMessage(), PlatformException::Kind::cancelled);
        try {
            finish(f.gate.startLogin());
            QFAIL("a cancelled flow must fail");
        } catch (const PlatformException& error) {
            QCOMPARE(error.kind(), PlatformException::Kind::cancelled);
            // Lowercased first, so the wording's capitals may change but the word itself has to
            // stay.
            QVERIFY(error.message().toLower().contains(QStringLiteral("cancelled")));
        }
    }
};

// Creates a QCoreApplication without any GUI, which finish() and settle() need for their event
// processing. The .moc include after it is required because the Q_OBJECT class is defined in a
// source file.
QTEST_GUILESS_MAIN(TestAuthGate)
#include "tst_auth.moc"
