/*
 * Feeds small fixed fleets into MapFleetTreeView and reads back what its model tells a view: rows,
 * indents, texts, colours and signals. Each test builds an input, hands it over with setInput,
 * then presses or taps nodes by key and compares the visible rows. Which branches are open may
 * live in a MapFleetPageStorage outside the view, so a test can destroy one view and check what
 * the next one restores. Storage is declared before the view that points to it, and so outlives
 * it.
 */
#include "core/isolated_text.h"
#include "core/json.h"
#include "live_map/fleet/map_fleet_tree_view.h"

#include <QSignalSpy>
#include <QTest>

namespace vantorel {

namespace {

// Rows told at once, as first and last.
using Ranges = QList<QPair<int, int>>;

// One client "Acme" with customer "Builders", site "Yard" and two assets there.
std::shared_ptr<const MapFleetTree> yardTree(const QList<LiveMapClient>& clients = {})
{
    // Both assets share these fields, so every branch above them holds the same two assets and the
    // ids 3, 5 and 12 reappear in the node keys.
    const Json fields = decodeJson(R"({"client_id": 3, "client_name": "Acme", "customer_id": 5,)"
                                   R"( "customer_name": "Builders", "site_id": 12, "site_name": "Yard"})");
    const QList<LiveMapAsset> assets{LiveMapAsset::fromJson(QStringLiteral("1"), fields),
                                     LiveMapAsset::fromJson(QStringLiteral("2"), fields)};
    return std::make_shared<const MapFleetTree>(assets, clients, nullptr, nullptr, QStringLiteral("3"));
}

// A key is the whole path from the client down. The same site id under another customer would
// therefore be another node.
const QString client = QStringLiteral("client:3");
const QString customer = QStringLiteral("client:3/customer:5");
const QString site = QStringLiteral("client:3/customer:5/site:12");

// Each row as its key, indented by its indent in pixels.
QStringList rowsOf(const MapFleetTreeView& view)
{
    // Turning the indent into leading spaces lets one string comparison check key, order and
    // depth: 12 px on the customer row gives 12 spaces before its key.
    QStringList rows;
    for (int row = 0; row < view.rowCount(); ++row) {
        const QModelIndex index = view.index(row);
        rows.append(QString(view.data(index, MapFleetTreeView::IndentRole).toInt(), u' ')
                    + view.data(index, MapFleetTreeView::KeyRole).toString());
    }
    return rows;
}

// The storage may be null. Every input gets the same storage key, so two views given one storage
// share their open branches unless a test changes the key.
MapFleetTreeViewInput inputOf(std::shared_ptr<const MapFleetTree> tree, MapFleetPageStorage* storage,
                              bool searching = false)
{
    MapFleetTreeViewInput input;
    input.tree = std::move(tree);
    input.storage = storage;
    input.storageKey = QStringLiteral("account/all");
    input.searching = searching;
    return input;
}

// Finds the row by key at the time of the call, since row numbers shift as branches open and
// close. A key that is not visible gives an invalid QVariant, which reads as empty text.
QVariant roleOf(const MapFleetTreeView& view, const QString& key, int role)
{
    for (int row = 0; row < view.rowCount(); ++row) {
        if (view.data(view.index(row), MapFleetTreeView::KeyRole).toString() == key)
            return view.data(view.index(row), role);
    }
    return {};
}

class FleetTreeViewTest : public QObject
{
    Q_OBJECT

private slots:
    // A blink phase tells the tree only which asset rows' dots flash, and only their colour.
    void aBlinkPhaseRecoloursOnlyTheFlashingAssets_data()
    {
        QTest::addColumn<QStringList>("flashing");
        QTest::addColumn<Ranges>("ranges");
        // With customer and site open the rows are client 0, customer 1, site 2 and the assets 3
        // and 4, hence 3 for asset "1" and 4 for asset "2".
        QTest::newRow("the first") << QStringList{"1"} << Ranges{{3, 3}};
        QTest::newRow("the second") << QStringList{"2"} << Ranges{{4, 4}};
        QTest::newRow("both in one range") << QStringList{"1", "2"} << Ranges{{3, 4}};
        QTest::newRow("none") << QStringList{} << Ranges{};
    }

