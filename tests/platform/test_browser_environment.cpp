#include "platform_tests.h"

#include "config.h"
#include "platform/auth_callback_scheme.h"
#include "platform/browser_environment.h"
#include "platform/standard_directories.h"
#include "platform/web_view_cookie_store.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QQuickWebEngineProfile>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineUrlScheme>

#include <stdexcept>

using namespace vantorel;

namespace {

// Two unrelated self-signed certificates, only ever compared.
const QByteArray certificateA = R"(
-----BEGIN CERTIFICATE-----
MIIBizCCATGgAwIBAgIUOLRc/B1mjOmYtrYrNiazOdDla/owCgYIKoZIzj0EAwIw
GjEYMBYGA1UEAwwPcGxhdGZvcm0tYS50ZXN0MCAXDTI2MTIxNTA2MDkxMloYDzIx
MjYxMTIxMDYwOTEyWjAaMRgwFgYDVQQDDA9wbGF0Zm9ybS1hLnRlc3QwWTATBgcq
hkjOPQIBBggqhkjOPQMBBwNCAAQYtHKnim2wtdJWdzvcq5O8KXCy77xISBh9ODBf
or53BULKtMRxZYMkhUMsvUp0jy/Ku28LU4ZhOQn6NEeiqlC5o1MwUTAdBgNVHQ4E
FgQUmc7KDCN89oc5B9hkpz7lSSZsFGEwHwYDVR0jBBgwFoAUmc7KDCN89oc5B9hk
pz7lSSZsFGEwDwYDVR0TAQH/BAUwAwEB/zAKBggqhkjOPQQDAgNIADBFAiBG3LJt
6KJcL4B2TIblkw4MNULlft0xwhDKNQRDlG7beAIhAKm0iBAuaa6TZP6Tclj4R+C/
a0ybWx0+0xhzu8e0bTLP
-----END CERTIFICATE-----
)";

const QByteArray certificateB = R"(
-----BEGIN CERTIFICATE-----
MIIBjDCCATGgAwIBAgIUJA54M8OyMfsZzzkUlAsy+C6FDkswCgYIKoZIzj0EAwIw
GjEYMBYGA1UEAwwPcGxhdGZvcm0tYi50ZXN0MCAXDTI2MTIxNTA2MDkxMloYDzIx
MjYxMTIxMDYwOTEyWjAaMRgwFgYDVQQDDA9wbGF0Zm9ybS1iLnRlc3QwWTATBgcq
hkjOPQIBBggqhkjOPQMBBwNCAARvI2/0TW0y0mrLSvHv5/TyZR92waRV/8kYxbtM
gx7HAt8C2aI5n7R9D+BIxfvSkTfItsG4+fPa8KzWRLv9UF0io1MwUTAdBgNVHQ4E
FgQUaTfDehDBK61gQAPOTE7cozLftAgwHwYDVR0jBBgwFoAUaTfDehDBK61gQAPO
TE7cozLftAgwDwYDVR0TAQH/BAUwAwEB/zAKBggqhkjOPQQDAgNJADBGAiEAoRwx
npcbkGQFQFs9B0Fg81fYrVkJ9J7YI9jYO9smlrcCIQCbPvQvNvqyygHZoMkmjvHg
aK8PlwD6ZDeR9zxQtfcuvA==
-----END CERTIFICATE-----
)";

// The engine still writes into its folder while the application goes down, so the folder goes
// only when the process ends.
QTemporaryDir& environmentRoot()
{
    static QTemporaryDir root;
    return root;
}

QSslCertificate load(const QByteArray& pem)
{
    return QSslCertificate(pem.trimmed(), QSsl::Pem);
}

} // namespace

class TestBrowserEnvironment : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(!load(certificateA).isNull());
        QVERIFY(!load(certificateB).isNull());
        QVERIFY(load(certificateA) != load(certificateB));
        StandardDirectories::redirectForTesting(environmentRoot().path());
    }

    void cleanupTestCase()
    {
        BrowserEnvironment::shutdown();
        StandardDirectories::redirectForTesting(QString());
    }

    void trustOnlyAnExactFirstCertificate_data()
    {
        QTest::addColumn<QList<QSslCertificate>>("chain");
        QTest::addColumn<QList<QSslCertificate>>("trusted");
        QTest::addColumn<bool>("accepted");

        const QSslCertificate a = load(certificateA);
        const QSslCertificate b = load(certificateB);
        QTest::newRow("first is the trusted one") << QList{a} << QList{a} << true;
        QTest::newRow("first is one of several trusted") << QList{b, a} << QList{a, b} << true;
        QTest::newRow("first is another certificate") << QList{b} << QList{a} << false;
        QTest::newRow("trusted one only further down") << QList{b, a} << QList{a} << false;
        QTest::newRow("nothing is trusted") << QList{a} << QList<QSslCertificate>{} << false;
        QTest::newRow("empty chain") << QList<QSslCertificate>{} << QList{a} << false;
        QTest::newRow("null certificate") << QList{QSslCertificate()} << QList{QSslCertificate()} << false;
    }

    void trustOnlyAnExactFirstCertificate()
    {
        QFETCH(QList<QSslCertificate>, chain);
        QFETCH(QList<QSslCertificate>, trusted);
        QFETCH(bool, accepted);
        QCOMPARE(BrowserEnvironment::isTrustedCertificateChain(chain, trusted), accepted);
    }

    void callbackSchemeIsRegistered()
    {
        QVERIFY(isAuthCallbackSchemeRegistered());
        const QWebEngineUrlScheme scheme =
            QWebEngineUrlScheme::schemeByName(VantorelConfig::authCallbackScheme().toLatin1());
        QCOMPARE(scheme.name(), VantorelConfig::authCallbackScheme().toLatin1());
        // Too late now that the application exists; the registration made before it stands.
        QVERIFY(registerAuthCallbackScheme());
    }

    void accessorsNeedInitialize()
    {
        QVERIFY(!BrowserEnvironment::isInitialized());
        QVERIFY_THROWS_EXCEPTION(std::logic_error, BrowserEnvironment::profile());
        QVERIFY_THROWS_EXCEPTION(std::logic_error, BrowserEnvironment::cookies());
    }

    void initializeMakesOnePersistentProfileUnderSupport()
    {
        complete(BrowserEnvironment::initialize());
        QQuickWebEngineProfile* profile = BrowserEnvironment::profile();
        const QString expected = QDir(StandardDirectories::applicationSupport()).filePath(QStringLiteral("WebView2"));
        QCOMPARE(profile->persistentStoragePath(), expected);
        QVERIFY(profile->cachePath().startsWith(expected + QLatin1Char('/')));
        QVERIFY(!profile->isOffTheRecord());
        QVERIFY(QDir(expected).exists());

        complete(BrowserEnvironment::initialize());
        QCOMPARE(BrowserEnvironment::profile(), profile);
    }

    void primaryCookiesWorkBeforeAnyPageLoads()
    {
        complete(BrowserEnvironment::initialize());
        const QUrl address(QStringLiteral("https://app.fleet.test/"));
        CookieWrite write;
        write.name = QStringLiteral("csrftoken");
        write.value = QStringLiteral("abc");
        write.path = QStringLiteral("/");
        QVERIFY(complete(BrowserEnvironment::cookies().set(address, write)));
        const QList<WebCookie> cookies = complete(BrowserEnvironment::cookies().list(address));
        QCOMPARE(cookies.size(), 1);
        QCOMPARE(cookies.first().value, QStringLiteral("abc"));
    }
};

REGISTER_PLATFORM_TEST(TestBrowserEnvironment)

#include "test_browser_environment.moc"
