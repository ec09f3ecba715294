#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace vantorel::testing {

/// Makes `zone` the process's local time zone while it lives, so a test's local times differ
/// from UTC in a known way; the earlier zone comes back when it goes.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const char* zone)
        : m_saved(qgetenv("TZ"))
        , m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_had)
            qputenv("TZ", m_saved);
        else
            qunsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    QByteArray m_saved;
    bool m_had;
};

} // namespace vantorel::testing
