/*
 * Checks the rules that decide whether a synced item is acceptable: the form of its key, the text
 * of a revision number and the content of its value. The tests are tables whose last column is
 * mostly the exact sentence of the expected refusal, with an empty text for an item that passes,
 * so a row also shows which rule caught it. A row starts from a valid item made by the small
 * builders and changes one thing. The last tests replace the app's registered kinds with their
 * own, to show that the rules take their kinds from the registry they are given.
 */
#include "sync_tests.h"

#include "live_map/sync/native_preference_rules.h"

#include <QTest>

namespace vantorel {
namespace {

// The rules over the app's registered kinds.
namespace rules {
using namespace native_preference_rules;
// Fills in the app's kinds, so a row needs just a kind and a key. It is a template because the
// tests pass both strings and JSON values. Being declared in this namespace, it is what
// rules::identity finds, so the call inside has to name native_preference_rules in full.
template <typename Kind, typename Key>
NativePreferenceIdentity identity(const Kind& kind, const Key& key)
{
    return native_preference_rules::identity(*standardNativePreferenceKinds(), kind, key);
}
// The value is a pointer, so a caller can tell "no value given" from a JSON null.
void validateValue(const QString& kind, const QString& key, bool deleted, const OrderedJson* value, const QUrl& origin)
{
    native_preference_rules::validateValue({origin, standardNativePreferenceKinds()}, kind, key, deleted, value);
}
} // namespace rules

const QUrl origin(QStringLiteral("https://fleet.example.test"));
// The letters in both ids are lower case and there are some in each, so toUpper() gives a
// different text that the key rules must refuse.
const QString viewId = QStringLiteral("0b7e0a34-5f0e-4c64-9d33-7f3ad0e1c2a1");
const QString bookmarkId = QStringLiteral("6f1c2d3e-4b5a-4978-8a9b-0c1d2e3f4a5b");

// The sentence a check refused with, or empty when it passed.
template <typename Check>
QString refusal(Check check)
{
    // Catches the format error alone. An exception of another type passes through and fails the
    // test instead of being taken for a refusal.
    try {
        check();
    } catch (const NativePreferencesFormatError& error) {
        return error.message();
    }
    return {};
}

// The id is always viewId, so the result is valid only under that key. A row that needs another id
// or name has to build its object itself.
OrderedJson view(const OrderedJson& preferences)
{
    return OrderedJson{{"id", viewId.toStdString()}, {"name", "Depot"}, {"preferences", preferences}};
}

// Asset 12 and client 7 match the key "client:7:12:" plus bookmarkId that the rows use. Time,
// title and note can be varied, as these are what the bookmark rows test.
OrderedJson bookmark(const std::string& time, const std::string& title = "Morning stop", const std::string& note = "")
{
    return OrderedJson{{"id", bookmarkId.toStdString()},
                       {"asset_id", "12"},
                       {"client_id", "7"},
                       {"asset_label", "Truck 12"},
                       {"time", time},
                       {"title", title},
                       {"note", note}};
}

OrderedJson tabSet(const OrderedJson& tab)
{
    return OrderedJson{{"id", viewId.toStdString()}, {"name", "Morning"}, {"tabs", OrderedJson::array({tab})}};
}

OrderedJson tab(const std::string& url)
{
    // The tab's id differs from the id of the set that holds it. It is borrowed from the bookmark
    // because any lower-case UUID will do.
    return OrderedJson{{"id", bookmarkId.toStdString()}, {"title", "Jobs"}, {"url", url}};
}

class PreferenceRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void keys_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("refused");
        const QString scope = QStringLiteral("Invalid map preference scope.");
        QTest::newRow("account favourite") << "favourite"
                                           << "account:12"
                                           << "";
        QTest::newRow("leading zero asset") << "favourite"
                                            << "account:012" << scope;
        QTest::newRow("asset zero") << "favourite"
                                    << "account:0" << scope;
        // 2147483648 is 2^31, one above the largest signed 32-bit number. The row "largest asset"
        // holds 2147483647, so the two sit on either side of the limit.
        QTest::newRow("asset above 32 bits") << "favourite"
                                             << "account:2147483648" << scope;
        QTest::newRow("largest asset") << "favourite"
                                       << "account:2147483647"
                                       << "";
        // After the word "client" the key needs a client and an asset. With one number it is
        // unclear which is meant, so the key is refused and not read as an account favourite.
        QTest::newRow("client favourite of two parts") << "favourite"
                                                       << "client:12" << scope;
        QTest::newRow("client favourite") << "favourite"
                                          << "client:7:12"
                                          << "";
        QTest::newRow("other scope word") << "favourite"
                                          << "site:7:12" << scope;
        QTest::newRow("client bookmark") << "bookmark"
                                         << "client:7:12:" + bookmarkId << "";
        QTest::newRow("account bookmark") << "bookmark"
                                          << "account:12:" + bookmarkId << "";
        QTest::newRow("upper-case bookmark uuid") << "bookmark"
                                                  << "client:7:12:" + bookmarkId.toUpper() << scope;
        // "client:7:12" is a complete favourite key but lacks the item id that a bookmark needs,
        // so the kind decides how many parts a key must have.
        QTest::newRow("bookmark without uuid") << "bookmark"
                                               << "client:7:12" << scope;
        QTest::newRow("view uuid") << "view" << viewId << "";
        QTest::newRow("upper-case view uuid") << "view" << viewId.toUpper() << "Invalid saved view id.";
        QTest::newRow("tab set not a uuid") << "tabset"
                                            << "morning"
                                            << "Invalid saved view id.";
        // This text is no UUID either, yet the general key sentence is expected and not "Invalid
        // saved view id.", so the general key check has to come before the view's own.
        QTest::newRow("view key of 129 characters") << "view" << QString(129, u'a') << "Invalid map preference key.";
        QTest::newRow("unknown kind") << "layout" << viewId << "Invalid map preference key.";
    }
    void keys()
    {
        QFETCH(QString, kind);
        QFETCH(QString, key);
        QFETCH(QString, refused);
        // The returned identity is dropped here, as just the refusal matters; keyParts() looks at
        // the parts.
        QCOMPARE(refusal([&] { rules::identity(kind, key); }), refused);
    }

