/*
 * Checks row by row how the page_urls predicates sort an address: platform page, sign-in, login,
 * account deleted, app home, notifications entry or plain map. Qt Test pairs each test slot with
 * the _data slot of the same name, runs that one first to fill a table, then calls the test slot
 * for every row. The class has no fields, so no row depends on an earlier one.
 */
#include "webview_page_tests.h"

#include "webview/page/page_urls.h"

#include <QTest>

using namespace vantorel;

class TestPageUrls : public QObject
{
    Q_OBJECT

private slots:
    void classes_data()
    {
        // These names must match the QFETCH names in classes(), and each row has to stream its
        // values in this order and with these types.
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("platform");
        QTest::addColumn<bool>("authentication");
        QTest::addColumn<bool>("login");
        QTest::addColumn<bool>("accountDeleted");
        QTest::addColumn<bool>("appHome");

        QTest::newRow("a platform page") << "https://app.fleet.test/guides/" << true << false << false << false
                                         << false;
        // Platform and authentication are independent flags: a callback scheme is authentication
        // without being a platform page, while the app's own sign-in below is both.
        QTest::newRow("the callback scheme")
            << "vantorel-auth://callback?token=x" << false << true << false << false << false;
        QTest::newRow("a branded callback scheme")
            << "vantorel-auth-dorvika://callback" << false << true << false << false << false;
        QTest::newRow("the app's sign-in")
            << "https://app.fleet.test/app-login" << true << true << false << false << false;
        QTest::newRow("the exchange") << "https://app.fleet.test/app-exchange/?token=t" << true << true << false
                                      << false << false;
        // The path is the one from the row above, yet every flag is false, so the path alone must
        // not decide.
        QTest::newRow("the exchange on another host")
            << "https://evil.example/app-exchange/" << false << false << false << false << false;
        // The login page is a login but not primary authentication, and its query does not change
        // the result.
        QTest::newRow("the login page") << "https://app.fleet.test/login/?next=/" << true << false << true << false
                                        << false;
        QTest::newRow("login without a slash")
            << "https://app.fleet.test/login" << true << false << true << false << false;
        // "/loginhelp/" begins with the same letters as "/login", so a bare prefix test on the
        // path would fail this row.
        QTest::newRow("a path that continues login")
            << "https://app.fleet.test/loginhelp/" << true << false << false << false << false;
        QTest::newRow("account deleted without a slash")
            << "https://app.fleet.test/account-deleted" << true << false << false << true << false;
        QTest::newRow("the app home") << "https://app.fleet.test/app/home/" << true << false << false << false << true;
        // This row and the next two each differ from the platform's origin in one part: user info,
        // scheme or port. That clears all five flags, even on a login or home path.
        QTest::newRow("user info is not the platform")
            << "https://me@app.fleet.test/login/" << false << false << false << false << false;
        QTest::newRow("http is not the platform")
            << "http://app.fleet.test/login/" << false << false << false << false << false;
        QTest::newRow("another port is not the platform")
            << "https://app.fleet.test:8443/app/home/" << false << false << false << false << false;
    }

    void classes()
    {
        QFETCH(QString, address);
        QFETCH(bool, platform);
        QFETCH(bool, authentication);
        QFETCH(bool, login);
        QFETCH(bool, accountDeleted);
        QFETCH(bool, appHome);
        const QUrl url(address);
        // QCOMPARE leaves the slot at the first mismatch, so the predicates after it are not
        // compared for that row.
        QCOMPARE(page_urls::isPlatformUrl(url), platform);
        QCOMPARE(page_urls::isPrimaryAuthenticationUrl(url), authentication);
        QCOMPARE(page_urls::isPlatformLoginUrl(url), login);
        QCOMPARE(page_urls::isAccountDeletedUrl(url), accountDeleted);
        QCOMPARE(page_urls::isAppHomeUrl(url), appHome);
    }

    void notificationHubEntry_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("origin");
        QTest::addColumn<bool>("entry");

        const QString origin = QString::fromLatin1(testOrigin);
        QTest::newRow("the entry") << "https://app.fleet.test/native-hub/notifications/" << origin << true;
        // A "?" or "#" with nothing after it is already enough to refuse the entry, although it
        // adds no content.
        QTest::newRow("a lone question mark") << "https://app.fleet.test/native-hub/notifications/?" << origin << false;
        QTest::newRow("a fragment") << "https://app.fleet.test/native-hub/notifications/#top" << origin << false;
        QTest::newRow("an empty fragment") << "https://app.fleet.test/native-hub/notifications/#" << origin << false;
        QTest::newRow("a query") << "https://app.fleet.test/native-hub/notifications/?page=2" << origin << false;
        QTest::newRow("without the slash") << "https://app.fleet.test/native-hub/notifications" << origin << false;
        QTest::newRow("another host") << "https://evil.example/native-hub/notifications/" << origin << false;
        QTest::newRow("user info") << "https://me@app.fleet.test/native-hub/notifications/" << origin << false;
        // Text and origin agree here, so the refusal can only come from the ftp scheme.
        QTest::newRow("an origin that is not http") << "ftp://app.fleet.test/native-hub/notifications/"
                                                    << "ftp://app.fleet.test" << false;
        QTest::newRow("a relative text") << "/native-hub/notifications/" << origin << false;
    }

    void notificationHubEntry()
    {
        QFETCH(QString, text);
        QFETCH(QString, origin);
        QFETCH(bool, entry);
        // The text goes in unparsed, as a string, while the origin is parsed first.
        QCOMPARE(page_urls::isNativeNotificationsEntry(text, QUrl(origin)), entry);
    }

    void plainMap_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("plain");

        QTest::newRow("/map/") << "https://app.fleet.test/map/" << true;
        // The map is accepted with and without its last slash; the notifications entry above needs
        // the slash.
        QTest::newRow("/map") << "https://app.fleet.test/map" << true;
        QTest::newRow("with a query") << "https://app.fleet.test/map/?asset_id=4" << false;
        QTest::newRow("with a fragment") << "https://app.fleet.test/map/#x" << false;
        QTest::newRow("a deeper path") << "https://app.fleet.test/map/print/" << false;
        QTest::newRow("another host") << "https://evil.example/map/" << false;
    }

    void plainMap()
    {
        QFETCH(QString, address);
        QFETCH(bool, plain);
        QCOMPARE(page_urls::isPlainMapUrl(QUrl(address)), plain);
    }
};

// A class with Q_OBJECT in a .cpp file needs its moc output included after the class.
REGISTER_WEBVIEW_PAGE_TEST(TestPageUrls)
#include "test_page_urls.moc"
