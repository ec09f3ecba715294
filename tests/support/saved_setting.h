#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace vantorel::testing {

/// An environment setting as it stood when taken, to put back after a test changed it: the run
/// points the map hosts at a loopback address, and a test must not leave them unset.
class SavedSetting
{
public:
    explicit SavedSetting(const char* name = nullptr)
        : m_name(name)
    {
        if (m_name && qEnvironmentVariableIsSet(m_name))
            m_value = qgetenv(m_name);
    }

    void restore() const
    {
        if (!m_name)
            return;
        if (m_value)
            qputenv(m_name, *m_value);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<QByteArray> m_value;
};

} // namespace vantorel::testing
