#pragma once

#include <QObject>

namespace vantorel {

/// Whether this app runs as a kiosk screen: one process-wide value, false at start. The kiosk
/// identity sets it when it stores a kiosk token and clears it when it forgets one.
class KioskMode : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)

public:
    /// The process's one instance.
    static KioskMode& instance();

    bool active() const { return m_active; }
    /// Notifies only when the value changes.
    static void setActive(bool active);
    /// The process's value, for callers that only read it.
    static bool isActive() { return instance().active(); }

signals:
    void activeChanged(bool active);

private:
    KioskMode() = default;

    bool m_active = false;
};

} // namespace vantorel