    void keyParts()
    {
        const NativePreferenceIdentity parts = rules::identity(QStringLiteral("bookmark"), "client:7:12:" + bookmarkId);
        // The key is split in order: client 7, asset 12, then the UUID as the item.
        QCOMPARE(parts.clientId, std::optional<QString>(QStringLiteral("7")));
        QCOMPARE(parts.assetId, std::optional<QString>(QStringLiteral("12")));
        QCOMPARE(parts.itemId, std::optional<QString>(bookmarkId));
        // Kind and key can arrive as JSON. A number in place of the kind has to be refused as a
        // bad key and not turned into text.
        QCOMPARE(refusal([] { rules::identity(OrderedJson(12), OrderedJson("account:12")); }),
                 QStringLiteral("Invalid map preference key."));
    }

    void revisions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("zero") << "0" << true;
        // 2^63 - 1, the top of a signed 64-bit integer. The next row is one above it and has the
        // same 19 digits, so counting digits is not enough to tell them apart.
        QTest::newRow("largest") << "9223372036854775807" << true;
        QTest::newRow("one above the largest") << "9223372036854775808" << false;
        // This number would still fit an unsigned 64-bit integer, so it also catches a check that
        // parses with the wrong type.
        QTest::newRow("20 digits") << "10000000000000000000" << false;
        QTest::newRow("leading zero") << "07" << false;
        QTest::newRow("sign") << "+7" << false;
        QTest::newRow("empty") << "" << false;
        // In common regular expression dialects "$" also matches before a final line feed, so a
        // pattern that ends in it would accept this text.
        QTest::newRow("trailing line feed") << "7\n" << false;
    }
    void revisions()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(rules::isRevision(text), valid);
    }

    void values_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("refused");
        const QString scope = QStringLiteral("Synced item scope mismatch.");
        const QString badBookmark = QStringLiteral("Invalid synced bookmark.");
        const QString option = QStringLiteral("Invalid synced view option.");
        const QString list = QStringLiteral("Invalid synced view list.");
        const QString camera = QStringLiteral("Invalid synced view camera.");
        const QString trail = QStringLiteral("Invalid synced view trail.");
        // The value column carries encoded bytes, so each row also passes through the JSON
        // decoder, as an item read from storage would.
        const auto text = [](const OrderedJson& value) { return encodeJson(value); };
        const auto prefs = [&](const char* json) { return text(view(OrderedJson::parse(json))); };

        // The number equals the id in the key, but ids are text: 12 and "12" do not match.
        QTest::newRow("favourite asset as a number")
            << "favourite"
            << "account:12" << false << QByteArray(R"({"asset_id":12,"client_id":null})") << scope;
        QTest::newRow("account favourite")
            << "favourite"
            << "account:12" << false << QByteArray(R"({"asset_id":"12","client_id":null})") << "";
        // The key says account, so client_id has to be null. A client in the value would make key
        // and value describe two different favourites.
        QTest::newRow("account favourite with a client")
            << "favourite"
            << "account:12" << false << QByteArray(R"({"asset_id":"12","client_id":"7"})") << scope;
        QTest::newRow("client favourite")
            << "favourite"
            << "client:7:12" << false << QByteArray(R"({"asset_id":"12","client_id":"7"})") << "";
        QTest::newRow("favourite with a third member")
            << "favourite"
            << "client:7:12" << false << QByteArray(R"({"asset_id":"12","client_id":"7","label":"x"})") << scope;
        QTest::newRow("deletion with a value")
            << "favourite"
            << "account:12" << true << QByteArray(R"({"asset_id":"12","client_id":null})")
            << "Deleted preference has a value.";
        // A deleted item may carry a JSON null, which counts as no value; the row before it
        // carries an object and is refused.
        QTest::newRow("deletion with null") << "view" << viewId << true << QByteArray("null") << "";
        QTest::newRow("value not an object")
            << "favourite"
            << "account:12" << false << QByteArray("[]") << "Invalid map preference value.";

        // Names the same client, asset and id as the object from bookmark(), so the rows below can
        // fail only through what they change.
        const QString bookmarkKey = "client:7:12:" + bookmarkId;
        QTest::newRow("bookmark") << "bookmark" << bookmarkKey << false << text(bookmark("2024-03-01T08:00:00Z")) << "";
        QTest::newRow("bookmark title of spaces")
            << "bookmark" << bookmarkKey << false << text(bookmark("2024-03-01T08:00:00Z", "   ")) << badBookmark;
        // Line breaks and tabs are allowed in a note. The time has an offset of +10:00, so a zone
        // other than Z is accepted too, while the row without a zone is refused.
        QTest::newRow("bookmark note with line breaks")
            << "bookmark" << bookmarkKey << false
            << text(bookmark("2024-03-01T08:00:00+10:00", "Stop", "first\nsecond\tthird")) << "";
        QTest::newRow("bookmark time without zone")
            << "bookmark" << bookmarkKey << false << text(bookmark("2024-03-01T08:00:00")) << badBookmark;
        // With the row that follows it, this marks the lower limit of bookmark times:
        // 1970-01-01T00:00:00Z itself passes, and one second earlier does not.
        QTest::newRow("bookmark a second before 1970")
            << "bookmark" << bookmarkKey << false << text(bookmark("1969-12-31T23:59:59Z")) << badBookmark;
        QTest::newRow("bookmark at the start of 1970")
            << "bookmark" << bookmarkKey << false << text(bookmark("1970-01-01T00:00:00Z")) << "";

        // The sidebar width belongs to one device, so a view that carries it must be refused even
        // though its value is an ordinary number.
        QTest::newRow("view with device layout")
            << "view" << viewId << false << prefs(R"({"sidebar_width":320})") << "Device layout cannot sync.";
        // Whether null is allowed depends on the option: the map style may be null, but the
        // provider in the next row may not.
        QTest::newRow("view with null style") << "view" << viewId << false << prefs(R"({"mapbox_style":null})") << "";
        QTest::newRow("view with null provider")
            << "view" << viewId << false << prefs(R"({"provider":null})") << option;
        QTest::newRow("view with null watchlist")
            << "view" << viewId << false << prefs(R"({"watchlist_rules":null})") << "Invalid watchlist rules.";
        // The nine entries are plain numbers, which are not valid rules either. The sentence about
        // eight rules is expected, so the count has to be checked before the shape of the entries.
        QTest::newRow("view with nine watchlist rules")
            << "view" << viewId << false
            << text(view(OrderedJson{{"watchlist_rules", OrderedJson::array({1, 2, 3, 4, 5, 6, 7, 8, 9})}}))
            << "A watchlist supports up to eight rules.";
        QTest::newRow("view with a watchlist rule of another shape")
            << "view" << viewId << false << prefs(R"({"watchlist_rules":[{"field":"speed"}]})")
            << "Invalid watchlist rule.";
        QTest::newRow("view switch not a bool")
            << "view" << viewId << false << prefs(R"({"clustering":1})") << "Invalid synced view switch.";
        // Client ids inside a view follow the same form as ids in keys, so a leading zero is
        // refused here as well.
        QTest::newRow("view client not an id")
            << "view" << viewId << false << prefs(R"({"client_id":"07"})") << "Invalid synced view filter.";
        QTest::newRow("view name blank") << "view" << viewId << false
                                         << text(OrderedJson{{"id", viewId.toStdString()},
                                                             {"name", " "},
                                                             {"preferences", OrderedJson::object()}})
                                         << "Invalid synced map view.";
        // The id is a valid UUID, but not the one in the key. Key and value must name the same
        // view.
        QTest::newRow("view id not the key")
            << "view" << viewId << false
            << text(
                   OrderedJson{{"id", bookmarkId.toStdString()}, {"name", "x"}, {"preferences", OrderedJson::object()}})
            << "Invalid synced map view.";

        OrderedJson statuses = OrderedJson::array();
        for (const char* code :
             {"normal", "active", "transporting", "immobilised", "no_comms_24_hours", "no_comms_72_hours",
              "pre_started_in_use", "pre_started_std", "pre_start_failed", "pre_start_imb_active", "pre_started",
              "pre_start_breach", "service_due", "service_overdue", "service_not_required", "unknown"})
            statuses.push_back(code);
        QTest::newRow("all 16 statuses") << "view" << viewId << false << text(view(OrderedJson{{"statuses", statuses}}))
                                         << "";
        // "normal" is a valid status on its own, as the row above shows, so it is the repetition
        // that is refused.
        QTest::newRow("repeated status") << "view" << viewId << false << prefs(R"({"statuses":["normal","normal"]})")
                                         << list;
        OrderedJson groups = OrderedJson::array();
        for (int i = 0; i < 1000; ++i)
            groups.push_back("group " + std::to_string(i));
        // text() encodes the list at once, so adding one more group below does not alter this row.
        QTest::newRow("1000 collapsed groups")
            << "view" << viewId << false << text(view(OrderedJson{{"collapsed_asset_groups", groups}})) << "";
        groups.push_back("group 1000");
        QTest::newRow("1001 collapsed groups")
            << "view" << viewId << false << text(view(OrderedJson{{"collapsed_asset_groups", groups}})) << list;

        // Latitude, longitude and zoom belong together: zoom alone is refused, while three nulls,
        // as in "camera all null", are accepted.
        QTest::newRow("camera with zoom only") << "view" << viewId << false << prefs(R"({"zoom":4})") << camera;
        // The limits belong to the range: latitude 90, longitude -180 and zoom 0 all pass.
        QTest::newRow("camera at its edges")
            << "view" << viewId << false << prefs(R"({"center_lat":90,"center_lng":-180,"zoom":0})") << "";
        QTest::newRow("zoom 24.5") << "view" << viewId << false
                                   << prefs(R"({"center_lat":0,"center_lng":0,"zoom":24.5})") << camera;
        QTest::newRow("camera all null") << "view" << viewId << false
                                         << prefs(R"({"center_lat":null,"center_lng":null,"zoom":null})") << "";
        QTest::newRow("trail 15") << "view" << viewId << false << prefs(R"({"trail_minutes":15})") << "";
        // The JSON library keeps 15 and 15.0 apart as integer and floating point, through encoding
        // and decoding too, and a trail length must be an integer. The row after it shows that
        // being an integer is not enough, since 45 is refused.
        QTest::newRow("trail 15.0") << "view" << viewId << false << prefs(R"({"trail_minutes":15.0})") << trail;
        QTest::newRow("trail 45") << "view" << viewId << false << prefs(R"({"trail_minutes":45})") << trail;

        QTest::newRow("tab set") << "tabset" << viewId << false << text(tabSet(tab("https://fleet.example.test/jobs/")))
                                 << "";
        // Starts from the tab that passes in the row above and adds one member, so the refusal can
        // come from nothing but the cookies.
        OrderedJson cookieTab = tab("https://fleet.example.test/jobs/");
        cookieTab["cookies"] = "sessionid=1";
        QTest::newRow("tab with a cookie jar") << "tabset" << viewId << false << text(tabSet(cookieTab))
                                               << "Saved tabs cannot contain browser credentials.";
        // The address is well formed, but its host is not that of the origin given to the rules.
        QTest::newRow("tab on another origin")
            << "tabset" << viewId << false << text(tabSet(tab("https://elsewhere.example.test/jobs/")))
            << "Invalid synced tab address or identity.";
        OrderedJson extra = tabSet(tab("https://fleet.example.test/jobs/"));
        extra["owner"] = "me";
        QTest::newRow("tab set with an extra member")
            << "tabset" << viewId << false << text(extra) << "Invalid synced tab set.";
    }
    void values()
    {
        QFETCH(QString, kind);
        QFETCH(QString, key);
        QFETCH(bool, deleted);
        QFETCH(QByteArray, value);
        QFETCH(QString, refused);
        const OrderedJson decoded = decodeOrderedJson(value);
        // &decoded is never a null pointer: for the row "deletion with null" it points to a JSON
        // null.
        QCOMPARE(refusal([&] { rules::validateValue(kind, key, deleted, &decoded, origin); }), refused);
    }

    // An engine checks an item by the kinds registered with it and nothing else: an unknown
    // kind is refused by its key, and a kind's key form and own rules are those it came with.
    void registeredKinds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("refused");
        const QByteArray note = R"({"text":"tyres"})";
        // The same key is a good view key in keys_data(), so the refusal comes from the kind not
        // being registered here.
        QTest::newRow("a kind the app has but these kinds lack")
            << "view" << viewId << note << "Invalid map preference key.";
        QTest::newRow("a note within its rules") << "note"
                                                 << "client:7:12:" + bookmarkId << note << "";
        QTest::newRow("a note its rules refuse")
            << "note"
            << "client:7:12:" + bookmarkId << QByteArray(R"({"text":""})") << "Empty note.";
        // The key form asks for an item id. As the sentence is the one for a bad scope and not
        // "Empty note.", the key is checked before the kind's own rule runs.
        QTest::newRow("a note keyed without its item") << "note"
                                                       << "client:7:12" << note << "Invalid map preference scope.";
        // The UUID alone would do for a view. A note's key also has to say whose asset it belongs
        // to.
        QTest::newRow("a note keyed by its item alone")
            << "note" << bookmarkId << note << "Invalid map preference scope.";
        QTest::newRow("a favourite keyed as the app keys it")
            << "favourite"
            << "account:12" << QByteArray(R"({"asset_id":"12","client_id":null})") << "";
    }

    void registeredKinds()
    {
        QFETCH(QString, kind);
        QFETCH(QString, key);
        QFETCH(QByteArray, value);
        QFETCH(QString, refused);
        auto kinds = std::make_shared<NativePreferenceKinds>();
        // Copies the app's own definition of a favourite, so the last row shows that a kind keeps
        // its key form and rules in another registry.
        kinds->add(*standardNativePreferenceKinds()->find(u"favourite"));
        // A kind consists of a name, a key form and a function for its own rules. This function
        // gets the key already split into parts; a missing "text" reads as empty here and is
        // refused like an empty one.
        kinds->add({QStringLiteral("note"), NativePreferenceKeyForm::assetItem,
                    [](const QString&, const NativePreferenceIdentity& parts, const OrderedJson& item, const QUrl&) {
                        if (!parts.itemId || item.value("text", std::string()).empty())
                            native_preference_rules::fail("Empty note.");
                    }});
        // Origin and kinds are passed together. This calls the rules directly, because the helper
        // in the rules namespace would put the app's kinds back in.
        const NativePreferenceRules checked{origin, kinds};
        const OrderedJson decoded = decodeOrderedJson(value);
        QCOMPARE(refusal([&] { native_preference_rules::validateValue(checked, kind, key, false, &decoded); }),
                 refused);
    }

    void aKindIsRegisteredOnce()
    {
        NativePreferenceKinds kinds;
        kinds.add(*standardNativePreferenceKinds()->find(u"view"));
        // Registering a name twice has to fail, since a second definition would leave it open
        // which rules apply to the kind.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, kinds.add(*standardNativePreferenceKinds()->find(u"view")));
        // The name is new here, but the key form is the default and the rule function is empty, so
        // the definition itself is refused.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, kinds.add({QStringLiteral("note"), {}, {}}));
        // After two refused attempts just the first kind is listed, so a failed add() leaves
        // nothing behind.
        QCOMPARE(kinds.names(), QStringList{QStringLiteral("view")});
        // The list is compared in order, so adding, removing or moving one of the app's kinds
        // means changing this line too.
        QCOMPARE(standardNativePreferenceKinds()->names(),
                 (QStringList{QStringLiteral("favourite"), QStringLiteral("bookmark"), QStringLiteral("view"),
                              QStringLiteral("tabset")}));
    }
};

} // namespace

// Gives the caller a new test object to own, as the class itself cannot be named outside this
// file.
std::unique_ptr<QObject> makePreferenceRulesTest()
{
    return std::make_unique<PreferenceRulesTest>();
}

} // namespace vantorel

#include "test_native_preference_rules.moc"
