/*
 * Checks the plain data behind the map's legend, its zoom steps, the floating control strip and
 * the basemap picker, without creating a widget. The tests fill an input struct or a basemap
 * choice, call one free function and compare the rows, chips, buttons or rectangle it returns.
 * Most comparisons are on whole lists of texts, so a missing, extra or reordered item fails as
 * surely as a wrong one. Settings a test leaves alone keep their defaults, and several
 * expectations depend on those.
 */
#include "live_map/controls/map_controls_bar.h"
#include "live_map/controls/map_legend.h"
#include "live_map/screen/live_map_layout.h"

#include <QTest>

#include <memory>

using namespace vantorel;

namespace {

// Reduces rows to their text so that one QCOMPARE covers both content and order.
QStringList texts(const QList<MapLegendRow>& rows)
{
    QStringList out;
    for (const MapLegendRow& row : rows)
        out.append(row.text);
    return out;
}

// With selectedOnly the result is still a list, so two chips selected at once would show up as a
// failure instead of being hidden behind the first.
QStringList chipLabels(const QList<MapBasemapChip>& chips, bool selectedOnly = false)
{
    QStringList out;
    for (const MapBasemapChip& chip : chips)
        if (!selectedOnly || chip.selected)
            out.append(chip.label);
    return out;
}

} // namespace

class MapLegendControlsTest : public QObject
{
    Q_OBJECT

private slots:
    void statusRowsInDeclaredOrder()
    {
        // Out of order and with normal twice on purpose: the legend has to give one row per
        // status, in its own order of normal, active, serviceDue.
        const QList<LiveMapStatus> present{LiveMapStatus::serviceDue, LiveMapStatus::normal, LiveMapStatus::active,
                                           LiveMapStatus::normal};
        MapLayerSettings layers;
        // Clustering is on by default and would add a row of its own, as emptyView() shows.
        layers.clustering = false;
        const QList<MapLegendRow> rows = mapLegendRows(present, layers, false);
        QStringList expected;
        for (const LiveMapStatus s : {LiveMapStatus::normal, LiveMapStatus::active, LiveMapStatus::serviceDue})
            expected.append(LiveMapStatus(s).label());
        // Whether the note is expected is worked out from the colour keys, so the test holds
        // whichever of these statuses flash.
        bool flashing = false;
        for (const LiveMapStatus s : present)
            flashing = flashing || s.colourKey().endsWith("_flashing");
        if (flashing)
            expected.append("Flashing follows the asset’s reported status.");
        QCOMPARE(texts(rows), expected);
        QCOMPARE(rows.first().icon, LiveMapStatus(LiveMapStatus::normal).colourKey());
    }

    void flashingNote()
    {
        // Whichever statuses flash, the note follows them and no other.
        for (const LiveMapStatus& status : LiveMapStatus::all()) {
            MapLayerSettings layers;
            layers.clustering = false;
            const QList<MapLegendRow> rows = mapLegendRows({status}, layers, false);
            const bool flashes = status.colourKey().endsWith("_flashing");
            // One row for the status itself, plus the note when its colour key ends in
            // "_flashing".
            QCOMPARE(rows.size(), flashes ? 2 : 1);
            if (flashes)
                QCOMPARE(rows.last().kind, MapLegendRowKind::flashingNote);
        }
    }

    void overlays_data()
    {
        QTest::addColumn<bool>("favourites");
        QTest::addColumn<QStringList>("overlays");
        QTest::newRow("every overlay on")
            << false << QStringList{"arrows", "geofences", "sites", "deliveries", "clustering"};
        // All five switches are on in both rows; the favourites scope alone removes geofences,
        // sites and deliveries, while arrows and clustering remain.
        QTest::newRow("favourites scope drops the client layers") << true << QStringList{"arrows", "clustering"};
    }

