/*
 * Pins down the brand table and the address rules of the configuration: which URLs count as the
 * platform, how queries are encoded and what the environment may change. Before each test init
 * clears the two environment variables and installs a fixed host override, so the expected
 * addresses do not depend on the build's brand or the developer's shell. Tests of the environment
 * itself set a variable and then drop the override. The tables in the _data functions feed the
 * test of the same name one row at a time.
 */
#include "branding/brand.h"
#include "config.h"

#include <QTest>
#include <QUrlQuery>

#include <stdexcept>

using namespace vantorel;

class TestConfig : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function and data row, so a test may change the override or the
    // environment without restoring them itself.
    void init()
    {
        qunsetenv("VANTOREL_PLATFORM_HOST");
        qunsetenv("VANTOREL_PLATFORM_CA");
        // An empty certificate list is given on purpose: the override then fixes the extra
        // certificates as well as the host.
        VantorelConfig::overrideForTesting(QStringLiteral("platform.test"), QList<QSslCertificate>{});
    }

    // Passing nullopt removes the override, so the last test's host does not outlive this class.
    void cleanupTestCase() { VantorelConfig::overrideForTesting(std::nullopt); }

    // Keys and names are collected in the order of Brand::all and compared as whole lists, so a
    // moved, added or missing brand fails here.
    void brandsInDeclarationOrder()
    {
        QStringList keys;
        QStringList names;
        for (const Brand& brand : Brand::all()) {
            keys << brand.key();
            names << brand.displayName();
        }
        QCOMPARE(keys, QStringList({"vantorel", "dorvika", "mellitra", "ulmora", "grendavo", "paskeri"}));
        QCOMPARE(names, QStringList({"Vantorel", "Dorvika", "Mellitra", "Ulmora", "Grendavo", "Paskeri"}));
        QCOMPARE(Brand::fromKey("ulmora").toString(), QStringLiteral("Brand.ulmora"));
        QCOMPARE(Brand::fromKey("paskeri").logoAsset(), QStringLiteral("assets/brands/paskeri_logo.png"));
    }

    void everyBrandHasItsOwnHost()
    {
        QSet<QString> hosts;
        for (const Brand& brand : Brand::all()) {
            // The added dot demands a real subdomain of the cookie's root domain. With a root of
            // example.org, a.example.org would pass while aexample.org and the root itself would
            // not.
            QVERIFY(brand.platformHost().endsWith(QLatin1Char('.') + VantorelConfig::sessionCookieRootDomain()));
            hosts.insert(brand.platformHost());
        }
        // A set drops duplicates, so equal sizes mean that no two brands share a host.
        QCOMPARE(hosts.size(), Brand::all().size());
    }

    void unknownBrandKeyFails_data()
    {
        // Keys are matched exactly: a display name is not a key, and neither is the empty string.
        QTest::addColumn<QString>("key");
        QTest::newRow("another name") << "acme";
        QTest::newRow("wrong case") << "Vantorel";
        QTest::newRow("empty") << "";
    }

    void unknownBrandKeyFails()
    {
        QFETCH(QString, key);
        try {
            Brand::fromKey(key);
            // Reached only when fromKey returns instead of throwing. The message check below
            // expects the key in quotes, so the empty key gives a pair of quotes with nothing
            // between them.
            QFAIL("an unknown key must fail");
        } catch (const std::invalid_argument& error) {
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Unknown brand \"%1\"").arg(key));
        }
    }

    void buildBrandIsKnown()
    {
        // Compared with the build's own key and not with a fixed name, so the test holds whichever
        // brand is built.
        QCOMPARE(Brand::current().key(), Brand::buildKey());
        QCOMPARE(VantorelConfig::appName(), Brand::current().displayName());
    }

    void pageAddresses()
    {
        QCOMPARE(VantorelConfig::platformOrigin(), QStringLiteral("https://platform.test"));
        // loginUrl leads to the logout path, not to a path named after login.
        QCOMPARE(VantorelConfig::loginUrl(), QStringLiteral("https://platform.test/app-logout/"));
        QCOMPARE(VantorelConfig::kioskEnrolUrl(), QStringLiteral("https://platform.test/kiosk/enrol/"));
        QCOMPARE(VantorelConfig::universalLinkHost(), QStringLiteral("platform.test"));
        QCOMPARE(VantorelConfig::webPrestartUrlFor(42).toString(),
                 QStringLiteral("https://platform.test/pre-start/?asset_id=42"));
    }

    void exchangeTokenIsEncodedAsQueryComponent()
    {
        // The token holds the characters that would break a query. A bare & would start a new
        // item, and many servers read a bare + as a space, so they must arrive as %26 and %2B, and
        // the space as %20.
        const QUrl url = VantorelConfig::exchangeUrlFor(QStringLiteral("a+b/c=d&e f"));
        QCOMPARE(url.path(), QStringLiteral("/app-exchange/"));
        QCOMPARE(url.query(QUrl::FullyEncoded), QStringLiteral("token=a%2Bb%2Fc%3Dd%26e%20f"));
        // Decoding the item again must give the original token, which shows that nothing was
        // encoded twice.
        QCOMPARE(QUrlQuery(url).queryItemValue("token", QUrl::FullyDecoded), QStringLiteral("a+b/c=d&e f"));
    }

    void prestartSerial()
    {
        QCOMPARE(VantorelConfig::prestartSerialFrom(QUrl("https://platform.test/x/?pre_start_id=PS-9")),
                 std::optional<QString>(QStringLiteral("PS-9")));
        // A URL without the item gives nullopt, not an empty serial, so callers can tell the two
        // apart.
        QCOMPARE(VantorelConfig::prestartSerialFrom(QUrl("https://platform.test/x/?asset_id=3")), std::nullopt);
    }

    void assistantPanelAddress_data()
    {
        QTest::addColumn<QString>("agent");
        QTest::addColumn<QString>("query");
        // The fleet agent is sent alone; other names get fallback=1 as well. In the last row the &
        // of the name must become %26, or the name would end at a and b would be an item of its
        // own.
        QTest::newRow("fleet has only the agent") << "fleet"
                                                  << "agent=fleet";
        QTest::newRow("other agents fall back") << "maintenance"
                                                << "agent=maintenance&fallback=1";
        QTest::newRow("agent name is encoded") << "a&b"
                                               << "agent=a%26b&fallback=1";
    }

    void assistantPanelAddress()
    {
        QFETCH(QString, agent);
        QFETCH(QString, query);
        const QUrl url = VantorelConfig::aiSidebarPanelUrl(agent);
        QCOMPARE(url.path(), QStringLiteral("/aichat/panel/"));
        QCOMPARE(url.query(QUrl::FullyEncoded), query);
    }

    void trainingAndPrivacyOnlyForVantorel()
    {
        for (const Brand& brand : Brand::all()) {
            const bool isVantorel = brand.key() == QLatin1String("vantorel");
            // The loop ties both optionals to the brand key, so a brand added later must have
            // neither value or this fails. It also backs the dereferences below, since a failed
            // comparison leaves the test.
            QCOMPARE(VantorelConfig::trainingPathFor(brand).has_value(), isVantorel);
            QCOMPARE(VantorelConfig::privacyPolicyUrlFor(brand).has_value(), isVantorel);
        }
        QCOMPARE(*VantorelConfig::trainingPathFor(Brand::fromKey("vantorel")), QStringLiteral("/training/"));
        const QUrl privacy(*VantorelConfig::privacyPolicyUrlFor(Brand::fromKey("vantorel")));
        // Only the scheme and path are fixed here; the host of the policy page may change without
        // touching this test.
        QCOMPARE(privacy.scheme(), QStringLiteral("https"));
        QCOMPARE(privacy.path(), QStringLiteral("/privacy-policy/"));
    }

    void authCallbackScheme_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<bool>("accepted");
        // Accepted are the bare scheme and the scheme followed by a hyphen, even with nothing
        // after it. A plain prefix test would also let vantorel-authx through, which is the case
        // the fourth row guards.
        QTest::newRow("the scheme itself") << "vantorel-auth" << true;
        QTest::newRow("hyphen and suffix") << "vantorel-auth-dev" << true;
        QTest::newRow("hyphen only") << "vantorel-auth-" << true;
        QTest::newRow("directly followed by a letter") << "vantorel-authx" << false;
        QTest::newRow("prefix only") << "vantorel-aut" << false;
        QTest::newRow("https") << "https" << false;
    }

    void authCallbackScheme()
    {
        QFETCH(QString, scheme);
        QFETCH(bool, accepted);
        QCOMPARE(VantorelConfig::isAuthCallbackScheme(scheme), accepted);
    }

    void platformUrl_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("onPlatform");
        // The scheme, host and port must all match, after the host's case is folded and a written
        // default port 443 is treated like none. User info is refused even on the right host, and
        // a longer host that merely starts with the platform's name is another host.
        QTest::newRow("origin") << "https://platform.test" << true;
        QTest::newRow("page with query") << "https://platform.test/map/?asset=1" << true;
        QTest::newRow("explicit default port") << "https://platform.test:443/map/" << true;
        QTest::newRow("host in upper case") << "https://PLATFORM.test/" << true;
        QTest::newRow("another port") << "https://platform.test:8443/" << false;
        QTest::newRow("http") << "http://platform.test/" << false;
        QTest::newRow("user info") << "https://user@platform.test/" << false;
        QTest::newRow("user and password") << "https://u:p@platform.test/" << false;
        QTest::newRow("another host") << "https://platform.test.evil.example/" << false;
        QTest::newRow("relative") << "/map/" << false;
    }

    void platformUrl()
    {
        QFETCH(QString, address);
        QFETCH(bool, onPlatform);
        QCOMPARE(VantorelConfig::isPlatformUrl(QUrl(address)), onPlatform);
    }

    void platformUrlWithPortSetting()
    {
        VantorelConfig::overrideForTesting(QStringLiteral("127.0.0.1:8443"), QList<QSslCertificate>{});
        // With a port in the setting the address must carry the same one: without a port, https
        // means 443, which is not 8443.
        QVERIFY(VantorelConfig::isPlatformUrl(QUrl("https://127.0.0.1:8443/map/")));
        QVERIFY(!VantorelConfig::isPlatformUrl(QUrl("https://127.0.0.1/map/")));
        QCOMPARE(VantorelConfig::platformOrigin(), QStringLiteral("https://127.0.0.1:8443"));
    }

    void allowedOrigin_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("allowed");
        // In these rows the scheme decides: an unrelated host passes over https, while the
        // platform's own host fails over http and wss.
        QTest::newRow("https") << "https://anything.example/" << true;
        QTest::newRow("http") << "http://platform.test/" << false;
        QTest::newRow("wss") << "wss://platform.test/" << false;
        QTest::newRow("file") << "file:///tmp/x" << false;
    }

    void allowedOrigin()
    {
        QFETCH(QString, address);
        QFETCH(bool, allowed);
        QCOMPARE(VantorelConfig::isAllowedPlatformOrigin(QUrl(address)), allowed);
    }

    void nativeWebEntry_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("expected");
        // On the platform's root, with or without the slash, any earlier scope item is removed and
        // scope=all goes to the end of the query. Other items keep their order.
        QTest::newRow("bare origin") << "https://platform.test"
                                     << "https://platform.test?app_dashboard_scope=all";
        QTest::newRow("root path") << "https://platform.test/"
                                   << "https://platform.test/?app_dashboard_scope=all";
        QTest::newRow("scope replaced, other item kept") << "https://platform.test/?x=1&app_dashboard_scope=mine"
                                                         << "https://platform.test/?x=1&app_dashboard_scope=all";
        // Names are compared after decoding: %5F is an underscore, so this spelling is the same
        // item and must not survive beside the new one.
        QTest::newRow("encoded scope name removed") << "https://platform.test/?app%5Fdashboard%5Fscope=mine&y=2"
                                                    << "https://platform.test/?y=2&app_dashboard_scope=all";
        // The name has a percent sign with no valid hex digits after it. The item is kept, and its
        // percent sign comes out as %25.
        QTest::newRow("undecodable name kept") << "https://platform.test/?a%zz=1"
                                               << "https://platform.test/?a%25zz=1&app_dashboard_scope=all";
        QTest::newRow("fragment kept") << "https://platform.test/#top"
                                       << "https://platform.test/?app_dashboard_scope=all#top";
        // From here on the address must come back as it was, because the path is not the root or
        // the address is not on the platform.
        QTest::newRow("other path unchanged") << "https://platform.test/map/?app_dashboard_scope=mine"
                                              << "https://platform.test/map/?app_dashboard_scope=mine";
        QTest::newRow("other host unchanged") << "https://other.test/"
                                              << "https://other.test/";
        QTest::newRow("other port unchanged") << "https://platform.test:444/"
                                              << "https://platform.test:444/";
        QTest::newRow("user info unchanged") << "https://u@platform.test/"
                                             << "https://u@platform.test/";
    }

    void nativeWebEntry()
    {
        QFETCH(QString, address);
        QFETCH(QString, expected);
        // Compared in fully encoded form, since a prettier form could hide differences in the
        // escapes.
        QCOMPARE(VantorelConfig::nativeWebEntryUrl(QUrl(address)).toString(QUrl::FullyEncoded), expected);
    }

    void nativeWebEntryOfAnInvalidAddress_data()
    {
        QTest::addColumn<QString>("address");
        // The NUL is appended as a QChar because conversion from a plain C string would stop at it
        // and lose the rest of the row.
        QTest::newRow("NUL in the query") << QStringLiteral("https://platform.test/?a=1") + QChar(0) + u'x';
        QTest::newRow("NUL in the path") << QStringLiteral("https://platform.test/") + QChar(0);
        QTest::newRow("CR and LF in the query") << QStringLiteral("https://platform.test/?a=1\r\nSet-Cookie:x");
        QTest::newRow("LF in the path") << QStringLiteral("https://platform.test/\n");
    }

    void nativeWebEntryOfAnInvalidAddress()
    {
        QFETCH(QString, address);
        const QUrl invalid(address, QUrl::StrictMode);
        // Checks the row's premise first: if QUrl accepted the address, the checks below would
        // exercise the ordinary path instead.
        QVERIFY(!invalid.isValid());
        const QUrl entry = VantorelConfig::nativeWebEntryUrl(invalid);
        QVERIFY(!entry.isValid());
        // An invalid address must come back unchanged, not rebuilt into a valid one by adding the
        // scope item.
        QCOMPARE(entry, invalid);
    }

    void hostSettingFromEnvironment_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("origin");
        QTest::newRow("host and port") << "127.0.0.1:9443"
                                       << "https://127.0.0.1:9443";
        QTest::newRow("host only") << "fleet.example"
                                   << "https://fleet.example";
        // Each value that is more than host[:port] falls back to the brand's own host as a whole;
        // no usable part is picked out of it. 70000 is refused because ports end at 65535.
        QTest::newRow("scheme refused") << "https://evil.example"
                                        << "https://" + Brand::current().platformHost();
        QTest::newRow("path refused") << "evil.example/x"
                                      << "https://" + Brand::current().platformHost();
        QTest::newRow("user info refused") << "u@evil.example"
                                           << "https://" + Brand::current().platformHost();
        QTest::newRow("port out of range") << "evil.example:70000"
                                           << "https://" + Brand::current().platformHost();
    }

    void hostSettingFromEnvironment()
    {
        QFETCH(QString, value);
        QFETCH(QString, origin);
        qputenv("VANTOREL_PLATFORM_HOST", value.toUtf8());
        // The override from init would hide the environment, so it is dropped once the variable is
        // set and before the origin is asked for.
        VantorelConfig::overrideForTesting(std::nullopt);
        // The expected warning must be announced before the call that logs it, and an announced
        // warning that does not come fails the test. So it is announced only for refused rows,
        // recognised by their fallback origin.
        if (origin.endsWith(Brand::current().platformHost()))
            QTest::ignoreMessage(QtWarningMsg,
                                 "VANTOREL_PLATFORM_HOST is not host[:port]; using the brand's platform host");
        QCOMPARE(VantorelConfig::platformOrigin(), origin);
    }

    void unreadableCertificateTrustsNothingExtra()
    {
        qputenv("VANTOREL_PLATFORM_CA", "/nonexistent/ca.pem");
        VantorelConfig::overrideForTesting(std::nullopt);
        QTest::ignoreMessage(QtWarningMsg, "VANTOREL_PLATFORM_CA could not be read; no extra certificate is trusted");
        // An unreadable file gives an empty list and a warning, not an exception, so the
        // configuration stays usable.
        QVERIFY(VantorelConfig::extraTrustedCertificates().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestConfig)
#include "tst_config.moc"
