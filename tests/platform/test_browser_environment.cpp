/*
 * Checks the browser environment with a real engine whose files live in a temporary folder:
 * certificate trust, the callback scheme, the one shared profile, its cookies and the permissions
 * of what lands on disk. The environment is process-wide state, so the slots depend on the order
 * in which they are declared, which is the order QtTest runs them in. The uninitialized state is
 * checked before any start, the next slot makes the first start, and later ones call initialize()
 * again and work with the same profile. Coroutine calls are run to their end through complete().
 */
#include "platform_tests.h"

#include "config.h"
#include "platform/auth_callback_scheme.h"
#include "platform/browser_environment.h"
#include "platform/standard_directories.h"
#include "platform/web_view_cookie_store.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWebEngineProfile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineUrlScheme>

#include <stdexcept>

#include <sys/stat.h>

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

// The permission bits of a file or folder, or -1 when it is missing.
int modeOf(const QString& path)
{
    struct stat status
    { };
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

// Whether the group or any other user could read `path`: the entry lets that class read and
// every folder from `root` down to it lets the same class through.
bool openToOthers(const QString& root, const QString& path)
{
    // Group and others are followed separately, since read and search must be granted to the same
    // class. A 0640 file in a 0701 folder stays closed: the group may read it but not pass the
    // folder, and others may pass but not read.
    for (const auto& [read, search] : {std::pair{040, 010}, std::pair{004, 001}}) {
        bool open = (modeOf(path) & read) != 0;
        // Climbs from the containing folder towards `root` and stops at the first folder that
        // refuses. `root` itself is tested before the loop ends, so a 0644 file under a 0700 root
        // counts as closed. The length check ends the climb for a path that does not meet `root`.
        for (QString folder = QFileInfo(path).path(); open; folder = QFileInfo(folder).path()) {
            open = (modeOf(folder) & search) != 0;
            if (folder == root || folder.size() <= root.size())
                break;
        }
        if (open)
            return true;
    }
    return false;
}

QString engineFolder()
{
    return QDir(StandardDirectories::applicationSupport()).filePath(QStringLiteral("WebView2"));
}

QSslCertificate load(const QByteArray& pem)
{
    // The raw literals open with a line break, which trimmed() removes before the text is parsed.
    return QSslCertificate(pem.trimmed(), QSsl::Pem);
}

} // namespace

