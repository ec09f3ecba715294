#pragma once

#include "navigation/delay_scheduler.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>

namespace vantorel {

/// Shows one message bar at a time over the app: the latest message replaces the one before
/// it; a message that is not persistent hides itself after the display time.
class MessageBarHost : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool shown READ isShown NOTIFY changed)
    Q_PROPERTY(bool persistent READ isPersistent NOTIFY changed)
    Q_PROPERTY(int serial READ serial NOTIFY changed)

public:
    static constexpr std::chrono::milliseconds displayTime{4000};

    explicit MessageBarHost(QObject* parent = nullptr);
    /// `scheduler` is not owned and must outlive the host.
    explicit MessageBarHost(DelayScheduler& scheduler, QObject* parent = nullptr);

    QString text() const { return m_text; }
    bool isShown() const { return m_shown; }
    bool isPersistent() const { return m_persistent; }
    /// Raised by every show, so a view can restart its entrance for a replacing message.
    int serial() const { return m_serial; }

    Q_INVOKABLE void show(const QString& text, bool persistent = false);
    Q_INVOKABLE void hide();

signals:
    void changed();

private:
    DelayScheduler* m_scheduler;
    QString m_text;
    bool m_shown = false;
    bool m_persistent = false;
    int m_serial = 0;
};

} // namespace vantorel