    void aBlinkPhaseRecoloursOnlyTheFlashingAssets()
    {
        QFETCH(QStringList, flashing);
        QFETCH(Ranges, ranges);
        const QColor steady(10, 120, 10);
        // Faded and lit differ only in alpha, 40 against 255, so a comparison fails if the view
        // asks for the wrong phase.
        const QColor faded(200, 0, 0, 40);
        const QColor lit(200, 0, 0);
        const QSet<QString> flashes(flashing.begin(), flashing.end());
        MapFleetPageStorage storage;
        MapFleetTreeView view;
        MapFleetTreeViewInput input = inputOf(yardTree(), &storage);
        // Captures locals by reference. They are declared before the view, so they are still there
        // whenever it calls back for a colour.
        input.statusColour = [&](const LiveMapAsset& asset, bool on) {
            return flashes.contains(asset.assetId()) ? (on ? lit : faded) : steady;
        };
        view.setInput(input);
        // The client is open already. Opening these two, outermost first, brings all 5 rows into
        // view.
        view.pressExpand(customer);
        view.pressExpand(site);
        QCOMPARE(view.rowCount(), 5);
        // Attached only now, because the presses above reset the model and would be counted.
        QSignalSpy resets(&view, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&view, &QAbstractItemModel::dataChanged);
        for (const bool on : {false, true}) {
            // Each phase is judged alone. The off phase comes first and must already report the
            // flashing rows.
            changes.clear();
            view.setBlinkOn(on);
            Ranges told;
            for (const QList<QVariant>& change : std::as_const(changes)) {
                // The arguments of dataChanged are first index, last index and roles. Naming the
                // one colour role spares the other roles from being read again on each blink.
                QCOMPARE(change.at(2).value<QList<int>>(), QList<int>{MapFleetTreeView::StatusColourRole});
                told.append({change.at(0).toModelIndex().row(), change.at(1).toModelIndex().row()});
            }
            QCOMPARE(told, ranges);
            for (const QString& id : {QStringLiteral("1"), QStringLiteral("2")})
                QCOMPARE(roleOf(view, id, MapFleetTreeView::StatusColourRole).value<QColor>(),
                         flashes.contains(id) ? (on ? lit : faded) : steady);
            // A branch row has no status of its own and answers with a fully transparent colour.
            QCOMPARE(roleOf(view, site, MapFleetTreeView::StatusColourRole).value<QColor>().alpha(), 0);
        }
        QCOMPARE(resets.size(), 0);
        // Other rows after a branch closes: the next phase finds the flashing rows anew.
        view.pressExpand(site);
        changes.clear();
        // Closing the site leaves 3 rows, so rows 3 and 4 no longer exist. A range remembered from
        // the phase before would point past the end of the model.
        view.setBlinkOn(false);
        QCOMPARE(changes.size(), 0);
    }

    void clientsOpenAndDeeperBranchesClosedByDefault()
    {
        MapFleetPageStorage storage;
        MapFleetTreeView view;
        view.setInput(inputOf(yardTree(), &storage));
        // Each branch level adds 12 px: client 0, customer 12, site 24.
        QCOMPARE(rowsOf(view), QStringList({client, QString(12, u' ') + customer}));
        view.pressExpand(customer);
        QCOMPARE(rowsOf(view), QStringList({client, QString(12, u' ') + customer, QString(24, u' ') + site}));
        view.pressExpand(site);
        // Asset rows below a site sit at 18 px, the cap for assets.
        QCOMPARE(rowsOf(view).mid(3), QStringList({QString(18, u' ') + "1", QString(18, u' ') + "2"}));
        QCOMPARE(roleOf(view, site, MapFleetTreeView::CountTextRole).toString(), QStringLiteral("2"));
        QCOMPARE(roleOf(view, site, MapFleetTreeView::AccessibleNameRole).toString(), QStringLiteral("Yard, 2 assets"));
        // The tip names what a press would do next, so an open site says "Collapse".
        QCOMPARE(roleOf(view, site, MapFleetTreeView::ExpandTipRole).toString(),
                 QStringLiteral("Collapse ") + isolatedText(u"Yard"));
    }

