/*
 * Checks the wording helpers behind a search result: the subtitle line, the identifier line, and
 * the recognition and building of asset control links. A case starts as JSON text, goes through
 * decodeJson and NativeSearchResult::fromJson, and only then reaches the helper, so parsing is
 * exercised along with the wording. The tables in the _data slots feed the slot of the same name,
 * one run per row. The runs share no state, and a factory at the end hands the suite out as a
 * plain QObject.
 */
#include "support/qml/text_runs.h"

#include "core/json.h"
#include "native_hub/native_hub_search.h"
#include "native_hub/native_search_screen.h"

#include <QTest>

#include <memory>

namespace vantorel {

using namespace native_search_text;
using testing::readableText;

namespace {

// For a test whose result does not vary by row. The literal is read up to its first NUL, so it has
// to be plain text.
NativeSearchResult resultOf(const char* json)
{
    return NativeSearchResult::fromJson(decodeJson(QByteArray(json)));
}

} // namespace

class SearchTextTest : public QObject
{
    Q_OBJECT

private slots:
    void subtitlesFallBackOnTheNames_data()
    {
        QTest::addColumn<QByteArray>("result");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("its own subtitle")
            << QByteArray(R"({"type": "asset", "id": "501", "client_id": "2", "title": "Tipper 7",
                             "subtitle": "Trucks", "client_name": "Redgum"})")
            << "Trucks";
        // Client and customer are both Redgum, so that name appears once. The site name equals the
        // title Acacia and drops out.
        QTest::newRow("the names that differ from the title, each once")
            << QByteArray(R"({"type": "site", "id": "22", "site_id": "22", "customer_id": "4", "client_id": "2",
                             "title": "Acacia", "client_name": "Redgum", "customer_name": "Redgum",
                             "site_name": "Acacia"})")
            << "Redgum";
        // The client's name repeats the title and is dropped, so the count stands alone, in the
        // singular for 1.
        QTest::newRow("a client of one asset with nothing else") << QByteArray(
            R"({"type": "client", "id": "2", "client_id": "2", "title": "Redgum", "client_name": "Redgum",
                "asset_count": 1})") << "1 asset";
        // Redgum is the one name that differs from the title Ridge. It follows the count after a
        // middle dot, and 12 takes the plural.
        QTest::newRow("the count in front of the names")
            << QByteArray(R"({"type": "customer", "id": "4", "customer_id": "4", "client_id": "2", "title": "Ridge",
                             "client_name": "Redgum", "asset_count": 12})")
            << "12 assets · Redgum";
        // The count of 3 is ignored for this type, and with no names given the line stays empty.
        QTest::newRow("an asset never shows a count")
            << QByteArray(R"({"type": "asset", "id": "501", "client_id": "2", "title": "Tipper 7", "asset_count": 3})")
            << "";
    }
    void subtitlesFallBackOnTheNames()
    {
        QFETCH(QByteArray, result);
        QFETCH(QString, subtitle);
        QCOMPARE(readableText(resultSubtitle(NativeSearchResult::fromJson(decodeJson(result)))), subtitle);
    }

    void identifiersAreShownOnce_data()
    {
        QTest::addColumn<QByteArray>("result");
        QTest::addColumn<QString>("line");
        // This row pins the order and the label of the kinds. The two categories share one entry
        // and are joined by a comma, while the entries themselves are joined by a middle dot.
        QTest::newRow("every kind in order")
            << QByteArray(R"({"type": "asset", "id": "501", "title": "Tipper", "reference": "T-7",
                             "registration": "ABC123", "serial_number": "SN9", "imei": "3566", "tracker_id": "TR1",
                             "iccid": "8961", "categories": ["Trucks", "Hire"]})")
            << "Ref T-7 · Registration ABC123 · Serial SN9 · IMEI 3566 · Tracker TR1 · ICCID 8961 · Category Trucks, "
               "Hire";
        // T-7 is found inside the title as t-7, so the title is searched for the value without
        // regard to case, not compared as a whole.
        QTest::newRow("a reference the title shows")
            << QByteArray(R"({"type": "asset", "id": "501", "title": "Tipper t-7", "reference": "T-7",
                             "registration": "ABC123"})")
            << "Registration ABC123";
        // The serial is trimmed to abc9 before it is compared and shown. The IMEI then counts as
        // the same value, so the earlier kind wins, and the empty tracker adds no entry.
        QTest::newRow("the same value twice, ignoring case")
            << QByteArray(R"({"type": "asset", "id": "501", "title": "Tipper", "serial_number": " abc9 ",
                             "imei": "ABC9", "tracker_id": ""})")
            << "Serial abc9";
        QTest::newRow("a value the subtitle shows stays out of later ones too")
            << QByteArray(R"({"type": "asset", "id": "501", "title": "Tipper", "subtitle": "Rego ABC123",
                             "registration": "ABC123", "serial_number": "abc123"})")
            << "";
    }
    void identifiersAreShownOnce()
    {
        QFETCH(QByteArray, result);
        QFETCH(QString, line);
        QCOMPARE(readableText(identifiers(NativeSearchResult::fromJson(decodeJson(result)))), line);
    }

    void anAssetsOwnAssetControlLinkIsRecognised_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("link");
        QTest::newRow("its asset") << "/asset-control-2/?asset_id=501" << true;
        // The page and the asset_id in the query decide; underscores in the path or another
        // parameter in front change nothing.
        QTest::newRow("the other spelling with a client") << "/asset_control_2/?client_id=2&asset_id=501" << true;
        QTest::newRow("another asset") << "/asset-control-2/?asset_id=502" << false;
        QTest::newRow("no asset") << "/asset-control-2/?view=list" << false;
        QTest::newRow("another page") << "/asset-details/?asset_id=501" << false;
    }
    void anAssetsOwnAssetControlLinkIsRecognised()
    {
        QFETCH(QString, path);
        QFETCH(bool, link);
        // The action below carries asset 501 and client 2 in every row, so the path alone makes
        // the difference, even where it names 502.
        const NativeSearchResult asset = resultOf(R"({"type": "asset", "id": "501", "client_id": "2", "title": "T"})");
        QCOMPARE(isAssetControlLink(
                     asset, NativeHubAction(QStringLiteral("web"), QStringLiteral("501"), QStringLiteral("2"), path)),
                 link);
        // The ids match here too, but the kind is map and no path is given, which is not enough
        // for a link.
        QVERIFY(!isAssetControlLink(
            asset, NativeHubAction(QStringLiteral("map"), QStringLiteral("501"), QStringLiteral("2"))));
    }

    void theAssetControlActionIsOneTheRouterAccepts_data()
    {
        QTest::addColumn<QByteArray>("result");
        QTest::addColumn<QString>("path");
        QTest::newRow("with a client") << QByteArray(
            R"({"type": "asset", "id": "501", "client_id": "2", "title": "T"})")
                                       << "/asset-control-2/?asset_id=501&client_id=2";
        // Without a client the parameter is left out altogether rather than sent empty.
        QTest::newRow("without one") << QByteArray(R"({"type": "asset", "id": "7", "title": "T"})")
                                     << "/asset-control-2/?asset_id=7";
    }
    void theAssetControlActionIsOneTheRouterAccepts()
    {
        QFETCH(QByteArray, result);
        QFETCH(QString, path);
        const NativeSearchResult asset = NativeSearchResult::fromJson(decodeJson(result));
        const NativeHubAction action = assetControlAction(asset);
        QCOMPARE(action.path, std::optional<QString>(path));
        // The router reads every action again before it opens it.
        const NativeHubAction read = NativeHubAction::fromJson(action.toJson());
        // A path or id that is lost or refused on reading makes the two actions differ.
        QCOMPARE(read, action);
        // Two equal actions could both lack their ids, so the ids are also held against the result
        // they came from.
        QCOMPARE(read.assetId, std::optional<QString>(asset.id));
        QCOMPARE(read.clientId, asset.clientId);
    }
};

std::unique_ptr<QObject> makeSearchTextTest()
{
    return std::make_unique<SearchTextTest>();
}

} // namespace vantorel

#include "test_search_text.moc"
