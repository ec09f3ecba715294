#pragma once

#include "prestart/api/online_prestart_models.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtGlobal>

#include <QCoro/QCoroTask>

#include <optional>

namespace vantorel {

class OnlinePrestartApi;

/// The app-wide current pre-start, made once by the root: whom it is configured for, whether
/// it is active (polling) or suspended, and the pre-start the platform reported. The boot
/// screen configures it for the signed-in person, suspends it in the background and clears it
/// when that person may no longer use pre-starts.
class CurrentPrestartSession : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool active READ isActive NOTIFY changed)
    Q_PROPERTY(bool configured READ isConfigured NOTIFY changed)

public:
    /// Who the session is configured for: the device generation and the configuration count.
    struct PersonRecord
    {
        quint64 deviceGeneration = 0;
        quint64 configurationCount = 0;
        bool operator==(const PersonRecord&) const = default;
    };

    explicit CurrentPrestartSession(QObject* parent = nullptr);

    /// Forgets the configuration and the reported pre-start and stops.
    void clear();
    /// Binds the session; resets and notifies only when an argument differs from the current
    /// configuration, and refreshes when it is active.
    void configure(OnlinePrestartApi* api, PersonRecord person, QVariantMap identity);
    /// Active again, then refreshes.
    void resume();
    /// Stops polling and the live connection: the app went to the background.
    void suspend();
    /// Asks the platform again for the current pre-start. Counted only: the online client that
    /// asks belongs to the pre-start data layer, which reports `current` once it is wired in.
    void refresh();

    std::optional<OnlinePrestartCurrentSession> current() const { return m_current; }
    bool canSignOut() const;
    /// Signs the current pre-start out; fails with std::logic_error when there is none.
    QCoro::Task<> signOut();

    bool isActive() const { return m_active; }
    bool isConfigured() const { return m_configured; }
    std::optional<PersonRecord> person() const { return m_person; }
    QVariantMap identity() const { return m_identity; }
    int refreshCount() const { return m_refreshes; }

signals:
    void changed();

private:
    bool m_configured = false;
    bool m_active = false;
    OnlinePrestartApi* m_api = nullptr;
    std::optional<PersonRecord> m_person;
    QVariantMap m_identity;
    std::optional<OnlinePrestartCurrentSession> m_current;
    int m_refreshes = 0;
};

} // namespace vantorel
