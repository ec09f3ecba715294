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

/// One asset's history on one day.
class NativeHistoryTabRequest
{
public:
    /// Throws std::invalid_argument ("Invalid native history tab request.") on bad values.
    NativeHistoryTabRequest(QString assetId, QString assetLabel, std::optional<QString> clientId, QDate day,
                            QString provider = QStringLiteral("mapbox"));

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

    /// "<label> · d/m/yyyy".
    QString title() const;
    static NativeHistoryTabRequest fromJson(const Json& json);
    Json toJson() const;

private:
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
