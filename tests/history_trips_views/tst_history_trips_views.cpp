#include "live_map/history/history_trips_stops_panel.h"
#include "prestart/ui/prestart_theme.h"
#include "support/qml/qml_harness.h"

#include <QGuiApplication>
#include <QQuickImageProvider>
#include <QQuickItem>
#include <QTcpServer>
#include <QTest>

#include <atomic>

void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_LiveMapHistoryTrips();

namespace vantorel::testing {

namespace {

/// Counts the images asked of it. Markup loads such images while the text is laid out, so once
/// a frame is drawn every image the text would ever ask for has been asked for.
class ImageProbe final : public QQuickImageProvider
{
public:
    ImageProbe()
        : QQuickImageProvider(QQuickImageProvider::Image)
    { }

    QImage requestImage(const QString&, QSize* size, const QSize&) override
    {
        ++requests;
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        if (size)
            *size = image.size();
        return image;
    }

    std::atomic<int> requests = 0;
};

const QDateTime base = QDateTime::fromString(QStringLiteral("2024-05-01T10:00:00Z"), Qt::ISODate);

std::string at(int minutes)
{
    return base.addSecs(minutes * 60).toString(Qt::ISODate).toStdString();
}

/// One record a minute; "." moves 500 m east, "s" stays put.
AssetHistory history(const QString& layout)
{
    Json features = Json::array();
    double east = 0;
    for (qsizetype i = 0; i < layout.size(); ++i) {
        if (i > 0 && layout.at(i) == u'.')
            east += 500;
        features.push_back({{"type", "Feature"},
                            {"properties", {{"record_time", at(int(i))}, {"ignition_input_status", true}}},
                            {"geometry", {{"type", "Point"}, {"coordinates", {153.0 + east / 98600.0, -27.5}}}}});
    }
    return AssetHistory::fromJson(
        Json{{"data", {{"device_records_geojson", {{"type", "FeatureCollection"}, {"features", features}}}}}});
}

std::shared_ptr<const HistoryTripsStopsReport> report(const std::string& startAddress)
{
    const Json trips{{"state", "ready"},
                     {"truncated", false},
                     {"items",
                      {{{"type", "ignition"}, {"start", at(0)}, {"end", at(10)}, {"distance_km", 12.4},
                        {"start_address", startAddress}, {"end_address", "Yard 2, Rocklea"}},
                       {{"type", "movement"}, {"start", at(12)}, {"end", at(20)}, {"end_lat", -27.4},
                        {"end_lon", 153.2}}}}};
    return std::make_shared<const HistoryTripsStopsReport>(history(QStringLiteral("...sssss.......sssss.")), &trips);
}

const QByteArray view("import QtQuick\nimport Vantorel.Theme\nimport Vantorel.LiveMapHistoryTrips\n"
                      "Rectangle { id: root; color: VN.surface; property var panelState\n"
                      "HistoryTripsStopsPanel { anchors.fill: parent; panelState: root.panelState } }");

} // namespace

class HistoryTripsViewsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_LiveMapHistoryTrips();
    }

    void cleanup() { platformTheme().set(std::nullopt); }

    void layouts_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("screenshot");

        QTest::newRow("table") << 1000 << "light" << "history-trips-stops-table";
        QTest::newRow("cards") << 420 << "light" << "history-trips-stops-cards";
    }

    void layouts()
    {
        QFETCH(int, width);
        QFETCH(QString, theme);
        platformTheme().set(theme == QLatin1String("light") ? VNTheme::light : VNTheme::dark);
        HistoryTripsStopsPanelState state;
        state.setZone(QTimeZone("Australia/Brisbane"));
        state.setReport(report("Depot, 1 Main St"));
        QmlHarness harness(QSize(width, 760));
        QVERIFY(harness.loadInline(view, {{"panelState", QVariant::fromValue<QObject*>(&state)}}));
        QVERIFY(harness.waitForFrame());
        QCOMPARE(state.wide(), width >= 760);
        QCOMPARE(harness.findInWindow("history-trips-stops-table-header") != nullptr, state.wide());
        QVERIFY(harness.findInWindow("history-trips-stops-day-2024-05-01"));
        QVERIFY(harness.findInWindow("history-trips-stops-card-trip-2024-05-01T10:00:00.000Z"));
        for (const char* chip : {"history-trips-stops-only", "history-trips-stops-km", "history-trips-stops-mi"})
            QVERIFY2(harness.findInWindow(chip) && harness.findInWindow(chip)->isVisible(), chip);
        QFETCH(QString, screenshot);
        harness.saveScreenshot(screenshot);
    }

    void chipsAndCardsReachTheState()
    {
        HistoryTripsStopsPanelState state;
        state.setReport(report("Depot"));
        state.setLookups(true, 1);
        QList<bool> stopsOnly;
        QList<bool> units;
        QStringList asked;
        state.setCallbacks({[&](bool on) { stopsOnly.append(on); }, [&](bool km) { units.append(km); }, {},
                            [&](const AssetActivityLocation& place) { asked.append(historyTripsStopsLocationKey(place)); }});
        QmlHarness harness(QSize(420, 760));
        QVERIFY(harness.loadInline(view, {{"panelState", QVariant::fromValue<QObject*>(&state)}}));
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.tap("history-trips-stops-only"));
        QVERIFY(harness.tap("history-trips-stops-mi"));
        QCOMPARE(stopsOnly, QList<bool>{true});
        QCOMPARE(units, QList<bool>{false});
        // A closed card asks for nothing; opening the stop's card asks for its place once.
        QVERIFY(harness.waitForFrame());
        QVERIFY(asked.isEmpty());
        const QString stop = QStringLiteral("history-trips-stops-card-stop-2024-05-01T10:02:00.000Z");
        QVERIFY(harness.tap(stop + "-toggle"));
        QTRY_COMPARE(asked.size(), 1);
        QVERIFY(harness.findInWindow(stop + "-locations"));
        QVERIFY(harness.findInWindow(stop + "-show")->isVisible());
    }

    void addressesShowAsPlainText()
    {
        // A platform address holding an image tag: shown as its characters, never fetched.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        int connections = 0;
        connect(&server, &QTcpServer::newConnection, this, [&] {
            ++connections;
            delete server.nextPendingConnection();
        });
        const std::string address = "<img src=\"image://probe/a.png\"><img src=\"http://127.0.0.1:"
            + std::to_string(server.serverPort()) + "/a.png\">";
        HistoryTripsStopsPanelState state;
        state.setReport(report(address));
        state.setAvailableWidth(1000);
        QmlHarness harness(QSize(1000, 760));
        auto* probe = new ImageProbe;
        harness.engine().addImageProvider(QStringLiteral("probe"), probe);
        QVERIFY(harness.loadInline(view, {{"panelState", QVariant::fromValue<QObject*>(&state)}}));
        QVERIFY(harness.waitForFrame());
        QQuickItem* row = harness.findInWindow("history-trips-stops-card-trip-2024-05-01T10:00:00.000Z");
        QVERIFY(row);
        bool shownLiterally = false;
        const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (item->property("text").toString().contains(QString::fromStdString(address)))
                shownLiterally = item->property("textFormat").toInt() == 0 /* Text.PlainText */;
            for (QQuickItem* child : item->childItems())
                walk(child);
        };
        walk(row);
        QVERIFY(shownLiterally);
        QVERIFY(harness.waitForFrame());
        QCOMPARE(probe->requests.load(), 0);
        QCOMPARE(connections, 0);
    }
};

} // namespace vantorel::testing

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    vantorel::testing::HistoryTripsViewsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_history_trips_views.moc"
