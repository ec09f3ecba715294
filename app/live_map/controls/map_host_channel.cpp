/*
 * Calls the host program over a method channel and turns its failures into sentences the map can
 * show. Both calls build a channel for the stored messenger and await one method; requestLocation
 * also passes the answer through positionOf, which accepts only usable coordinates.
 */
#include "live_map/controls/map_host_channel.h"

#include "engine/channel_exceptions.h"
#include "engine/method_channel.h"

#include <cmath>

namespace vantorel {

namespace {

engine::MethodChannel channelOn(engine::BinaryMessenger* messenger)
{
    const QString name = QString::fromLatin1(MapHostChannel::channelName);
    return messenger ? engine::MethodChannel(name, messenger) : engine::MethodChannel(name);
}

// Accepts doubles, integers and numeric text; a missing value or another type gives none.
std::optional<double> numberOf(const engine::EncodableValue* value)
{
    if (!value)
        return std::nullopt;
    std::optional<double> number;
    if (value->isDouble())
        number = value->asDouble();
    else if (value->isInt())
        number = double(value->asInt64());
    else if (value->isString()) {
        bool ok = false;
        const double parsed = value->asString().trimmed().toDouble(&ok);
        if (ok)
            number = parsed;
    }
    if (number && !std::isfinite(*number))
        return std::nullopt;
    return number;
}

} // namespace

MapHostChannel::MapHostChannel(engine::BinaryMessenger* messenger)
    : m_messenger(messenger)
{ }

// The arguments are taken by value so that the coroutine owns them while it is suspended.
QCoro::Task<MapHostReply> MapHostChannel::invoke(QString method, engine::EncodableValue arguments) const
{
    const engine::MethodChannel channel = channelOn(m_messenger);
    MapHostReply reply;
    try {
        reply.value = co_await channel.invokeMethod(method, arguments);
    } catch (const engine::PlatformException& error) {
        // A platform error without a message gets the general sentence.
        reply.message = error.message().value_or(QString::fromLatin1(failedMessage));
    } catch (const engine::MissingPluginException&) {
        reply.message = QString::fromLatin1(unavailableMessage);
    }
    co_return reply;
}

QCoro::Task<MapLocationReply> MapHostChannel::requestLocation() const
{
    const engine::MethodChannel channel = channelOn(m_messenger);
    MapLocationReply reply;
    try {
        const engine::EncodableValue value = co_await channel.invokeMethod(QStringLiteral("getLocation"));
        reply.position = positionOf(value);
    } catch (const engine::PlatformException& error) {
        reply.error = error.message().value_or(QString::fromLatin1(locationFailed));
    } catch (const engine::MissingPluginException&) {
        reply.error = QString::fromLatin1(locationUnavailable);
    } catch (...) {
        // Unlike invoke, a location request also turns unexpected exceptions into a sentence, so
        // its caller need not catch them.
        reply.error = QString::fromLatin1(locationFailed);
    }
    // Covers an answer that arrived but was rejected, such as a latitude of 91. After this,
    // exactly one of position and error is set.
    if (!reply.position && !reply.error)
        reply.error = QString::fromLatin1(locationFailed);
    co_return reply;
}

std::optional<MapDevicePosition> MapHostChannel::positionOf(const engine::EncodableValue& reply)
{
    if (!reply.isMap())
        return std::nullopt;
    const std::optional<double> latitude = numberOf(reply.find(QStringLiteral("latitude")));
    const std::optional<double> longitude = numberOf(reply.find(QStringLiteral("longitude")));
    // The limits are inclusive: 90 and 180 pass.
    if (!latitude || !longitude || std::abs(*latitude) > 90 || std::abs(*longitude) > 180)
        return std::nullopt;
    // A bad accuracy does not cost the position: -1 is dropped and the point is kept.
    MapDevicePosition position{.point = {*latitude, *longitude}};
    if (const std::optional<double> accuracy = numberOf(reply.find(QStringLiteral("accuracy")));
        accuracy && *accuracy >= 0)
        position.accuracy = accuracy;
    return position;
}

} // namespace vantorel
