#pragma once

#include "core/json.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace vantorel {

/// What a native map tab shows: one asset, an asset selection, a client's site, or the live
/// map; the saved map view travels as its JSON document. Equality is by JSON text.
class NativeMapTabRequest
{
public:
    std::optional<QString> assetId;
    std::optional<QString> clientId;
    std::optional<QString> siteId;
    std::optional<QString> assetLabel;
    std::optional<QStringList> assetIds;
    std::optional<Json> view;

    /// Throws WorkspaceFormatException.
    static NativeMapTabRequest fromJson(const Json& json);
    Json toJson() const;
    /// The JSON text, keys in their fixed order (the comparison key of map tabs).
    QString jsonText() const;
    /// No asset, no asset list and no site.
    bool isPlainLiveMap() const { return !assetId && !assetIds && !siteId; }
    /// Nothing at all is set.
    bool isEmpty() const;

    friend bool operator==(const NativeMapTabRequest& a, const NativeMapTabRequest& b)
    {
        return a.jsonText() == b.jsonText();
    }
};

/// The analysis panels of the history screen, in menu order.
enum class HistoryPanelType {
    AssetDetails,
    Gauges,
    UsageGraph,
    Trips,
    TripsAndStops,
    DriverBehaviour,
    Speeding,
    DataList,
    CanbusLogs,
    DataPoint
};
/// The panel's name as tab requests store it ("assetDetails", "gauges", ...).
QString historyPanelName(HistoryPanelType panel);
/// The panel of that exact name, or none.
std::optional<HistoryPanelType> historyPanelFromName(const QString& name);

/// One asset's history on one day.
class NativeHistoryTabRequest
{
public:
    using Window = std::pair<QDateTime, QDateTime>;

    /// The settings a history tab opens with besides its asset and day.
    struct Options
    {
        bool bluetoothHistory = false;
        bool darkMap = false;
        std::optional<QDateTime> initialCursor;
        HistoryPanelType initialPanel = HistoryPanelType::Gauges;
        std::optional<Window> initialWindow;
        std::optional<QString> mapboxStyle;
        QString provider = QStringLiteral("mapbox");
        bool satellite = false;
    };

    /// Throws std::invalid_argument ("Invalid native history tab request.") on bad values.
    NativeHistoryTabRequest(QString assetId, QString assetLabel, std::optional<QString> clientId, QDate day,
                            QString provider = QStringLiteral("mapbox"));
    /// The same with every setting; also refuses a cursor outside 2000..2200, a cursor on
    /// another local day than `day` without a window, and a cursor outside the window.
    NativeHistoryTabRequest(QString assetId, QString assetLabel, std::optional<QString> clientId, QDate day,
                            const Options& options);

    bool bluetoothHistory = false;
    std::optional<QDateTime> initialCursor;
    bool satellite = false;
    std::optional<QString> mapboxStyle;
    bool darkMap = false;
    std::optional<std::pair<QDateTime, QDateTime>> initialWindow;
    QString initialPanel = QStringLiteral("gauges");

    const QString& assetId() const { return m_assetId; }
    const QString& assetLabel() const { return m_assetLabel; }
    const std::optional<QString>& clientId() const { return m_clientId; }
    QDate day() const { return m_day; }
    const QString& provider() const { return m_provider; }

    /// The panel named by initialPanel, Gauges when it names none.
    HistoryPanelType initialPanelType() const;
    /// The same request on `window`: the day becomes the window's start date and the cursor is
    /// kept only when it lies within the window.
    NativeHistoryTabRequest withWindow(const Window& window) const;
    /// The same request opening on `panel`.
    NativeHistoryTabRequest withPanel(HistoryPanelType panel) const;
    Options options() const;

    /// "<label> · d/m/yyyy".
    QString title() const;
    static NativeHistoryTabRequest fromJson(const Json& json);
    Json toJson() const;

private:
    void check() const;

    QString m_assetId;
    QString m_assetLabel;
    std::optional<QString> m_clientId;
    QDate m_day;
    QString m_provider;
};

/// The answers of one completed pre-start.
class NativePrestartTabRequest
{
public:
    /// Throws WorkspaceFormatException on bad values.
    NativePrestartTabRequest(QString prestartId, QString assetId, QString assetLabel,
                             std::optional<QString> clientId = std::nullopt);

    const QString& prestartId() const { return m_prestartId; }
    const QString& assetId() const { return m_assetId; }
    const QString& assetLabel() const { return m_assetLabel; }
    const std::optional<QString>& clientId() const { return m_clientId; }

    /// "Pre-start #<id> · <label>".
    QString title() const;
    static NativePrestartTabRequest fromJson(const Json& json);
    Json toJson() const;

private:
    QString m_prestartId;
    QString m_assetId;
    QString m_assetLabel;
    std::optional<QString> m_clientId;
};

/// The identifier rule of tab requests: "^[1-9]\d{0,9}$" and at most 2147483647.
bool isTabRequestId(const QString& text);

/// An optional identifier member of a tab request: none when absent or null; throws
/// WorkspaceFormatException with `message` when it is not one.
std::optional<QString> optionalTabRequestId(const Json& object, const char* key, const char* message);

} // namespace vantorel
