#pragma once

#include <QObject>

namespace vantorel {

/// The toolbar of the pre-start home as the express shell keeps it: a change notifier that the
/// pre-start home fills once its screens exist.
class PrestartHomeToolbarController : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    bool isDisposed() const { return m_disposed; }
    /// Only the first call counts: a listener told once of the disposal is not told again.
    void dispose()
    {
        if (m_disposed)
            return;
        m_disposed = true;
        emit changed();
    }

signals:
    void changed();

private:
    bool m_disposed = false;
};

} // namespace vantorel
