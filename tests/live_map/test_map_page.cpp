#include "live_map_tests.h"

#include "core/html/html_document.h"
#include "live_map/client/live_map_bootstrap.h"
#include "live_map/client/live_map_exception.h"

#include <QTest>

namespace vantorel {

namespace {

const QUrl origin(QStringLiteral("https://fleet.example.test"));
const QUrl mapPage(QStringLiteral("https://fleet.example.test/map/"));
constexpr qint64 now = 1'800'000'000'000;

QString page(const QString& superuser, const QString& body)
{
    return QStringLiteral("<!doctype html><html %1><body>%2</body></html>").arg(superuser, body);
}

QString selector(const QString& options,
                 const QString& formAttributes = QStringLiteral("method=\"post\" action=\"/telematics/set-client/\""))
{
    return QStringLiteral("<form %1><select id=\"client-selector-dropdown\" name=\"client\">%2</select></form>")
        .arg(formAttributes, options);
}

QString scopeFailure(const QString& html)
{
    try {
        map_page::readMapScope(HtmlDocument(html), origin);
    } catch (const LiveMapException& error) {
        return error.message();
    }
    return QStringLiteral("no failure");
}

} // namespace

class MapPageTest : public QObject
{
    Q_OBJECT

private slots:
    void superuserFlag_data()
    {
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<bool>("superuser");
        QTest::newRow("true") << "data-superuser=\"true\"" << true << true;
        QTest::newRow("capitals and a trailing space") << "data-superuser=\"TRUE \"" << true << true;
        QTest::newRow("false") << "data-superuser=\"false\"" << true << false;
        QTest::newRow("yes") << "data-superuser=\"yes\"" << false << false;
        QTest::newRow("empty") << "data-superuser=\"\"" << false << false;
        QTest::newRow("missing") << "" << false << false;
    }

    void superuserFlag()
    {
        QFETCH(QString, attribute);
        QFETCH(bool, readable);
        QFETCH(bool, superuser);
        // Every user without a selector: a superuser must then fail on the missing choices.
        const QString html = page(attribute, selector(QStringLiteral("<option value=\"3\">Three</option>")));
        if (!readable) {
            QCOMPARE(scopeFailure(html), live_map_text::cannotVerifyAccount.toString());
            return;
        }
        QCOMPARE(map_page::readMapScope(HtmlDocument(html), origin).isSuperuser, superuser);
    }

    void clientChoices()
    {
        const QString options = QStringLiteral(
            "<option value=\"\">Choose</option><option value=\"0\">Zero</option>"
            "<option value=\"12\" disabled>Twelve (disabled)</option><option value=\"12\">  Twelve\n  Pty </option>"
            "<option value=\"07\">Seven</option><option value=\"15\" selected>Fifteen</option>");
        const auto scope =
            map_page::readMapScope(HtmlDocument(page("data-superuser=\"true\"", selector(options))), origin);
        QCOMPARE(scope.clients, (QList<LiveMapClient>{{"12", "Twelve Pty"}, {"15", "Fifteen"}}));
        QCOMPARE(scope.selectedClientId, std::optional<QString>(QStringLiteral("15")));
    }

    void twoSelectedClientsAreRefused()
    {
        const QString options =
            QStringLiteral("<option value=\"3\" selected>A</option><option value=\"4\" selected>B</option>");
        QCOMPARE(scopeFailure(page("data-superuser=\"true\"", selector(options))),
                 live_map_text::cannotVerifySelectedClient.toString());
        // A selected option that does not count is not a second selection.
        const QString disabled =
            QStringLiteral("<option value=\"3\" selected>A</option><option value=\"4\" selected disabled>B</option>");
        QCOMPARE(map_page::readMapScope(HtmlDocument(page("data-superuser=\"true\"", selector(disabled))), origin)
                     .selectedClientId,
                 std::optional<QString>(QStringLiteral("3")));
    }

