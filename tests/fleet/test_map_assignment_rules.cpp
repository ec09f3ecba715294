/*
 * Checks the category rules in map_assignment on plain data, with no simulator and no requests.
 * Short comma-separated texts become id lists through ids() and full editor data through editor(),
 * and the results are compared as lists, so order counts as well as content. The rules tested are
 * what several assets share, what each asset ends up with after a choice, and which id lists are
 * refused. The tests share no state and can run in any order.
 */
#include "fleet_tests.h"

#include "asset_control/asset_control_access.h"
#include "live_map/fleet/map_category_assignment.h"

#include <QTest>

namespace vantorel {

namespace {

// Splitting an empty text gives a list with one empty entry, so that case is handled first. "3,1"
// gives "3" and "1", and "" gives no ids at all.
QStringList ids(const QString& text)
{
    return text.isEmpty() ? QStringList() : text.split(u',');
}

// The options and the assigned ids are independent, so an asset may hold a category that it is not
// offered. With "3,1,2" and "2,5" it is offered three categories and holds 5 besides 2.
AssetControlEditorData editor(const QString& options, const QString& assigned)
{
    AssetControlEditorData data;
    // A default Json is null, so an asset without categories would otherwise carry null in place
    // of an empty list.
    Json held = Json::array();
    for (const QString& id : ids(assigned))
        held.push_back(id.toStdString());
    data.values = {{"category_ids", held}};
    for (const QString& id : ids(options))
        data.categories.append({id, QStringLiteral("Category ") + id, std::nullopt});
    return data;
}

} // namespace

class AssignmentRulesTest : public QObject
{
    Q_OBJECT

private slots:
    // The first two columns have one entry per asset, matched by position. Offered ids come from
    // the options alone, and held ids from the assigned ones alone.
    void sharedCategories_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("assigned");
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("held");
        // Of the first asset's 3, 1, 2 the second also offers 3 and 2, so 1 drops out and the
        // order 3, 2 remains. Of 2 and 5 both assets hold only 2.
        QTest::newRow("two assets: offered and held by both, in the first asset's order")
            << QStringList{"3,1,2", "2,3,4"} << QStringList{"2,5", "2"} << "3,2"
            << "2";
        // Each result keeps the order of its own source, so the same two ids come out as 4, 1 and
        // as 1, 4.
        QTest::newRow("one asset: its own options and categories") << QStringList{"4,1"} << QStringList{"1,4"} << "4,1"
                                                                   << "1,4";
        QTest::newRow("nothing in common") << QStringList{"1,2", "3"} << QStringList{"1", "3"} << ""
                                           << "";
        // The options shrink from 1, 2, 3 to 1, 2 and then to 2. The 9 held by the third asset
        // alone never enters the result.
        QTest::newRow("three assets narrow step by step")
            << QStringList{"1,2,3", "1,2", "2"} << QStringList{"1,2", "2,1", "2,9"} << "2"
            << "2";
        // The empty text stands for an asset that holds nothing. It empties the held list but
        // leaves the offer at 1, 2.
        QTest::newRow("an asset without categories shares none")
            << QStringList{"1,2", "1,2"} << QStringList{"1,2", ""} << "1,2"
            << "";
    }

    void sharedCategories()
    {
        QFETCH(QStringList, options);
        QFETCH(QStringList, assigned);
        QFETCH(QString, offered);
        QFETCH(QString, held);
        QList<AssetControlEditorData> editors;
        // One index runs through both columns, so a row must give as many assigned texts as option
        // texts.
        for (qsizetype i = 0; i < options.size(); ++i)
            editors.append(editor(options[i], assigned[i]));
        QStringList offeredIds;
        for (const AssetControlCategory& category : map_assignment::sharedCategoryOptions(editors))
            offeredIds.append(category.id);
        QCOMPARE(offeredIds, ids(offered));
        QCOMPARE(map_assignment::sharedAssignedCategories(editors), ids(held));
    }

    // The lists run from 1 to 10000 and from 2 to 10001, which leaves 2 to 10000, or 9999 ids.
    // Searching one list from its start for each id of the other would take about 50 million
    // comparisons.
    void tenThousandOptionsIntersect()
    {
        QStringList first;
        QStringList second;
        for (int i = 1; i <= 10000; ++i) {
            first.append(QString::number(i));
            second.append(QString::number(i + 1));
        }
        const QList<AssetControlEditorData> editors{editor(first.join(u','), QString()),
                                                    editor(second.join(u','), QString())};
        const QList<AssetControlCategory> shared = map_assignment::sharedCategoryOptions(editors);
        QCOMPARE(shared.size(), 9999);
        // The first and last ids show that the order of the first list survived, which the size
        // alone would not.
        QCOMPARE(shared.first().id, QStringLiteral("2"));
        QCOMPARE(shared.last().id, QStringLiteral("10000"));
    }

