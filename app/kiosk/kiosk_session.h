#pragma once

#include "core/generation.h"

#include <QObject>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <optional>

namespace vantorel {

class Clock;

/// The app-wide kiosk state: the operator signed in on this shared screen, the machine the
/// screen is bound to, and a generation that every operator change advances. An operator is
/// signed out after 300 seconds without activity.
class KioskSession : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool operatorSignedIn READ operatorSignedIn NOTIFY changed)

public:
    static constexpr std::chrono::milliseconds idleLimit{300000};

    /// `clock` must outlive the session.
    explicit KioskSession(Clock& clock, QObject* parent = nullptr);

    /// The session of the running app; its touch is reported by every themed screen.
    static KioskSession& current();

    /// Records activity.
    void touch();
    /// Signs the operator out when the last activity is 300 seconds old or more.
    void checkIdle();
    /// Forgets the PIN pass and signs the operator out.
    void lock();
    /// Binds the screen to a machine; another machine signs the operator out.
    void moveTo(std::optional<qint64> assetId);
    /// Signs an operator in (the PIN keypad does this).
    void signIn(const QString& operatorName);

    bool operatorSignedIn() const { return m_operator.has_value(); }
    std::optional<QString> operatorName() const { return m_operator; }
    std::optional<qint64> boundAssetId() const { return m_boundAssetId; }
    quint64 generation() const { return m_generation.value(); }

signals:
    void changed();

private:
    void signOut();

    Clock& m_clock;
    std::optional<QString> m_operator;
    std::optional<qint64> m_boundAssetId;
    Generation m_generation;
    qint64 m_lastActivityMs = 0;
};

} // namespace vantorel
