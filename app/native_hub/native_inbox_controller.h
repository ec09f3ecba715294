#pragma once

#include <QObject>

namespace vantorel {

/// The inbox's change notifier that the express session keeps: listeners connect to changed();
/// dispose() lets them all go, once.
class NativeInboxController : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    bool isDisposed() const { return m_disposed; }
    /// Tells the listeners the inbox changed; nothing once disposed.
    void notifyChanged();
    /// Releases the listeners; a second call does nothing.
    void dispose();

signals:
    void changed();

private:
    bool m_disposed = false;
};

} // namespace vantorel
