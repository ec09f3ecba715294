// The data of native asset management: the field rules an editor map meets when it is read and
// when it is sent, the editor and bulk replies, and the request bodies of the editing protocol.

#include "asset_control_model_fixtures.h"
#include "asset_control_tests.h"

#include "asset_control/asset_control_editor.h"

#include <QTest>

namespace vantorel {

using namespace model_tests;

namespace {

// Shared by two checks: category ids inside a field map and asset ids in the bulk options.
const QString duplicateIds = QStringLiteral("Duplicate asset identifiers.");

// The accepted editor reply that the tests alter one point at a time. Some of its details matter:
// every editable field has a value in "fields", mobility is null, the second site has no customer
// or client, and "capabilities" names move but not activate. Adding an editable field without a
// value would make every row fail.
const char* editor = R"({"version": 1, "website_user_id": "42", "asset_id": "12", "revision": "r:17",
    "fields": {"reference": "TIP-07", "name": "Tipper 7", "site_id": "4", "category_ids": ["5"],
               "installed": true, "mobility": null, "use_server_time": false},
    "editable_fields": ["reference", "name", "site_id", "category_ids"],
    "choices": {"mobility": [{"value": "mobile", "label": "Mobile"}, {"value": "fixed", "label": "Fixed"}]},
    "sites": [{"id": "4", "name": "Acacia Ridge yard", "customer_name": "Redgum North", "client_name": "Redgum"},
              {"id": "5", "name": "Wacol"}],
    "categories": [{"id": "5", "name": "Tippers"}],
    "capabilities": {"editable_fields": ["reference", "name"], "move": true}})";

// The accepted options for a bulk edit. They carry neither field values nor revisions, and
// "choices" is present though empty, because leaving it out is refused.
const char* bulkOptions = R"({"version": 1, "website_user_id": "42", "asset_ids": ["12", "13"],
    "sites": [{"id": "4", "name": "Acacia Ridge yard"}], "capabilities": {"move": true},
    "categories": [], "editable_fields": ["category_ids"], "choices": {}})";

// Builds an accepted result for assets 12 and 13 and then applies `changes`. They come last so
// that a path such as "/items/1" already exists when a row replaces or erases it.
Json bulkResult(const std::vector<Change>& changes)
{
    Json result = changed(R"({"version": 1, "website_user_id": "42", "operation": "move",
        "applied_ids": ["12", "13"], "items": []})");
    result["items"].push_back(changed(assetRow));
    // The second row is a copy of the first under id 13. The id inside its snapshot is dropped, so
    // no id of the first asset remains at either place.
    result["items"].push_back(changed(assetRow, {set("/id", "13"), erase("/snapshot/id")}));
    return changed(std::move(result), changes);
}

// Makes `count` different ids as JSON texts, so ids(3) is ["1", "2", "3"]. Because they are
// distinct and well formed, a list of 101 or 1001 can only be refused for its length.
Json ids(int count, int first = 1)
{
    Json list = Json::array();
    for (int i = 0; i < count; ++i)
        list.push_back(std::to_string(first + i));
    return list;
}

// Ids start at 10, so revisions(2) selects assets 10 and 11, and revisions(0) is an empty
// selection. The first entry is the same for every count above zero, which the request test uses
// for its comparison.
QList<AssetControlRevision> revisions(int count)
{
    QList<AssetControlRevision> list;
    for (int i = 0; i < count; ++i)
        list.append(AssetControlRevision(QString::number(10 + i), QStringLiteral("r:1")));
    return list;
}

} // namespace

