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

    const QString& assetId() const { return assetId_; }
    /// "name", else "reader_name", else "Unknown receiver".
    const QString& name() const { return name_; }
    std::optional<qint64> observedAtMs() const { return observedAtMs_; }
    /// "rssi_dbm" as a whole number of dBm.
    std::optional<int> rssiDbm() const { return rssiDbm_; }

private:
    QString assetId_;
    QString name_;
    std::optional<qint64> observedAtMs_;
    std::optional<int> rssiDbm_;
};

/// A Bluetooth tag of an asset as the platform lists it: name, the readers that saw it, and
/// its last known position with the time it was seen there.
class TaggedTool
{
public:
    explicit TaggedTool(Json map);

    const Json& data() const { return data_; }
    const QString& id() const { return id_; }
    const QString& name() const { return name_; }
    const QList<ToolReader>& readers() const { return readers_; }
    /// "position" when its latitude and longitude are finite numbers within range.
    std::optional<GeoPoint> position() const { return position_; }
    /// "position"."observed_at".
    std::optional<qint64> positionObservedAtMs() const { return positionObservedAtMs_; }

private:
    Json data_;
    QString id_;
    QString name_;
    QList<ToolReader> readers_;
    std::optional<GeoPoint> position_;
    std::optional<qint64> positionObservedAtMs_;
};

} // namespace vantorel
