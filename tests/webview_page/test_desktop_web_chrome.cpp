/*
 * Checks how a message from a web page is turned into a DesktopWebChromeState, and how CSS colours
 * and action names are read. In the table-driven tests a slot ending in _data fills rows, and the
 * slot of the same name runs once per row and fetches the columns by name. Rows mostly carry JSON
 * as text, which is decoded and laid over the accepted message built by message(), so a row
 * differs from a good message in one respect. A message that breaks a basic rule gives the default
 * state, while an unusable optional field leaves just that field empty, false or zero.
 */
#include "webview_page_tests.h"

#include "webview/page/desktop_web_chrome.h"

#include <QTest>

using namespace vantorel;
namespace chrome = vantorel::desktop_web_chrome;

// Lets Qt's meta-type system carry these optionals, which addColumn and QFETCH rely on to store
// and fetch a row's values. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<QRgb>)
Q_DECLARE_METATYPE(std::optional<bool>)

namespace {

/// A message the page object would send, with `changes` merged over it.
Json message(const Json& changes = Json::object())
{
    // These five entries are enough for the message to be accepted; the tests that count entries
    // build on that number.
    Json base = {
        {"version", 1},
        {"documentId", "desktop-abc-123"},
        {"documentToken", "token"},
        {"url", "https://app.fleet.test/guides/"},
        {"ready", true},
    };
    // The merge is shallow: a nested object replaces the old value whole. A null removes the key,
    // so rows use nullptr to test a missing entry, and a null value itself can't be sent this way.
    for (const auto& [key, value] : changes.items()) {
        if (value.is_null())
            base.erase(key);
        else
            base[key] = value;
    }
    return base;
}

} // namespace

class TestDesktopWebChrome : public QObject
{
    Q_OBJECT

private slots:
    void refusedMessagesGiveTheEmptySnapshot_data()
    {
        QTest::addColumn<QByteArray>("text");

        // Starting from five entries, the loop adds extra0 to extra27 and stops at 33, one more
        // than the 32 that limitsAreInclusive() shows to be accepted.
        Json tooMany = message();
        for (int i = 0; tooMany.size() < 33; ++i)
            tooMany["extra" + std::to_string(i)] = i;
        QTest::newRow("not an object") << QByteArray("[1, 2]");
        QTest::newRow("a text") << QByteArray("\"ready\"");
        QTest::newRow("null") << QByteArray("null");
        QTest::newRow("version 2") << encodeJson(message({{"version", 2}}));
        // The version must be the number 1; the text "1" isn't converted.
        QTest::newRow("version as text") << encodeJson(message({{"version", "1"}}));
        QTest::newRow("no version") << encodeJson(message({{"version", nullptr}}));
        QTest::newRow("33 entries") << encodeJson(tooMany);
        QTest::newRow("blank document id") << encodeJson(message({{"documentId", "   "}}));
        QTest::newRow("empty document id") << encodeJson(message({{"documentId", ""}}));
        QTest::newRow("document id of 257 characters") << encodeJson(message({{"documentId", std::string(257, 'd')}}));
        QTest::newRow("document id a number") << encodeJson(message({{"documentId", 5}}));
        QTest::newRow("no url") << encodeJson(message({{"url", nullptr}}));
        QTest::newRow("blank url") << encodeJson(message({{"url", " \t "}}));
        // The address before the filler has 23 characters, so 4074 letters bring the url to 4097,
        // one past the limit.
        QTest::newRow("url of 4097 characters")
            << encodeJson(message({{"url", "https://app.fleet.test/" + std::string(4097 - 23, 'a')}}));
        QTest::newRow("url an object") << encodeJson(message({{"url", Json::object()}}));
    }

    void refusedMessagesGiveTheEmptySnapshot()
    {
        QFETCH(QByteArray, text);
        // Comparing the whole state shows that a refused message leaves nothing behind, not even
        // the fields that were valid in it.
        QCOMPARE(chrome::stateFromMessage(decodeJson(text)), DesktopWebChromeState{});
    }

    // Takes all three limits at once, at their highest accepted values: a document id of 256
    // characters, a url of 4096 and 32 entries. The refused rows above go one past each.
    void limitsAreInclusive()
    {
        Json full = message(
            {{"documentId", std::string(256, 'd')}, {"url", "https://app.fleet.test/" + std::string(4096 - 23, 'a')}});
        for (int i = 0; full.size() < 32; ++i)
            full["extra" + std::to_string(i)] = i;
        QCOMPARE(full.size(), std::size_t(32));
        const DesktopWebChromeState state = chrome::stateFromMessage(full);
        QCOMPARE(state.documentId.size(), 256);
        QCOMPARE(state.url.size(), 4096);
        // The default state isn't ready, so this also shows that the message was accepted.
        QVERIFY(state.ready);
    }