// Most tests here compare refusalOf(...) with the message a row expects; rows that must be
// accepted expect the empty text `fine`. Matching the exact message shows that the intended rule
// refused the data and not some other one.
class TestAssetControlEditor : public QObject
{
    Q_OBJECT

private slots:
    // Every map is judged twice, since reading is more lenient than sending. What the platform
    // already stores must stay readable, even where the client may not write it back.
    void checksAFieldMapReadAndSent_data()
    {
        QTest::addColumn<Json>("fields");
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("sent");
        const QString fine;
        const QString setting = QStringLiteral("Invalid asset setting.");
        // Null is tolerated when read for mobility and the pre-start status only among the text
        // fields tried here; a null reference is refused in both directions.
        QTest::newRow("mobility null") << Json{{"mobility", nullptr}} << fine << badText;
        QTest::newRow("pre-start status null") << Json{{"pre_start_system_status", nullptr}} << fine << badText;
        QTest::newRow("a null reference") << Json{{"reference", nullptr}} << badText << badText;
        // The length limits come in pairs around the edge: 200 passes and 201 fails for a
        // reference, 100 passes and 101 fails for a name.
        QTest::newRow("a reference of 200 characters") << Json{{"reference", std::string(200, 'r')}} << fine << fine;
        QTest::newRow("a reference of 201 characters") << Json{{"reference", std::string(201, 'r')}} << badText
                                                       << badText;
        QTest::newRow("a name of 100 characters") << Json{{"name", std::string(100, 'n')}} << fine << fine;
        QTest::newRow("a name of 101 characters") << Json{{"name", std::string(101, 'n')}} << badText << badText;
        QTest::newRow("a name with a line feed") << Json{{"name", "Tipper\n7"}} << badText << badText;
        QTest::newRow("a hour source of 101 characters") << Json{{"hour_source", std::string(101, 'h')}} << badText
                                                         << badText;
        // Sending stops at 100 categories and reading at 1000, so the rows with 101 and 1000 are
        // accepted when read and refused when sent.
        QTest::newRow("100 category ids") << Json{{"category_ids", ids(100)}} << fine << fine;
        QTest::newRow("101 category ids") << Json{{"category_ids", ids(101)}} << fine << badList;
        QTest::newRow("1000 category ids") << Json{{"category_ids", ids(1000)}} << fine << badList;
        QTest::newRow("1001 category ids") << Json{{"category_ids", ids(1001)}} << badList << badList;
        QTest::newRow("category ids as a text") << Json{{"category_ids", "5"}} << badList << badList;
        // The repeated "5" is not adjacent to the first one, so comparing neighbours would not
        // find it.
        QTest::newRow("a category id twice") << Json{{"category_ids", {"5", "6", "5"}}} << duplicateIds << duplicateIds;
        QTest::newRow("a category id with a leading zero") << Json{{"category_ids", {"05"}}} << badId << badId;
        QTest::newRow("no category ids") << Json{{"category_ids", Json::array()}} << fine << fine;
        // A null site passes in both directions, unlike the null reference above.
        QTest::newRow("a null site") << Json{{"site_id", nullptr}} << fine << fine;
        // Ids have to be JSON texts; the number 4 is refused although "4" would do.
        QTest::newRow("a site as a number") << Json{{"site_id", 4}} << badId << badId;
        // Switches must be real booleans. Neither the number 1 nor null is converted.
        QTest::newRow("installed as 1") << Json{{"installed", 1}} << setting << setting;
        QTest::newRow("use_server_time null") << Json{{"use_server_time", nullptr}} << setting << setting;
        // An unknown field makes the whole map invalid; it is not silently dropped.
        QTest::newRow("a field outside the twelve") << Json{{"colour", "red"}}
                                                    << QStringLiteral("Invalid editable asset field.")
                                                    << QStringLiteral("Invalid editable asset field.");
        QTest::newRow("not an object") << Json::array() << QStringLiteral("Invalid asset control response object.")
                                       << QStringLiteral("Invalid asset control response object.");
    }

    void checksAFieldMapReadAndSent()
    {
        QFETCH(Json, fields);
        QFETCH(QString, read);
        QFETCH(QString, sent);
        // `true` selects the rules for reading, and the default selects those for sending. The
        // equality check shows that an accepted map comes back unchanged. If it fails, QVERIFY
        // leaves only the lambda, but the failure is still recorded.
        QCOMPARE(refusalOf([&] { QVERIFY(assetControlEditorFields(fields, true) == fields); }), read);
        QCOMPARE(refusalOf([&] { QVERIFY(assetControlEditorFields(fields) == fields); }), sent);
    }