    void selectorValidity_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("valid");
        const QString option = QStringLiteral("<option value=\"3\">A</option>");
        QTest::newRow("the platform's form") << selector(option) << true;
        QTest::newRow("absolute action on the origin")
            << selector(option, "method=\"POST\" action=\"https://fleet.example.test/telematics/set-client/\"") << true;
        QTest::newRow("action on another host")
            << selector(option, "method=\"post\" action=\"https://other.example.test/telematics/set-client/\"")
            << false;
        QTest::newRow("action with a query")
            << selector(option, "method=\"post\" action=\"/telematics/set-client/?x=1\"") << false;
        QTest::newRow("action with a fragment")
            << selector(option, "method=\"post\" action=\"/telematics/set-client/#top\"") << false;
        QTest::newRow("another action") << selector(option, "method=\"post\" action=\"/telematics/set-site/\"")
                                        << false;
        QTest::newRow("get form") << selector(option, "method=\"get\" action=\"/telematics/set-client/\"") << false;
        QTest::newRow("no action") << selector(option, "method=\"post\"") << false;
        QTest::newRow("select named otherwise")
            << QStringLiteral(
                   "<form method=\"post\" action=\"/telematics/set-client/\"><select id=\"client-selector-dropdown\" "
                   "name=\"customer\">%1</select></form>")
                   .arg(option)
            << false;
        QTest::newRow("select not directly in the form")
            << QStringLiteral("<form method=\"post\" action=\"/telematics/set-client/\"><div><select "
                              "id=\"client-selector-dropdown\" name=\"client\">%1</select></div></form>")
                   .arg(option)
            << false;
        QTest::newRow("id on a list, not a select") << QStringLiteral(
            "<form method=\"post\" action=\"/telematics/set-client/\"><ul id=\"client-selector-dropdown\" "
            "name=\"client\"></ul></form>") << false;
    }

    void selectorValidity()
    {
        QFETCH(QString, body);
        QFETCH(bool, valid);
        const QString superuserPage = page("data-superuser=\"true\"", body);
        if (valid)
            QCOMPARE(map_page::readMapScope(HtmlDocument(superuserPage), origin).clients.size(), 1);
        else
            QCOMPARE(scopeFailure(superuserPage), live_map_text::cannotLoadClientChoices.toString());
        // An ordinary user without a valid selector simply has no choices.
        const auto ordinary = map_page::readMapScope(HtmlDocument(page("data-superuser=\"false\"", body)), origin);
        QCOMPARE(ordinary.clients.size(), valid ? 1 : 0);
    }

    void superuserSelectorWithoutUsableOptions()
    {
        const QString options = QStringLiteral("<option value=\"\">Choose</option><option value=\"x\">X</option>");
        const auto scope =
            map_page::readMapScope(HtmlDocument(page("data-superuser=\"true\"", selector(options))), origin);
        QVERIFY(scope.clients.isEmpty());
        QCOMPARE(scope.selectedClientId, std::nullopt);
    }

    void csrfTokens_data()
    {
        QTest::addColumn<QByteArray>("setCookie");
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        const QString form =
            QStringLiteral("<input type=\"hidden\" name=\"csrfmiddlewaretoken\" value=\"FormToken123\">");
        QTest::newRow("cookie wins over the form")
            << QByteArray("sessionid=abc; HttpOnly\ncsrftoken=CookieToken9; Path=/") << form << "CookieToken9";
        QTest::newRow("a later cookie replaces an earlier one")
            << QByteArray("csrftoken=First1; Path=/\ncsrftoken=Second2; Path=/") << form << "Second2";
        QTest::newRow("a cookie the store would not keep leaves the form")
            << QByteArray("csrftoken=Gone1; Max-Age=0; Path=/") << form << "FormToken123";
        QTest::newRow("a similar cookie name is not it") << QByteArray("xcsrftoken=Nope") << form << "FormToken123";
        QTest::newRow("form without cookie") << QByteArray() << form << "FormToken123";
        QTest::newRow("form field in capitals, single quotes")
            << QByteArray() << QStringLiteral("<INPUT VALUE='Single1' NAME='csrfmiddlewaretoken'>") << "Single1";
        QTest::newRow("form value with a symbol is skipped")
            << QByteArray()
            << QStringLiteral(
                   "<input name=\"csrfmiddlewaretoken\" value=\"bad-one\"><input name=\"csrfmiddlewaretoken\" "
                   "value=\"Good2\">")
            << "Good2";
        QTest::newRow("another field's token is not it")
            << QByteArray() << QStringLiteral("<input name=\"token\" value=\"Other1\">") << "";
    }