    void capabilityFlagsNeedTheBooleanTrue_data()
    {
        QTest::addColumn<QByteArray>("changes");
        QTest::addColumn<bool>("ai");

        QTest::newRow("true at the top") << QByteArray(R"j({"ai": true})j") << true;
        QTest::newRow("the text true") << QByteArray(R"j({"ai": "true"})j") << false;
        QTest::newRow("the number 1") << QByteArray(R"j({"ai": 1})j") << false;
        QTest::newRow("inside capabilities") << QByteArray(R"j({"capabilities": {"ai": true}})j") << true;
        // A key at the top level decides even when it is false; capabilities is looked at for
        // flags the top level doesn't have.
        QTest::newRow("top level wins over capabilities")
            << QByteArray(R"j({"ai": false, "capabilities": {"ai": true}})j") << false;
        QTest::newRow("capabilities not an object") << QByteArray(R"j({"capabilities": [true]})j") << false;
        QTest::newRow("absent") << QByteArray("{}") << false;
    }

    void capabilityFlagsNeedTheBooleanTrue()
    {
        QFETCH(QByteArray, changes);
        QFETCH(bool, ai);
        QCOMPARE(chrome::stateFromMessage(message(decodeJson(changes))).ai, ai);
    }

    // Unlike ai, this flag has three outcomes: true, false, and no value when the page gave no
    // boolean. Folding the last into false would lose the difference between a page that says no
    // and one that says nothing.
    void optionalFlagsAreAbsentUnlessBoolean_data()
    {
        QTest::addColumn<QByteArray>("changes");
        QTest::addColumn<std::optional<bool>>("usersPermissions");

        QTest::newRow("absent") << QByteArray("{}") << std::optional<bool>();
        QTest::newRow("true") << QByteArray(R"j({"usersPermissions": true})j") << std::optional<bool>(true);
        QTest::newRow("false") << QByteArray(R"j({"usersPermissions": false})j") << std::optional<bool>(false);
        QTest::newRow("a text") << QByteArray(R"j({"usersPermissions": "yes"})j") << std::optional<bool>();
        QTest::newRow("inside capabilities")
            << QByteArray(R"j({"capabilities": {"usersPermissions": false}})j") << std::optional<bool>(false);
    }

    void optionalFlagsAreAbsentUnlessBoolean()
    {
        QFETCH(QByteArray, changes);
        QFETCH(std::optional<bool>, usersPermissions);
        QCOMPARE(chrome::stateFromMessage(message(decodeJson(changes))).usersPermissions, usersPermissions);
    }

    void readyNeedsTheBooleanTrue()
    {
        QVERIFY(!chrome::stateFromMessage(message({{"ready", "true"}})).ready);
        // The nullptr removes ready from the message, so a page that leaves it out counts as not
        // ready.
        QVERIFY(!chrome::stateFromMessage(message({{"ready", nullptr}})).ready);
        QVERIFY(chrome::stateFromMessage(message()).ready);
    }

    void textsAreCutCleanedAndTrimmed_data()
    {
        QTest::addColumn<QByteArray>("changes");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("activeMenu");

        // The name has 200 characters: two blanks, eight for "Jo", the line break and "Smith",
        // then 190 letters x. Cutting to 160 comes first and keeps 150 of the x; the line break
        // then becomes a space and the leading blanks go, which leaves 158 characters. Trimming
        // before the cut would keep 152 x and fail the row.
        const std::string longName = "  Jo\nSmith" + std::string(190, 'x');
        QTest::newRow("line break and 200 characters")
            << encodeJson(Json{{"userName", longName}}) << (QStringLiteral("Jo Smith") + QString(150, QLatin1Char('x')))
            << QString();
        // The raw string keeps the backslashes, so it is the JSON decoder that turns the escapes
        // into the control characters U+0001 and U+007F.
        QTest::newRow("control characters become spaces")
            << QByteArray(R"j({"userName": "A\u0001B\u007fC"})j") << QStringLiteral("A B C") << QString();
        QTest::newRow("a number is no text") << QByteArray(R"j({"userName": 42})j") << QString() << QString();
        QTest::newRow("a named menu") << QByteArray(R"j({"activeMenu": "account"})j") << QString()
                                      << QStringLiteral("account");
        // Menu names are matched by exact letter case, and a name that belongs to no action gives
        // an empty text.
        QTest::newRow("a menu in other letter case")
            << QByteArray(R"j({"activeMenu": "Account"})j") << QString() << QString();
        QTest::newRow("a menu that is no action")
            << QByteArray(R"j({"activeMenu": "settings"})j") << QString() << QString();
        // Blanks are trimmed before the name is compared with the actions.
        QTest::newRow("a menu padded with blanks")
            << QByteArray(R"j({"activeMenu": "  feedback "})j") << QString() << QStringLiteral("feedback");
    }