    void aSearchOpensEverythingAndEndsWhereBrowsingWas()
    {
        MapFleetPageStorage storage;
        MapFleetTreeView view;
        view.setInput(inputOf(yardTree(), &storage));
        const QStringList browsing = rowsOf(view);
        // The same tree with searching set shows all 5 rows, although only the client was open
        // before.
        view.setInput(inputOf(yardTree(), &storage, true));
        QCOMPARE(rowsOf(view).size(), 5);
        // Closing the site hides its two assets, 5 rows to 3. This press belongs to the search and
        // must not leak into the browsing state compared below.
        view.pressExpand(site);
        QCOMPARE(rowsOf(view).size(), 3);
        view.setInput(inputOf(yardTree(), &storage, false));
        QCOMPARE(rowsOf(view), browsing);
        // The next search starts from its defaults again.
        view.setInput(inputOf(yardTree(), &storage, true));
        QCOMPARE(rowsOf(view).size(), 5);
    }

    void openBranchesComeBackFromThePageStorage()
    {
        MapFleetPageStorage storage;
        {
            MapFleetTreeView view;
            view.setInput(inputOf(yardTree(), &storage));
            view.pressExpand(customer);
            // The customer is opened before the client is closed over it, so the storage has to
            // remember a branch that is out of sight.
            view.pressExpand(client);
        }
        // The inner block has ended, so the storage is all that is left of the first view. Its
        // entry maps "expanded" to node keys with a bool each.
        const QVariantMap stored = storage.read(QStringLiteral("account/all")).toMap();
        QCOMPARE(stored.value("expanded").toMap().value(client), QVariant(false));
        MapFleetTreeView again;
        again.setInput(inputOf(yardTree(), &storage));
        QCOMPARE(rowsOf(again), QStringList({client}));
        // Client, customer and site: the customer is still open from the first view, otherwise
        // this would be 2 rows.
        again.pressExpand(client);
        QCOMPARE(rowsOf(again).size(), 3);
        // Another context has its own branches.
        MapFleetTreeViewInput other = inputOf(yardTree(), &storage);
        other.storageKey = QStringLiteral("account/favourites");
        MapFleetTreeView elsewhere;
        elsewhere.setInput(other);
        QCOMPARE(rowsOf(elsewhere).size(), 2);
    }

    void aStoredValueOfAnotherShapeIsIgnored()
    {
        MapFleetPageStorage storage;
        // A string where a bool belongs. The client keeps its default and stays open, which gives
        // 2 rows.
        storage.write(QStringLiteral("account/all"),
                      QVariantMap{{"expanded", QVariantMap{{client, QStringLiteral("no")}}}});
        MapFleetTreeView view;
        view.setInput(inputOf(yardTree(), &storage));
        QCOMPARE(rowsOf(view).size(), 2);
        MapFleetTreeView unstored;
        // Without storage the view still keeps open branches for itself, just not beyond its own
        // life.
        unstored.setInput(inputOf(yardTree(), nullptr));
        unstored.pressExpand(customer);
        QCOMPARE(rowsOf(unstored).size(), 3);
    }

    void aClientNotLoadedOffersLoadAndNeverOpens()
    {
        MapFleetTreeView view;
        // Client 8 comes from the client list and has no assets in the tree. Searching opens the
        // loaded branches, so the site is visible for the tap at the end.
        view.setInput(inputOf(yardTree({{QStringLiteral("8"), QStringLiteral("Other")}}), nullptr, true));
        const QString other = QStringLiteral("client:8");
        QCOMPARE(roleOf(view, other, MapFleetTreeView::CountTextRole).toString(), QStringLiteral("Load"));
        QCOMPARE(roleOf(view, other, MapFleetTreeView::ExpandTipRole).toString(),
                 QStringLiteral("Load ") + isolatedText(u"Other"));
        QCOMPARE(roleOf(view, other, MapFleetTreeView::AccessibleNameRole).toString(),
                 QStringLiteral("Other, load client"));
        QSignalSpy loads(&view, &MapFleetTreeView::loadClientRequested);
        QSignalSpy scopes(&view, &MapFleetTreeView::scopeRequested);
        const qsizetype rows = view.rowCount();
        // Two presses and a tap each ask for the load, which makes 3 requests. None of them adds
        // rows or counts as choosing a scope.
        view.pressExpand(other);
        view.pressExpand(other);
        QCOMPARE(view.rowCount(), rows);
        view.tapNode(other);
        QCOMPARE(loads.count(), 3);
        QCOMPARE(loads.at(0).at(0).toString(), QStringLiteral("8"));
        QCOMPARE(scopes.count(), 0);
        // On a loaded node a tap does choose the scope, with the node's title as the second
        // argument.
        view.tapNode(site);
        QCOMPARE(scopes.count(), 1);
        QCOMPARE(scopes.at(0).at(1).toString(), QStringLiteral("Yard"));
    }

