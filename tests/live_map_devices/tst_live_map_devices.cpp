#include "live_map/devices/bluetooth_map_layers.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

namespace vantorel {

namespace {

// An asset whose one tag was last seen at `tag` (none: no tag), with or without a GPS fix.
LiveMapAsset taggedAsset(const QString& id, std::optional<GeoPoint> tag, bool gps = false)
{
    Json data{{"name", "Asset " + id.toStdString()}, {"reference", "R" + id.toStdString()}};
    if (gps)
        data["location"] = {{"latitude", -27.47}, {"longitude", 153.02}, {"receive_time", "2024-03-05T09:00:00Z"}};
    if (tag)
        data["bluetooth_beacons"] = Json::array({{{"id", 5},
                                                  {"asset_id", id.toStdString()},
                                                  {"name", "Tag"},
                                                  {"position",
                                                   {{"latitude", tag->latitude},
                                                    {"longitude", tag->longitude},
                                                    {"observed_at", "2024-03-05T09:00:00Z"}}}}});
    return LiveMapAsset::fromJson(id, data);
}

QVariantMap sightingAt(const QString& id, const QVariant& latitude)
{
    return {{"id", id}, {"latitude", latitude}, {"longitude", 153.0}};
}

} // namespace

class LiveMapDevicesTest : public QObject
{
    Q_OBJECT

private slots:
    // Assets at one tag point share a marker in the order they come; an asset with a GPS fix is
    // placed by its tag here too; an asset without a located tag has none.
    void tagMarkers()
    {
        const GeoPoint yard{-27.40, 153.00};
        const GeoPoint shed{-27.41, 153.01};
        const QList<BluetoothTagMarker> markers =
            bluetoothTagMarkers({taggedAsset("11", yard), taggedAsset("12", shed, true),
                                 taggedAsset("13", std::nullopt), taggedAsset("14", yard)},
                                QStringLiteral("14"));
        QCOMPARE(markers.size(), 2);
        QCOMPARE(markers[0].point, yard);
        QCOMPARE(markers[0].assetIds, (QStringList{"11", "14"}));
        QCOMPARE(markers[0].label, QStringLiteral("2 Bluetooth assets"));
        QVERIFY(markers[0].selected);
        QCOMPARE(markers[1].assetIds, QStringList{"12"});
        QCOMPARE(markers[1].label, QStringLiteral("Asset 12"));
        QVERIFY(!markers[1].selected);
    }

    // One asset's marker is titled by its name, or its reference when it has no name.
    void tagMarkerTitles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::newRow("named") << "Generator 4" << "Generator 4";
        QTest::newRow("no name") << "" << "R15";
    }

    void tagMarkerTitles()
    {
        QFETCH(QString, name);
        QFETCH(QString, title);
        Json data{{"name", name.toStdString()},
                  {"reference", "R15"},
                  {"bluetooth_beacons",
                   Json::array({{{"id", 5},
                                 {"asset_id", "15"},
                                 {"name", "Tag"},
                                 {"position", {{"latitude", -27.40}, {"longitude", 153.00}, {"observed_at", "2024-03-05T09:00:00Z"}}}}})}};
        const QList<BluetoothTagMarker> markers = bluetoothTagMarkers({LiveMapAsset::fromJson("15", data)}, std::nullopt);
        QCOMPARE(markers.size(), 1);
        QCOMPARE(markers[0].label, title);
    }

    void sightingsShown_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("showAll");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("all shown") << "" << true << QStringList{"s1", "s2"};
        QTest::newRow("all shown, one chosen") << "s2" << true << QStringList{"s1", "s2"};
        QTest::newRow("only the chosen one") << "s2" << false << QStringList{"s2"};
        QTest::newRow("none chosen, not all: nothing") << "" << false << QStringList{};
        QTest::newRow("a chosen id that is not among them") << "s9" << false << QStringList{};
    }

    void sightingsShown()
    {
        QFETCH(QString, chosen);
        QFETCH(bool, showAll);
        QFETCH(QStringList, shown);
        BluetoothSightingsMapLayer layer;
        layer.setProperty("sightings",
                          QVariantList{sightingAt("s1", -27.4), sightingAt("s2", -27.5), sightingAt("bad", 95.0),
                                       sightingAt("", -27.6)});
        layer.setProperty("chosenId", chosen);
        layer.setProperty("showAll", showAll);
        QStringList ids;
        for (const QVariant& entry : layer.shown())
            ids.append(entry.toMap().value("id").toString());
        QCOMPARE(ids, shown);
    }

    void tapsAndChoices()
    {
        BluetoothAssetMarkers markers;
        markers.setProperty("assets",
                            QVariantList{QVariantMap{{"assetId", "11"}, {"latitude", -27.4}, {"longitude", 153.0}},
                                         QVariantMap{{"assetId", "12"}, {"latitude", -27.4}, {"longitude", 153.0}},
                                         QVariantMap{{"assetId", "13"}, {"latitude", "x"}, {"longitude", 153.0}}});
        QCOMPARE(markers.markers().size(), 1);
        QSignalSpy tapped(&markers, &BluetoothAssetMarkers::tapped);
        markers.tap(1);
        markers.tap(-1);
        QCOMPARE(tapped.size(), 0);
        markers.tap(0);
        QCOMPARE(tapped.size(), 1);
        QCOMPARE(tapped.first().at(0).toStringList(), (QStringList{"11", "12"}));
        QCOMPARE(tapped.first().at(1).toDouble(), -27.4);

        BluetoothSightingsMapLayer layer;
        layer.setProperty("sightings", QVariantList{sightingAt("s1", -27.4)});
        QSignalSpy selected(&layer, &BluetoothSightingsMapLayer::selected);
        layer.choose("s9");
        layer.choose("s1");
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().at(0).toString(), QStringLiteral("s1"));
    }
};

} // namespace vantorel

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    vantorel::LiveMapDevicesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_live_map_devices.moc"
