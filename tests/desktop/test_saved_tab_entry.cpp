/*
 * Tests which addresses a saved tab may hold and how a saved tab entry is read and written. The
 * address rows give a URL and whether savedTabUrlIsAllowed must accept it for one fixed origin;
 * the entry rows give JSON and the expected error message, empty for accepted input. Qt Test runs
 * each slot with a matching _data slot once per row.
 */
#include "desktop_test_registry.h"

#include "desktop/saved_tab_entry.h"
#include "desktop/workspace_format_exception.h"

#include <QTest>

namespace vantorel {

class SavedTabEntryTest : public QObject
{
    Q_OBJECT

private slots:
    void urlRule_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        const QString o = QStringLiteral("https://fleet.example.test");
        // This address passes, and the next four each differ in host, port, user info or scheme,
        // so each of these parts is checked.
        QTest::newRow("plain page") << o + "/fleet/assets/?page=2" << true;
        QTest::newRow("other host") << QStringLiteral("https://other.example.test/fleet/") << false;
        QTest::newRow("other port") << QStringLiteral("https://fleet.example.test:8443/fleet/") << false;
        QTest::newRow("user info") << QStringLiteral("https://me@fleet.example.test/fleet/") << false;
        QTest::newRow("http") << QStringLiteral("http://fleet.example.test/fleet/") << false;
        QTest::newRow("login segment, any case") << o + "/users/Login/" << false;
        // Path words are not matched by mere substring: "tokens" passes although it contains
        // "token", while "api-token" is refused.
        QTest::newRow("tokens is a word of its own") << o + "/users/tokens/" << true;
        QTest::newRow("api-token segment") << o + "/users/api-token/" << false;
        QTest::newRow("api") << o + "/api/" << false;
        QTest::newRow("app") << o + "/app/" << false;
        QTest::newRow("apps") << o + "/apps/" << true;
        // Decoding once gives %2e%2e and twice gives "..", so a single decoding would miss the
        // step to the parent folder.
        QTest::newRow("double-encoded dot segment") << o + "/a/%252e%252e/b/" << false;
        // Each decoding turns one %25 into %: %25252541, %252541, %2541, %41. An escape is still
        // left after the fourth, so the address is refused.
        QTest::newRow("still encoded after four decodings") << o + "/a/%2525252541/" << false;
        QTest::newRow("malformed escape on second decoding") << o + "/a/%25zz/" << false;
        QTest::newRow("access_token query") << o + "/a/?access_token=1" << false;
        QTest::newRow("X-Amz-Date query") << o + "/a/?X-Amz-Date=1" << false;
        QTest::newRow("Code query") << o + "/a/?Code=1" << false;
        QTest::newRow("api_key query") << o + "/a/?api_key=1" << false;
        // These names contain "code" and "key" but are ordinary words, so a search for substrings
        // would wrongly refuse them.
        QTest::newRow("barcode and keyword") << o + "/a/?barcode=1&keyword=2" << true;
        // Encoding the inner address makes it a single query value; its session parameter appears
        // only after decoding.
        QTest::newRow("nested address with session")
            << o + "/a/?next=" + QUrl::toPercentEncoding(QStringLiteral("https://x.test/?session=1")) << false;
        QTest::newRow("fragment auth") << o + "/a/#auth=1" << false;
        QTest::newRow("fragment with an encoded space") << o + "/a/#a%20b" << false;
        QTest::newRow("switch user path") << o + "/super_user_switch_login/?website_user_id=3" << false;
        QTest::newRow("delete command") << o + "/users/delete-user/" << false;
        QTest::newRow("quote trial") << o + "/quote/trial/x/" << false;
    }
    void urlRule()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(savedTabUrlIsAllowed(QUrl(url), QUrl(QStringLiteral("https://fleet.example.test"))), allowed);
    }

    void urlLengthLimit()
    {
        const QString base = QStringLiteral("https://fleet.example.test/a/?q=");
        // The base has 32 characters, so 8160 are added to reach exactly 8192, which is accepted.
        // One more is refused.
        const QString fits = base + QString(8192 - base.size(), QLatin1Char('x'));
        QVERIFY(savedTabUrlIsAllowed(QUrl(fits), QUrl(QStringLiteral("https://fleet.example.test"))));
        QVERIFY(!savedTabUrlIsAllowed(QUrl(fits + "x"), QUrl(QStringLiteral("https://fleet.example.test"))));
    }

    void entryReading_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message");
        // 4294967295 is 2^32 - 1. Cut to 32 unsigned bits, -1 would turn into this value and
        // 4294967296 into 0, so both must be refused before any narrowing.
        QTest::newRow("colour at its maximum")
            << QByteArray("{\"id\":\"1\",\"title\":\"T\",\"url\":\"https://h/\",\"colour\":4294967295}") << "";
        QTest::newRow("colour below zero")
            << QByteArray("{\"id\":\"1\",\"title\":\"T\",\"url\":\"https://h/\",\"colour\":-1}")
            << "Invalid saved tab identity.";
        QTest::newRow("colour above 32 bits")
            << QByteArray("{\"id\":\"1\",\"title\":\"T\",\"url\":\"https://h/\",\"colour\":4294967296}")
            << "Invalid saved tab identity.";
        QTest::newRow("user id zero") << QByteArray(
            "{\"id\":\"1\",\"title\":\"T\",\"url\":\"https://h/\",\"target_website_user_id\":0}")
                                      << "Invalid saved tab identity.";
        QTest::newRow("user id as text") << QByteArray(
            "{\"id\":\"1\",\"title\":\"T\",\"url\":\"https://h/\",\"target_website_user_id\":\"3\"}")
                                         << "Invalid saved tab identity.";
        QTest::newRow("title of spaces") << QByteArray("{\"id\":\"1\",\"title\":\"  \",\"url\":\"https://h/\"}")
                                         << "Invalid saved tab title.";
        QTest::newRow("title with a line feed")
            << QByteArray("{\"id\":\"1\",\"title\":\"a\\nb\",\"url\":\"https://h/\"}") << "Invalid saved tab title.";
    }
    void entryReading()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        // Stays empty when the entry is read without an error, which matches the rows for accepted
        // input.
        QString got;
        try {
            SavedTabEntry::fromJson(decodeJson(json));
        } catch (const WorkspaceFormatException& error) {
            got = QString::fromUtf8(error.what());
        }
        QCOMPARE(got, message);
    }

    // The optional members are left empty, so just id, title and url may be written. The leading
    // space in the title must survive, since the entry read back has to be equal.
    void entryWritesOnlyItsKeys()
    {
        const SavedTabEntry entry{
            QStringLiteral("1"), QStringLiteral(" T"), QUrl(QStringLiteral("https://h/a/")), {}, {}, {}};
        const Json json = entry.toJson();
        QCOMPARE(json.size(), size_t(3));
        QCOMPARE(SavedTabEntry::fromJson(json), entry);
    }
};

static testing::RegisterDesktopTest<SavedTabEntryTest> registerEntries;

} // namespace vantorel

#include "test_saved_tab_entry.moc"
