/*
 * Drives a WebviewPage through a scripted web view and checks what it loads, which navigations it
 * lets through and what it reports to its owner. A test adjusts a PageRig's options, creates the
 * page with make() or shown(), plays browser events through the fake view and compares the
 * counters and lists that the rig's callbacks and services filled. Options have to be set before
 * make(), which hands them to the page's constructor. settleEvents() runs the event loop so that
 * coroutine services and queued work finish before their results are checked. The platform theme
 * and wallpaper live outside the rig and outlast a test, so they are reset explicitly.
 */
#include "webview_page_tests.h"

#include "fake_web_view.h"

#include "config.h"
#include "desktop/native_tab_requests.h"
#include "platform/url_launcher.h"
#include "prestart/ui/prestart_theme.h"
#include "support/core/fake_clock.h"
#include "vantorel_version.h"
#include "webview/page/page_scripts.h"
#include "webview/page/webview_page.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTest>

using namespace vantorel;
using namespace vantorel::testing;
using namespace std::chrono_literals;

// QTest columns and QFETCH carry values through Qt's meta-type system, so the enum has to be known
// there. The macro specialises a template and must stay at global scope, outside the unnamed
// namespace below.
Q_DECLARE_METATYPE(vantorel::WebPermission)

namespace {

// Joins origin and path as plain text, so the argument has to begin with a slash. A query or
// fragment may follow and is parsed by QUrl along with the rest.
QUrl platform(const QString& pathAndQuery)
{
    return QUrl(QString::fromLatin1(testOrigin) + pathAndQuery);
}

// 44 characters long, above the minimum of 40 that the rig's kiosk pattern asks for, and it uses
// letters, digits, an underscore and a hyphen so that the whole character class is exercised.
const QString kioskToken = QStringLiteral("kT0k3n_abcdefghijklmnopqrstuvwxyz-0123456789");

/// Counts what a page tells its owner.
struct Reports
{
    int signedIn = 0;
    int tokenSpent = 0;
    int authExpired = 0;
    int accountDeleted = 0;
    int home = 0;
    int offlinePrestarts = 0;
    // Stays at zero unless a test installs onKioskEnrolled itself: the rig leaves that callback
    // unset, because having it is what marks an enrolment workspace in kioskEnrolment().
    int kioskEnrolled = 0;
    int closeRequested = 0;
    int backExhausted = 0;
    int sessionReady = 0;
    int notifications = 0;
    // An input, not a count: the value onOpenNativeNotifications returns to the page. popupAnswer
    // below does the same for onPopupRequested, and a test may change either one after the page
    // exists.
    bool notificationsAnswer = true;
    bool popupAnswer = true;
    QStringList sessionErrors;
    QList<NativeMapTabRequest> maps;
    QList<QUrl> userSessions;
    QList<WebviewPageStatus> statuses;
    QList<DesktopWebChromeState> chromes;
    QList<WebPopupRequest> popups;
    QStringList sessionThemes;
    // Filled by the tests that install their own onOpenNativePrestart, since the answer to the
    // offer differs between them.
    QList<QUrl> prestartOffers;
};

/// One page host over a scripted web view with every service faked.
struct PageRig
{
    FakeClock clock;
    FakeWebViews views;
    RecordingLauncher launcher;
    Reports reports;
    WebPageHostOptions options;

    // What the cookie services answer. An empty optional stands for a browser with no session
    // cookie, and then the backup reports failure as well.
    std::optional<QString> sessionCookie = QStringLiteral("s3ss10n");
    int backups = 0;
    int clearedCookies = 0;
    int clearedSignIns = 0;
    QStringList storedKioskTokens;
    // Read by kioskModeActive and set by storeKioskToken, so a page that stores a token sees kiosk
    // mode as active from then on, as it would on a device.
    bool kioskActive = false;
    QList<QUrl> wallpaperFetches;
    // The path ensureWallpaper answers with. It is empty by default, which stands for a fetch that
    // gave no file, so a wallpaper test has to set it.
    std::optional<QString> wallpaperFile;
    QList<VNTheme> rememberedThemes;

    // Declared last so that it is destroyed first. The page holds pointers to the clock, the views
    // and the launcher, and its callbacks write into reports, so those members have to outlive it.
    std::unique_ptr<WebviewPage> page;

    // Wires the callbacks to this rig by capturing its address, so the rig must stay where it was
    // built. onKioskEnrolled, onKioskStartGone and onOpenNativePrestart are left alone for the
    // tests that need them.
    PageRig()
    {
        options.active = true;
        // The account the page belongs to. notificationHub() relies on this number: a report of
        // user 42 matches and a report of user 43 does not.
        options.websiteUserId = 42;
        auto& c = options.callbacks;
        c.onSignedIn = [this] { ++reports.signedIn; };
        c.onTokenSpent = [this] { ++reports.tokenSpent; };
        c.onAuthExpired = [this] { ++reports.authExpired; };
        c.onAccountDeleted = [this] { ++reports.accountDeleted; };
        c.onHome = [this] { ++reports.home; };
        c.onOpenOfflinePrestarts = [this] { ++reports.offlinePrestarts; };
        c.onCloseRequested = [this] { ++reports.closeRequested; };
        c.onBackExhausted = [this] { ++reports.backExhausted; };
        c.onSessionReady = [this] { ++reports.sessionReady; };
        c.onSessionError = [this](const QString& message) { reports.sessionErrors.append(message); };
        // The owner accepts every map request here, so the rows of navigationPolicy() that record
        // a map also expect the web navigation to be refused.
        c.onOpenNativeMap = [this](const NativeMapTabRequest& request) {
            reports.maps.append(request);
            return true;
        };
        c.onOpenNativeNotifications = [this] {
            ++reports.notifications;
            return reports.notificationsAnswer;
        };
        c.onRequestUserSession = [this](const QUrl& url, const std::optional<QString>&) {
            reports.userSessions.append(url);
        };
        c.onPageChanged = [this](const WebviewPageStatus& status) { reports.statuses.append(status); };
        c.onDesktopChromeChanged = [this](const DesktopWebChromeState& state) { reports.chromes.append(state); };
        c.onPopupRequested = [this](const WebPopupRequest& request) {
            reports.popups.append(request);
            return reports.popupAnswer;
        };
        c.onThemeChanged = [this](const QString& theme) { reports.sessionThemes.append(theme); };
    }

    // The closures read the rig when they are called, not when they are made. A test can therefore
    // change sessionCookie, kioskActive or wallpaperFile while the page is running, as
    // withoutASessionCookieTheExchangeWaits() does.
    WebviewPageServices services()
    {
        WebviewPageServices s;
        s.clock = &clock;
        s.views = &views;
        s.launcher = &launcher;
        // Counts the attempt before looking at the cookie, so backups also grows when there is
        // nothing to back up and the answer is false.
        s.backupSessionCookie = [this]() -> QCoro::Task<bool> {
            ++backups;
            co_return sessionCookie.has_value();
        };
        s.readSessionCookie = [this]() -> QCoro::Task<std::optional<QString>> {
            const std::optional<QString> cookie = sessionCookie;
            co_return cookie;
        };
        // Only counts the call. sessionCookie keeps its value, so a read after a clear still gives
        // the old cookie.
        s.clearSessionCookie = [this]() -> QCoro::Task<> {
            ++clearedCookies;
            co_return;
        };
        s.clearLoggedIn = [this]() -> QCoro::Task<> {
            ++clearedSignIns;
            co_return;
        };
        s.ensureWallpaper = [this](QUrl url) -> QCoro::Task<std::optional<QString>> {
            wallpaperFetches.append(url);
            const std::optional<QString> file = wallpaperFile;
            co_return file;
        };
        s.rememberTheme = [this](VNTheme theme) -> QCoro::Task<> {
            rememberedThemes.append(theme);
            co_return;
        };
        // Takes the token from a platform address whose whole path is /kiosk/, the token and a
        // final slash. The anchored pattern refuses a path that continues after that slash, and
        // "/kiosk/short/" gives nothing because its 5 characters are below the minimum of 40. The
        // query plays no part, since only url.path() is matched.
        s.kioskTokenFromNavigation = [](const QUrl& url) -> std::optional<QString> {
            static const QRegularExpression path(
                QRegularExpression::anchoredPattern(QStringLiteral("/kiosk/([A-Za-z0-9_-]{40,})/")));
            const auto match = path.match(url.path());
            if (!VantorelConfig::isPlatformUrl(url) || !match.hasMatch())
                return std::nullopt;
            return match.captured(1);
        };
        // Storing switches kiosk mode on in the same step, so a page that asks kioskModeActive
        // afterwards finds the device enrolled already.
        s.storeKioskToken = [this](QString token) -> QCoro::Task<> {
            storedKioskTokens.append(token);
            kioskActive = true;
            co_return;
        };
        s.kioskModeActive = [this] { return kioskActive; };
        return s;
    }

