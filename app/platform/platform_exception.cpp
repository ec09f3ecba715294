/*
 * Keeps the message twice: as UTF-8 for what(), as QString for message().
 */
#include "platform/platform_exception.h"

namespace vantorel {

PlatformException::PlatformException(const QString& message, Kind kind)
    : std::runtime_error(message.toStdString())
    , m_message(message)
    , m_kind(kind)
{ }

} // namespace vantorel
