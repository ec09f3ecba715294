#pragma once

#include "engine/encodable_value.h"
#include "live_map/client/tagged_tool.h"

#include <QCoro/QCoroTask>

#include <QString>

#include <optional>

namespace vantorel {

namespace engine {
class BinaryMessenger;
}

/// A device position the host reported.
struct MapDevicePosition
{
    GeoPoint point;
    std::optional<double> accuracy;
};

/// What a call on the host's map channel gave: a value, or the sentence to show (none when
/// the failure says nothing the person needs).
struct MapHostReply
{
    std::optional<engine::EncodableValue> value;
    std::optional<QString> message;
};

/// What a location request gave: a position, or the sentence that says why not.
struct MapLocationReply
{
    std::optional<MapDevicePosition> position;
    std::optional<QString> error;
};

/// The host program's map channel, "vantorel/map_files": full screen and the device's
/// position. A channel or method the host does not serve fails as not implemented, and the map
/// says so instead of failing.
class MapHostChannel
{
public:
    static constexpr const char* channelName = "vantorel/map_files";
    static constexpr const char* unavailableMessage = "This map action is unavailable on this device.";
    static constexpr const char* failedMessage = "This map action could not complete.";
    static constexpr const char* locationUnavailable = "Location is unavailable on this device.";
    static constexpr const char* locationFailed = "Could not find your position. Try again.";

    /// None: the process-wide messenger.
    explicit MapHostChannel(engine::BinaryMessenger* messenger = nullptr);

    /// Invokes a method; a platform error gives its message (or the general one) and a missing
    /// host the unavailable sentence. Other failures propagate.
    QCoro::Task<MapHostReply> invoke(QString method, engine::EncodableValue arguments = {}) const;
    /// "getLocation": a position, or the sentence for why there is none.
    QCoro::Task<MapLocationReply> requestLocation() const;

    /// A reply map with "latitude" and "longitude" as finite numbers (or texts of numbers)
    /// within range; "accuracy" kept when it is 0 or more.
    static std::optional<MapDevicePosition> positionOf(const engine::EncodableValue& reply);

private:
    engine::BinaryMessenger* m_messenger;
};

} // namespace vantorel