    // Builds the page from the options as they stand now and lets the work queued by its
    // construction finish. A second call replaces the page, which leaves references from the first
    // call dangling.
    WebviewPage& make()
    {
        page = std::make_unique<WebviewPage>(options, services());
        settleEvents();
        return *page;
    }

    // The view created last. It needs a page that really got a view, so a test whose popup window
    // is gone asks hasWebView() instead of calling this.
    FakeWebView& view() { return *views.last(); }

    /// Makes the page and shows one platform document in it.
    WebviewPage& shown(const QString& path = QStringLiteral("/guides/"))
    {
        make();
        view().visit(platform(path));
        settleEvents();
        return *page;
    }

    // Searches the scripts run in the rig's views, in the order of the views and then the order in
    // which each script ran. With a single view, value(0) is therefore the oldest match and back()
    // the newest. Views are held by QPointer, so one that was destroyed reads as null and is
    // skipped.
    QStringList scriptsWith(const QString& text) const
    {
        QStringList found;
        for (const QPointer<FakeWebView>& v : views.views)
            if (v)
                for (const QString& script : v->scripts)
                    if (script.contains(text))
                        found.append(script);
        return found;
    }
};

QString fullChromeMessageToken(const WebviewPage& page)
{
    return page.documentToken();
}

// Builds a snapshot the page is expected to accept, with the token and address of the document now
// shown, and then lays the changes over it. Call it after a document is shown and build a new one
// for the next document, because the token is read at this moment and changes with the document.
// Without a current address the url field is empty text.
Json chromeMessage(const WebviewPage& page, const Json& changes = Json::object())
{
    Json message = {
        {"version", 1},
        {"documentId", "desktop-1"},
        {"documentToken", fullChromeMessageToken(page).toStdString()},
        {"url", page.currentUrl().value_or(QUrl()).toString().toStdString()},
        {"ready", true},
        {"notifications", true},
        {"account", true},
        {"notificationCount", 7},
        {"topColor", "rgb(22, 50, 79)"},
    };
    // A key already in the message is replaced and a new one is added: {"documentId", "desktop-2"}
    // swaps the identifier, while {"ai", true} adds a flag the base message lacks.
    for (const auto& [key, value] : changes.items())
        message[key] = value;
    return message;
}

} // namespace

