#pragma once

#include "prestart/api/online_prestart_models.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace vantorel {

class CurrentPrestartSession;

/// What the banner over the app reads of the person's current pre-start, as one value: the
/// session the platform reports, its latest live state and the live connection's and the
/// sign-out's flags.
struct CurrentPrestartFacts
{
    std::optional<OnlinePrestartCurrentSession> current;
    std::optional<OnlinePrestartState> state;
    bool connected = false;
    /// No fresh live status on the connection.
    bool stale = true;
    /// A sign-out was sent and the live status has not shown its result yet.
    bool awaitingSignOut = false;
    /// The sign-out's answer was lost, so it may have happened.
    bool signOutUncertain = false;
    std::optional<QString> message;
    bool canSignOut = false;

    static CurrentPrestartFacts of(const CurrentPrestartSession& session);
    bool operator==(const CurrentPrestartFacts&) const = default;
};

/// The asset as the banner names it: its reference, or its name when the reference is blank.
QString currentPrestartReference(const OnlinePrestartCurrentSession& current);
/// What the live status asks of the person, in one short phrase; the first rule that applies
/// wins, and nothing stale, unconfirmed or unknown reads as settled.
QString currentPrestartStatusText(const CurrentPrestartFacts& facts);

/// Where the banner's lines and buttons come from; the app's source follows the session, tests
/// hand their own facts.
class CurrentPrestartFeed : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual CurrentPrestartFacts facts() const = 0;

signals:
    void changed();
};

/// The facts of the app's current pre-start session, which must outlive the feed's use of it.
class CurrentPrestartSessionFeed final : public CurrentPrestartFeed
{
    Q_OBJECT

public:
    explicit CurrentPrestartSessionFeed(CurrentPrestartSession& session, QObject* parent = nullptr);

    CurrentPrestartFacts facts() const override;

private:
    QPointer<CurrentPrestartSession> m_session;
};

/// The banner over the whole app while the person has a current pre-start: a title, the status
/// line, the session's message, and View and Sign out. One action runs at a time; a second tap
/// while one runs is ignored.
class CurrentPrestartBannerState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString titleLine READ titleLine NOTIFY changed)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY changed)
    Q_PROPERTY(QString messageLine READ messageLine NOTIFY changed)
    Q_PROPERTY(QString accessibleText READ accessibleText NOTIFY changed)
    Q_PROPERTY(bool actionsEnabled READ actionsEnabled NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool viewEnabled READ viewEnabled NOTIFY changed)
    Q_PROPERTY(bool signOutEnabled READ signOutEnabled NOTIFY changed)

public:
    using Action = std::function<QCoro::Task<>()>;

    explicit CurrentPrestartBannerState(QObject* parent = nullptr);

    void setFacts(CurrentPrestartFacts facts);
    const CurrentPrestartFacts& facts() const { return m_facts; }
    void setActionsEnabled(bool enabled);
    void setActions(Action view, Action signOut);

    /// True while there is a current pre-start.
    bool shown() const { return m_facts.current.has_value(); }
    /// "Signed in: <asset>", or "Finishing pre-start: <asset>" once the live state is signed out.
    QString titleLine() const;
    /// The status phrase, after the asset's name when the name is not what the title shows.
    QString statusLine() const;
    QString messageLine() const { return m_facts.message.value_or(QString()); }
    /// Every line in one text, for assistive technology.
    QString accessibleText() const;
    bool actionsEnabled() const { return m_actionsEnabled; }
    bool busy() const { return m_busy; }
    bool viewEnabled() const;
    bool signOutEnabled() const;

    /// Runs View or Sign out: nothing while busy or while actions are not allowed; otherwise
    /// busy until the action ends, and a failure passes on once busy is cleared.
    QCoro::Task<> runView();
    QCoro::Task<> runSignOut();

    /// The buttons: each acts only while it is enabled.
    Q_INVOKABLE void view();
    Q_INVOKABLE void signOut();

signals:
    void changed();

private:
    QCoro::Task<> run(Action action);

    CurrentPrestartFacts m_facts;
    bool m_actionsEnabled = false;
    bool m_busy = false;
    Action m_view;
    Action m_signOut;
};

} // namespace vantorel