class TestBrowserEnvironment : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A text that does not parse gives a null certificate, and two null ones compare equal.
        // Without these checks the trust rows could pass or fail for the wrong reason.
        QVERIFY(!load(certificateA).isNull());
        QVERIFY(!load(certificateB).isNull());
        QVERIFY(load(certificateA) != load(certificateB));
        // Must come before the first initialize(), or the engine would work in the real support
        // folder.
        StandardDirectories::redirectForTesting(environmentRoot().path());
    }

    void cleanupTestCase()
    {
        // The engine goes down while the redirection still holds. main calls shutdown() once more
        // after the last class, so a second call has to be harmless.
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
        // `a` is trusted and in the chain, but `b` comes first, so the chain is refused: a trusted
        // certificate further down vouches for nothing.
        QTest::newRow("trusted one only further down") << QList{b, a} << QList{a} << false;
        QTest::newRow("nothing is trusted") << QList{a} << QList<QSslCertificate>{} << false;
        QTest::newRow("empty chain") << QList<QSslCertificate>{} << QList{a} << false;
        // The null certificate equals the one in the trusted list, so a bare lookup would accept
        // it; it has to be refused on its own account.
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
        // Holds only while nothing in this process has called initialize(), so this slot has to
        // stay above those that do.
        QVERIFY(!BrowserEnvironment::isInitialized());
        QVERIFY_THROWS_EXCEPTION(std::logic_error, BrowserEnvironment::profile());
        QVERIFY_THROWS_EXCEPTION(std::logic_error, BrowserEnvironment::cookies());
    }

    // The engine's folder holds the user's pages, history and site storage. An earlier version
    // left it and its files open to others: the first start narrows them before the engine opens
    // any of it.
    void anEarlierEngineFolderIsNarrowedBeforeTheEngineStarts()
    {
        // With a fixed umask of 022 new files default to 0644 and folders to 0755, whatever the
        // shell set. The guard puts the old value back even when a failed check returns early.
        const mode_t umaskBefore = ::umask(022);
        const auto restoreUmask = qScopeGuard([umaskBefore] { ::umask(umaskBefore); });
        const QString folder = engineFolder();
        const QString storage = QDir(folder).filePath(QStringLiteral("Local Storage"));
        const QString visited = QDir(folder).filePath(QStringLiteral("Visited Links"));
        const QString stored = QDir(storage).filePath(QStringLiteral("000003.log"));
        QVERIFY(QDir().mkpath(storage));
        for (const QString& path : {visited, stored}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("x") == 1);
        }
        for (const auto& [path, mode] :
             {std::pair{folder, 0755}, std::pair{storage, 0755}, std::pair{visited, 0644}, std::pair{stored, 0644}})
            QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);

        // The first start in this class. Folders go from 0755 to 0700 and files from 0644 to 0600,
        // at the top and one level down.
        complete(BrowserEnvironment::initialize());
        QCOMPARE(modeOf(folder), 0700);
        QCOMPARE(modeOf(storage), 0700);
        QCOMPARE(modeOf(visited), 0600);
        QCOMPARE(modeOf(stored), 0600);
    }

    void initializeMakesOnePersistentProfileUnderSupport()
    {
        complete(BrowserEnvironment::initialize());
        QQuickWebEngineProfile* profile = BrowserEnvironment::profile();
        const QString expected = QDir(StandardDirectories::applicationSupport()).filePath(QStringLiteral("WebView2"));
        QCOMPARE(profile->persistentStoragePath(), expected);
        // The slash matters: a sibling folder whose name merely begins the same way would pass
        // without it.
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

    // A page visited in a web view of the profile: what the engine writes for it is out of
    // other users' reach, the folder being its owner's alone.
    void whatTheEngineWritesIsOutOfOthersReach()
    {
        const mode_t umaskBefore = ::umask(022);
        const auto restoreUmask = qScopeGuard([umaskBefore] { ::umask(umaskBefore); });
        complete(BrowserEnvironment::initialize());
        const QString page = QDir(environmentRoot().path()).filePath(QStringLiteral("visited.html"));
        {
            // The inner scope closes the file, so its content is written out before the engine
            // loads it.
            QFile file(page);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(
                "<html><body><a href=\"visited.html\">again</a><script>localStorage.x = 1</script></body></html>");
        }
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtWebEngine\nWebEngineView { }\n", QUrl());
        // beginCreate() leaves the view incomplete, so the profile can be set before
        // completeCreate() finishes it. Only then is the URL set, which makes the page load in the
        // profile under test.
        std::unique_ptr<QObject> view(component.beginCreate(engine.rootContext()));
        QVERIFY2(view, qPrintable(component.errorString()));
        view->setProperty("profile", QVariant::fromValue(BrowserEnvironment::profile()));
        component.completeCreate();
        view->setProperty("url", QUrl::fromLocalFile(page));
        // `loading` is false before the load starts too, so the progress has to reach 100 as well.
        QTRY_VERIFY_WITH_TIMEOUT(view->property("loadProgress").toInt() == 100 && !view->property("loading").toBool(),
                                 30000);
        view.reset();

        const QString folder = engineFolder();
        QCOMPARE(modeOf(folder), 0700);
        QStringList written;
        QStringList open;
        QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            const QString path = entries.next();
            written << QDir(folder).relativeFilePath(path);
            if (openToOthers(folder, path))
                open << QDir(folder).relativeFilePath(path);
        }
        QVERIFY2(open.isEmpty(), qPrintable(open.join(u", ")));
        // An empty folder would pass the check above, so at least four entries must have been
        // written for it to mean something.
        QVERIFY2(written.size() > 3, qPrintable(written.join(u", ")));
    }
};

REGISTER_PLATFORM_TEST(TestBrowserEnvironment)

#include "test_browser_environment.moc"
