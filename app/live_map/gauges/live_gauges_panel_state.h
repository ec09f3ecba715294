#pragma once

#include "core/json.h"
#include "core/keyed_list_model.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/gauges/gauge_editor_state.h"
#include "live_map/gauges/gauge_layout.h"
#include "live_map/gauges/gauge_reading_item.h"
#include "live_map/gauges/gauge_status.h"
#include "live_map/gauges/live_gauge_state.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

class Clock;
class GaugeDetailsSheetState;
class LiveMapApi;
class LiveMapSocket;
class Timer;

/// One tile of the panel for a view's Repeater, keyed by its gauge: a live message changes a
/// tile's reading in place, so its delegate is kept and not built again.
struct GaugeTileRow
{
    Q_GADGET
    Q_PROPERTY(QString gaugeKey MEMBER gaugeKey)
    Q_PROPERTY(QObject* reading MEMBER reading)

public:
    QString gaugeKey;
    /// A GaugeReadingItem of the panel.
    QObject* reading = nullptr;

    const QString& key() const { return gaugeKey; }
    bool operator==(const GaugeTileRow&) const = default;
};

using GaugeTileModel = KeyedListModel<GaugeTileRow>;

/// One line of the compact cells, keyed by the gauges on it, so a message that leaves the
/// pairing alone keeps the line and its cells.
struct GaugeCompactLine
{
    Q_GADGET
    Q_PROPERTY(QString lineKey MEMBER lineKey)
    Q_PROPERTY(QObject* first MEMBER first)
    Q_PROPERTY(QObject* second MEMBER second)
    Q_PROPERTY(bool full MEMBER full)

public:
    QString lineKey;
    /// GaugeReadingItems of the panel; `second` is null on a line with one reading.
    QObject* first = nullptr;
    QObject* second = nullptr;
    bool full = false;

    const QString& key() const { return lineKey; }
    bool operator==(const GaugeCompactLine&) const = default;
};

using GaugeCompactLineModel = KeyedListModel<GaugeCompactLine>;

/// How a host shows the live gauges panel.
struct LiveGaugesPanelOptions
{
    /// The most tiles in one line.
    int maxColumns = 3;
    /// Every visible reading becomes a tile; no compact cells.
    bool allTiles = false;
    /// Tinted tiles, dials for dial gauges.
    bool tinted = false;
    bool compactTiles = false;
    /// A labelled "Customise gauges" button instead of an icon button.
    bool labelledCustomise = false;
    /// The editor opens as a dialog instead of a page.
    bool editorDialog = false;
    /// The panel's identity is this followed by the asset id.
    QString keyPrefix = QStringLiteral("live-gauges-");
};

