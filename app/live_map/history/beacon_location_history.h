#pragma once

#include "core/generation.h"
#include "core/json.h"
#include "live_map/canvas/map_view.h"
#include "live_map/client/asset_history_window.h"
#include "live_map/client/tagged_tool.h"
#include "live_map/history/history_date_controls.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimeZone>
#include <QVariantList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <utility>

namespace vantorel {

class LiveMapApi;
class PostFrameCallbacks;

/// One time a reader heard the tag; the place only when the reader had a fix.
struct BeaconHistorySighting
{
    QString id;
    QString readerName;
    std::optional<int> rssiDbm;
    QDateTime observedAt; // UTC
    std::optional<GeoPoint> position;
};

/// One page of "/map-view/beacon-history/".
struct BeaconSightingPage
{
    QList<BeaconHistorySighting> sightings;
    std::optional<QString> nextCursor;
};

/// Reads a page strictly; throws LiveMapFormatError for a reply of another shape, a sighting
/// without a reader name or a readable time, and a next cursor that is empty or repeats
/// `sentCursor` (a platform that would page forever).
BeaconSightingPage readBeaconSightingPage(const Json& reply, const std::optional<QString>& sentCursor);

/// The query of one page: "start" and "end" in UTC, the end one millisecond past the window's
/// last so a day runs midnight to midnight.
QList<std::pair<QString, QString>> beaconHistoryQuery(const QString& assetId, const AssetHistoryWindow& window,
                                                      const std::optional<QString>& cursor);

/// The window's first day, and " – " and its last day when they differ, in compact dates.
QString beaconHistoryRangeLabel(const AssetHistoryWindow& window, const QTimeZone& zone);

/// What the tag history is opened with; the callbacks may be empty.
struct BeaconLocationHistory
{
    /// The platform client; not owned, outlives the view.
    LiveMapApi* api = nullptr;
    QString assetId;
    /// The asset's name, else its reference.
    QString title;
    /// The screen's client, else the asset's own "client_id".
    std::optional<QString> clientId;
    std::optional<AssetHistoryWindow> initialWindow;
    std::optional<QDate> initialDay;
    bool satellite = false;
    bool darkMap = false;
    /// The Mapbox style chosen, else by satellite and theme.
    QString mapboxStyle;

    std::function<void()> onSessionExpired;
    std::function<void()> onBack;
    std::function<void(const AssetHistoryWindow&)> onWindowChanged;
};

/// The sightings of a tag-only asset over a date range, page by page, on a map and as a list.
/// Every page and range change runs under a generation, so a late reply of an older load never
/// lands; sightings already held stay shown when a page fails.
class BeaconLocationHistoryState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool backShown READ backShown CONSTANT)
    Q_PROPERTY(bool satellite READ satellite CONSTANT)
    Q_PROPERTY(bool darkMap READ darkMap CONSTANT)
    Q_PROPERTY(QString mapboxStyle READ mapboxStyle CONSTANT)
    Q_PROPERTY(QString rangeLabel READ rangeLabel NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool emptyShown READ emptyShown NOTIFY changed)
    /// {id, title, subtitle, signal, selected} in the order first seen.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool loadMoreShown READ loadMoreShown NOTIFY changed)
    /// {id, latitude, longitude, selected, tooltip}, drawn in this order: the first seen last, on top.
    Q_PROPERTY(QVariantList markers READ markers NOTIFY changed)
    Q_PROPERTY(bool selectionShown READ selectionShown NOTIFY changed)
    Q_PROPERTY(QString selectionTitle READ selectionTitle NOTIFY changed)
    Q_PROPERTY(QString selectionText READ selectionText NOTIFY changed)
    Q_PROPERTY(bool tilesFailed READ tilesFailed NOTIFY changed)
    Q_PROPERTY(vantorel::HistoryDayPicker* dayPicker READ dayPicker CONSTANT)
    Q_PROPERTY(vantorel::MapView* map READ map WRITE setMap NOTIFY mapChanged)