    void oneAssetIsSingularAndAnEmptyTreeHasNoRows()
    {
        const Json fields = decodeJson(R"({"client_id": 3, "client_name": "Acme"})");
        auto tree = std::make_shared<const MapFleetTree>(QList<LiveMapAsset>{LiveMapAsset::fromJson("1", fields)},
                                                         QList<LiveMapClient>{});
        MapFleetTreeView view;
        view.setInput(inputOf(tree, nullptr));
        QCOMPARE(roleOf(view, client, MapFleetTreeView::AccessibleNameRole).toString(),
                 QStringLiteral("Acme, 1 asset"));
        view.setInput(
            inputOf(std::make_shared<const MapFleetTree>(QList<LiveMapAsset>{}, QList<LiveMapClient>{}), nullptr));
        QVERIFY(view.empty());
    }

    // A client's name goes into the row's tooltip set apart from the app's words, and into its
    // spoken name as it is: a name holding a placeholder never takes the count.
    void aNodeNameIsKeptApartFromTheRowsWords_data()
    {
        QTest::addColumn<QString>("name");
        // U+202E reverses the text after it, and U+2066 in the next row opens an isolate that the
        // name never closes. Either could reorder the words around the name.
        QTest::newRow("an override") << QString::fromUtf16(u"Acme\u202E Pty");
        QTest::newRow("an isolate and a mark") << QString::fromUtf16(u"\u2066Acme\u200F");
        // Chained QString::arg calls would fail here: "%1, %2 assets" filled with this name
        // becomes "Acme %1, %2 assets", and the count 2 then lands in the name as "Acme 2, %2
        // assets".
        QTest::newRow("a placeholder") << QStringLiteral("Acme %1");
        QTest::newRow("placeholders out of order") << QStringLiteral("%3 Acme %2");
    }

    void aNodeNameIsKeptApartFromTheRowsWords()
    {
        QFETCH(QString, name);
        Json fields = decodeJson(R"({"client_id": 3, "customer_id": 5, "customer_name": "Builders"})");
        // Set in code rather than in the JSON text, so the special characters need no escaping.
        fields["client_name"] = name.toStdString();
        const QList<LiveMapAsset> assets{LiveMapAsset::fromJson(QStringLiteral("1"), fields),
                                         LiveMapAsset::fromJson(QStringLiteral("2"), fields)};
        MapFleetTreeView view;
        view.setInput(inputOf(std::make_shared<const MapFleetTree>(assets, QList<LiveMapClient>{}), nullptr));
        QCOMPARE(roleOf(view, client, MapFleetTreeView::TitleRole).toString(), name);
        QCOMPARE(roleOf(view, client, MapFleetTreeView::AccessibleNameRole).toString(),
                 name + QStringLiteral(", 2 assets"));
        QCOMPARE(roleOf(view, client, MapFleetTreeView::ExpandTipRole).toString(),
                 QStringLiteral("Collapse ") + isolatedText(name));
        view.pressExpand(client);
        QCOMPARE(roleOf(view, client, MapFleetTreeView::ExpandTipRole).toString(),
                 QStringLiteral("Expand ") + isolatedText(name));
    }

    void theSameRowsAreReadAgainWithoutAReset()
    {
        MapFleetTreeView view;
        view.setInput(inputOf(yardTree(), nullptr));
        QSignalSpy resets(&view, &QAbstractItemModel::modelReset);
        // A newly built tree with equal rows, as a refresh would bring. A reset would make an
        // attached view drop its delegates, so it is kept for presses that change the rows.
        view.setInput(inputOf(yardTree(), nullptr));
        QCOMPARE(resets.count(), 0);
        view.pressExpand(customer);
        QCOMPARE(resets.count(), 1);
    }
};

} // namespace

// The class sits in an unnamed namespace, so this function is the only way for the test program's
// main to create it.
std::unique_ptr<QObject> makeFleetTreeViewTest()
{
    return std::make_unique<FleetTreeViewTest>();
}

} // namespace vantorel

#include "test_fleet_tree_view.moc"