    void textsAreCutCleanedAndTrimmed()
    {
        QFETCH(QByteArray, changes);
        QFETCH(QString, userName);
        QFETCH(QString, activeMenu);
        const DesktopWebChromeState state = chrome::stateFromMessage(message(decodeJson(changes)));
        QCOMPARE(state.userName, userName);
        QVERIFY(state.userName.size() <= 160);
        QCOMPARE(state.activeMenu, activeMenu);
    }

    void clientLabelIsCappedAt160()
    {
        const DesktopWebChromeState state = chrome::stateFromMessage(message({{"clientLabel", std::string(400, 'c')}}));
        QCOMPARE(state.clientLabel, QString(160, QLatin1Char('c')));
    }

    void notificationCounts_data()
    {
        // Holds the JSON of the count alone; the test puts it under notificationCount.
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("count");

        QTest::newRow("a number") << QByteArray("12") << 12;
        QTest::newRow("a number as text") << QByteArray("\"12\"") << 12;
        // A text is read as a floating-point number, so an exponent is accepted and 1e3 gives
        // 1000.
        QTest::newRow("an exponent as text") << QByteArray("\"1e3\"") << 1000;
        // The digits amount to 12, so a result of 0 shows that the text is refused for its length,
        // not its value.
        QTest::newRow("a text of 13 characters") << QByteArray("\"0000000000012\"") << 0;
        QTest::newRow("negative") << QByteArray("-5") << 0;
        // Too large a count is lowered to 999999 and a negative one raised to 0, whereas infinity
        // counts as unreadable and gives 0, not the cap.
        QTest::newRow("above the cap") << QByteArray("5000000") << 999999;
        QTest::newRow("a fraction is truncated") << QByteArray("12.7") << 12;
        QTest::newRow("a word") << QByteArray("\"many\"") << 0;
        QTest::newRow("a boolean") << QByteArray("true") << 0;
        QTest::newRow("infinity as text") << QByteArray("\"Infinity\"") << 0;
        QTest::newRow("not a number as text") << QByteArray("\"NaN\"") << 0;
        QTest::newRow("null") << QByteArray("null") << 0;
    }

