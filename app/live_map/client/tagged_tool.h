#pragma once

#include "core/json.h"

#include <QList>
#include <QPointF>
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

/// The latitude at which the Mercator square ends.
inline constexpr double mercatorMaxLatitude = 85.051128779806589;
/// The position of `point` in the Mercator square, both axes 0..1 (latitude clamped). Here
/// rather than with the map's camera so that a stream update read off the UI thread can carry
/// its square.
QPointF mercatorSquare(GeoPoint point);

/// One receiver that saw a Bluetooth tag: its name, when it saw the tag and how strongly.
class ToolReader
{
public:
    /// The lenient reading of the asset record: a mistyped signal reads as none.
    explicit ToolReader(const Json& map);
    /// The strict reading of platform replies: none when "rssi_dbm" or "signal_bars" is
    /// present and not a number.
    static std::optional<ToolReader> read(const Json& map);

    const QString& assetId() const { return m_assetId; }
    /// "name", else "reader_name", else "Unknown receiver".
    const QString& name() const { return m_name; }
    /// "latitude" and "longitude" of the reader's own object.
    std::optional<GeoPoint> position() const { return m_position; }
    std::optional<qint64> observedAtMs() const;
    std::optional<qint64> observedAtUs() const { return m_observedAtUs; }
    /// "rssi_dbm" truncated to a whole number of dBm.
    std::optional<int> rssiDbm() const { return m_rssiDbm; }
    /// "signal_bars" truncated and clamped to 0..4; 0 when absent.
    int signalBars() const { return m_signalBars; }
    /// "fresh_until", kept only while "state" is "recent".
    std::optional<qint64> freshUntilUs() const { return m_freshUntilUs; }

    /// In range of the tag: fresh until a time after `nowMs`.
    bool recent(qint64 nowMs) const;
    /// The bars the platform sent, else bars from the signal strength.
    int effectiveBars() const;

    /// A copy placed at `position`, every other field unchanged.
    ToolReader withPosition(std::optional<GeoPoint> position) const;

private:
    ToolReader() = default;

    QString m_assetId;
    QString m_name;
    std::optional<GeoPoint> m_position;
    std::optional<qint64> m_observedAtUs;
    std::optional<int> m_rssiDbm;
    int m_signalBars = 0;
    std::optional<qint64> m_freshUntilUs;
};

/// A Bluetooth tag of an asset as the platform lists it: name, the readers that saw it, and
/// its last known position with the time it was seen there.
class TaggedTool
{
public:
    /// The lenient reading of the asset record.
    explicit TaggedTool(const Json& map);
    /// The strict reading of platform replies: none when "name" is not text, "asset_name" is
    /// neither text nor absent, "readers" neither a list nor absent, "position" neither an
    /// object nor absent, or a kept reader fails its own reading.
    static std::optional<TaggedTool> read(const Json& map);

    const QString& id() const { return m_id; }
    const QString& name() const { return m_name; }
    /// The asset the tag is attached to.
    const std::optional<QString>& assetId() const { return m_assetId; }
    const std::optional<QString>& assetName() const { return m_assetName; }
    const QList<ToolReader>& readers() const { return m_readers; }
    /// "position" when its latitude and longitude are finite numbers within range.
    std::optional<GeoPoint> position() const { return m_position; }
    /// "position"."observed_at".
    std::optional<qint64> positionObservedAtMs() const { return m_positionObservedAtMs; }
    /// "position"."reader_asset_id" in text form.
    const std::optional<QString>& readerAssetId() const { return m_readerAssetId; }
    /// The reader that reported the position, when the position names it.
    const std::optional<ToolReader>& positionReader() const { return m_positionReader; }

private:
    QString m_id;
    QString m_name;
    std::optional<QString> m_assetId;
    std::optional<QString> m_assetName;
    QList<ToolReader> m_readers;
    std::optional<GeoPoint> m_position;
    std::optional<qint64> m_positionObservedAtMs;
    std::optional<QString> m_readerAssetId;
    std::optional<ToolReader> m_positionReader;
};

namespace beacon_values {

/// A Bluetooth id: a number or text whose text form is "[1-9][0-9]{0,9}" below 2^31.
std::optional<QString> objectId(const Json* value);
/// The text form of the value read as an ISO 8601 date-time, in microseconds; none otherwise.
std::optional<qint64> timeUs(const Json* value);
/// An object with finite "latitude" and "longitude" in range.
std::optional<GeoPoint> position(const Json* value);

} // namespace beacon_values

} // namespace vantorel
