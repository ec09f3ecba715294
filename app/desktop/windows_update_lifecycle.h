#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace vantorel {

/// The app's update checkpoints: screens register what must hold before an update may be
/// installed and how to get ready for it. The host that asks for the preparation is not
/// served on every platform; then the checkpoints are registered and never asked.
class WindowsUpdateLifecycle : public QObject
{
    Q_OBJECT

public:
    using CanPrepare = std::function<bool()>;
    using Prepare = std::function<QCoro::Task<bool>()>;

    static WindowsUpdateLifecycle& instance();

    /// Adds or replaces the checkpoint of `owner`.
    void registerCheckpoint(const QObject* owner, QString message, CanPrepare canPrepare, Prepare prepare);
    void unregisterCheckpoint(const QObject* owner);
    bool isRegistered(const QObject* owner) const;

    /// Asks every checkpoint in order and runs their preparations one after another; false
    /// with the refusing checkpoint's message in message().
    QCoro::Task<bool> prepare();
    std::optional<QString> message() const { return m_message; }

private:
    struct Checkpoint
    {
        const QObject* owner = nullptr;
        QString message;
        CanPrepare canPrepare;
        Prepare prepare;
    };

    bool readiness(quint64 registrations, const QList<Checkpoint>& checkpoints, QString& refusal) const;

    QList<Checkpoint> m_checkpoints;
    quint64 m_registrations = 0;
    std::optional<QString> m_message;
};

} // namespace vantorel
