#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>

namespace vantorel {

class Clock;
class Timer;
class WindowsUpdateLifecycle;

/// The state of the native home's "Check for updates" button: asks the host once whether
/// updates are offered (the button takes no space until it says yes) and starts an update
/// check when pressed, telling the user for a few seconds when the check could not start.
class WindowsUpdateButtonState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)

public:
    static constexpr std::chrono::milliseconds messageDuration{4000};
    static const QString failureMessage;

    /// On the process-wide lifecycle and the system clock.
    explicit WindowsUpdateButtonState(QObject* parent = nullptr);
    WindowsUpdateButtonState(WindowsUpdateLifecycle& lifecycle, Clock& clock, QObject* parent = nullptr);
    ~WindowsUpdateButtonState() override;

    /// The host offers updates to this installation.
    bool shown() const { return m_shown; }
    QString label() const { return QStringLiteral("Check for updates"); }
    /// "The update check could not be started." for a while after a failed press; else empty.
    QString message() const { return m_message; }

    /// Asks the host once; called when the view is complete.
    void start();
    Q_INVOKABLE void press();

    void classBegin() override { }
    void componentComplete() override { start(); }

signals:
    void shownChanged();
    void messageChanged();

private:
    QCoro::Task<> askAvailability();
    QCoro::Task<> checkForUpdates();
    void showMessage();

    WindowsUpdateLifecycle& m_lifecycle;
    Clock& m_clock;
    Timer* m_messageTimer = nullptr;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_started = false;
    bool m_shown = false;
    QString m_message;
};

} // namespace vantorel
