#include "platform/platform_exception.h"

namespace vantorel {

PlatformException::PlatformException(const QString& message, Kind kind)
    : std::runtime_error(message.toStdString())
    , message_(message)
    , kind_(kind)
{
}

} // namespace vantorel