    void notificationCounts()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, count);
        Json changes = Json::object();
        changes["notificationCount"] = decodeJson(value);
        // The null row therefore tests a message without the key, which gives 0.
        if (changes["notificationCount"].is_null())
            changes.erase("notificationCount");
        QCOMPARE(chrome::stateFromMessage(message(changes)).notificationCount, count);
    }

    void topColourIsReadAsACssColour_data()
    {
        QTest::addColumn<QByteArray>("changes");
        QTest::addColumn<std::optional<QRgb>>("colour");

        // The expected value is opaque alpha followed by the three parts in hex: 22 is 16, 50 is
        // 32 and 79 is 4F.
        QTest::newRow("an rgb text") << QByteArray(R"j({"topColor": "rgb(22, 50, 79)"})j")
                                     << std::optional<QRgb>(0xFF16324F);
        QTest::newRow("empty") << QByteArray(R"j({"topColor": ""})j") << std::optional<QRgb>();
        QTest::newRow("a colour name") << QByteArray(R"j({"topColor": "blue"})j") << std::optional<QRgb>();
        QTest::newRow("not a text") << QByteArray(R"j({"topColor": 255})j") << std::optional<QRgb>();
    }

    void topColourIsReadAsACssColour()
    {
        QFETCH(QByteArray, changes);
        QFETCH(std::optional<QRgb>, colour);
        QCOMPARE(chrome::stateFromMessage(message(decodeJson(changes))).topColour, colour);
    }

    void cssColours_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QRgb>>("colour");

        QTest::newRow("rgb") << QStringLiteral("rgb(1, 2, 3)") << std::optional<QRgb>(0xFF010203);
        // Each part is taken modulo 256, not clamped: 300 - 256 = 44, which is 2C in hex.
        QTest::newRow("red 300 wraps to 44") << QStringLiteral("rgb(300, 0, 0)") << std::optional<QRgb>(0xFF2C0000);
        // The number is 10^20 - 1, too large for 64 bits. As 10^20 is a multiple of 256, the
        // remainder is 255, so red is FF.
        QTest::newRow("a huge number wraps")
            << QStringLiteral("rgb(99999999999999999999, 0, 0)") << std::optional<QRgb>(0xFFFF0000);
        // The result is fully opaque even though the text asks for half.
        QTest::newRow("rgba ignores alpha") << QStringLiteral("rgba(0, 0, 0, 0.5)") << std::optional<QRgb>(0xFF000000);
        QTest::newRow("spaces around the commas")
            << QStringLiteral("rgb(10 ,20 , 30)") << std::optional<QRgb>(0xFF0A141E);
        QTest::newRow("surrounding blanks") << QStringLiteral("  rgb(1,2,3) \n") << std::optional<QRgb>(0xFF010203);
        // An rgb colour is searched for anywhere in the text and the first readable one wins; a
        // hex colour must be the whole text, as the "hex inside other text" row shows.
        QTest::newRow("the first colour of a gradient")
            << QStringLiteral("linear-gradient(rgb(10, 20, 30), rgb(0, 0, 0))") << std::optional<QRgb>(0xFF0A141E);
        // A match that fails doesn't end the search: the first rgb( has no numbers, so the second
        // one is used.
        QTest::newRow("an rgb without numbers, then one with")
            << QStringLiteral("rgb(var(--x)) rgba(4, 5, 6, 1)") << std::optional<QRgb>(0xFF040506);
        // Blanks are allowed around the commas but not straight after the bracket.
        QTest::newRow("a blank after the bracket") << QStringLiteral("rgb( 1, 2, 3)") << std::optional<QRgb>();
        QTest::newRow("two numbers") << QStringLiteral("rgb(1, 2)") << std::optional<QRgb>();
        QTest::newRow("six hex digits") << QStringLiteral("#AbCdEf") << std::optional<QRgb>(0xFFABCDEF);
        QTest::newRow("three hex digits") << QStringLiteral("#abc") << std::optional<QRgb>();
        QTest::newRow("eight hex digits") << QStringLiteral("#11223344") << std::optional<QRgb>();
        QTest::newRow("not hex") << QStringLiteral("#12345G") << std::optional<QRgb>();
        QTest::newRow("hex inside other text") << QStringLiteral("colour #112233") << std::optional<QRgb>();
        QTest::newRow("a colour name") << QStringLiteral("white") << std::optional<QRgb>();
        QTest::newRow("empty") << QString() << std::optional<QRgb>();
    }

    void cssColours()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<QRgb>, colour);
        QCOMPARE(chrome::parseCssColor(text), colour);
    }

    void actionNames()
    {
        // Each action is checked in both directions, so the name it gives must also lead back to
        // it. An action added to the enum has to be added here to be covered.
        const QList<std::pair<DesktopWebChromeAction, QString>> expected = {
            {DesktopWebChromeAction::Ai, QStringLiteral("ai")},
            {DesktopWebChromeAction::Notifications, QStringLiteral("notifications")},
            {DesktopWebChromeAction::Account, QStringLiteral("account")},
            {DesktopWebChromeAction::Navigation, QStringLiteral("navigation")},
            {DesktopWebChromeAction::Feedback, QStringLiteral("feedback")},
        };
        for (const auto& [action, name] : expected) {
            QCOMPARE(chrome::actionName(action), name);
            QCOMPARE(chrome::actionText(action), QStringLiteral("DesktopWebChromeAction.") + name);
            QCOMPARE(chrome::actionFromName(name), std::optional<DesktopWebChromeAction>(action));
        }
        // Lookup is case-sensitive, and an unknown or empty name gives no value instead of some
        // default action.
        QVERIFY(!chrome::actionFromName(u"Feedback"));
        QVERIFY(!chrome::actionFromName(u""));
    }

    void offersFollowTheFlagOfEachAction()
    {
        // One flag is enough for offersAny(), yet it must not make another action available.
        DesktopWebChromeState state;
        state.ai = true;
        QVERIFY(chrome::offersAny(state));
        QVERIFY(chrome::offers(state, DesktopWebChromeAction::Ai));
        QVERIFY(!chrome::offers(state, DesktopWebChromeAction::Feedback));
        QVERIFY(!chrome::offersAny(DesktopWebChromeState{}));
    }
};

// The moc include that follows is needed because the Q_OBJECT class is declared in a .cpp file;
// without it the class's meta-object code would be missing at link time.
REGISTER_WEBVIEW_PAGE_TEST(TestDesktopWebChrome)
#include "test_desktop_web_chrome.moc"
