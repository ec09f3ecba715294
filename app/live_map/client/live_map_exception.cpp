/*
 * Builds the client's exceptions, each with its sentence as UTF-8 for what(), and answers whether
 * a stored failure was a cancelled request.
 */
#include "live_map/client/live_map_exception.h"

namespace vantorel {

// The base is built first, so toStdString() has read `message` before it is moved from.
LiveMapException::LiveMapException(QString message, Details details)
    : std::runtime_error(message.toStdString())
    , m_message(std::move(message))
    , m_details(std::move(details))
{ }

LiveMapException::LiveMapException(QString message, int statusCode)
    : LiveMapException(std::move(message), Details{.statusCode = statusCode})
{ }

// Works on a copy, so the caught failure keeps its own flags.
LiveMapException LiveMapException::withSignIn() const
{
    Details details = m_details;
    details.needsSignIn = true;
    return LiveMapException(m_message, details);
}

// `error` must hold an exception, as std::rethrow_exception requires one. Other exception types
// count as not cancelled.
bool isCancelledLiveMapFailure(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const LiveMapException& failure) {
        return failure.cancelled();
    } catch (...) {
        return false;
    }
}

LiveMapArgumentError::LiveMapArgumentError(QString name, const QString& message)
    : std::invalid_argument(message.toStdString())
    , m_name(std::move(name))
{ }

LiveMapFormatError::LiveMapFormatError(const QString& message)
    : std::runtime_error(message.toStdString())
{ }

namespace live_map_text {

QString couldNotLoadStatus(int status)
{
    return QStringLiteral("Could not load map data (HTTP %1).").arg(status);
}

} // namespace live_map_text

} // namespace vantorel
