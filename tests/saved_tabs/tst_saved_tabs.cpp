/*
 * Tests saved tabs in three layers: the account check over HTTP against a simulated platform, the
 * limits of the JSON document, and the store that keeps a file per account. The account tests give
 * a service a session reader, run resolve() to its end, and compare either the account or the
 * sentence of the failure. The simulator and one signed-in session are made once and shared, so
 * faults set on the simulator are undone after every test. The store tests borrow the simulator's
 * origin but write to a temporary directory of their own. At the end, main runs this class
 * together with two others in one process.
 */
#include "saved_tabs_tests.h"

#include "auth/test_support.h"
#include "config.h"
#include "core/clock.h"
#include "desktop/workspace_format_exception.h"
#include "live_map/task_runner.h"
#include "saved_tabs/platform_saved_tabs_account_service.h"
#include "saved_tabs/saved_tabs_document.h"
#include "saved_tabs/saved_tabs_store.h"
#include "support/core/fake_clock.h"
#include "support/sim/sim_sign_in.h"
#include "support/sim/simulator_fixture.h"
#include "support/test_classes.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace vantorel;
using namespace vantorel::testing;

namespace {

// Builds a tab object with the three fields the document tests need. The caller picks the id,
// because two tabs with one id in a set are refused.
Json tab(const QString& id, const QString& url)
{
    return Json{{"id", id.toStdString()}, {"title", "Fleet"}, {"url", url.toStdString()}};
}

} // namespace