// QTest runs each private slot as a test and repeats it once per row of the slot with the same
// name and the suffix _data. Each test builds its own PageRig, so rows share no page, view or
// counter.
class TestWebviewPage : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls this before every test and every data row. Without the reset, the theme left by
    // themes() would still be set when anotherSessionsThemeGoesToItsOwner() expects none.
    void init() { platformTheme().set(std::nullopt); }

    // An empty token or start stands for an option that is not set at all, which is how
    // firstAddress() treats it. The column first is the complete encoded address expected as the
    // first load.
    void firstAddress_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("nativeEntry");
        QTest::addColumn<QString>("first");

        // The plus sign has to arrive as %2B, because a bare plus in a query is commonly decoded
        // as a space and would change the token.
        QTest::newRow("a sign-in token wins over the start page")
            << "one-time+token"
            << "https://app.fleet.test/guides/" << true
            << "https://app.fleet.test/app-exchange/?token=one-time%2Btoken";
        // Only the root gets the scope parameter, and only with nativeEntry. The next two rows
        // change one condition each, the path and then the flag, and expect the address back
        // untouched.
        QTest::newRow("the platform root opens with every client")
            << ""
            << "https://app.fleet.test/" << true << "https://app.fleet.test/?app_dashboard_scope=all";
        QTest::newRow("another start page is unchanged")
            << ""
            << "https://app.fleet.test/guides/" << true << "https://app.fleet.test/guides/";
        QTest::newRow("no rewriting when not asked") << ""
                                                     << "https://app.fleet.test/" << false << "https://app.fleet.test/";
        // The expected address has no slash before the question mark: it is built from the bare
        // origin, whose path is empty, unlike the explicit root above.
        QTest::newRow("no start page is the platform")
            << ""
            << "" << true << "https://app.fleet.test?app_dashboard_scope=all";
    }

    void firstAddress()
    {
        QFETCH(QString, token);
        QFETCH(QString, start);
        QFETCH(bool, nativeEntry);
        QFETCH(QString, first);
        PageRig rig;
        if (!token.isEmpty())
            rig.options.initialToken = token;
        if (!start.isEmpty())
            rig.options.initialUrl = QUrl(start);
        rig.options.nativeEntry = nativeEntry;
        rig.make();
        // value(0) gives an empty address when nothing was loaded, so that case fails as a
        // comparison instead of reading past the end of the list. The fully encoded form keeps the
        // escapes visible.
        QCOMPARE(rig.view().loads.value(0).toString(QUrl::FullyEncoded), first);
    }

    // Each address holds one control character, NUL and CR in the query and LF in the path. NUL is
    // appended as a QChar so that it becomes part of the string rather than ending it.
    void anInvalidStartAddressIsNotLoaded_data()
    {
        QTest::addColumn<QString>("start");
        QTest::newRow("NUL") << QStringLiteral("https://app.fleet.test/?a=") + QChar(0);
        QTest::newRow("CR") << QStringLiteral("https://app.fleet.test/?a=\r");
        QTest::newRow("LF") << QStringLiteral("https://app.fleet.test/\n");
    }

    // A start address that is set but invalid differs from one that is missing. The missing one
    // falls back to the platform, as firstAddress() shows, while this one loads nothing and leaves
    // an error text for the panel.
    void anInvalidStartAddressIsNotLoaded()
    {
        QFETCH(QString, start);
        PageRig rig;
        // StrictMode keeps QUrl from correcting the address while parsing, which the default
        // tolerant mode would try to do.
        rig.options.initialUrl = QUrl(start, QUrl::StrictMode);
        rig.options.nativeEntry = true;
        rig.make();
        settleEvents();
        QCOMPARE(rig.view().loads, QList<QUrl>());
        QCOMPARE(rig.page->errorText(), QStringLiteral("Could not load this page. Please try again."));
    }

    // With offerNative set, the start page is not requested from the web first. A blank page holds
    // the view while the owner is asked, and the owner's answer decides what the second load is.
    void aPrestartStartPageWaitsBehindABlankPageAndIsOffered()
    {
        PageRig rig;
        const QUrl start = platform(QStringLiteral("/pre-start/?asset_id=9"));
        rig.options.initialUrl = start;
        rig.options.offerNative = true;
        // The closure refers to the local rig and is kept in the rig's own options, so it stays
        // alive for as long as the page can call it.
        rig.options.callbacks.onOpenNativePrestart = [&rig](const QUrl& link) -> QCoro::Task<bool> {
            rig.reports.prestartOffers.append(link);
            co_return true;
        };
        rig.make();
        settleEvents();
        QCOMPARE(rig.view().loads.value(0), QUrl(QStringLiteral("about:blank")));
        QCOMPARE(rig.reports.prestartOffers, QList<QUrl>{start});
        // Once it opened natively, the blank page that held it gives way to the platform.
        QCOMPARE(rig.view().loads.size(), 2);
        QCOMPARE(rig.view().loads.value(1).toString(),
                 QStringLiteral("https://app.fleet.test?app_dashboard_scope=all"));
    }

    // The same start as above with the opposite answer: false sends the held link to the web view
    // instead of the platform's root.
    void aDeclinedPrestartStartPageLoadsInTheWeb()
    {
        PageRig rig;
        const QUrl start = platform(QStringLiteral("/pre-start/?asset_id=9"));
        rig.options.initialUrl = start;
        rig.options.offerNative = true;
        rig.options.nativeEntry = false;
        rig.options.callbacks.onOpenNativePrestart = [&rig](const QUrl& link) -> QCoro::Task<bool> {
            rig.reports.prestartOffers.append(link);
            co_return false;
        };
        rig.make();
        settleEvents();
        // Index 1, because index 0 is the blank page that held the view while the owner decided.
        QCOMPARE(rig.view().loads.value(1), start);
        // The load comes back as a navigation; the declined link is not offered again.
        QVERIFY(rig.view().navigate(start));
        QCOMPARE(rig.reports.prestartOffers.size(), 1);
    }

    // Without offerNative there is no blank page, and the start address is the first load. Letting
    // it through covers one navigation: the first navigate() passes, and the second is refused and
    // becomes an offer to the owner.
    void aPrestartStartPageNotOfferedLoadsInTheWebOnce()
    {
        PageRig rig;
        const QUrl start = platform(QStringLiteral("/pre-start/?asset_id=9"));
        rig.options.initialUrl = start;
        rig.options.offerNative = false;
        rig.options.callbacks.onOpenNativePrestart = [&rig](const QUrl& link) -> QCoro::Task<bool> {
            rig.reports.prestartOffers.append(link);
            co_return true;
        };
        rig.make();
        QCOMPARE(rig.view().loads.value(0), start);
        // The fallback lets it through once; the next time it is offered natively.
        QVERIFY(rig.view().navigate(start));
        QVERIFY(!rig.view().navigate(start));
        // The offer reaches the owner through a coroutine, so the list is compared only after the
        // event loop has run.
        settleEvents();
        QCOMPARE(rig.reports.prestartOffers, QList<QUrl>{start});
    }

    // The application's token follows the engine's own agent, separated by a space, and does not
    // replace it. Comparing the whole list also proves that the agent was applied once.
    void theUserAgentCarriesTheAppToken()
    {
        PageRig rig;
        rig.make();
        QCOMPARE(rig.views.appliedAgents,
                 QStringList{rig.views.engineAgent + QStringLiteral(" VantorelApp/" VANTOREL_VERSION)});
    }

    // The order of the names is part of the check. The script at index 3 is the chrome script, and
    // it has to contain the platform's origin as a quoted string.
    void workspacePagesGetTheirScripts()
    {
        PageRig rig;
        rig.make();
        QStringList names;
        for (const auto& script : rig.view().setup.scripts)
            names.append(script.name);
        QCOMPARE(names,
                 (QStringList{QStringLiteral("vantorel-web-channel"), QStringLiteral("vantorel-page-bridge"),
                              QStringLiteral("vantorel-isolated-switch"), QStringLiteral("vantorel-desktop-chrome")}));
        QVERIFY(rig.view().setup.scripts[3].source.contains(QStringLiteral("\"https://app.fleet.test\"")));

        // A page that is not embedded gets two scripts instead of four. The test fixes the number
        // alone, not which two they are.
        PageRig single;
        single.options.embedded = false;
        single.make();
        QCOMPARE(single.view().setup.scripts.size(), 2);
    }

    // The column allowed is the answer to the navigation itself, launched is the address handed to
    // the system, and outcome names the owner callbacks that fired, joined by commas. An empty
    // launched or outcome means that nothing of that kind may happen.
    void navigationPolicy_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("main");
        QTest::addColumn<bool>("userStarted");
        QTest::addColumn<bool>("committedFirst");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QString>("launched");
        QTest::addColumn<QString>("outcome");

        QTest::newRow("a platform page") << "https://app.fleet.test/apps/" << true << true << true << true << ""
                                         << "";
        // This row and the next differ only in who started the navigation. Both are refused in the
        // view, but the address goes to the system browser only when a person followed the link,
        // so a script cannot open outside pages by itself.
        QTest::newRow("a web link a person followed")
            << "https://www.example.com/help" << true << true << true << false << "https://www.example.com/help"
            << "";
        QTest::newRow("a web address a script set")
            << "https://www.example.com/help" << true << false << true << false << ""
            << "";
        QTest::newRow("a mail link") << "mailto:fleet@example.com" << true << true << true << false
                                     << "mailto:fleet@example.com"
                                     << "";
        QTest::newRow("a phone link") << "tel:+61300000000" << true << true << true << false << "tel:+61300000000"
                                      << "";
        // Being started by a person is not enough to launch an address. Script, local file and
        // unknown application schemes are refused, and the launcher must not see them.
        QTest::newRow("a script address") << "javascript:alert(1)" << true << true << true << false << ""
                                          << "";
        QTest::newRow("a local file") << "file:///etc/passwd" << true << true << true << false << ""
                                      << "";
        QTest::newRow("another app's scheme") << "zoommtg://join?x=1" << true << true << true << false << ""
                                              << "";
        QTest::newRow("a frame of another site")
            << "https://ads.example.net/frame" << false << false << true << false << ""
            << "";
        // A click does not change the answer for a frame. Only the main document may hand an
        // address to the system, so an embedded site cannot use a click to open something outside.
        QTest::newRow("a frame of another site after a click")
            << "https://ads.example.net/frame" << false << true << true << false << ""
            << "";
        // about:srcdoc, data: and blob: are how pages fill their own frames with inline content.
        // They carry no platform host, so a check on the host alone would refuse them.
        QTest::newRow("a blank frame") << "about:srcdoc" << false << false << true << true << ""
                                       << "";
        QTest::newRow("a data frame") << "data:text/html,<b>x</b>" << false << false << true << true << ""
                                      << "";
        QTest::newRow("a blob frame") << "blob:https://app.fleet.test/5b1f" << false << false << true << true << ""
                                      << "";
        QTest::newRow("a frame of the platform")
            << "https://app.fleet.test/website-user-history/" << false << false << true << true << ""
            << "";
        QTest::newRow("the app home") << "https://app.fleet.test/app/home/" << true << true << true << false << ""
                                      << "home";
        QTest::newRow("offline pre-starts")
            << "https://app.fleet.test/app/offline-prestarts" << true << true << true << false << ""
            << "offline";
        QTest::newRow("the account is deleted")
            << "https://app.fleet.test/account-deleted/" << true << true << true << false << ""
            << "deleted";
        // The login page means the session has ended even when no person asked for it, since a
        // server redirect is the usual way there. The address stays out of the view and the owner
        // hears of the expiry.
        QTest::newRow("the login page") << "https://app.fleet.test/login/?next=/apps/" << true << false << true << false
                                        << ""
                                        << "expired";
        // Guards against a plain prefix comparison: /loginhelp/ begins with /login but is an
        // ordinary page.
        QTest::newRow("a path that continues login")
            << "https://app.fleet.test/loginhelp/" << true << true << true << true << ""
            << "";
        QTest::newRow("the live map once a page is shown")
            << "https://app.fleet.test/map/" << true << true << true << false << ""
            << "map";
        // As the first document, the plain live map stays in the web view. The asset address in
        // the next row goes to the native map even then, and its request carries the asset's
        // number, which gives the outcome "map:4".
        QTest::newRow("the live map as the first document")
            << "https://app.fleet.test/map/" << true << true << false << true << ""
            << "";
        QTest::newRow("an asset's map as the first document")
            << "https://app.fleet.test/map/?asset_id=4" << true << true << false << false << ""
            << "map:4";
        QTest::newRow("the live map in a frame")
            << "https://app.fleet.test/map/" << false << false << true << true << ""
            << "";
        // Switching users must not replace the session of this page. The navigation is refused and
        // its address goes to the owner through onRequestUserSession.
        QTest::newRow("signing in as another user")
            << "https://app.fleet.test/super_user_switch_login/?website_user_id=4" << true << true << true << false
            << ""
            << "user";
        // A workspace page may sign out, so the navigation simply passes.
        // aSingleDocumentNeverSignsInOrOut() checks the opposite for a secondary document.
        QTest::newRow("a workspace tab signs out")
            << "https://app.fleet.test/app-logout/" << true << true << true << true << ""
            << "";
    }

    void navigationPolicy()
    {
        QFETCH(QString, address);
        QFETCH(bool, main);
        QFETCH(bool, userStarted);
        QFETCH(bool, committedFirst);
        QFETCH(bool, allowed);
        QFETCH(QString, launched);
        QFETCH(QString, outcome);

        PageRig rig;
        rig.make();
        // A committed page changes the answer for some addresses, so the row decides whether the
        // platform's root is shown before the navigation under test.
        if (committedFirst) {
            rig.view().visit(platform(QStringLiteral("/")));
            settleEvents();
        }
        const QUrl url(address);
        QCOMPARE(
            rig.view().navigate(url, main, main ? WebNavigation::Kind::Link : WebNavigation::Kind::Other, userStarted),
            allowed);
        settleEvents();
        // The whole list is compared, so launching the right address twice fails as well.
        QCOMPARE(rig.launcher.launched, launched.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(launched)});

        // Collects the reports into one string so that an unexpected extra callback shows up
        // beside the expected one. Counters add their word once however high they are, while each
        // map request is listed separately.
        QStringList seen;
        if (rig.reports.home)
            seen << QStringLiteral("home");
        if (rig.reports.offlinePrestarts)
            seen << QStringLiteral("offline");
        if (rig.reports.accountDeleted)
            seen << QStringLiteral("deleted");
        if (rig.reports.authExpired)
            seen << QStringLiteral("expired");
        for (const NativeMapTabRequest& map : rig.reports.maps)
            seen << (map.assetId ? QStringLiteral("map:") + *map.assetId : QStringLiteral("map"));
        if (!rig.reports.userSessions.isEmpty())
            seen << QStringLiteral("user");
        QCOMPARE(seen.join(QLatin1Char(',')), outcome);
    }

    // A posted form cannot be opened again from its address alone, because the posted data would
    // be missing. After a redirect the final document came from a GET, and its address is enough.
    void theDocumentsMethodComesFromItsRequest_data()
    {
        QTest::addColumn<bool>("redirected");
        QTest::addColumn<bool>("reopenable");
        QTest::newRow("a form posted") << false << false;
        QTest::newRow("a form posted and redirected to a page") << true << true;
    }

    // Plays the engine's events in order: navigation, load start, the request's method, an
    // optional redirect with its own method, commit and finish. The method reported last belongs
    // to the document that is shown, so GET has to replace the earlier post.
    void theDocumentsMethodComesFromItsRequest()
    {
        QFETCH(bool, redirected);
        QFETCH(bool, reopenable);
        PageRig rig;
        rig.shown();
        // shown() has already produced one ready report, so the later check counts from here. A
        // form left on its POST adds nothing, and the redirected one adds exactly one.
        const int ready = rig.reports.sessionReady;
        FakeWebView& view = rig.view();
        const QUrl form = platform(QStringLiteral("/telematics/set-client/"));
        const QUrl page = platform(QStringLiteral("/apps/"));
        QVERIFY(view.navigate(form, true, WebNavigation::Kind::Form));
        view.startLoad(form);
        emit view.mainDocumentMethod(form, QStringLiteral("post"));
        QUrl shown = form;
        if (redirected) {
            QVERIFY(view.navigate(page, true, WebNavigation::Kind::Redirect));
            emit view.mainDocumentMethod(page, QStringLiteral("GET"));
            shown = page;
        }
        view.commit(shown);
        view.finishLoad(shown);
        settleEvents();
        QCOMPARE(rig.page->status().reopenable, reopenable);
        QCOMPARE(rig.reports.sessionReady, ready + (reopenable ? 1 : 0));
    }

    void aSingleDocumentNeverSignsInOrOut_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("sign out") << "/app-logout/";
        QTest::newRow("the app's sign-in") << "/app-login/";
        QTest::newRow("the exchange") << "/app-exchange/?token=x";
    }

    // A secondary document shares the session with the workspace and must not change it. The
    // navigation is refused, and authExpired staying at zero shows that the refusal is not
    // mistaken for an ended session.
    void aSingleDocumentNeverSignsInOrOut()
    {
        QFETCH(QString, path);
        PageRig rig;
        rig.options.embedded = false;
        rig.options.secondaryDocument = true;
        rig.make();
        QVERIFY(!rig.view().navigate(platform(path)));
        settleEvents();
        QCOMPARE(rig.reports.authExpired, 0);
    }

    // Here the platform answers the document itself with 401 instead of redirecting to the login
    // page, and that has to reach the owner as the same expiry.
    void aSingleDocumentTakesA401AsExpiry()
    {
        PageRig rig;
        rig.options.embedded = false;
        rig.options.secondaryDocument = true;
        rig.make();
        rig.view().visit(platform(QStringLiteral("/profile/")), 401);
        settleEvents();
        QCOMPARE(rig.reports.authExpired, 1);
    }

    // An isolated session has no use for the primary sign-in, neither through the web exchange nor
    // through the application's own scheme. Both navigations are refused, yet the count ends at 1,
    // because expiry is reported once per page. No event loop runs before the check, so the report
    // is immediate.
    void anotherSessionReachingThePrimarySignInHasExpired()
    {
        PageRig rig;
        rig.options.profile = WebSessionProfile::isolated(QStringLiteral("isolated-1"), 9, QStringLiteral("Sam"),
                                                          std::nullopt, 0xFF8E24AA);
        rig.make();
        QVERIFY(!rig.view().navigate(platform(QStringLiteral("/app-exchange/?token=t"))));
        QVERIFY(!rig.view().navigate(QUrl(QStringLiteral("vantorel-auth://callback?token=t"))));
        QCOMPARE(rig.reports.authExpired, 1);
    }

    void aPopupSentToAnotherSiteClosesItself()
    {
        PageRig rig;
        rig.options.windowId = 101;
        rig.make();
        QVERIFY(!rig.view().navigate(QUrl(QStringLiteral("https://www.example.com/")), true, WebNavigation::Kind::Link,
                                     true));
        // Still zero here, because the close request must come after the navigation call has
        // returned. An owner may destroy the page in answer to it, which would otherwise happen
        // while the page is still handling the navigation.
        QCOMPARE(rig.reports.closeRequested, 0);
        settleEvents();
        QCOMPARE(rig.launcher.launched.size(), 1);
        QCOMPARE(rig.reports.closeRequested, 1);
    }

    // A popup closes itself only if it served as nothing but a step to another site. Once it has
    // shown a document, the same outside link leaves it open.
    void aPopupThatShowedADocumentStaysOpen()
    {
        PageRig rig;
        rig.options.windowId = 101;
        rig.make();
        QCOMPARE(rig.page->status().title, QStringLiteral("New tab"));
        // A new popup has no address of its own to fetch, so it must not show as loading before
        // its first navigation.
        QVERIFY(!rig.page->status().loading);
        rig.view().visit(platform(QStringLiteral("/guides/")));
        settleEvents();
        QVERIFY(!rig.view().navigate(QUrl(QStringLiteral("https://www.example.com/"))));
        settleEvents();
        QCOMPARE(rig.reports.closeRequested, 0);
    }

    void aPopupWhoseWindowIsGoneClosesItself()
    {
        PageRig rig;
        // The window has to be listed as gone before make(), because the page claims it while it
        // is being built. The close request is the owner's cue to drop a page that has no view.
        rig.views.goneWindows.append(101);
        rig.options.windowId = 101;
        rig.make();
        QVERIFY(!rig.page->hasWebView());
        QCOMPARE(rig.reports.closeRequested, 1);
    }

    // The page passes the request to its owner and then tells the views how it ended, under the
    // same window number. Each request needs that ending, accepted or not.
    void aPageAsksItsOwnerForPopups()
    {
        PageRig rig;
        rig.make();
        emit rig.view().windowRequested(WebWindowRequest{platform(QStringLiteral("/guides/")), true});
        QCOMPARE(rig.reports.popups.size(), 1);
        QCOMPARE(rig.reports.popups[0].url, std::optional<QUrl>(platform(QStringLiteral("/guides/"))));
        QCOMPARE(rig.reports.popups[0].method, QStringLiteral("GET"));
        QCOMPARE(rig.views.endedPopups, (QList<std::pair<int, bool>>{{rig.reports.popups[0].windowId, true}}));

        rig.reports.popupAnswer = false;
        // A window can be requested without an address, for example by a script that fills it
        // later. With popupAnswer now false, the ending recorded last must be a refusal.
        emit rig.view().windowRequested(WebWindowRequest{std::nullopt, false});
        QCOMPARE(rig.views.endedPopups.back().second, false);
    }

    // Follows a sign-in from start to end: the token address loads first, its redirect lands on
    // the platform's root, and only then is the session reported and the wanted page opened.
    // tokenSpent stays at zero because a start page was still to be opened.
    void theExchangeSignsInAndOpensTheStartPage()
    {
        PageRig rig;
        rig.options.initialToken = QStringLiteral("tok");
        rig.options.initialUrl = platform(QStringLiteral("/guides/"));
        rig.make();
        FakeWebView& view = rig.view();
        const QUrl exchange = view.loads.value(0);
        QVERIFY(rig.page->isWaitingForExchange());
        QVERIFY(view.navigate(exchange));
        view.startLoad(exchange);
        // The exchange redirects to the platform's home.
        QVERIFY(view.navigate(platform(QStringLiteral("/")), true, WebNavigation::Kind::Redirect));
        view.commit(platform(QStringLiteral("/")));
        view.finishLoad(platform(QStringLiteral("/")));
        settleEvents();
        QCOMPARE(rig.reports.signedIn, 1);
        // The exact number of backups is left open. What matters is that the cookie was saved at
        // least once by the time the sign-in is complete.
        QVERIFY(rig.backups >= 1);
        QVERIFY(!rig.page->isWaitingForExchange());
        QCOMPARE(view.loads.back(), platform(QStringLiteral("/guides/")));
        QCOMPARE(rig.reports.tokenSpent, 0);
    }

    // Without a start page, the document the exchange landed on is already the right one. The
    // token is reported as spent, and loads keeps its single entry, the exchange itself.
    void anExchangeWithNothingToOpenSpendsTheToken()
    {
        PageRig rig;
        rig.options.initialToken = QStringLiteral("tok");
        rig.make();
        rig.view().visit(platform(QStringLiteral("/")));
        settleEvents();
        QCOMPARE(rig.reports.signedIn, 1);
        QCOMPARE(rig.reports.tokenSpent, 1);
        QCOMPARE(rig.view().loads.size(), 1);
    }

    // Reaching a platform page does not prove a sign-in. While no session cookie can be found, the
    // page reports neither a sign-in nor a ready session, and it looks again when a later document
    // has loaded.
    void withoutASessionCookieTheExchangeWaits()
    {
        PageRig rig;
        rig.sessionCookie.reset();
        rig.options.initialToken = QStringLiteral("tok");
        rig.make();
        rig.view().visit(platform(QStringLiteral("/")));
        settleEvents();
        QCOMPARE(rig.reports.signedIn, 0);
        QVERIFY(rig.page->isWaitingForExchange());
        QCOMPARE(rig.reports.sessionReady, 0);

        rig.sessionCookie = QStringLiteral("later");
        rig.view().visit(platform(QStringLiteral("/apps/")));
        settleEvents();
        QCOMPARE(rig.reports.signedIn, 1);
    }

    // The login page is on the platform too, so landing there could be taken for success. It has
    // to count as an expiry and must not report a sign-in.
    void anExchangeLandingOnTheLoginPageIsNotComplete()
    {
        PageRig rig;
        rig.options.initialToken = QStringLiteral("tok");
        rig.make();
        QVERIFY(!rig.view().navigate(platform(QStringLiteral("/login/?next=/")), true, WebNavigation::Kind::Redirect,
                                     false));
        settleEvents();
        QCOMPARE(rig.reports.signedIn, 0);
        QCOMPARE(rig.reports.authExpired, 1);
    }

    // Opening the link at once would interrupt the exchange and lose the sign-in. The link is
    // held, which the unchanged single load shows, and it then takes the place of the original
    // /guides/ start page.
    void aDeepLinkDuringTheExchangeOpensAfterIt()
    {
        PageRig rig;
        rig.options.initialToken = QStringLiteral("tok");
        rig.options.initialUrl = platform(QStringLiteral("/guides/"));
        rig.make();
        rig.page->openDeepLink(platform(QStringLiteral("/apps/")), false, false);
        QCOMPARE(rig.view().loads.size(), 1);
        rig.view().visit(platform(QStringLiteral("/")));
        settleEvents();
        QCOMPARE(rig.view().loads.back(), platform(QStringLiteral("/apps/")));
    }

    // A 400 on the exchange address means that the token was not accepted. The login navigation
    // that follows tells the same story, so it is refused without a second report, and refreshing
    // is no longer offered.
    void expiryIsSignalledOnce()
    {
        PageRig rig;
        rig.options.initialToken = QStringLiteral("tok");
        rig.make();
        const QUrl exchange = rig.view().loads.value(0);
        rig.view().visit(exchange, 400);
        settleEvents();
        QCOMPARE(rig.reports.authExpired, 1);
        QVERIFY(!rig.view().navigate(platform(QStringLiteral("/login/"))));
        settleEvents();
        QCOMPARE(rig.reports.authExpired, 1);
        QVERIFY(!rig.page->canRefresh());
    }

    // The navigation is refused, but load events for the same address are still played afterwards.
    // They must not report the deletion again, and the page must not offer itself for reopening.
    void deletionIsSignalledOnce()
    {
        PageRig rig;
        rig.shown();
        QVERIFY(!rig.view().navigate(platform(QStringLiteral("/account-deleted/"))));
        rig.view().startLoad(platform(QStringLiteral("/account-deleted/")));
        rig.view().finishLoad(platform(QStringLiteral("/account-deleted/")));
        settleEvents();
        QCOMPARE(rig.reports.accountDeleted, 1);
        QVERIFY(!rig.page->status().reopenable);
    }

    // Enrolment needs four things at once: an owner with onKioskEnrolled, a successful answer, a
    // device that is not a kiosk yet and a token of sufficient length. Each failing row breaks
    // exactly one of them.
    void kioskEnrolment_data()
    {
        QTest::addColumn<bool>("enrolmentWorkspace");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("alreadyKiosk");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("enrolled");

        const QString kiosk = QStringLiteral("/kiosk/") + kioskToken + QLatin1Char('/');
        QTest::newRow("the enrolment workspace reaches the kiosk page") << true << 200 << false << kiosk << true;
        QTest::newRow("an ordinary page reaches a kiosk address") << false << 200 << false << kiosk << false;
        QTest::newRow("the kiosk page answered 404") << true << 404 << false << kiosk << false;
        QTest::newRow("the kiosk page answered 500") << true << 500 << false << kiosk << false;
        QTest::newRow("the device is a kiosk already") << true << 200 << true << kiosk << false;
        QTest::newRow("a token too short") << true << 200 << false << "/kiosk/short/" << false;
    }

    // The four counters move together. Storing the token goes with clearing the session cookie and
    // the stored sign-in, and a refused enrolment must leave all of that untouched.
    void kioskEnrolment()
    {
        QFETCH(bool, enrolmentWorkspace);
        QFETCH(int, status);
        QFETCH(bool, alreadyKiosk);
        QFETCH(QString, path);
        QFETCH(bool, enrolled);
        PageRig rig;
        rig.kioskActive = alreadyKiosk;
        if (enrolmentWorkspace)
            rig.options.callbacks.onKioskEnrolled = [&rig] { ++rig.reports.kioskEnrolled; };
        rig.make();
        rig.view().visit(platform(path), status);
        settleEvents();
        QCOMPARE(rig.reports.kioskEnrolled, enrolled ? 1 : 0);
        QCOMPARE(rig.storedKioskTokens.size(), enrolled ? 1 : 0);
        QCOMPARE(rig.clearedCookies, enrolled ? 1 : 0);
        QCOMPARE(rig.clearedSignIns, enrolled ? 1 : 0);
    }

    // Only 410 on a kiosk address counts as gone for good. A 404 on the same address and a 410 on
    // an ordinary page stay unreported.
    void aKioskStartPageThatIsGoneIsReported_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("isolated");
        QTest::addColumn<bool>("reported");

        const QString kiosk = QStringLiteral("/kiosk/") + kioskToken + QLatin1Char('/');
        QTest::newRow("the start page answers 410") << kiosk << 410 << false << true;
        QTest::newRow("the start page answers 404") << kiosk << 404 << false << false;
        QTest::newRow("another page answers 410") << "/guides/" << 410 << false << false;
        QTest::newRow("a token too short") << "/kiosk/short/" << 410 << false << false;
        QTest::newRow("another user's session") << kiosk << 410 << true << false;
    }

    // The ordinary page from shown() comes first, so the kiosk address is recognised by its form
    // and not by being the first document. An isolated session stays silent even on 410, and a
    // report carries the complete address.
    void aKioskStartPageThatIsGoneIsReported()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(bool, isolated);
        QFETCH(bool, reported);
        PageRig rig;
        if (isolated)
            rig.options.profile = WebSessionProfile::isolated(QStringLiteral("isolated-1"), 9, QStringLiteral("Sam"),
                                                              std::nullopt, 0xFF8E24AA);
        QList<QUrl> gone;
        rig.options.callbacks.onKioskStartGone = [&gone](const QUrl& address) { gone.append(address); };
        rig.shown();
        rig.view().visit(platform(path), status);
        settleEvents();
        QCOMPARE(gone, reported ? QList<QUrl>{platform(path)} : QList<QUrl>{});
    }

    // The owner gets a fixed sentence instead of the status code. sessionReady stays at 1, the
    // report from shown(), because a document that failed must not count as a ready session.
    void httpErrorsOfThePrimarySession()
    {
        PageRig rig;
        rig.shown();
        rig.view().visit(platform(QStringLiteral("/apps/")), 500);
        settleEvents();
        QCOMPARE(rig.reports.sessionErrors,
                 QStringList{QStringLiteral(
                     "Your account page could not finish loading. Open your account page and try this set again.")});
        QVERIFY(!rig.page->status().reopenable);
        QVERIFY(!rig.page->canUseDesktopChrome());
        QCOMPARE(rig.reports.sessionReady, 1);
    }

    // Here the connection fails and no HTTP answer arrives. The engine's own text is shown, the
    // top colour falls back to opaque white to suit the panel, and the loading state ends.
    void aLoadErrorShowsTheUnreachablePanel()
    {
        PageRig rig;
        rig.make();
        rig.view().navigate(platform(QStringLiteral("/guides/")));
        rig.view().startLoad(platform(QStringLiteral("/guides/")));
        rig.view().failLoad(platform(QStringLiteral("/guides/")), QStringLiteral("The connection was refused."));
        settleEvents();
        const WebviewPageStatus status = rig.page->status();
        QVERIFY(status.failed);
        QCOMPARE(status.topColour, QRgb(0xFFFFFFFF));
        QVERIFY(!status.loading);
        QCOMPARE(rig.page->errorText(), QStringLiteral("The connection was refused."));
        QCOMPARE(rig.reports.sessionErrors.size(), 1);

        // loads holds what the page asked the view to load, not the navigations the test plays.
        // The count grows by one only if retry() really requests the failed address again, and the
        // error text has to be gone at once.
        const int loads = rig.view().loads.size();
        rig.page->retry();
        QCOMPARE(rig.page->errorText(), QString());
        QCOMPARE(rig.view().loads.size(), loads + 1);
        QCOMPARE(rig.view().loads.back(), platform(QStringLiteral("/guides/")));
    }

    // The page's own history comes first, then the owner's onBackExhausted, and onHome only when
    // that callback is missing. A hidden tab does none of these, so one back press cannot act on
    // several tabs.
    void back_data()
    {
        QTest::addColumn<bool>("history");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("withBackExhausted");
        QTest::addColumn<int>("backs");
        QTest::addColumn<int>("exhausted");
        QTest::addColumn<int>("home");

        QTest::newRow("page history") << true << true << true << 1 << 0 << 0;
        QTest::newRow("no history") << false << true << true << 0 << 1 << 0;
        QTest::newRow("no history and no owner's back") << false << true << false << 0 << 0 << 1;
        QTest::newRow("a hidden tab with history does nothing") << true << false << true << 0 << 0 << 0;
    }

    // Setting the callback to nullptr has to happen before make(), since the page is constructed
    // from the options. finish() waits for the coroutine, so its effects are complete when the
    // counters are read.
    void back()
    {
        QFETCH(bool, history);
        QFETCH(bool, active);
        QFETCH(bool, withBackExhausted);
        QFETCH(int, backs);
        QFETCH(int, exhausted);
        QFETCH(int, home);
        PageRig rig;
        rig.options.active = active;
        if (!withBackExhausted)
            rig.options.callbacks.onBackExhausted = nullptr;
        rig.make();
        rig.view().history = history;
        finish(rig.page->goBack());
        QCOMPARE(rig.view().backs, backs);
        QCOMPARE(rig.reports.backExhausted, exhausted);
        QCOMPARE(rig.reports.home, home);
    }

    // A page that has shown nothing cannot be refreshed. Refreshing replaces the document token at
    // once, so a late message from the old document no longer matches, and the page shows as
    // loading because the fake sends no load events by itself.
    void refreshStartsANewDocument()
    {
        PageRig rig;
        rig.make();
        QVERIFY(!rig.page->canRefresh());
        rig.view().visit(platform(QStringLiteral("/guides/")));
        settleEvents();
        QVERIFY(rig.page->canRefresh());
        const QString token = rig.page->documentToken();
        finish(rig.page->refresh());
        QCOMPARE(rig.view().reloads, 1);
        QVERIFY(rig.page->documentToken() != token);
        QVERIFY(rig.page->status().loading);
    }

    // Titles are trimmed, and blank text or about:blank in any case falls back to a name. The
    // fallback depends on the page: "Platform" for a tab and "New tab" for a popup.
    void titles_data()
    {
        QTest::addColumn<bool>("popup");
        QTest::addColumn<QString>("reported");
        QTest::addColumn<QString>("title");

        QTest::newRow("a page's title") << false << "  Guides | Vantorel "
                                        << "Guides | Vantorel";
        QTest::newRow("about:blank in upper case") << false << "ABOUT:BLANK"
                                                   << "Platform";
        QTest::newRow("blanks only") << false << "   "
                                     << "Platform";
        QTest::newRow("a popup's title") << true << "Report"
                                         << "Report";
        QTest::newRow("a popup's blank title") << true << "about:blank"
                                               << "New tab";
    }

    void titles()
    {
        QFETCH(bool, popup);
        QFETCH(QString, reported);
        QFETCH(QString, title);
        PageRig rig;
        if (popup)
            rig.options.windowId = 101;
        rig.make();
        emit rig.view().titleChanged(reported);
        QCOMPARE(rig.page->status().title, title);
    }

    // A real title is proof enough that the popup showed something, even though no commit was
    // played. The outside link that follows must therefore leave it open.
    void aPopupWithATitleHasShownADocument()
    {
        PageRig rig;
        rig.options.windowId = 101;
        rig.make();
        emit rig.view().titleChanged(QStringLiteral("Report"));
        QVERIFY(!rig.view().navigate(QUrl(QStringLiteral("https://www.example.com/"))));
        settleEvents();
        QCOMPARE(rig.reports.closeRequested, 0);
    }

    // The chrome is switched off when a load starts and set up with the new document's token once
    // that document has finished. Between the two no script may enable it, since the old page's
    // controls would otherwise appear over the new one.
    void theChromeIsConfiguredForEachDocument()
    {
        PageRig rig;
        rig.make();
        rig.view().navigate(platform(QStringLiteral("/guides/")));
        rig.view().startLoad(platform(QStringLiteral("/guides/")));
        settleEvents();
        QVERIFY(!rig.scriptsWith(QStringLiteral("\"enabled\":false")).isEmpty());
        QVERIFY(rig.scriptsWith(QStringLiteral("\"enabled\":true")).isEmpty());
        rig.view().commit(platform(QStringLiteral("/guides/")));
        rig.view().finishLoad(platform(QStringLiteral("/guides/")));
        settleEvents();
        QVERIFY(rig.page->canUseDesktopChrome());
        const QString token = QStringLiteral("\"documentToken\":\"%1\"").arg(rig.page->documentToken());
        QVERIFY(!rig.scriptsWith(token).isEmpty());
        QVERIFY(!rig.scriptsWith(QStringLiteral("__vantorelBgInterval")).isEmpty());
    }

    // Each change is JSON laid over an acceptable message, so "{}" leaves it valid and every
    // failing row has a single reason to be refused. The address has to be that of the document
    // shown, /guides/, so another page of the same platform is refused too.
    void chromeMessages_data()
    {
        QTest::addColumn<QByteArray>("changes");
        QTest::addColumn<bool>("wrongToken");
        QTest::addColumn<bool>("accepted");

        QTest::newRow("a ready snapshot") << QByteArray("{}") << false << true;
        QTest::newRow("another document's token") << QByteArray("{}") << true << false;
        QTest::newRow("another address") << QByteArray("{\"url\": \"https://app.fleet.test/apps/\"}") << false << false;
        QTest::newRow("an address off the platform")
            << QByteArray("{\"url\": \"https://evil.example/guides/\"}") << false << false;
        QTest::newRow("not ready") << QByteArray(R"({"ready": false})") << false << false;
        QTest::newRow("version 2") << QByteArray(R"({"version": 2})") << false << false;
    }

    // A refused message is answered with false rather than an error, and the page's state stays
    // not ready.
    void chromeMessages()
    {
        QFETCH(QByteArray, changes);
        QFETCH(bool, wrongToken);
        QFETCH(bool, accepted);
        PageRig rig;
        rig.shown();
        Json message = chromeMessage(*rig.page, decodeJson(changes));
        if (wrongToken)
            message["documentToken"] = "another-token";
        const int call = rig.view().call(QStringLiteral("desktopChromeChanged"), Json::array({message}));
        settleEvents();
        QCOMPARE(rig.view().answerTo(call), std::optional<Json>(Json(accepted)));
        QCOMPARE(rig.page->chromeState().ready, accepted);
        if (accepted) {
            QCOMPARE(rig.page->chromeState().notificationCount, 7);
            QCOMPARE(rig.reports.chromes.back(), rig.page->chromeState());
            // The message's rgb(22, 50, 79) in hexadecimal is 16, 32 and 4F, with full opacity in
            // front.
            QCOMPARE(rig.page->status().topColour, QRgb(0xFF16324F));
        }
    }

    // The first documentId accepted holds the document. A second one is refused although its token
    // and address are right, and a call with two snapshots instead of one is refused as malformed.
    void aSecondPageObjectCannotOverwriteTheFirst()
    {
        PageRig rig;
        rig.shown();
        const int first =
            rig.view().call(QStringLiteral("desktopChromeChanged"), Json::array({chromeMessage(*rig.page)}));
        const int second = rig.view().call(QStringLiteral("desktopChromeChanged"),
                                           Json::array({chromeMessage(*rig.page, {{"documentId", "desktop-2"}})}));
        const int extra = rig.view().call(QStringLiteral("desktopChromeChanged"),
                                          Json::array({chromeMessage(*rig.page), chromeMessage(*rig.page)}));
        settleEvents();
        QCOMPARE(rig.view().answerTo(first), std::optional<Json>(Json(true)));
        QCOMPARE(rig.view().answerTo(second), std::optional<Json>(Json(false)));
        QCOMPARE(rig.view().answerTo(extra), std::optional<Json>(Json(false)));
        QCOMPARE(rig.page->chromeState().documentId, QStringLiteral("desktop-1"));
    }

    // An action runs only if the last snapshot switched its flag on. Feedback is off and runs no
    // script, while Ai runs exactly one, which names the action and the documentId it was meant
    // for.
    void anActionNeedsItsFlag()
    {
        PageRig rig;
        rig.shown();
        rig.view().call(QStringLiteral("desktopChromeChanged"),
                        Json::array({chromeMessage(*rig.page, {{"ai", true}, {"feedback", false}})}));
        settleEvents();
        const int before = rig.scriptsWith(QStringLiteral("chrome.perform(action)")).size();
        finish(rig.page->performDesktopChromeAction(DesktopWebChromeAction::Feedback));
        QCOMPARE(rig.scriptsWith(QStringLiteral("chrome.perform(action)")).size(), before);
        finish(rig.page->performDesktopChromeAction(DesktopWebChromeAction::Ai));
        const QStringList performed = rig.scriptsWith(QStringLiteral("chrome.perform(action)"));
        QCOMPARE(performed.size(), before + 1);
        QVERIFY(performed.back().contains(QStringLiteral("\"ai\"")));
        QVERIFY(performed.back().contains(QStringLiteral("desktop-1")));
    }

    void callsFromAnotherSiteAreRefused()
    {
        PageRig rig;
        rig.shown();
        // Changes the view's address without a navigation, so the call comes from a page off the
        // platform. The page has to judge the caller by the current address and not by the last
        // document it approved.
        rig.view().current = QUrl(QStringLiteral("https://evil.example/"));
        const int call = rig.view().call(QStringLiteral("topColorChanged"), Json::array({"rgb(1, 2, 3)"}));
        settleEvents();
        QVERIFY(rig.view().answerTo(call)->contains("refused"));
        // The refused rgb(1, 2, 3) would read 0xFF010203, so this shows that the call had no
        // effect besides being answered with a refusal.
        QVERIFY(rig.page->status().topColour != QRgb(0xFF010203));
    }

    void anotherSessionCannotScan()
    {
        PageRig rig;
        rig.options.profile = WebSessionProfile::isolated(QStringLiteral("isolated-1"), 9, QStringLiteral("Sam"),
                                                          std::nullopt, 0xFF8E24AA);
        rig.make();
        rig.view().current = platform(QStringLiteral("/installer-page/"));
        // The innermost braces are a key with its value, the next pair makes them an object and
        // the outer pair is the argument list, so the call carries one object.
        const int call = rig.view().call(QStringLiteral("scan"), Json::array({{{"type", "qr"}}}));
        settleEvents();
        // The page still answers in the usual shape, with a null value and an error name, so the
        // calling script gets a result it can handle instead of waiting.
        QCOMPARE(rig.view().answerTo(call),
                 std::optional<Json>(Json{{"value", nullptr}, {"error", "web_session_only"}}));
    }

    // The page names the address, so it has to be https on the platform's exact host, without user
    // info and without another port. The refused rows must not even start a fetch, which for the
    // local file means it is not read.
    void wallpapers_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("fetched");

        QTest::newRow("the platform's image") << "https://app.fleet.test/static/background_images/bg.jpg" << true;
        QTest::newRow("over http") << "http://app.fleet.test/static/bg.jpg" << false;
        QTest::newRow("another host") << "https://images.example.com/bg.jpg" << false;
        QTest::newRow("user info") << "https://me@app.fleet.test/static/bg.jpg" << false;
        QTest::newRow("another port") << "https://app.fleet.test:444/static/bg.jpg" << false;
        QTest::newRow("a data address") << "data:image/png;base64,AAAA" << false;
        QTest::newRow("a local file") << "file:///home/user/.ssh/id_rsa" << false;
        QTest::newRow("not an address") << "::::" << false;
    }

    // A genuine PNG stands ready in each row, so the address alone decides the result.
    // QTemporaryFile keeps the file on disk after close() and removes it when the object goes out
    // of scope.
    void wallpapers()
    {
        QFETCH(QString, address);
        QFETCH(bool, fetched);
        QTemporaryFile file(QDir::tempPath() + QStringLiteral("/wallpaper-XXXXXX.png"));
        QVERIFY(file.open());
        QImage(4, 4, QImage::Format_RGB32).save(&file, "PNG");
        file.close();
        PageRig rig;
        rig.wallpaperFile = file.fileName();
        rig.shown();
        // init() resets the theme but not the wallpaper, so a value left by an earlier row has to
        // be cleared here before a refused address can be seen to leave it empty.
        platformWallpaper().set(std::nullopt);
        rig.view().call(QStringLiteral("wallpaperChanged"), Json::array({address.toStdString()}));
        settleEvents();
        QCOMPARE(rig.wallpaperFetches.size(), fetched ? 1 : 0);
        QCOMPARE(platformWallpaper().file(), fetched ? std::optional<QString>(file.fileName()) : std::nullopt);
    }

    void aFetchedFileMustBeAnImageWithinTheCap_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<qint64>("padding");
        QTest::addColumn<bool>("used");

        QByteArray png;
        {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            QImage(4, 4, QImage::Format_RGB32).save(&buffer, "PNG");
        }
        // 20 MiB is 20,971,520 bytes. The padding fills up the rest: with a PNG of 80 bytes it is
        // 20,971,440, which gives a file exactly at the cap that is still accepted. One byte more
        // is refused.
        const qint64 cap = 20 * 1024 * 1024;
        QTest::newRow("a page, not an image") << QByteArray("<html>not an image</html>") << qint64(0) << false;
        QTest::newRow("an image at the cap") << png << cap - png.size() << true;
        QTest::newRow("an image one byte over the cap") << png << cap - png.size() + 1 << false;
    }

    // These files are all fetched, and the decision falls afterwards on their content and size.
    // The temporary name has no .png ending, so the image has to be recognised by its bytes.
    void aFetchedFileMustBeAnImageWithinTheCap()
    {
        QFETCH(QByteArray, content);
        QFETCH(qint64, padding);
        QFETCH(bool, used);
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write(content);
        // Bytes after the image's end: the image still reads, only the size grows.
        if (padding > 0)
            file.write(QByteArray(int(padding), '\0'));
        file.close();
        PageRig rig;
        rig.wallpaperFile = file.fileName();
        rig.shown();
        platformWallpaper().set(std::nullopt);
        rig.view().call(QStringLiteral("wallpaperChanged"), Json::array({"https://app.fleet.test/static/bg.jpg"}));
        settleEvents();
        QCOMPARE(rig.wallpaperFetches.size(), 1);
        QCOMPARE(platformWallpaper().file(), used ? std::optional<QString>(file.fileName()) : std::nullopt);
    }

    // Names are compared exactly and in lower case. Anything unknown, including "Dark" and empty
    // text, gives the light theme instead of leaving the old one in place.
    void themes_data()
    {
        QTest::addColumn<QString>("reported");
        QTest::addColumn<VNTheme>("theme");

        QTest::newRow("dark") << "dark" << VNTheme::dark;
        QTest::newRow("glass") << "glass" << VNTheme::glass;
        QTest::newRow("light") << "light" << VNTheme::light;
        QTest::newRow("capitalised") << "Dark" << VNTheme::light;
        QTest::newRow("empty") << "" << VNTheme::light;
    }

    // A report has two effects that must agree: the live theme changes, and the same theme is
    // remembered once.
    void themes()
    {
        QFETCH(QString, reported);
        QFETCH(VNTheme, theme);
        PageRig rig;
        rig.shown();
        rig.view().call(QStringLiteral("themeChanged"), Json::array({reported.toStdString()}));
        settleEvents();
        QCOMPARE(platformTheme().value(), std::optional<VNTheme>(theme));
        QCOMPARE(rig.rememberedThemes, QList<VNTheme>{theme});
    }

    // The theme enters through the page's method instead of a call from the document, and it has
    // to end in the same state as a reported one.
    void aThemeTheAppAppliedIsTakenAsReported()
    {
        PageRig rig;
        rig.shown();
        // shown() has already run scripts, so only those after this point are searched. Otherwise
        // the watcher started for the first document would be counted.
        const qsizetype before = rig.view().scripts.size();
        rig.page->applyReportedTheme(QStringLiteral("glass"));
        settleEvents();
        QCOMPARE(platformTheme().value(), std::optional<VNTheme>(VNTheme::glass));
        QCOMPARE(rig.rememberedThemes, QList<VNTheme>{VNTheme::glass});
        // The background is watched again, since the page's wallpaper follows its theme.
        QCOMPARE(rig.view().scripts.mid(before).count(page_scripts::backgroundWatcherScript()), 1);
    }

    // An isolated session's theme goes to its owner as the name that was reported. The
    // application's own theme stays unset, as init() left it, and nothing is remembered, so
    // another account cannot restyle the application.
    void anotherSessionsThemeGoesToItsOwner()
    {
        PageRig rig;
        rig.options.profile = WebSessionProfile::isolated(QStringLiteral("isolated-1"), 9, QStringLiteral("Sam"),
                                                          std::nullopt, 0xFF8E24AA);
        rig.make();
        rig.view().current = platform(QStringLiteral("/"));
        rig.view().call(QStringLiteral("themeChanged"), Json::array({"glass"}));
        settleEvents();
        QCOMPARE(rig.reports.sessionThemes, QStringList{QStringLiteral("glass")});
        QVERIFY(!platformTheme().value());
        QVERIFY(rig.rememberedThemes.isEmpty());
    }

    // Two origins with nine permissions each give 18 rows. The platform appears beside a foreign
    // site to show that its own pages get no exception. QTest copies the row name, so the
    // temporary byte array may go away after the call.
    void permissionsAreRefused_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<WebPermission>("permission");

        for (const QString& origin : {QString::fromLatin1(testOrigin), QStringLiteral("https://www.example.com")}) {
            const QByteArray where = origin.contains(QLatin1String("fleet")) ? "the platform" : "another site";
            QTest::newRow((where + ": camera").constData()) << origin << WebPermission::Camera;
            QTest::newRow((where + ": microphone").constData()) << origin << WebPermission::Microphone;
            QTest::newRow((where + ": both").constData()) << origin << WebPermission::CameraAndMicrophone;
            QTest::newRow((where + ": screen").constData()) << origin << WebPermission::ScreenCapture;
            QTest::newRow((where + ": screen and audio").constData()) << origin << WebPermission::ScreenAndAudioCapture;
            QTest::newRow((where + ": location").constData()) << origin << WebPermission::Geolocation;
            QTest::newRow((where + ": notifications").constData()) << origin << WebPermission::Notifications;
            QTest::newRow((where + ": mouse lock").constData()) << origin << WebPermission::MouseLock;
            QTest::newRow((where + ": unknown").constData()) << origin << WebPermission::Unknown;
        }
    }

    // Checks the rule as a plain function and then through the view's signal. The request has to
    // be answered exactly once, since a page left without an answer would keep waiting.
    void permissionsAreRefused()
    {
        QFETCH(QString, origin);
        QFETCH(WebPermission, permission);
        QVERIFY(!pagePermissionAllowed(QUrl(origin), permission));
        PageRig rig;
        rig.make();
        emit rig.view().permissionRequested(QUrl(origin), permission);
        QCOMPARE(rig.view().permissions.size(), 1);
        QCOMPARE(std::get<2>(rig.view().permissions.front()), false);
    }

    // A script that throws does not fail in the engine. The wrapper catches the error and returns
    // it as an object under scriptErrorKey, which the page turns into a C++ exception.
    void evaluateGivesTheCompletionValue()
    {
        PageRig rig;
        rig.shown();
        rig.view().respond = [](const QString& script) -> Json {
            // The fake chooses its answer by the word "throw" in the complete script, so the
            // wrapper around the caller's code must not contain that word itself.
            if (script.contains(QStringLiteral("throw")))
                return Json{{page_scripts::scriptErrorKey, "boom"}};
            return Json{{"title", "Guides"}};
        };
        QCOMPARE(finish(rig.page->evaluate(QStringLiteral("({title: document.title})"))), (Json{{"title", "Guides"}}));
        QVERIFY(rig.view().scripts.back().startsWith(QStringLiteral("try {")));
        QVERIFY_THROWS_EXCEPTION(WebPageScriptException,
                                 finish(rig.page->evaluate(QStringLiteral("throw new Error('x')"))));
    }

    void asyncEvaluations_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("settled") << "ok";
        QTest::newRow("rejected") << "rejected";
        QTest::newRow("timed out") << "timeout";
        QTest::newRow("a new document began") << "document";
        QTest::newRow("the script did not start") << "unstarted";
    }

    // Runs one asynchronous script and ends it in the way the row names. Only "ok" may give a
    // value. The other endings must raise WebPageScriptException, and done proves that the caller
    // is not left waiting in any of them.
    void asyncEvaluations()
    {
        QFETCH(QString, ending);
        PageRig rig;
        rig.shown();
        // The direct result of the script says only whether it started; the real value arrives
        // later through settleEvaluation(). False therefore fails the evaluation without any
        // further event.
        rig.view().respond = [&](const QString&) { return Json(ending != QLatin1String("unstarted")); };
        std::optional<Json> value;
        bool failed = false;
        bool done = false;
        const QString body = QStringLiteral("return a + b;");
        const Json arguments = {{"a", 1}, {"b", 2}};
        // The coroutine refers to its closure and through it to the locals above. The closure is
        // kept in a named variable because a temporary would be destroyed while the coroutine is
        // still suspended.
        auto run = [&]() -> QCoro::Task<> {
            try {
                value = co_await rig.page->evaluateAsync(body, arguments, 5000ms);
            } catch (const WebPageScriptException&) {
                failed = true;
            }
            done = true;
        };
        // The task begins at once and runs until evaluateAsync() suspends. Keeping it in a
        // variable lets the test play the ending while it waits.
        auto running = run();
        settleEvents();
        const QString script = rig.scriptsWith(QStringLiteral("var nonce")).value(0);
        // The keys of the arguments object become the parameter names of the function, here a and
        // b, so the body can use them directly.
        QVERIFY(script.contains(QStringLiteral("async function (a, b)")));
        if (ending == QLatin1String("ok"))
            rig.view().settleEvaluation(script, true, Json(3));
        else if (ending == QLatin1String("rejected"))
            rig.view().settleEvaluation(script, false, Json("nope"));
        else if (ending == QLatin1String("timeout"))
            rig.clock.advance(5001ms);
        else if (ending == QLatin1String("document"))
            rig.view().startLoad(platform(QStringLiteral("/apps/")));
        settleEvents();
        QVERIFY(done);
        QCOMPARE(failed, ending != QLatin1String("ok"));
        if (ending == QLatin1String("ok"))
            QCOMPARE(value, std::optional<Json>(Json(3)));
        // A late answer changes nothing.
        rig.view().settleEvaluation(script, true, Json(4));
        settleEvents();
    }

    // Keys end up as parameter names in JavaScript source, so "a-b" would break the script, and an
    // array has no names at all. Both are mistakes of the caller and raise std::invalid_argument
    // rather than the exception for a failed script.
    void asyncArgumentsMustBeIdentifiers()
    {
        PageRig rig;
        rig.shown();
        QVERIFY_THROWS_EXCEPTION(
            std::invalid_argument,
            finish(rig.page->evaluateAsync(QStringLiteral("return 1;"), Json{{"a-b", 1}}, 1000ms)));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 finish(rig.page->evaluateAsync(QStringLiteral("return 1;"), Json::array(), 1000ms)));
    }

    // The native hub shows the notifications of the application's own account. It opens only if
    // the page reports that same account, 42 in the rig, and the session is not isolated.
    void notificationHub_data()
    {
        QTest::addColumn<qint64>("reportedUser");
        QTest::addColumn<bool>("isolated");
        QTest::addColumn<bool>("opened");

        QTest::newRow("the same account") << qint64(42) << false << true;
        QTest::newRow("another account") << qint64(43) << false << false;
        QTest::newRow("an isolated session") << qint64(42) << true << false;
    }

    // The navigation is refused first, and the page then asks the document who is signed in
    // through an asynchronous script. The test plays the document's answer, and only after it is
    // the owner called or the address loaded in the web.
    void notificationHub()
    {
        QFETCH(qint64, reportedUser);
        QFETCH(bool, isolated);
        QFETCH(bool, opened);
        PageRig rig;
        rig.shown();
        const QUrl hub = platform(QStringLiteral("/native-hub/notifications/"));
        const QString current = rig.page->currentUrl()->toString(QUrl::FullyEncoded);
        rig.view().respond = [](const QString&) { return Json(true); };
        QVERIFY(!rig.view().navigate(hub));
        settleEvents();
        // The answer has to name the address shown when the question was asked, so it is taken
        // from currentUrl() before the navigation and sent fully encoded.
        rig.view().settleEvaluation(
            rig.scriptsWith(QStringLiteral("var nonce")).value(0), true,
            Json{{"url", current.toStdString()}, {"website_user_id", reportedUser}, {"is_isolated", isolated}});
        settleEvents();
        QCOMPARE(rig.reports.notifications, opened ? 1 : 0);
        if (!opened) {
            // The link stays in the web, and the reload is not asked about again.
            QCOMPARE(rig.view().loads.back(), hub);
            QVERIFY(rig.view().navigate(hub));
        }
    }

    // The native hub is offered for the bare address alone. An empty query or a fragment is
    // already enough to keep the link in the web, and the owner is not asked.
    void notificationLinksWithAQueryStayInTheWeb()
    {
        PageRig rig;
        rig.shown();
        QVERIFY(rig.view().navigate(platform(QStringLiteral("/native-hub/notifications/?"))));
        QVERIFY(rig.view().navigate(platform(QStringLiteral("/native-hub/notifications/#x"))));
        QCOMPARE(rig.reports.notifications, 0);
    }

    void logsCarryNoQueryOrToken()
    {
        // Created before the rig, so it also captures what is logged while the page is being built
        // and the token address is loaded.
        LogCapture log;
        PageRig rig;
        rig.options.initialToken = QStringLiteral("SECRET-one-time-token");
        rig.make();
        const QUrl exchange = rig.view().loads.value(0);
        rig.view().visit(exchange, 400);
        rig.view().navigate(platform(QStringLiteral("/login/?next=/private-place/")));
        settleEvents();
        const QString all = log.lines().join(QLatin1Char('\n'));
        // The expected lines are checked first. Without them, the checks that no token, query or
        // cookie value appears would also pass on an empty log.
        QVERIFY(all.contains(QStringLiteral("[VN-WEB] loadStop")));
        QVERIFY(all.contains(QStringLiteral("[VN-WEB] httpError 400")));
        QVERIFY(!all.contains(QStringLiteral("SECRET")));
        QVERIFY(!all.contains(QStringLiteral("private-place")));
        QVERIFY(!all.contains(QStringLiteral("s3ss10n")));
    }
};

// Adds the class to the test program. The .moc file is included below because the class with
// Q_OBJECT is defined in a .cpp file, so its generated code needs the full definition from above.
REGISTER_WEBVIEW_PAGE_TEST(TestWebviewPage)
#include "test_webview_page.moc"
