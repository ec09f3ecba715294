#include "desktop_test_registry.h"

#include "asset_control/asset_control_tab_request.h"
#include "desktop/native_tab_requests.h"
#include "desktop/workspace_format_exception.h"
#include "maintenance/maintenance_tab_request.h"

#include <QTest>

namespace vantorel {

namespace {

QString refusal(const std::function<void()>& read)
{
    try {
        read();
    } catch (const WorkspaceFormatException& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

} // namespace

class NativeTabRequestsTest : public QObject
{
    Q_OBJECT

private slots:
    void mapRequest_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message");
        QTest::newRow("selection keeps first of each") << QByteArray(R"({"asset_ids":["12","7","12"]})") << "";
        QTest::newRow("selection entry with a leading zero")
            << QByteArray(R"({"asset_ids":["012"]})") << "Invalid map asset selection.";
        QTest::newRow("selection entry as a number")
            << QByteArray(R"({"asset_ids":[12]})") << "Invalid map asset selection.";
        QTest::newRow("selection entry above 32 bits")
            << QByteArray(R"({"asset_ids":["2147483648"]})") << "Invalid map asset selection.";
        QTest::newRow("empty selection beside an asset")
            << QByteArray(R"({"asset_ids":[],"asset_id":"4"})") << "Invalid map asset selection.";
        QTest::newRow("site with a client") << QByteArray(R"({"site_id":"9","client_id":"3"})") << "";
        QTest::newRow("site without a client") << QByteArray(R"({"site_id":"9"})") << "Invalid map site scope.";
        QTest::newRow("site beside an asset")
            << QByteArray(R"({"site_id":"9","client_id":"3","asset_id":"1"})") << "Invalid map site scope.";
        QTest::newRow("site of eleven characters")
            << QByteArray(R"({"site_id":"12345678901","client_id":"3"})") << "Invalid map tab.";
        QTest::newRow("unknown key") << QByteArray(R"({"zoom":3})") << "Invalid map tab.";
        QTest::newRow("label of spaces") << QByteArray(R"({"asset_label":"   "})") << "";
        QTest::newRow("view not an object") << QByteArray(R"({"view":"x"})") << "Invalid saved map view.";
    }
    void mapRequest()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        QCOMPARE(refusal([&] { NativeMapTabRequest::fromJson(decodeJson(json)); }), message);
    }

    void mapSelectionDeduplicates()
    {
        const auto request = NativeMapTabRequest::fromJson(decodeJson(R"({"asset_ids":["12","7","12"]})"));
        QCOMPARE(*request.assetIds, (QStringList{QStringLiteral("12"), QStringLiteral("7")}));
        QCOMPARE(NativeMapTabRequest::fromJson(request.toJson()), request);
    }

    void historyRequest_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message");
        const QByteArray base =
            R"("asset_id":"88","asset_label":"Truck 7","provider":"mapbox","satellite":false,"dark_map":false)";
        QTest::newRow("valid day") << QByteArray("{" + base + R"(,"day":"2024-03-05"})") << "";
        QTest::newRow("day that does not exist")
            << QByteArray("{" + base + R"(,"day":"2024-02-30"})") << "Invalid history date.";
        QTest::newRow("day before 2000") << QByteArray("{" + base + R"(,"day":"1999-12-31"})")
                                         << "Invalid history date.";
        QTest::newRow("satellite as a string") << QByteArray(
            R"({"asset_id":"88","asset_label":"x","provider":"mapbox","satellite":"true","dark_map":false,"day":"2024-03-05"})")
                                               << "Invalid history date.";
        QTest::newRow("cursor without a zone")
            << QByteArray("{" + base + R"(,"day":"2024-03-05","cursor":"2024-03-05T10:00:00"})")
            << "Invalid history cursor.";
        QTest::newRow("label of spaces") << QByteArray(
            R"({"asset_id":"88","asset_label":"  ","provider":"mapbox","satellite":false,"dark_map":false,"day":"2024-03-05"})")
                                         << "Invalid history tab.";
        QTest::newRow("null panel") << QByteArray("{" + base + R"(,"day":"2024-03-05","initial_panel":null})")
                                    << "Invalid history view.";
    }
    void historyRequest()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        QCOMPARE(refusal([&] { NativeHistoryTabRequest::fromJson(decodeJson(json)); }), message);
    }

    void historyLabelFallsBackToAssetAndTitles()
    {
        const NativeHistoryTabRequest request(QStringLiteral("88"), QStringLiteral("   "), std::nullopt,
                                              QDate(2024, 3, 5));
        QCOMPARE(request.title(), QStringLiteral("88 · 5/3/2024"));
        const auto read = NativeHistoryTabRequest::fromJson(request.toJson());
        QCOMPARE(read.title(), request.title());
        QCOMPARE(read.initialPanel, QStringLiteral("gauges"));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 NativeHistoryTabRequest(QStringLiteral("1"), QStringLiteral("x"), std::nullopt,
                                                         QDate(2024, 3, 5), QStringLiteral("bing")));
    }

    void prestartRequest_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing label becomes Asset") << QByteArray(R"({"prestart_id":"5","asset_id":"6"})") << "";
        QTest::newRow("label of spaces") << QByteArray(R"({"prestart_id":"5","asset_id":"6","asset_label":"  "})")
                                         << "Invalid pre-start asset label.";
        QTest::newRow("client id 0") << QByteArray(R"({"prestart_id":"5","asset_id":"6","client_id":"0"})")
                                     << "Invalid pre-start destination.";
        QTest::newRow("unknown key") << QByteArray(R"({"prestart_id":"5","asset_id":"6","x":1})")
                                     << "Invalid pre-start tab metadata.";
    }
    void prestartRequest()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        QCOMPARE(refusal([&] { NativePrestartTabRequest::fromJson(decodeJson(json)); }), message);
    }

    void assetControlAndMaintenance_data()
    {
        QTest::addColumn<bool>("assetControl");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message");
        QTest::newRow("all without scope id") << true << QByteArray(R"({"scope_type":"all"})") << "";
        QTest::newRow("all with a scope id")
            << true << QByteArray(R"({"scope_type":"all","scope_id":"4"})") << "Invalid Asset Control scope.";
        QTest::newRow("site without scope id")
            << true << QByteArray(R"({"scope_type":"site"})") << "Invalid Asset Control scope.";
        QTest::newRow("asset not an id") << true
                                         << QByteArray(R"({"scope_type":"client","scope_id":"4","asset_id":"x"})")
                                         << "Invalid Asset Control record.";
        QTest::newRow("rules with an extra key") << false << QByteArray(R"({"section":"rules","x":1})") << "";
        QTest::newRow("capitalised section")
            << false << QByteArray(R"({"section":"Rules"})") << "Invalid maintenance section.";
    }
    void assetControlAndMaintenance()
    {
        QFETCH(bool, assetControl);
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        if (assetControl)
            QCOMPARE(refusal([&] { NativeAssetControlTabRequest::fromJson(decodeJson(json)); }), message);
        else
            QCOMPARE(refusal([&] { NativeMaintenanceTabRequest::fromJson(decodeJson(json)); }), message);
    }
};

static testing::RegisterDesktopTest<NativeTabRequestsTest> registerRequests;

} // namespace vantorel

#include "test_native_tab_requests.moc"
