#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

#include <optional>

namespace vantorel {

/// A latitude and longitude in degrees.
struct GeoPoint
{
    double latitude = 0;
    double longitude = 0;
    bool operator==(const GeoPoint&) const = default;
};

/// One receiver that saw a Bluetooth tag: its name, when it saw the tag and how strongly.
class ToolReader
{
public:
    explicit ToolReader(const Json& map);

    const QString& assetId() const { return m_assetId; }
    /// "name", else "reader_name", else "Unknown receiver".
    const QString& name() const { return m_name; }
    std::optional<qint64> observedAtMs() const { return m_observedAtMs; }
    /// "rssi_dbm" as a whole number of dBm.
    std::optional<int> rssiDbm() const { return m_rssiDbm; }

private:
    QString m_assetId;
    QString m_name;
    std::optional<qint64> m_observedAtMs;
    std::optional<int> m_rssiDbm;
};

/// A Bluetooth tag of an asset as the platform lists it: name, the readers that saw it, and
/// its last known position with the time it was seen there.
class TaggedTool
{
public:
    explicit TaggedTool(Json map);

    const Json& data() const { return m_data; }
    const QString& id() const { return m_id; }
    const QString& name() const { return m_name; }
    const QList<ToolReader>& readers() const { return m_readers; }
    /// "position" when its latitude and longitude are finite numbers within range.
    std::optional<GeoPoint> position() const { return m_position; }
    /// "position"."observed_at".
    std::optional<qint64> positionObservedAtMs() const { return m_positionObservedAtMs; }

private:
    Json m_data;
    QString m_id;
    QString m_name;
    QList<ToolReader> m_readers;
    std::optional<GeoPoint> m_position;
    std::optional<qint64> m_positionObservedAtMs;
};

} // namespace vantorel
