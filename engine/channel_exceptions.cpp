/*
 * Builds the sentence that what() gives for a failed channel call and keeps its parts for callers
 * to read.
 */
#include "engine/channel_exceptions.h"

namespace vantorel::engine {

ChannelException::ChannelException(const QString& sentence)
    : std::runtime_error(sentence.toStdString())
{ }

// The base is built first, so it reads the message, or the code without one, before the members
// move both away.
PlatformException::PlatformException(QString code, std::optional<QString> message, EncodableValue details)
    : ChannelException(message.value_or(code))
    , m_code(std::move(code))
    , m_message(std::move(message))
    , m_details(std::move(details))
{ }

MissingPluginException::MissingPluginException(QString channel, QString method)
    : ChannelException(QStringLiteral("No implementation found for method %1 on channel %2.").arg(method, channel))
    , m_channel(std::move(channel))
    , m_method(std::move(method))
{ }

} // namespace vantorel::engine
