#pragma once

#include <QObject>
#include <QString>

namespace vantorel {

/// The toolbar of the history screens as the express shell keeps it: its title (empty at start)
/// and whether it was disposed. The history screens set the title once they exist. Disposing
/// drops every listener of `changed`, once; a second call does nothing.
class HistoryToolbarController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY changed)

public:
    using QObject::QObject;

    QString title() const { return m_title; }
    void setTitle(const QString& title)
    {
        if (m_title == title)
            return;
        m_title = title;
        emit changed();
    }
    bool isDisposed() const { return m_disposed; }
    void dispose()
    {
        if (m_disposed)
            return;
        m_disposed = true;
        disconnect(this, &HistoryToolbarController::changed, nullptr, nullptr);
    }

signals:
    void changed();

private:
    QString m_title;
    bool m_disposed = false;
};

} // namespace vantorel