    void csrfTokens()
    {
        QFETCH(QByteArray, setCookie);
        QFETCH(QString, html);
        QFETCH(QString, expected);
        std::optional<QString> token = map_page::csrfFromSetCookie(setCookie, mapPage, now);
        if (!token)
            token = map_page::csrfFromForm(html);
        QCOMPARE(token.value_or(QString()), expected);
    }

    void csrfCookies_data()
    {
        QTest::addColumn<QByteArray>("setCookie");
        QTest::addColumn<QString>("expected"); // empty: no token

        // Lines as a reply to the map page sets them, one a line.
        QTest::newRow("a plain token") << QByteArray("csrftoken=Abc123; Path=/") << "Abc123";
        QTest::newRow("without attributes") << QByteArray("csrftoken=Abc123") << "Abc123";
        QTest::newRow("among other cookies")
            << QByteArray("sessionid=abc; HttpOnly; Path=/\ncsrftoken=Tok9; SameSite=Lax; Path=/\nmessages=x")
            << "Tok9";
        QTest::newRow("a dash is part of the token") << QByteArray("csrftoken=ab-cd; Path=/") << "ab-cd";
        QTest::newRow("every plain cookie character")
            << QByteArray("csrftoken=a!#$%&'()*+-./:<=>?@[]^_`{|}~z; Path=/") << "a!#$%&'()*+-./:<=>?@[]^_`{|}~z";
        QTest::newRow("secure over https") << QByteArray("csrftoken=Sec1; Secure; Path=/") << "Sec1";
        QTest::newRow("for the platform's parent domain")
            << QByteArray("csrftoken=Dom1; Domain=.example.test; Path=/") << "Dom1";
        QTest::newRow("on the page's own path") << QByteArray("csrftoken=Map1; Path=/map") << "Map1";
        QTest::newRow("an expiry to come, with its comma")
            << QByteArray("csrftoken=Live1; Expires=Tue, 01 Jan 2070 00:00:00 GMT; Path=/") << "Live1";
        QTest::newRow("max-age counts over a passed expiry")
            << QByteArray("csrftoken=Live2; Expires=Thu, 01 Jan 1970 00:00:00 GMT; Max-Age=3600; Path=/") << "Live2";
        QTest::newRow("a later line of the slot wins")
            << QByteArray("csrftoken=First1; Path=/\ncsrftoken=Second2; Path=/") << "Second2";
        QTest::newRow("the page's path before the root")
            << QByteArray("csrftoken=Root1; Path=/\ncsrftoken=Map2; Path=/map/") << "Map2";

        QTest::newRow("inside another cookie's quoted value, after a comma")
            << QByteArray("other=\"x,csrftoken=Evil1\"; Path=/") << "";
        QTest::newRow("inside another cookie's quoted value, after a semicolon")
            << QByteArray("other=\"x; csrftoken=Evil1\"; Path=/") << "";
        QTest::newRow("as an attribute") << QByteArray("sessionid=abc; csrftoken=Evil2; Path=/") << "";
        QTest::newRow("inside a comment") << QByteArray("sessionid=abc; Comment=see, csrftoken=Evil3; Path=/") << "";
        QTest::newRow("for another domain") << QByteArray("csrftoken=Evil4; Domain=other.test; Path=/") << "";
        QTest::newRow("for a top-level domain") << QByteArray("csrftoken=Evil4; Domain=test; Path=/") << "";
        QTest::newRow("deleted by max-age") << QByteArray("csrftoken=Gone1; Max-Age=0; Path=/") << "";
        QTest::newRow("deleted by a negative max-age") << QByteArray("csrftoken=Gone2; Max-Age=-1; Path=/") << "";
        QTest::newRow("expired") << QByteArray("csrftoken=Gone3; Expires=Thu, 01 Jan 1970 00:00:00 GMT; Path=/") << "";
        QTest::newRow("deleted by a later line")
            << QByteArray("csrftoken=Gone4; Path=/\ncsrftoken=; Max-Age=0; Path=/") << "";
        QTest::newRow("for another path") << QByteArray("csrftoken=Evil5; Path=/admin") << "";
        QTest::newRow("for a path that only shares a prefix") << QByteArray("csrftoken=Evil6; Path=/ma") << "";
        QTest::newRow("a quoted value") << QByteArray("csrftoken=\"Quoted1\"; Path=/") << "";
        QTest::newRow("a space inside the value") << QByteArray("csrftoken=ab cd; Path=/") << "";
        QTest::newRow("a backslash inside the value") << QByteArray("csrftoken=ab\\cd; Path=/") << "";
        QTest::newRow("an empty value") << QByteArray("csrftoken=; Path=/") << "";
        QTest::newRow("a similar name") << QByteArray("xcsrftoken=Nope1; Path=/") << "";
        QTest::newRow("the name in capitals is another cookie") << QByteArray("CSRFTOKEN=Nope2; Path=/") << "";
        QTest::newRow("no = before the attributes") << QByteArray("csrftoken; Path=/") << "";
        QTest::newRow("nothing") << QByteArray() << "";
    }