// Qt Test calls the private slots itself: a slot ending in _data fills the table for the slot of
// the same name without the suffix, which then runs once per row. initTestCase, cleanup and
// cleanupTestCase are hooks, not tests. The helpers therefore stand under plain private, outside
// the slots.
class TestSavedTabs : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test. The order matters: the simulator has to exist and be in use
    // as the platform before the sign-in can go to it, and the session it gives is valid for this
    // simulator.
    void initTestCase()
    {
        m_sim = std::make_unique<SimulatorFixture>();
        m_sim->useAsAppPlatform();
        m_session = signInOverHttp(*m_sim, QStringLiteral("dispatch"));
    }
    // Runs after each test and each data row, also when one fails, so a fault set for one row
    // cannot reach the next. A refusal of 0 means that the platform answers normally.
    void cleanup()
    {
        m_sim->control().clearFaults();
        m_sim->control().setAppSessionRefusal(0);
        m_sim->control().setAppSessionIsolated(false);
    }
    // Runs once after the last test. The classes that main starts next share this process, so the
    // configuration override is set back to nullopt instead of being left in place.
    void cleanupTestCase()
    {
        m_sim.reset();
        VantorelConfig::overrideForTesting(std::nullopt);
    }

    // ---- the account check against the platform ----

    void resolveGivesTheSignedInAccount()
    {
        PlatformSavedTabsAccountService service(reader(m_session.sessionId), Clock::system());
        const SavedTabsAccount account = finish(service.resolve());
        const auto expected = m_sim->account(QStringLiteral("dispatch"));
        // The cast gives both sides of QCOMPARE the same type.
        QCOMPARE(account.websiteUserId, qint64(expected.websiteUserId));
        QCOMPARE(account.name, expected.name);
        QCOMPARE(account.accountNamespace(),
                 m_sim->origin() + QStringLiteral("|") + QString::number(expected.websiteUserId));
        QVERIFY(!account.isSuperuser);
    }

    void resolveFailures_data()
    {
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("status");
        // The empty string makes reader() return nullopt, so there is no session to ask with. The
        // 0 in the status column stands for a refusal that carries no HTTP status, unlike the 401
        // of the next row, where the platform was asked.
        QTest::newRow("no session") << ""
                                    << "Sign in to your own account to use saved tabs." << 0;
        QTest::newRow("a session the platform does not know")
            << "unknownSession0000000000"
            << "Sign in to your own account to use saved tabs." << 401;
    }

    void resolveFailures()
    {
        QFETCH(QString, session);
        QFETCH(QString, message);
        QFETCH(int, status);
        PlatformSavedTabsAccountService service(reader(session), Clock::system());
        const std::optional<SavedTabsAccountException> error = refusalOf(service);
        QVERIFY(error);
        QCOMPARE(error->message(), message);
        // An absent status is folded into 0, so one int column can cover refusals with and without
        // a status.
        QCOMPARE(error->statusCode().value_or(0), status);
    }

    // The status column is what the simulator answers, reported is what the exception carries.
    // 401, 403, 404 and 405 are passed on, while 302, 202 and 500 are reported without a status,
    // hence 0. The 202 row shows that a success code alone is not enough for the reply to be taken
    // as an account.
    void platformRefusals_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("reported");
        const QString signIn = QStringLiteral("Sign in to your own account to use saved tabs.");
        const QString notEnabled = QStringLiteral("This platform has not enabled saved tabs yet.");
        const QString couldNot = QStringLiteral("Could not check your saved tabs account. Please try again.");
        QTest::newRow("a redirect") << 302 << signIn << 0;
        QTest::newRow("401") << 401 << signIn << 401;
        QTest::newRow("403") << 403 << signIn << 403;
        QTest::newRow("404") << 404 << notEnabled << 404;
        QTest::newRow("405") << 405 << notEnabled << 405;
        QTest::newRow("another success") << 202 << couldNot << 0;
        QTest::newRow("500") << 500 << couldNot << 0;
    }

    void platformRefusals()
    {
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(int, reported);
        m_sim->control().failEndpoint(QStringLiteral("/app-session/"), status);
        PlatformSavedTabsAccountService service(reader(m_session.sessionId), Clock::system());
        const std::optional<SavedTabsAccountException> error = refusalOf(service);
        QVERIFY(error);
        QCOMPARE(error->message(), message);
        QCOMPARE(error->statusCode().value_or(0), reported);
    }

    // Unlike platformRefusals, these rows use the simulator's own switches for the app session.
    // The first two refuse with a status. The last one leaves the refusal at 0 and marks the
    // session as isolated, so the refusal comes from what the reply says and has no status to
    // report.
    void platformSwitches_data()
    {
        QTest::addColumn<int>("refusal");
        QTest::addColumn<bool>("isolated");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("reported");
        const QString notEnabled = QStringLiteral("This platform has not enabled saved tabs yet.");
        QTest::newRow("a platform that does not know the path") << 404 << false << notEnabled << 404;
        QTest::newRow("a platform that refuses the method") << 405 << false << notEnabled << 405;
        QTest::newRow("an isolated session")
            << 0 << true << "The platform could not confirm your own account for saved tabs." << 0;
    }

    void platformSwitches()
    {
        QFETCH(int, refusal);
        QFETCH(bool, isolated);
        QFETCH(QString, message);
        QFETCH(int, reported);
        m_sim->control().setAppSessionRefusal(refusal);
        m_sim->control().setAppSessionIsolated(isolated);
        PlatformSavedTabsAccountService service(reader(m_session.sessionId), Clock::system());
        // Every check asks again: the switch holds for the second one as well.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const std::optional<SavedTabsAccountException> error = refusalOf(service);
            QVERIFY(error);
            QCOMPARE(error->message(), message);
            QCOMPARE(error->statusCode().value_or(0), reported);
        }
        // The switches are turned back here and not left to cleanup(), because the same service
        // object must now give the account. A service that remembered an earlier refusal would
        // fail at this point.
        m_sim->control().setAppSessionRefusal(0);
        m_sim->control().setAppSessionIsolated(false);
        QCOMPARE(finish(service.resolve()).websiteUserId,
                 qint64(m_sim->account(QStringLiteral("dispatch")).websiteUserId));
    }

    // An empty expected name marks a row whose reply must be refused as a whole, not accepted with
    // a damaged name.
    void replyCharsets_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("expected");
        // The last character lies outside Latin-1 and the others take two bytes in UTF-8 where
        // they are not ASCII, so decoding with the wrong charset changes the name and fails the
        // comparison.
        const QString zoe = QStringLiteral("Zo\u00eb \u00c5ngstr\u00f6m \u4e2d");
        QTest::newRow("UTF-8 without a charset") << QByteArray("application/json") << zoe.toUtf8() << zoe;
        QTest::newRow("UTF-8 named") << QByteArray("application/json; charset=utf-8") << zoe.toUtf8() << zoe;
        QTest::newRow("UTF-8 named in quotes and capitals")
            << QByteArray("application/json; Charset=\"UTF-8\"") << zoe.toUtf8() << zoe;
        QTest::newRow("Latin-1 named") << QByteArray("application/json; charset=iso-8859-1") << QByteArray("Zo\xEB")
                                       << QStringLiteral("Zo\u00eb");
        QTest::newRow("a malformed byte without a charset")
            << QByteArray("application/json") << QByteArray("Zo\xEB") << QString();
        // C3 opens a two-byte sequence, but 28 is an opening bracket and not a continuation byte.
        QTest::newRow("a malformed byte in named UTF-8")
            << QByteArray("application/json; charset=utf-8") << QByteArray("Zo\xC3\x28") << QString();
        // The name is plain ASCII here, so the refusal can come only from the charset that cannot
        // be resolved, not from the bytes.
        QTest::newRow("a charset no one knows")
            << QByteArray("application/json; charset=x-unknown-7") << QByteArray("Zoe") << QString();
    }

    void replyCharsets()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, name);
        QFETCH(QString, expected);
        // The body is joined from raw bytes so that malformed ones reach the service unchanged.
        // Its size() counts bytes, which is what Content-Length below has to state.
        const QByteArray body =
            "{\"website_user_id\": 7, \"name\": \"" + name + "\", \"is_superuser\": false, \"is_isolated\": false}";
        m_sim->control().answerRaw(QStringLiteral("/app-session/"),
                                   "HTTP/1.1 200 OK\r\nContent-Type: " + contentType + "\r\nContent-Length: "
                                       + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        PlatformSavedTabsAccountService service(reader(m_session.sessionId), Clock::system());
        if (expected.isEmpty()) {
            QCOMPARE(failureOf([&] { finish(service.resolve()); }),
                     QStringLiteral("The platform could not confirm your own account for saved tabs."));
            return;
        }
        // The id 7 comes from the handwritten body, not from the simulator's account, which shows
        // that the raw answer was the one read.
        const SavedTabsAccount account = finish(service.resolve());
        QCOMPARE(account.name, expected);
        QCOMPARE(account.websiteUserId, qint64(7));
    }

    void aLostConnectionAsksToConnect()
    {
        // Twice: the HTTP stack sends a GET once more when a connection breaks before any reply.
        m_sim->control().dropBeforeReply(QStringLiteral("/app-session/"), 2);
        PlatformSavedTabsAccountService service(reader(m_session.sessionId), Clock::system());
        QCOMPARE(failureOf([&] { finish(service.resolve()); }),
                 QStringLiteral("Connect to the platform to open your saved tabs."));
    }

    // Drives the timeout with a fake clock, so the test need not wait for real time. The reply is
    // held back to let the timeout end the check first. At 14999 ms the check must still be
    // running, and one more millisecond, 15000 in all, must end it.
    void theCheckTimesOutOnItsClock()
    {
        FakeClock clock;
        const QString path = QStringLiteral("/app-session/");
        // The simulator is shared, and earlier tests have asked for this path already, so the wait
        // below compares with the count at this moment and not with zero.
        const int before = m_sim->control().requestCount(path);
        m_sim->control().delayEndpoint(path, 3600 * 1000);
        PlatformSavedTabsAccountService service(reader(m_session.sessionId), clock);
        auto check = start(service.resolve());
        // The clock may move only once the request has arrived. Advancing earlier could use up the
        // time before the check is under way.
        QVERIFY(waitUntil([&] { return m_sim->control().requestCount(path) > before; }));
        clock.advance(std::chrono::milliseconds(14999));
        QVERIFY(!check.isDone());
        clock.advance(std::chrono::milliseconds(1));
        QCOMPARE(check.failure<SavedTabsAccountException>().message(),
                 QStringLiteral("Checking your saved tabs account timed out. Please try again."));
    }

    // The reader gives the real session on its first call and another one from the second call on.
    // The service must read the session again and compare it before it hands out an account.
    // Otherwise, the answer for the first session would be used for a user who has since switched.
    void aSessionChangingDuringTheRequestIsRefused()
    {
        int reads = 0;
        const QString session = m_session.sessionId;
        PlatformSavedTabsAccountService service(
            [&reads, session]() -> QCoro::Task<std::optional<QString>> {
                ++reads;
                co_return reads == 1 ? std::optional<QString>(session)
                                     : std::optional<QString>(QStringLiteral("otherSession00000000"));
            },
            Clock::system());
        QCOMPARE(failureOf([&] { finish(service.resolve()); }),
                 QStringLiteral("Your account changed. Open saved tabs again."));
    }

    void aClosedServiceAsksNothing()
    {
        int reads = 0;
        PlatformSavedTabsAccountService service(
            [&reads]() -> QCoro::Task<std::optional<QString>> {
                ++reads;
                co_return std::nullopt;
            },
            Clock::system());
        // The service is closed before it is asked. The counter then proves that the refusal comes
        // before the session is read, since a reader returning nullopt would otherwise lead to the
        // sentence about signing in.
        service.dispose();
        QCOMPARE(failureOf([&] { finish(service.resolve()); }), QStringLiteral("Saved tabs have closed."));
        QCOMPARE(reads, 0);
    }

    // These bodies go straight to readAccount(), without HTTP, to fix what counts as a valid
    // reply. The e-mail may be missing, but the isolated flag may not: its absence is refused and
    // not read as false.
    void replies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("accepted");
        // The name has a space on both sides, so this row exercises the trimming that replies()
        // checks.
        QTest::newRow("a full reply") << QByteArray("{\"website_user_id\": 7, \"name\": \" Sam \", \"is_superuser\": "
                                                    "false, \"is_isolated\": false, \"email\": \"s@x.example\"}")
                                      << true;
        QTest::newRow("without e-mail") << QByteArray(
            "{\"website_user_id\": 7, \"name\": \"Sam\", \"is_superuser\": true, \"is_isolated\": false}")
                                        << true;
        QTest::newRow("user id 0") << QByteArray(
            "{\"website_user_id\": 0, \"name\": \"Sam\", \"is_superuser\": false, \"is_isolated\": false}")
                                   << false;
        // The id has to be a JSON integer: both "42" and, in the next row, 42.0 are refused
        // although they denote a whole number.
        QTest::newRow("user id as text") << QByteArray(
            "{\"website_user_id\": \"42\", \"name\": \"Sam\", \"is_superuser\": false, \"is_isolated\": false}")
                                         << false;
        QTest::newRow("user id as a decimal") << QByteArray(
            "{\"website_user_id\": 42.0, \"name\": \"Sam\", \"is_superuser\": false, \"is_isolated\": false}")
                                              << false;
        QTest::newRow("a name of spaces") << QByteArray(
            "{\"website_user_id\": 7, \"name\": \"   \", \"is_superuser\": false, \"is_isolated\": false}")
                                          << false;
        QTest::newRow("an isolated session")
            << QByteArray("{\"website_user_id\": 7, \"name\": \"Sam\", \"is_superuser\": false, \"is_isolated\": true}")
            << false;
        QTest::newRow("no isolated flag")
            << QByteArray("{\"website_user_id\": 7, \"name\": \"Sam\", \"is_superuser\": false}") << false;
        QTest::newRow("not JSON") << QByteArray("<html>") << false;
    }

    void replies()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, accepted);
        const std::optional<SavedTabsAccount> account = PlatformSavedTabsAccountService::readAccount(
            body, "application/json", QUrl(QStringLiteral("https://p.example")));
        QCOMPARE(account.has_value(), accepted);
        // Comparing the name with its own trimmed form fails if any outer space was kept: " Sam "
        // has to arrive as "Sam".
        if (account)
            QCOMPARE(account->name, account->name.trimmed());
    }

    // Accounts a and b share the id 7 but not the origin, so they differ. Accounts a and c are the
    // same although name, e-mail and superuser flag differ, because identity rests on origin and
    // id. Port 443 is the default for https, so writing it out does not make another origin.
    void namespacesDifferByOrigin()
    {
        const SavedTabsAccount a{QUrl(QStringLiteral("https://a.example")), 7, QStringLiteral("A"), std::nullopt,
                                 false};
        const SavedTabsAccount b{QUrl(QStringLiteral("https://b.example")), 7, QStringLiteral("A"), std::nullopt,
                                 false};
        const SavedTabsAccount c{QUrl(QStringLiteral("https://a.example:443")), 7, QStringLiteral("C"),
                                 QStringLiteral("c@x"), true};
        QVERIFY(!a.sameAccount(b));
        QVERIFY(a.sameAccount(c));
        QCOMPARE(a.accountNamespace(), QStringLiteral("https://a.example|7"));
    }

    // ---- documents ----

    void documentLimits_data()
    {
        QTest::addColumn<QByteArray>("json");
        // The sentence the parser must fail with. An empty one marks the row that must be read
        // without failure.
        QTest::addColumn<QString>("failure");
        const QString ok = QStringLiteral("https://p.example/fleet/");
        // Builds a document of count sets with tabsEach tabs in each. The serial number runs on
        // across the sets, so sets(2, 3) has the sets 0 and 1 and the tabs 0 to 5. Without
        // duplicate ids, a row can break no rule but the limit it is meant for.
        auto sets = [&](int count, int tabsEach) {
            Json list = Json::array();
            int serial = 0;
            for (int s = 0; s < count; ++s) {
                Json tabs = Json::array();
                for (int t = 0; t < tabsEach; ++t)
                    tabs.push_back(tab(QString::number(serial++), ok));
                list.push_back(Json{{"id", QString::number(s).toStdString()}, {"name", "Set"}, {"tabs", tabs}});
            }
            return QByteArray::fromStdString(Json{{"sets", list}}.dump());
        };
        QTest::newRow("101 sets") << sets(101, 0) << "Invalid saved sets.";
        // 100 sets of 11 tabs make 1100 tabs. The sentence differs from those of the rows above
        // and below, so the refusal comes from the total and not from the number of sets or the
        // tabs in one set.
        QTest::newRow("1001 tabs in all") << sets(100, 11) << "Invalid saved tab sets.";
        // 501 tabs are well below the total of the row above, so here the limit for a single set
        // applies.
        QTest::newRow("501 tabs in one set") << sets(1, 501) << "Invalid saved tabs.";
        QTest::newRow("a selection naming no tab")
            << QByteArray("{\"sets\":[{\"id\":\"a\",\"name\":\"A\",\"tabs\":[],\"selected_tab_id\":\"x\"}]}")
            << "Invalid saved tab selection.";
        // A repeated tab id is reported with the same sentence as a selection that names no tab,
        // since a selection by id would be ambiguous.
        QTest::newRow("two tabs with one id") << QByteArray(
            "{\"sets\":[{\"id\":\"a\",\"name\":\"A\",\"tabs\":[{\"id\":\"1\",\"title\":\"T\",\"url\":\"https://"
            "p.example/a/\"},{\"id\":\"1\",\"title\":\"T\",\"url\":\"https://p.example/b/\"}]}]}")
                                              << "Invalid saved tab selection.";
        QTest::newRow("a start-up set naming no set")
            << QByteArray("{\"sets\":[],\"startup_set_id\":\"x\"}") << "Invalid saved tab sets.";
        QTest::newRow("a name of spaces")
            << QByteArray("{\"sets\":[{\"id\":\"a\",\"name\":\"  \",\"tabs\":[]}]}") << "Invalid saved set name.";
        QTest::newRow("a valid document") << sets(2, 3) << "";
    }

    void documentLimits()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, failure);
        QCOMPARE(failureOf([&] { SavedTabsDocument::fromJson(Json::parse(json.toStdString())); }), failure);
    }

    // The selected tab and the start-up set must name entries that exist, because fromJson()
    // refuses dangling ids, as documentLimits shows. Both are filled in so that the comparison
    // also covers these optional fields.
    void documentsRoundTrip()
    {
        SavedTabsDocument document;
        SavedTabSet set;
        set.id = QStringLiteral("work");
        set.name = QStringLiteral("Work");
        set.tabs.append(SavedTabEntry{QStringLiteral("1"), QStringLiteral("Fleet"),
                                      QUrl(QStringLiteral("https://p.example/fleet/")), std::nullopt, std::nullopt,
                                      std::nullopt});
        set.selectedTabId = QStringLiteral("1");
        document.sets.append(set);
        document.startupSetId = QStringLiteral("work");
        QCOMPARE(SavedTabsDocument::fromJson(document.toJson()), document);
    }

    // ---- the store ----

    void theStoreKeepsTheSetsOfEachAccountApart()
    {
        QTemporaryDir dir;
        // The store gets a function for its directory, and the lambda refers to dir. Declaring dir
        // first keeps it alive longer than the store.
        SavedTabsStore store([&] { return dir.path(); });
        // Both accounts have the same origin and differ in the id, so separate files here depend
        // on the id being part of the key.
        const SavedTabsAccount a{QUrl(m_sim->origin()), 2, QStringLiteral("A"), std::nullopt, false};
        const SavedTabsAccount b{QUrl(m_sim->origin()), 3, QStringLiteral("B"), std::nullopt, false};
        QCOMPARE(finish(store.load(a)), SavedTabsDocument{});
        QVERIFY(!QFile::exists(store.filePath(a))); // nothing written for an empty load

        SavedTabsDocument document;
        SavedTabSet set{
            QStringLiteral("s"),
            QStringLiteral("Mine"),
            {SavedTabEntry{QStringLiteral("t"), QStringLiteral("Apps"),
                           QUrl(m_sim->origin() + QStringLiteral("/apps/")), std::nullopt, std::nullopt, std::nullopt}},
            std::nullopt};
        document.sets.append(set);
        finish(store.save(a, document));
        QCOMPARE(finish(store.load(a)), document);
        // Account b still loads an empty document after a has saved, so nothing crosses over
        // between them.
        QCOMPARE(finish(store.load(b)), SavedTabsDocument{});
        // One file per account in saved_tabs/, named by the digest of "origin|id": the id itself
        // never shows in the name.
        const QFileInfo file(store.filePath(a));
        QCOMPARE(file.dir().dirName(), QStringLiteral("saved_tabs"));
        const QByteArray digest =
            QCryptographicHash::hash((m_sim->origin() + QStringLiteral("|2")).toUtf8(), QCryptographicHash::Sha256)
                .toHex();
        QCOMPARE(file.fileName(), QString::fromLatin1(digest + ".json"));
        QVERIFY(store.filePath(b) != store.filePath(a));
    }

    // A row gives either a path, which is placed on the account's own origin, or a full address.
    void theStoreRefusesPagesThatMayNotBeSaved_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("the sign-in page") << "/app-logout/";
        QTest::newRow("a token in the query") << "/apps/?access_token=x";
        QTest::newRow("another origin") << "https://elsewhere.example/apps/";
    }

    void theStoreRefusesPagesThatMayNotBeSaved()
    {
        QFETCH(QString, path);
        QTemporaryDir dir;
        SavedTabsStore store([&] { return dir.path(); });
        const SavedTabsAccount a{QUrl(m_sim->origin()), 2, QStringLiteral("A"), std::nullopt, false};
        // Putting a path on the simulator's origin makes it match the account, so such a row is
        // refused for its path or query and not for its origin. The https row is kept whole
        // because its origin is the point.
        const QUrl url = path.startsWith(QLatin1String("https:")) ? QUrl(path) : QUrl(m_sim->origin() + path);
        SavedTabsDocument document;
        document.sets.append(SavedTabSet{
            QStringLiteral("s"),
            QStringLiteral("Mine"),
            {SavedTabEntry{QStringLiteral("t"), QStringLiteral("Page"), url, std::nullopt, std::nullopt, std::nullopt}},
            std::nullopt});
        QCOMPARE(failureOf([&] { finish(store.save(a, document)); }),
                 QStringLiteral("This page cannot be saved as a tab."));
        // The page check has to come before anything is written: a refused save leaves no file
        // behind.
        QVERIFY(!QFile::exists(store.filePath(a)));
    }

    void anUnreadableFileIsKept()
    {
        QTemporaryDir dir;
        SavedTabsStore store([&] { return dir.path(); });
        const SavedTabsAccount a{QUrl(m_sim->origin()), 2, QStringLiteral("A"), std::nullopt, false};
        // The store has saved nothing yet, so the folder for its files must be made here. Without
        // it, opening the file for writing would fail.
        QDir().mkpath(QFileInfo(store.filePath(a)).absolutePath());
        QFile file(store.filePath(a));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{not json");
        file.close();
        const QString sentence =
            QStringLiteral("Your saved tabs file could not be read. The existing file has been kept.");
        QCOMPARE(failureOf([&] { finish(store.load(a)); }), sentence);
        // Saving must refuse as well, not just loading. Writing an empty document over a file that
        // cannot be parsed would destroy sets that might still be recovered by hand.
        QCOMPARE(failureOf([&] { finish(store.save(a, SavedTabsDocument{})); }), sentence);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("{not json"));
    }

    void theFileIsReadUpToItsSizeLimit()
    {
        QTemporaryDir dir;
        SavedTabsStore store([&] { return dir.path(); });
        const SavedTabsAccount a{QUrl(m_sim->origin()), 2, QStringLiteral("A"), std::nullopt, false};
        SavedTabsDocument document;
        document.sets.append(SavedTabSet{QStringLiteral("s"), QStringLiteral("Mine"), {}, std::nullopt});
        // Saving through the store first gives a file with valid content, so its size is the one
        // thing the steps below change.
        finish(store.save(a, document));
        QFile file(store.filePath(a));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        // Padded with white space to the limit exactly, the file still reads; one byte more is refused.
        const qsizetype limit = 2097152;
        // The limit is 2 * 1024 * 1024 bytes. JSON allows white space after the value, so the
        // padding leaves the document itself unchanged.
        bytes.append(QByteArray(limit - bytes.size(), ' '));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        // Closing flushes what QFile has buffered. The store opens the file by itself and would
        // otherwise see fewer bytes.
        file.close();
        QCOMPARE(finish(store.load(a)), document);
        // Appending a single space brings the file to 2097153 bytes. The content is still valid
        // JSON, so the refusal can be due only to the size.
        QVERIFY(file.open(QIODevice::Append));
        file.write(" ");
        file.close();
        const QString sentence =
            QStringLiteral("Your saved tabs file could not be read. The existing file has been kept.");
        QCOMPARE(failureOf([&] { finish(store.load(a)); }), sentence);
        QCOMPARE(failureOf([&] { finish(store.save(a, SavedTabsDocument{})); }), sentence);
        // The size is unchanged after the refused save, so the oversized file was not replaced by
        // the empty document.
        QCOMPARE(QFileInfo(store.filePath(a)).size(), limit + 1);
    }

    // Each account is wrong in one respect: the first has an http origin, the second has a usable
    // origin but the id 0. Both are refused on load instead of being given an empty document,
    // which is what a valid account without a file gets.
    void anAccountWithoutAUsableOriginHasNoFile()
    {
        QTemporaryDir dir;
        SavedTabsStore store([&] { return dir.path(); });
        const SavedTabsAccount http{QUrl(QStringLiteral("http://p.example")), 2, QStringLiteral("A"), std::nullopt,
                                    false};
        const SavedTabsAccount zero{QUrl(m_sim->origin()), 0, QStringLiteral("A"), std::nullopt, false};
        QCOMPARE(failureOf([&] { finish(store.load(http)); }), QStringLiteral("Invalid saved tabs account."));
        QCOMPARE(failureOf([&] { finish(store.load(zero)); }), QStringLiteral("Invalid saved tabs account."));
    }