    // Reads the unaltered reply, then the same reply for an asset that does not exist yet.
    void readsAnEditor()
    {
        const AssetControlEditorData read = AssetControlEditorData::fromJson(changed(editor));
        QCOMPARE(read.assetId, QStringLiteral("12"));
        QCOMPARE(read.revision, QStringLiteral("r:17"));
        // A null the platform still sends for an old setting is kept as it came.
        QVERIFY(read.values.at("mobility").is_null());
        QCOMPARE(read.choices.value("mobility").size(), 2);
        // The second site has no customer in the reply; an absent name is read as empty and is no
        // error.
        QCOMPARE(read.sites[1].customerName, QString());
        // These come from "capabilities", which lists two fields, and not from the reply's own
        // "editable_fields", which lists four.
        QCOMPARE(read.capabilities.editableFields, QStringList({"reference", "name"}));
        // An absent capability counts as not granted.
        QVERIFY(read.capabilities.move && !read.capabilities.activate);

        // A new asset has neither id nor revision, and both are read as empty. Erasing the
        // revision alone is refused, as a row of the next test shows.
        const AssetControlEditorData fresh =
            AssetControlEditorData::fromJson(changed(editor, {erase("/asset_id"), erase("/revision")}));
        QCOMPARE(fresh.assetId, QString());
        QCOMPARE(fresh.revision, QString());
    }

    // Each row alters the accepted reply at a JSON path and names the message expected, or `fine`
    // where the alteration is allowed.
    void appliesTheEditorRules_data()
    {
        QTest::addColumn<std::vector<Change>>("changes");
        QTest::addColumn<QString>("refusal");
        const QString fine;
        const QString choices = QStringLiteral("Invalid asset field choices.");
        // "name" stays in the editable fields but loses its value, which would leave an editor
        // offering a field with nothing to show.
        QTest::newRow("an editable field the fields lack") << std::vector{erase("/fields/name")}
                                                           << QStringLiteral("Missing editable asset fields.");
        QTest::newRow("no editable fields") << std::vector{erase("/editable_fields")}
                                            << QStringLiteral("Invalid editable asset fields.");
        QTest::newRow("choices for a field outside the twelve")
            << std::vector{set("/choices/colour", Json::array())} << choices;
        QTest::newRow("choices as a list") << std::vector{set("/choices", Json::array())} << choices;
        QTest::newRow("200 choices") << std::vector{set("/choices/mobility", Json::array())} << fine;
        // All 201 choices share the value "v", yet the message is the one for the list. The length
        // is therefore checked before the duplicates are.
        QTest::newRow("201 choices for one field")
            << std::vector{set("/choices/mobility", repeated({{"value", "v"}, {"label", "V"}}, 201))} << badList;
        // Turns "fixed" into a second "mobile". The labels still differ, so it is the value that
        // has to be unique.
        QTest::newRow("two choices of one value") << std::vector{set("/choices/mobility/1/value", "mobile")}
                                                  << QStringLiteral("Duplicate asset field choices.");
        QTest::newRow("a choice label of 601 characters")
            << std::vector{set("/choices/mobility/0/label", std::string(601, 'l'))} << badText;
        QTest::newRow("a site twice") << std::vector{set("/sites/1/id", "4")} << QStringLiteral("Duplicate asset sites.");
        QTest::newRow("a site without a name") << std::vector{erase("/sites/1/name")} << badText;
        // A saved asset needs its revision, because a save sends it back as the expected one.
        QTest::newRow("an existing asset without a revision") << std::vector{erase("/revision")}
                                                              << QStringLiteral("Invalid asset revision.");
        // Without an asset id the revision is held only to the text rule: "draft 1" passes, and
        // the tab in the next row is refused as bad text and not as a bad revision.
        QTest::newRow("a new asset with a free-form revision")
            << std::vector{erase("/asset_id"), set("/revision", "draft 1")} << fine;
        QTest::newRow("a new asset with a revision of control characters")
            << std::vector{erase("/asset_id"), set("/revision", "a\tb")} << badText;
        // An editor is read with the lenient limits, so an asset with more categories than a save
        // may send can still be opened.
        QTest::newRow("1000 category ids") << std::vector{set("/fields/category_ids", ids(1000))} << fine;
        QTest::newRow("no capabilities") << std::vector{erase("/capabilities")}
                                         << QStringLiteral("Invalid asset control response object.");
        // The reply has a single category, so writing to index 1 adds a second one with the same
        // id.
        QTest::newRow("two categories of one id") << std::vector{set("/categories/1", {{"id", "5"}, {"name", "Again"}})}
                                                  << QStringLiteral("Invalid or duplicate asset categories.");
    }