    void overlays()
    {
        QFETCH(bool, favourites);
        QFETCH(QStringList, overlays);
        MapLayerSettings layers;
        layers.directionArrows = true;
        layers.showGeofences = true;
        layers.showSites = true;
        layers.showDeliveries = true;
        layers.clustering = true;
        const QList<MapLegendRow> rows = mapLegendRows({LiveMapStatus::normal}, layers, favourites);
        QStringList got;
        // The list also holds the row for the normal status, so rows of other kinds are skipped
        // before comparing.
        for (const MapLegendRow& row : rows)
            if (row.kind == MapLegendRowKind::overlay)
                got.append(row.overlay);
        QCOMPARE(got, overlays);
    }

    void emptyView()
    {
        // With no statuses the overlay rows still come first and the note about the empty view
        // goes last. The grouping row appears although only geofences are switched on here,
        // because clustering defaults to on.
        MapLayerSettings layers;
        layers.showGeofences = true;
        const QList<MapLegendRow> rows = mapLegendRows({}, layers, false);
        QCOMPARE(texts(rows),
                 QStringList({"Geofence boundary", "Grouped assets · ring shows status colours",
                              "No positioned assets in this view."}));
    }

    void zoomLimits_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("in");
        QTest::addColumn<double>("out");
        // A step is one zoom level, held between 1 and 19: 18.6 + 1 = 19.6 becomes 19, and 1.4 - 1
        // = 0.4 becomes 1.
        QTest::newRow("18.6 in reaches 19") << 18.6 << 19.0 << 17.6;
        QTest::newRow("at 19 stays") << 19.0 << 19.0 << 18.0;
        QTest::newRow("1.4 out reaches 1") << 1.4 << 2.4 << 1.0;
        QTest::newRow("at 1 stays") << 1.0 << 2.0 << 1.0;
    }

    void zoomLimits()
    {
        QFETCH(double, zoom);
        QFETCH(double, in);
        QFETCH(double, out);
        QCOMPARE(mapZoomedIn(zoom), in);
        QCOMPARE(mapZoomedOut(zoom), out);
    }

    void floatingControls_data()
    {
        QTest::addColumn<QRectF>("bounds");
        QTest::addColumn<QRectF>("free");
        QTest::addColumn<bool>("pin");
        QTest::addColumn<QRectF>("rect");
        // The strip is 48 high, starts at the top of the free area and ends at its right edge: 300
        // + 900 - 560 = 640.
        QTest::newRow("default width at the free area's right")
            << QRectF(0, 0, 1200, 800) << QRectF(300, 60, 900, 600) << false << QRectF(640, 60, 560, 48);
        QTest::newRow("a pin widens to 608")
            << QRectF(0, 0, 1200, 800) << QRectF(300, 60, 900, 600) << true << QRectF(592, 60, 608, 48);
        // The bounds limit the width, so the 608 asked for with a pin shrinks to 500 and the left
        // edge is 510 - 500 = 10.
        QTest::newRow("500 wide bounds take 500")
            << QRectF(10, 0, 500, 800) << QRectF(10, 20, 500, 600) << true << QRectF(10, 20, 500, 48);
        // A narrow free area does not shrink the strip. Aligned right it would start at 300 - 560
        // = -260, so it is moved to the left edge of the bounds and reaches past the free area.
        QTest::newRow("a narrow free area keeps inside the bounds")
            << QRectF(0, 0, 1200, 800) << QRectF(0, 100, 300, 300) << false << QRectF(0, 100, 560, 48);
    }

    void floatingControls()
    {
        QFETCH(QRectF, bounds);
        QFETCH(QRectF, free);
        QFETCH(bool, pin);
        QFETCH(QRectF, rect);
        QCOMPARE(mapFloatingControlsRect(bounds, free, pin), rect);
    }

    void controlButtons_data()
    {
        QTest::addColumn<bool>("sidebar");
        QTest::addColumn<bool>("pin");
        QTest::addColumn<QStringList>("tooltips");
        const QStringList base{"My location",
                               "Go to address or coordinates",
                               "Map layers",
                               "Measure distance or area",
                               "Fit visible assets",
                               "Zoom in",
                               "Zoom out"};
        QTest::newRow("narrow, no pin") << false << false << base;
        QStringList wide = base;
        wide.prepend("Focus map");
        QTest::newRow("sidebar adds Focus map") << true << false << wide;
        QStringList pinned = base;
        // Index 2 puts the button straight after "Go to address or coordinates".
        pinned.insert(2, "Remove temporary pin");
        QTest::newRow("a pin adds its remove button") << false << true << pinned;
    }

    void controlButtons()
    {
        QFETCH(bool, sidebar);
        QFETCH(bool, pin);
        QFETCH(QStringList, tooltips);
        MapControlsInputs in;
        in.usesSidebar = sidebar;
        in.placeShown = pin;
        QStringList got;
        for (const MapControlButton& b : mapControlButtons(in))
            got.append(b.tooltip);
        QCOMPARE(got, tooltips);
    }

    void controlButtonStates()
    {
        // The indices below count on the sidebar default, which puts the focus button at 0, and on
        // there being no pin: location is 1, layers 3, measuring 4 and fitting 5. A button added
        // before these shifts the checks.
        MapControlsInputs in;
        in.mapFocused = true;
        in.locating = true;
        in.layersPanelOpen = true;
        const QList<MapControlButton> buttons = mapControlButtons(in);
        QCOMPARE(buttons[0].tooltip, "Restore panels");
        QVERIFY(buttons[0].selected);
        QCOMPARE(buttons[1].tooltip, "Finding your location…");
        QVERIFY(buttons[1].busy);
        QVERIFY(!buttons[1].enabled);
        QVERIFY(buttons[3].selected);
        QVERIFY(!buttons[4].selected);
        // The visible text is separate from the tooltip, which for this button reads "Fit visible
        // assets".
        QCOMPARE(buttons[5].text, "Fit all");
    }

    void pickerProviders_data()
    {
        QTest::addColumn<bool>("google");
        QTest::addColumn<QStringList>("labels");
        // Here Google is left out entirely without a key, whereas the options menu keeps it as a
        // disabled entry.
        QTest::newRow("without a Google key only Mapbox") << false << QStringList{"Mapbox"};
        QTest::newRow("with a key") << true << QStringList{"Mapbox", "Google Maps"};
    }

    void pickerProviders()
    {
        QFETCH(bool, google);
        QFETCH(QStringList, labels);
        QCOMPARE(chipLabels(mapBasemapProviderChips({}, google)), labels);
        QCOMPARE(mapBasemapProviderChips({}, google).first().key, "map-layers-provider-mapbox");
    }

    void pickerViews()
    {
        // One choice is changed step by step, so the order matters. Imagery chosen after the
        // outdoors style leaves Satellite as the sole selected chip, which shows that the style no
        // longer counts.
        MapBasemapChoice basemap;
        QCOMPARE(chipLabels(mapBasemapViewChips(basemap)),
                 QStringList({"Default", "Satellite", "Light", "Dark", "Topo"}));
        QCOMPARE(chipLabels(mapBasemapViewChips(basemap), true), QStringList({"Default"}));
        basemap.chooseMapboxStyle("outdoors-v12");
        QCOMPARE(chipLabels(mapBasemapViewChips(basemap), true), QStringList({"Topo"}));
        QCOMPARE(mapBasemapViewChips(basemap).last().key, "map-layers-style-outdoors-v12");
        basemap.chooseImagery(true);
        QCOMPARE(chipLabels(mapBasemapViewChips(basemap), true), QStringList({"Satellite"}));
    }
};

namespace vantorel::testing {
// Lives in vantorel::testing although the test class is global, and hands the object out as a
// plain QObject for the runner.
std::unique_ptr<QObject> makeMapLegendControlsTest()
{
    return std::make_unique<MapLegendControlsTest>();
}
} // namespace vantorel::testing

#include "test_map_legend_controls.moc"