/// The live gauges of one asset: its LiveGaugeState filled from the asset record, the live CAN
/// feed and the last day of CAN history, its gauge layout, and what the panel shows of them.
///
/// A host (the live map's asset details with key "live-gauges-" + id, 3 columns and the
/// switches off; asset control with "asset-control-gauges-" + id, 8 columns and the switches
/// on) makes one, hands it the workspace's LiveMapApi and the asset with setAsset() whenever the
/// asset's live data changes, and tells it when it is placed (place()), whether its screen area
/// is active (setScreenActive: off while a page covers it or its tab is hidden) and whether the
/// app is in the foreground (setAppResumed). Losing the window focus is not a pause. Loading,
/// the feed and the 15-second redraw run only while placed, on screen and resumed.
///
/// The QML component LiveGaugesPanel.qml takes one as its `state` and draws: status (the status
/// row's texts), tiles and compactReadings (readings as maps, see readingMap()), the retry
/// lines (layoutError, connectionMessage, historyError), emptyText and historyText. It calls
/// customise(), which hands out the editor with editorOpened(); the host shows it and calls
/// editorClosed().
class LiveGaugesPanelState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString key READ key NOTIFY changed)
    Q_PROPERTY(int maxColumns READ maxColumns CONSTANT)
    Q_PROPERTY(bool tinted READ tinted CONSTANT)
    Q_PROPERTY(bool compactTiles READ compactTiles CONSTANT)
    Q_PROPERTY(bool labelledCustomise READ labelledCustomise CONSTANT)
    Q_PROPERTY(bool editorDialog READ editorDialog CONSTANT)
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(bool connected READ connected NOTIFY changed)
    Q_PROPERTY(bool connecting READ connecting NOTIFY changed)
    Q_PROPERTY(QVariantMap status READ status NOTIFY statusChanged)
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)
    Q_PROPERTY(QObject* tileRows READ tileRows CONSTANT)
    Q_PROPERTY(QVariantList compactReadings READ compactReadings NOTIFY changed)
    Q_PROPERTY(QObject* compactLines READ compactLines CONSTANT)
    Q_PROPERTY(QString layoutError READ layoutError NOTIFY changed)
    Q_PROPERTY(QString connectionMessage READ connectionMessage NOTIFY changed)
    Q_PROPERTY(QString historyError READ historyError NOTIFY changed)
    Q_PROPERTY(bool historyLoading READ historyLoading NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(QString historyText READ historyText NOTIFY changed)
    Q_PROPERTY(bool canCustomise READ canCustomise NOTIFY changed)
    Q_PROPERTY(bool canLoadOlder READ canLoadOlder NOTIFY changed)
    Q_PROPERTY(qint64 now READ nowMs NOTIFY changed)
    Q_PROPERTY(QObject* tileDetails READ tileDetails CONSTANT)
    Q_PROPERTY(QObject* compactDetails READ compactDetails CONSTANT)

public:
    LiveGaugesPanelState(Clock& clock, LiveGaugesPanelOptions options, QObject* parent = nullptr);
    ~LiveGaugesPanelState() override;

    /// A new configuration: the same asset and client through the same client merges the
    /// record; anything else starts over. `api` is not owned and must outlive its use here.
    void setAsset(LiveMapApi* api, const LiveMapAsset& asset);
    /// The host placed the panel.
    Q_INVOKABLE void place();
    Q_INVOKABLE void setScreenActive(bool active);
    Q_INVOKABLE void setAppResumed(bool resumed);
    /// The host removed the panel: everything stops.
    Q_INVOKABLE void remove();

    Q_INVOKABLE void retryLayout();
    Q_INVOKABLE void retryConnection();
    Q_INVOKABLE void retryHistory();
    Q_INVOKABLE void loadOlderHistory();
    /// Opens the editor once a layout has loaded; a second call while it is open does nothing.
    Q_INVOKABLE void customise();
    /// The host closed the editor it was handed.
    Q_INVOKABLE void editorClosed();

    QString key() const;
    int maxColumns() const { return m_options.maxColumns; }
    bool tinted() const { return m_options.tinted; }
    bool compactTiles() const { return m_options.compactTiles; }
    bool labelledCustomise() const { return m_options.labelledCustomise; }
    bool editorDialog() const { return m_options.editorDialog; }
    bool active() const { return m_appResumed && m_screenActive && m_placed && !m_removed; }
    bool connected() const { return m_connected; }
    bool connecting() const { return m_connecting; }
    QString layoutError() const { return m_layoutError; }
    QString connectionMessage() const { return m_connectionMessage; }
    QString historyError() const { return m_historyError; }
    bool historyLoading() const { return m_historyLoading; }
    bool canCustomise() const { return m_document.has_value() && !m_customising; }
    bool canLoadOlder() const { return active() && !m_historyLoading; }
    qint64 nowMs() const;

    const LiveGaugeState& gauges() const { return m_state; }
    const std::optional<GaugeLayoutDocument>& document() const { return m_document; }
    /// The earliest start of the CAN history loaded so far, in microseconds since the epoch.
    std::optional<qint64> historyFromUs() const { return m_historyFrom; }
    int reconnectAttempts() const { return m_reconnectAttempts; }
    bool reconnectPending() const;
    GaugeEditorState* editor() const { return m_editor; }

    /// What is drawn, worked out at the current time.
    struct Drawing
    {
        qint64 nowMs = 0;
        QList<GaugeValue> visible;
        QList<GaugeValue> tiles;
        QList<GaugeValue> compact;
        GaugeStatusDetails status;
        QString emptyText;
        QString historyText;
    };
    /// Worked out once per redraw, so the views' reads between two redraws agree.
    const Drawing& drawing() const;

    QVariantMap status() const;
    QVariantList tiles() const;
    /// tiles() as rows that follow every redraw.
    GaugeTileModel* tileModel() const { return m_tileRows; }
    QObject* tileRows() const;
    QVariantList compactReadings() const;
    QString emptyText() const { return drawing().emptyText; }
    QString historyText() const { return drawing().historyText; }

    /// A reading for the views: "key", "label", "shortLabel", "display", "unit", "withUnit",
    /// "icon", "iconStyle", "warning", "muted", "usable", "held", "stale", "fault", "states",
    /// "source", "age", "size", "dial", "min", "max", "fraction", and the tiles' own texts
    /// "tileDisplay", "tileWithUnit", "footer", "statesTooltip", "tileDescription".
    QVariantMap readingMap(const GaugeValue& value, qint64 nowMs) const;
    /// The compact panel's lines for `width` at `textScale`: each {"cells": [indices into
    /// compactReadings], "full"}.
    Q_INVOKABLE QVariantList compactRows(double width, double textScale) const;
    /// compactRows() as rows that follow every redraw, laid out for the width the view last
    /// reported with setCompactWidth().
    GaugeCompactLineModel* compactLineModel() const { return m_compactLines; }
    QObject* compactLines() const;
    Q_INVOKABLE void setCompactWidth(double width, double textScale);

    /// The open details of a tile, and of a compact cell.
    GaugeDetailsSheetState* tileDetailsState() const { return m_tileDetails; }
    GaugeDetailsSheetState* compactDetailsState() const { return m_compactDetails; }
    QObject* tileDetails() const;
    QObject* compactDetails() const;

    /// Live messages are drawn at the view's next frame, once however many came before it:
    /// `requestFrame` asks `driver` (a view item) for a frame and answers false when none will
    /// come; the driver calls drawFrame() in that frame. Without a driver, or once it is gone,
    /// the redraw waits only for the messages already in the event loop.
    void setFrameDriver(QObject* driver, std::function<bool()> requestFrame);
    /// `driver` goes: a redraw that waits for its frame comes from the event loop. Another
    /// driver set since is kept.
    void dropFrameDriver(QObject* driver);
    /// The frame a driver asked for: the redraw that waits for it, if one does.
    void drawFrame();

    static bool isCompactGauge(const GaugeValue& value);
    static QList<GaugeValue> compactOrder(const QList<GaugeValue>& readings);

signals:
    void changed();
    /// The status row's texts changed; a message that leaves them alone does not signal.
    void statusChanged();
    /// The editor to show; the panel owns it until editorClosed().
    void editorOpened(GaugeEditorState* editor);

private:
    void startSelection();
    void resumeSelection();
    void pauseSelection();
    void startStream();
    void stopStream();
    QCoro::Task<> connectFeed(int generation);
    void connectionEnded(int generation, const std::exception_ptr& error);
    QCoro::Task<> loadLayout();
    QCoro::Task<> loadCanHistory(bool older);
    void dropSocket();
    void redraw();
    /// A redraw once the messages already waiting are merged: a burst of live messages costs
    /// the views one redraw, not one each.
    void redrawSoon();
    void postRedraw();
    Drawing draw() const;
    GaugeReadingItem* itemFor(const GaugeValue& value, qint64 nowMs);
    void updateCompactLines();

    Clock& m_clock;
    LiveGaugesPanelOptions m_options;
    QPointer<LiveMapApi> m_api;
    std::optional<LiveMapAsset> m_asset;
    LiveGaugeState m_state;
    std::optional<GaugeLayoutDocument> m_document;
    std::unique_ptr<LiveMapSocket> m_socket;
    Timer* m_redrawTimer = nullptr;
    Timer* m_reconnectTimer = nullptr;
    QString m_layoutError;
    QString m_connectionMessage;
    QString m_historyError;
    bool m_connecting = true;
    bool m_connected = false;
    bool m_appResumed = true;
    bool m_screenActive = false;
    bool m_placed = false;
    bool m_removed = false;
    bool m_historyLoading = false;
    bool m_historyOlder = false;
    bool m_customising = false;
    bool m_redrawPosted = false;
    QPointer<QObject> m_frameDriver;
    std::function<bool()> m_requestFrame;
    int m_streamGeneration = 0;
    int m_reconnectAttempts = 0;
    int m_layoutGeneration = 0;
    int m_historyGeneration = 0;
    // Counts the states made for other assets, so a merge left half way knows its own.
    int m_stateEpoch = 0;
    // Microseconds since the epoch.
    std::optional<qint64> m_historyFrom;
    QPointer<GaugeEditorState> m_editor;
    mutable std::optional<Drawing> m_drawn;
    GaugeDetailsSheetState* m_tileDetails = nullptr;
    GaugeDetailsSheetState* m_compactDetails = nullptr;
    GaugeTileModel* m_tileRows = nullptr;
    GaugeCompactLineModel* m_compactLines = nullptr;
    // The drawn readings by key, each kept while its gauge is drawn.
    QHash<QString, GaugeReadingItem*> m_items;
    double m_compactWidth = 0;
    double m_compactTextScale = 1;
    QVariantMap m_statusShown;
};

} // namespace vantorel