    void csrfCookies()
    {
        QFETCH(QByteArray, setCookie);
        QFETCH(QString, expected);
        QCOMPARE(map_page::csrfFromSetCookie(setCookie, mapPage, now).value_or(QString()), expected);
    }

    void mapboxTokens_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("property of the library") << "mapboxgl.accessToken = 'pk.abc.def';"
                                                 << "pk.abc.def";
        QTest::newRow("spaces around the dot") << "mapboxgl . accessToken='pk.x1'"
                                               << "pk.x1";
        QTest::newRow("object member in double quotes") << "{accessToken: \"pk.y2\"}"
                                                        << "pk.y2";
        QTest::newRow("secret tokens are skipped") << "accessToken = 'sk.secret'; accessToken = 'pk.public'"
                                                   << "pk.public";
        QTest::newRow("mismatched quotes") << "accessToken = 'pk.z\""
                                           << "";
        QTest::newRow("case matters") << "AccessToken = 'pk.case'"
                                      << "";
        QTest::newRow("a comparison is no assignment") << "if (accessToken == 'pk.cmp')"
                                                       << "";
    }

    void mapboxTokens()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(map_page::mapboxToken(text).value_or(QString()), expected);
    }

    void googleKeys_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        QTest::newRow("loader with an escaped ampersand")
            << "<script src=\"https://maps.googleapis.com/maps/api/js?libraries=places&amp;key=AIzaKey_1-x\"></script>"
            << "AIzaKey_1-x";
        QTest::newRow("numeric ampersand")
            << "<script src='https://maps.googleapis.com/maps/api/js?v=3&#38;key=AIzaTwo'>"
            << "AIzaTwo";
        QTest::newRow("plain http is not the loader")
            << "<script src=\"http://maps.googleapis.com/maps/api/js?key=AIzaNo\">"
            << "";
        QTest::newRow("another port") << "<script src=\"https://maps.googleapis.com:8443/maps/api/js?key=AIzaNo\">"
                                      << "";
        QTest::newRow("another path") << "<script src=\"https://maps.googleapis.com/maps/api/other?key=AIzaNo\">"
                                      << "";
        QTest::newRow("key of another form") << "<script src=\"https://maps.googleapis.com/maps/api/js?key=BIzaNo\">"
                                             << "";
        QTest::newRow("first usable key wins")
            << "<script src=\"https://maps.googleapis.com/maps/api/js?key=bad\"></script>"
               "<script src=\"https://maps.googleapis.com/maps/api/js?key=AIzaFirst\"></script>"
               "<script src=\"https://maps.googleapis.com/maps/api/js?key=AIzaSecond\"></script>"
            << "AIzaFirst";
    }

    void googleKeys()
    {
        QFETCH(QString, html);
        QFETCH(QString, expected);
        QCOMPARE(map_page::googleMapsKeyFromScripts(html).value_or(QString()), expected);
    }

    void scriptAssignments()
    {
        QCOMPARE(map_page::googleApiKeyAssignment(u"var GoogleApiKey = \"AIzaScript\";"),
                 std::optional<QString>(QStringLiteral("AIzaScript")));
        QCOMPARE(map_page::googleApiKeyAssignment(u"var GoogleApiKey = 'not-a-key';"), std::nullopt);
        QCOMPARE(map_page::scriptSources(u"<script src=\"/a.js?v=1&amp;b=2\"></script><script>inline()</script>"
                                         u"<SCRIPT SRC='/b.js'></SCRIPT>"),
                 (QList<QString>{"/a.js?v=1&b=2", "/b.js"}));
    }
};

std::unique_ptr<QObject> makeMapPageTest()
{
    return std::make_unique<MapPageTest>();
}

} // namespace vantorel

#include "test_map_page.moc"