    void appliesTheEditorRules()
    {
        QFETCH(std::vector<Change>, changes);
        QFETCH(QString, refusal);
        // Every row starts from a fresh copy of the reply, so changes do not build up from row to
        // row.
        QCOMPARE(refusalOf([&] { AssetControlEditorData::fromJson(changed(editor, changes)); }), refusal);
    }

    // Covers two replies, told apart by the first column. For a result the rule is that rows and
    // applied ids match one to one: no id without a row, no row without an id and no asset twice.
    void appliesTheBulkRules_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<std::vector<Change>>("changes");
        QTest::addColumn<QString>("refusal");
        const QString fine;
        const QString result = QStringLiteral("Invalid bulk asset result.");
        QTest::newRow("options") << "options" << std::vector<Change>{} << fine;
        QTest::newRow("options of 101 assets") << "options" << std::vector{set("/asset_ids", ids(101))} << badList;
        QTest::newRow("options naming an asset twice") << "options" << std::vector{set("/asset_ids", {"12", "12"})}
                                                       << duplicateIds;
        QTest::newRow("options without choices") << "options" << std::vector{erase("/choices")}
                                                 << QStringLiteral("Invalid asset field choices.");
        QTest::newRow("a result") << "result" << std::vector<Change>{} << fine;
        // Puts asset 12 in both rows. The number of rows still equals the number of applied ids,
        // so comparing sizes would not be enough.
        QTest::newRow("a result repeating an asset") << "result" << std::vector{set("/items/1", changed(assetRow))}
                                                     << result;
        QTest::newRow("a result leaving an applied id without its row") << "result" << std::vector{erase("/items/1")}
                                                                       << result;
        // The reverse of the row before: asset 13 is listed but only 12 is reported as applied.
        QTest::newRow("a result with a row nobody applied")
            << "result" << std::vector{set("/applied_ids", {"12"})} << result;
        QTest::newRow("a result of another operation") << "result" << std::vector{set("/operation", "delete")}
                                                       << QStringLiteral("Invalid bulk asset operation.");
        // The id 13 matches an applied one, so the refusal comes from reading the row itself: a
        // result has to carry complete asset rows.
        QTest::newRow("a result whose row is only an id")
            << "result" << std::vector{set("/items/1", {{"id", "13"}})} << QStringLiteral("Invalid asset subscription status.");
    }

    void appliesTheBulkRules()
    {
        QFETCH(QString, reply);
        QFETCH(std::vector<Change>, changes);
        QFETCH(QString, refusal);
        // Anything other than "options" is read as a result, which must also keep both of its rows
        // when it is accepted.
        QCOMPARE(refusalOf([&] {
                     if (reply == u"options")
                         AssetControlBulkOptions::fromJson(changed(bulkOptions, changes));
                     else
                         QCOMPARE(AssetControlBulkResult::fromJson(bulkResult(changes)).items.size(), 2);
                 }),
                 refusal);
    }

    // The label runs from client to customer to site name, and empty parts are left out together
    // with their separator. A missing name is replaced by the id, so site 4 of customer North with
    // no client gives "North / Site #4" and the label is never blank in these cases.
    void labelsASite_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("customer");
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("label");
        QTest::newRow("all three") << "Yard" << "North" << "Redgum" << "Redgum / North / Yard";
        QTest::newRow("without a customer") << "Yard" << "" << "Redgum" << "Redgum / Yard";
        QTest::newRow("without a name") << "" << "North" << "" << "North / Site #4";
        QTest::newRow("nothing but the id") << "" << "" << "" << "Site #4";
    }

    void labelsASite()
    {
        QFETCH(QString, name);
        QFETCH(QString, customer);
        QFETCH(QString, client);
        QFETCH(QString, label);
        QCOMPARE((AssetControlSite{QStringLiteral("4"), name, customer, client}.label()), label);
    }

    // The constructor does the checking, so a revision that exists has already passed and toJson
    // has nothing left to refuse. The platform receives the revision under the name
    // "expected_revision".
    void writesRevisionsAsTheyAreChecked()
    {
        QVERIFY(AssetControlRevision(QStringLiteral("12"), QStringLiteral("r:1")).toJson()
                == (Json{{"id", "12"}, {"expected_revision", "r:1"}}));
        // The id ends in a line feed and must be refused as a whole, not trimmed to 12.
        QCOMPARE(refusalOf([] { AssetControlRevision(QStringLiteral("12\n"), QStringLiteral("r:1")); }), badId);
        QCOMPARE(refusalOf([] { AssetControlRevision(QStringLiteral("12"), QStringLiteral("")); }),
                 QStringLiteral("Invalid asset revision."));
    }

    // Covers three kinds of request; the first column picks the one to build and the other columns
    // supply its arguments, left empty where a kind does not use them.
    void writesTheEditingRequests_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("assets");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<Json>("fields");
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("refusal");
        const QString fine;
        const QString noSite;
        const Json none = Json::object();
        const QString selection = QStringLiteral("Choose between 1 and 100 distinct assets.");
        const QString invalidFields = QStringLiteral("Invalid fields for this bulk action.");
        QTest::newRow("a save") << "save" << 0 << "" << Json{{"name", "Tipper 8"}} << noSite << fine;
        // The same null is accepted when an editor is read. A save goes by the stricter rules for
        // sending, so the field has to be set or left out.
        QTest::newRow("a save with mobility null") << "save" << 0 << "" << Json{{"mobility", nullptr}} << noSite << badText;
        QTest::newRow("a save of 101 categories") << "save" << 0 << "" << Json{{"category_ids", ids(101)}} << noSite
                                                 << badList;
        // The site is passed apart from the fields but is written in among them.
        QTest::newRow("a new asset") << "create" << 0 << "" << Json{{"reference", "T-1"}, {"category_ids", ids(2)}}
                                     << "4" << fine;
        // "installed" is a known field and true is a proper value, so this shows that a new asset
        // takes a narrower set of fields than a save.
        QTest::newRow("a new asset that is installed") << "create" << 0 << "" << Json{{"installed", true}} << "4"
                                                       << QStringLiteral("Unsupported new asset fields.");
        QTest::newRow("a new asset at the site 04") << "create" << 0 << "" << none << "04" << badId;
        // The selection limit is tried on both sides: 100 assets pass, while 101 and none are
        // refused with the same message.
        QTest::newRow("a move of 100 assets") << "bulk" << 100 << "move" << none << "4" << fine;
        QTest::newRow("a move of 101 assets") << "bulk" << 101 << "move" << none << "4" << selection;
        QTest::newRow("a move of no assets") << "bulk" << 0 << "move" << none << "4" << selection;
        QTest::newRow("a move with fields") << "bulk" << 2 << "move" << Json{{"name", "x"}} << "4"
                                            << QStringLiteral("A move cannot edit other fields.");
        // A missing site gives the same message as a move with extra fields, since both break the
        // single rule for moves: a site and nothing else.
        QTest::newRow("a move without a site") << "bulk" << 2 << "move" << none << noSite
                                               << QStringLiteral("A move cannot edit other fields.");
        QTest::newRow("an edit") << "bulk" << 2 << "edit" << Json{{"category_ids", ids(3)}} << noSite << fine;
        // An edit needs at least one field and takes no site, while activating and deactivating
        // take neither. All of these breaches share one message.
        QTest::newRow("an edit of nothing") << "bulk" << 2 << "edit" << none << noSite << invalidFields;
        QTest::newRow("an edit with a site") << "bulk" << 2 << "edit" << Json{{"name", "x"}} << "4" << invalidFields;
        QTest::newRow("an activation with fields") << "bulk" << 2 << "activate" << Json{{"name", "x"}} << noSite
                                                   << invalidFields;
        QTest::newRow("a deactivation") << "bulk" << 2 << "deactivate" << none << noSite << fine;
        QTest::newRow("a deletion") << "bulk" << 2 << "delete" << none << noSite
                                    << QStringLiteral("Invalid bulk asset operation.");
    }

    void writesTheEditingRequests()
    {
        QFETCH(QString, request);
        QFETCH(int, assets);
        QFETCH(QString, operation);
        QFETCH(Json, fields);
        QFETCH(QString, site);
        QFETCH(QString, refusal);
        // The table writes "no site" as an empty text. It becomes an absent value here, so no row
        // can pass an empty site id.
        const std::optional<QString> siteId = site.isEmpty() ? std::nullopt : std::optional(site);
        QCOMPARE(refusalOf([&] {
                     if (request == u"save") {
                         QVERIFY(asset_control_requests::saveEditor(QStringLiteral("r:17"), fields)
                                 == (Json{{"expected_revision", "r:17"}, {"fields", fields}}));
                     } else if (request == u"create") {
                         // The expected body is the row's own fields plus the site, all under
                         // "fields"; a site written beside them would not compare equal.
                         Json expected = fields;
                         expected["site_id"] = site.toStdString();
                         QVERIFY(asset_control_requests::createAsset(fields, siteId) == (Json{{"fields", expected}}));
                     } else {
                         // Rows that are to be refused throw here, so the checks below run only
                         // for accepted bodies. That matters for the empty selection, which has no
                         // element 0 to read.
                         const Json body = asset_control_requests::bulkMutate(revisions(assets), operation, fields, siteId);
                         QCOMPARE(body.at("assets").size(), std::size_t(assets));
                         QVERIFY(body.at("assets").at(0) == revisions(1).first().toJson());
                         // Shows where the optional parts go: "site_id" appears for a move only
                         // and "fields" for an edit only. The body of a deactivation has neither,
                         // not even an empty one.
                         QCOMPARE(body.contains("site_id"), operation == u"move");
                         QCOMPARE(body.contains("fields"), operation == u"edit");
                     }
                 }),
                 refusal);
    }

    // The selection has three entries, well within 1 to 100, but only two different assets, so it
    // is refused for the repetition alone. Options obey the same selection rule as the bulk change
    // that follows them.
    void aSelectionNamingAnAssetTwiceIsRefused()
    {
        QList<AssetControlRevision> twice = revisions(2);
        twice.append(twice.first());
        QCOMPARE(refusalOf([&] { asset_control_requests::bulkOptions(twice); }),
                 QStringLiteral("Choose between 1 and 100 distinct assets."));
        // The same two assets without the repetition are accepted, and both appear in the body.
        QCOMPARE(asset_control_requests::bulkOptions(revisions(2)).at("assets").size(), std::size_t(2));
    }
};

// The caller owns the returned test and sees it only as a QObject, so the class can stay local to
// this source file.
std::unique_ptr<QObject> makeAssetControlEditorTest()
{
    return std::make_unique<TestAssetControlEditor>();
}

} // namespace vantorel

#include "test_asset_control_editor.moc"
