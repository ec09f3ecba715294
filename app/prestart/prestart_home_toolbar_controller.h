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
    void dispose()
    {
        m_disposed = true;
        emit changed();
    }

signals:
    void changed();

private:
    bool m_disposed = false;
};

} // namespace vantorel