    // "own" is what one asset holds, "before" what all the selected assets shared, and "chosen"
    // what the user left ticked. Ids that are in "before" but not in "chosen" are taken away, and
    // chosen ids that the asset lacks are added at the end.
    void resultingCategories_data()
    {
        QTest::addColumn<QString>("own");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("result");
        // 2 was shared and is no longer chosen, so it goes; 1 stays in its place and 3 is
        // appended, which gives 1,3 and not the order of the choice.
        QTest::newRow("one asset: exactly the chosen ones") << "1,2"
                                                            << "1,2"
                                                            << "3,1"
                                                            << "1,3";
        // 5 was not shared, so its absence from the choice does not mean that the user removed it.
        QTest::newRow("a category only this asset holds stays when one is added") << "1,5"
                                                                                  << "1"
                                                                                  << "1,2"
                                                                                  << "1,5,2";
        QTest::newRow("a category only this asset holds stays when a shared one goes") << "1,5"
                                                                                       << "1"
                                                                                       << ""
                                                                                       << "5";
        QTest::newRow("an asset without the extra gets only the shared change") << "1"
                                                                                << "1"
                                                                                << "1,2"
                                                                                << "1,2";
        QTest::newRow("choosing nothing clears what was shared") << "1,2"
                                                                 << "1,2"
                                                                 << ""
                                                                 << "";
        // 5 was not shared, but this asset already holds it, so choosing it adds nothing.
        QTest::newRow("a category the user adds that the asset already holds is not doubled") << "1,5"
                                                                                              << "1"
                                                                                              << "1,5"
                                                                                              << "1,5";
    }

    void resultingCategories()
    {
        QFETCH(QString, own);
        QFETCH(QString, before);
        QFETCH(QString, chosen);
        QFETCH(QString, result);
        QCOMPARE(map_assignment::resultingCategories(ids(own), ids(before), ids(chosen)), ids(result));
    }

    // In these rows allowEmpty goes with the wording as well: false yields the sentence about
    // assets, true the one about categories.
    void validatedIds_data()
    {
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<bool>("allowEmpty");
        QTest::addColumn<QString>("failure");
        QStringList hundredAndOne;
        for (int i = 1; i <= 101; ++i)
            hundredAndOne.append(QString::number(i));
        const QString assets = QStringLiteral("Choose between 1 and 100 distinct assets.");
        const QString categories = QStringLiteral("Choose up to 100 distinct categories.");
        // 2147483647 is the largest id in the signed 32-bit range; a later row goes one above it.
        QTest::newRow("assets: valid") << QStringList{"7", "2147483647"} << false << QString();
        QTest::newRow("assets: none") << QStringList() << false << assets;
        QTest::newRow("assets: 101") << hundredAndOne << false << assets;
        QTest::newRow("assets: repeated") << QStringList{"7", "7"} << false << assets;
        // "07" would be a second spelling of 7, and a comparison of texts would take the two for
        // distinct ids.
        QTest::newRow("assets: leading zero") << QStringList{"07"} << false << assets;
        QTest::newRow("assets: a final line feed") << QStringList{"7\n"} << false << assets;
        QTest::newRow("assets: above the 32-bit range") << QStringList{"2147483648"} << false << assets;
        QTest::newRow("categories: none is allowed") << QStringList() << true << QString();
        QTest::newRow("categories: 101") << hundredAndOne << true << categories;
        QTest::newRow("categories: not an id") << QStringList{"utes"} << true << categories;
    }

    void validatedIds()
    {
        QFETCH(QStringList, given);
        QFETCH(bool, allowEmpty);
        QFETCH(QString, failure);
        try {
            // A valid list comes back with the same ids in the same order. If a row expects a
            // failure and nothing is thrown, the next line fails it.
            QCOMPARE(map_assignment::validatedIds(given, allowEmpty, 100), given);
            QVERIFY(failure.isEmpty());
        } catch (const AssetControlException& error) {
            QCOMPARE(error.message(), failure);
            // A bad selection must not look like an outdated server, a lost session or an edit
            // conflict.
            QVERIFY(!error.flags().serverUpdateRequired && !error.sessionLost() && !error.flags().editConflict);
        }
    }

    // These lists come from editor data and not from the user's choice, so they raise
    // std::invalid_argument and carry no sentence to show.
    void assignedCategoriesRefuseMalformedLists_data()
    {
        QTest::addColumn<QByteArray>("values");
        // A missing field is refused and not read as an asset without categories, which would be
        // written as an empty list.
        QTest::newRow("missing") << QByteArray("{}");
        QTest::newRow("not a list") << QByteArray("{\"category_ids\": \"1\"}");
        QTest::newRow("numbers instead of texts") << QByteArray("{\"category_ids\": [1]}");
        QTest::newRow("a repeated id") << QByteArray("{\"category_ids\": [\"1\", \"1\"]}");
        QTest::newRow("a leading zero") << QByteArray("{\"category_ids\": [\"01\"]}");
    }

    void assignedCategoriesRefuseMalformedLists()
    {
        QFETCH(QByteArray, values);
        AssetControlEditorData data;
        data.values = decodeJson(values);
        // Passes only when the call throws this type or one derived from it; a normal return fails
        // the row.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, map_assignment::assignedCategories(data));
    }
};

std::unique_ptr<QObject> makeAssignmentRulesTest()
{
    return std::make_unique<AssignmentRulesTest>();
}

} // namespace vantorel

#include "test_map_assignment_rules.moc"
