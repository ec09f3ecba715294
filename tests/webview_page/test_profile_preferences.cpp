/*
 * Turns page messages into ProfilePreferences through fromMessage and checks either the values
 * read or the exact sentence of the refusal. The cases build on one complete good message in which
 * single fields are replaced. Messages go in as decoded JSON or as JSON text, and the text form
 * adds two ways to fail: being too long and not being JSON. The refusal table pairs encoded bytes
 * with the expected sentence, and one test body decodes and compares them row by row.
 */
#include "webview_page_tests.h"

#include "webview/page/profile_preferences.h"

#include <QTest>

using namespace vantorel;

namespace {

// The page address in a message has to match this origin. The url rows below each depart from it
// in one part.
const QUrl origin(QStringLiteral("https://app.fleet.test"));

// Starts from a message that is accepted as a whole and overwrites the given top-level keys, so a
// refusal comes from the change alone. A value is replaced, not merged: passing a clients list
// drops both default clients. Called without changes it returns the good message.
Json preferences(const Json& changes = Json::object())
{
    Json base = {
        {"version", 1},
        {"ready", true},
        {"documentId", "preferences-abc-1"},
        {"stamp", "[\"preferences-abc-1\"]"},
        {"url", "https://app.fleet.test/profile/"},
        {"theme", "dark"},
        {"themes", {"light", "dark", "glass"}},
        {"clients",
         Json::array({{{"value", "4"}, {"label", "Acme Haulage"}, {"selected", true}},
                      {{"value", "7"}, {"label", "Bluegum Civil"}, {"selected", false}}})},
    };
    for (const auto& [key, value] : changes.items())
        base[key] = value;
    return base;
}

// Takes each part as Json rather than as text or bool, so that rows can also pass a wrong type,
// such as the number 4 as a value or the text "true" as selected.
Json client(const Json& value, const Json& label, const Json& selected)
{
    return {{"value", value}, {"label", label}, {"selected", selected}};
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data supplies the rows for the slot
// of the same name without the ending, so the two must be renamed together.
class TestProfilePreferences : public QObject
{
    Q_OBJECT

private slots:
    void readsAGoodMessage()
    {
        const ProfilePreferences read = ProfilePreferences::fromMessage(preferences(), origin);
        QCOMPARE(read.documentId(), QStringLiteral("preferences-abc-1"));
        QCOMPARE(read.theme(), std::optional<QString>(QStringLiteral("dark")));
        QCOMPARE(read.themes(),
                 (QStringList{QStringLiteral("light"), QStringLiteral("dark"), QStringLiteral("glass")}));
        QCOMPARE(read.clients().size(), 2);
        QVERIFY(read.hasClients());
        // The label comes from the entry marked selected, here the first of the two.
        QCOMPARE(read.selectedClientLabel(), std::optional<QString>(QStringLiteral("Acme Haulage")));
    }

    void readsTheMessageAsJsonText()
    {
        // Wrapping the encoded message as text makes fromMessage do the decoding itself. An empty
        // client list and a null theme are both valid and read as nothing chosen, not as errors.
        const QString text =
            QString::fromUtf8(encodeJson(preferences({{"clients", Json::array()}, {"theme", nullptr}})));
        const ProfilePreferences read = ProfilePreferences::fromMessage(jsonText(text), origin);
        QVERIFY(!read.hasClients());
        QVERIFY(!read.theme());
        QVERIFY(!read.selectedClientLabel());
    }

    void acceptsAnEmptyClientValue()
    {
        // A client value may be empty, while a label of blanks is refused in the table below, so
        // the rules for the two fields differ.
        const ProfilePreferences read = ProfilePreferences::fromMessage(
            preferences({{"clients", Json::array({client("", "No client", false)})}}), origin);
        QCOMPARE(read.clients().front().value, QString());
    }

    void refusals_data()
    {
        // Bytes can hold messages that are not objects, such as null, and let the 5001 clients row
        // edit the encoded text directly.
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("sentence");

        const QString unavailable = QStringLiteral("Profile preferences are unavailable.");
        const QString badText = QStringLiteral("Invalid profile preference text.");
        const QString badOrigin = QStringLiteral("Profile preferences have an invalid origin.");
        const QString badThemes = QStringLiteral("Invalid theme choices.");

        QTest::newRow("null") << QByteArray("null") << unavailable;
        QTest::newRow("false") << QByteArray("false") << unavailable;
        QTest::newRow("version 2") << encodeJson(preferences({{"version", 2}})) << unavailable;
        QTest::newRow("not ready") << encodeJson(preferences({{"ready", false}})) << unavailable;
        // Only a JSON true counts as ready; text that spells it is not converted.
        QTest::newRow("ready as text") << encodeJson(preferences({{"ready", "true"}})) << unavailable;
        QTest::newRow("blank document id") << encodeJson(preferences({{"documentId", "  "}})) << badText;
        QTest::newRow("document id of 201 characters")
            << encodeJson(preferences({{"documentId", std::string(201, 'p')}})) << badText;
        // The string holds a real tab. JSON text escapes it and decoding restores it, so the rule
        // is tested on the decoded character.
        QTest::newRow("stamp with a control character") << encodeJson(preferences({{"stamp", "a\tb"}})) << badText;
        QTest::newRow("url a number") << encodeJson(preferences({{"url", 5}})) << badText;
        QTest::newRow("url on another host")
            << encodeJson(preferences({{"url", "https://evil.example/profile/"}})) << badOrigin;
        QTest::newRow("url with user info")
            << encodeJson(preferences({{"url", "https://me@app.fleet.test/profile/"}})) << badOrigin;
        QTest::newRow("url over http") << encodeJson(preferences({{"url", "http://app.fleet.test/profile/"}}))
                                       << badOrigin;
        // The origin names no port and so means 443, the default for https; 8443 is therefore a
        // different origin although scheme and host agree.
        QTest::newRow("url on another port")
            << encodeJson(preferences({{"url", "https://app.fleet.test:8443/profile/"}})) << badOrigin;
        // With a single slash the address has a scheme and a path but no host, so the right scheme
        // alone is not enough.
        QTest::newRow("url without authority") << encodeJson(preferences({{"url", "https:/profile/"}})) << badOrigin;
        // The fourth entry repeats the first, so this list also breaks the rule against repeats;
        // both lead to the same sentence.
        QTest::newRow("four themes") << encodeJson(preferences({{"themes", {"light", "dark", "glass", "light"}}}))
                                     << badThemes;
        QTest::newRow("a repeated theme") << encodeJson(preferences({{"themes", {"light", "light"}}})) << badThemes;
        QTest::newRow("an unknown theme") << encodeJson(preferences({{"themes", {"light", "sepia"}}})) << badThemes;
        QTest::newRow("themes not a list") << encodeJson(preferences({{"themes", "light"}})) << badThemes;
        // The default choices include dark, but this message offers only light. The selected theme
        // is checked against the list in its own message.
        QTest::newRow("a theme outside the choices")
            << encodeJson(preferences({{"themes", {"light"}}, {"theme", "dark"}}))
            << QStringLiteral("Invalid selected theme.");
        QTest::newRow("a theme that is no text")
            << encodeJson(preferences({{"theme", 1}})) << QStringLiteral("Invalid selected theme.");
        QTest::newRow("clients not a list")
            << encodeJson(preferences({{"clients", Json::object()}})) << QStringLiteral("Invalid client choices.");
        // Splices 5000 times "0," and a last "0" into the empty list, which makes 5001 entries.
        // The entries are numbers, and a single bad entry would give "Invalid client choice.", so
        // the plural sentence shows that the length is checked before the entries. The replacement
        // needs the encoder to write no space after the colon; otherwise nothing is replaced and
        // the message is accepted.
        QTest::newRow("5001 clients") << encodeJson(preferences({{"clients", Json::array()}}))
                                             .replace("\"clients\":[]",
                                                      "\"clients\":[" + QByteArray("0,").repeated(5000) + "0]")
                                      << QStringLiteral("Invalid client choices.");
        QTest::newRow("selected as text")
            << encodeJson(preferences({{"clients", Json::array({client("4", "Acme", "true")})}}))
            << QStringLiteral("Invalid client choice.");
        QTest::newRow("a client that is no object")
            << encodeJson(preferences({{"clients", Json::array({"4"})}})) << QStringLiteral("Invalid client choice.");
        // The labels differ, so it is the value alone that has to be unique.
        QTest::newRow("two clients with one value") << encodeJson(
            preferences({{"clients", Json::array({client("4", "Acme", false), client("4", "Again", false)})}}))
                                                    << QStringLiteral("Duplicate client choice.");
        // The values differ to keep the duplicate rule out of the way. At most one client may be
        // selected, and none is fine too, as acceptsAnEmptyClientValue shows.
        QTest::newRow("two selected clients") << encodeJson(
            preferences({{"clients", Json::array({client("4", "Acme", true), client("5", "Other", true)})}}))
                                              << QStringLiteral("Invalid selected client.");
        QTest::newRow("a label of 201 characters")
            << encodeJson(preferences({{"clients", Json::array({client("4", std::string(201, 'l'), false)})}}))
            << badText;
        QTest::newRow("a blank label") << encodeJson(
            preferences({{"clients", Json::array({client("4", "   ", false)})}}))
                                       << badText;
        QTest::newRow("a label with a tab")
            << encodeJson(preferences({{"clients", Json::array({client("4", "Acme\tHaulage", false)})}})) << badText;
        QTest::newRow("a value of 201 characters")
            << encodeJson(preferences({{"clients", Json::array({client(std::string(201, 'v'), "Acme", false)})}}))
            << badText;
        QTest::newRow("a value that is a number")
            << encodeJson(preferences({{"clients", Json::array({client(4, "Acme", false)})}})) << badText;
    }

    void refusals()
    {
        QFETCH(QByteArray, message);
        QFETCH(QString, sentence);
        try {
            // Decoding yields JSON for each row, so the refusal has to come from fromMessage.
            // QFAIL records a failure and returns, which keeps an accepted message from passing
            // unnoticed.
            ProfilePreferences::fromMessage(decodeJson(message), origin);
            QFAIL("The message was accepted.");
        } catch (const ProfilePreferencesFormatException& error) {
            QCOMPARE(QString::fromUtf8(error.what()), sentence);
        }
    }

    void tooLargeTextIsRefusedBeforeDecoding()
    {
        // Not JSON at all: only the size check can answer it.
        const QString text(ProfilePreferences::maxMessageText + 1, QLatin1Char('{'));
        try {
            ProfilePreferences::fromMessage(jsonText(text), origin);
            QFAIL("The message was accepted.");
        } catch (const ProfilePreferencesFormatException& error) {
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Profile preferences are too large."));
        }
    }

    void textThatIsNotJsonFailsToDecode()
    {
        // This text is short enough for the size check and fails in the decoder. The error arrives
        // as JsonDecodeError, not as the format exception, so a caller that passes text has to
        // expect both types.
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError,
                                 ProfilePreferences::fromMessage(jsonText(QStringLiteral("{nope")), origin));
    }
};

REGISTER_WEBVIEW_PAGE_TEST(TestProfilePreferences)
#include "test_profile_preferences.moc"