private:
    /// The check's refusal; none when it gave an account.
    static std::optional<SavedTabsAccountException> refusalOf(PlatformSavedTabsAccountService& service)
    {
        // Catches the account exception alone. Any other type passes through to the caller and
        // fails the test, so it cannot be mistaken for a refusal. The exception is returned as a
        // copy that outlives the handler.
        try {
            finish(service.resolve());
        } catch (const SavedTabsAccountException& error) {
            return error;
        }
        return std::nullopt;
    }

    // Makes a session reader that gives the same answer on every call, with an empty string
    // standing for no session. The lambda is a coroutine, and its captures live in the lambda
    // object and not in the coroutine's frame, so the reader has to outlive the tasks it starts.
    static PlatformSavedTabsAccountService::SessionReader reader(QString session)
    {
        return [session]() -> QCoro::Task<std::optional<QString>> {
            if (session.isEmpty())
                co_return std::nullopt;
            co_return QString(session);
        };
    }

    // Held by pointer so that the simulator starts in initTestCase and stops in cleanupTestCase,
    // not with the construction and destruction of the test object.
    std::unique_ptr<SimulatorFixture> m_sim;
    // The session from the one sign-in in initTestCase. Tests take its id and do not change it.
    SimSession m_session;
};

// Hands the class out as a plain QObject, so main can run it like the tests whose classes are
// defined elsewhere.
std::unique_ptr<QObject> vantorel::makeSavedTabsTest()
{
    return std::make_unique<TestSavedTabs>();
}

// The application object comes first because Qt's event loop, which the network replies and timers
// depend on, needs one. The factories are passed without being called, and the result of the run
// becomes the exit code of the process.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return runTestClasses({makeSavedTabsTest, makeSavedTabsStoreSyncTest, makeSavedTabsScreenTest}, argc, argv);
}

#include "tst_saved_tabs.moc"