public:
    static constexpr auto failedText = "Could not load Bluetooth sightings.";
    static constexpr auto invalidPageText = "Invalid sighting page.";
    static constexpr double pinZoom = 16;
    static constexpr double fitMargin = 32;
    /// From this width the list sits left of the map; below it the map is above the list.
    static constexpr double wideWidth = 780;
    static constexpr double listWidth = 340;
    static const QDate firstPickableDay;
    static const QDate lastPickableDay;

    /// `frames`: after-frame work (the fit after a first page, failure notices); none runs it
    /// from the event loop. Not owned.
    BeaconLocationHistoryState(BeaconLocationHistory settings, PostFrameCallbacks* frames,
                               QTimeZone zone = QTimeZone::systemTimeZone(), QObject* parent = nullptr);
    ~BeaconLocationHistoryState() override;

    /// The first load; later calls do nothing.
    void start();
    /// Late results are dropped from now on.
    void close();

    QString title() const { return m_settings.title; }
    bool backShown() const { return bool(m_settings.onBack); }
    bool satellite() const { return m_settings.satellite; }
    bool darkMap() const { return m_settings.darkMap; }
    QString mapboxStyle() const { return m_settings.mapboxStyle; }
    const AssetHistoryWindow& window() const { return m_window; }
    QString rangeLabel() const;
    bool loading() const { return m_loading; }
    QString error() const { return m_error.value_or(QString()); }
    bool emptyShown() const { return m_sightings.isEmpty() && !m_loading && !m_error; }
    QVariantList rows() const;
    bool loadMoreShown() const { return m_nextCursor.has_value(); }
    QVariantList markers() const;
    bool selectionShown() const { return selectedSighting() != nullptr; }
    QString selectionTitle() const;
    QString selectionText() const;
    bool tilesFailed() const { return m_tilesFailed; }
    const QList<BeaconHistorySighting>& sightings() const { return m_sightings; }
    std::optional<QString> selectedId() const { return m_selected; }
    std::optional<QString> nextCursor() const { return m_nextCursor; }
    HistoryDayPicker* dayPicker() { return &m_dayPicker; }
    MapView* map() const { return m_map; }
    void setMap(MapView* map);

    Q_INVOKABLE static bool wideLayout(double width) { return width >= wideWidth; }

    Q_INVOKABLE void back();
    /// The error button: again from scratch when nothing is held, else the page that failed.
    Q_INVOKABLE void retry();
    Q_INVOKABLE void loadMore();
    Q_INVOKABLE void select(const QString& id);
    Q_INVOKABLE void clearSelection();
    /// The date-range button: the first day, then the last.
    Q_INVOKABLE void pickRange();
    /// A chosen range, first and last local days; a reversed or out-of-bounds one is refused.
    bool chooseRange(QDate first, QDate last);
    /// The tile layer's failure report: one notice, after the frame.
    Q_INVOKABLE void reportTileError();

signals:
    void changed();
    void mapChanged();

private:
    void load(bool fromScratch);
    QCoro::Task<> fetch(Generation::Token token, std::optional<QString> cursor, bool fromScratch);
    void fit();
    void afterFrame(std::function<void()> callback);
    const BeaconHistorySighting* selectedSighting() const;
    QString dateAndTime(const QDateTime& utc) const;

    BeaconLocationHistory m_settings;
    QPointer<PostFrameCallbacks> m_frames;
    QTimeZone m_zone;
    QList<BeaconHistorySighting> m_sightings; // in the order first seen
    AssetHistoryWindow m_window;
    std::optional<QString> m_nextCursor;
    std::optional<QString> m_error;
    std::optional<QString> m_selected;
    bool m_loading = false;
    bool m_started = false;
    bool m_open = true;
    bool m_tilesFailed = false;
    Generation m_generation;
    HistoryDayPicker m_dayPicker;
    QPointer<MapView> m_map;
    QMetaObject::Connection m_mapReady;
};

} // namespace vantorel
