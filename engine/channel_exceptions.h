#pragma once

#include "engine/encodable_value.h"
#include "engine/engine_export.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace vantorel::engine {

/// Any failure of a channel call, so a caller can catch them all in one place.
class VANTOREL_ENGINE_EXPORT ChannelException : public std::runtime_error
{
public:
    explicit ChannelException(const QString& sentence);
};

/// A message or reply that is not in the standard binary format.
class VANTOREL_ENGINE_EXPORT MessageCodecException : public ChannelException
{
public:
    using ChannelException::ChannelException;
};

/// The serving side answered the call with an error.
class VANTOREL_ENGINE_EXPORT PlatformException : public ChannelException
{
public:
    PlatformException(QString code, std::optional<QString> message = std::nullopt, EncodableValue details = {});

    const QString& code() const { return m_code; }
    const std::optional<QString>& message() const { return m_message; }
    const EncodableValue& details() const { return m_details; }

private:
    QString m_code;
    std::optional<QString> m_message;
    EncodableValue m_details;
};

/// Nobody serves the channel, or its handler does not implement the method: the caller
/// falls back.
class VANTOREL_ENGINE_EXPORT MissingPluginException : public ChannelException
{
public:
    MissingPluginException(QString channel, QString method);

    const QString& channel() const { return m_channel; }
    const QString& method() const { return m_method; }

private:
    QString m_channel;
    QString m_method;
};

} // namespace vantorel::engine
