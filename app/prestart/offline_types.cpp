/*
 * Picks one text for an API result: a non-empty error, else the body's textual detail, else the
 * status, so 503 alone gives "HTTP 503".
 */
#include "prestart/offline_types.h"

namespace vantorel {

QString ApiResult::describe() const
{
    if (error && !error->isEmpty())
        return *error;
    if (body) {
        if (const Json* detail = jsonMember(*body, "detail")) {
            if (const std::optional<QString> text = jsonString(*detail))
                return *text;
        }
    }
    return statusCode ? QStringLiteral("HTTP %1").arg(*statusCode) : QStringLiteral("no response");
}

} // namespace vantorel
