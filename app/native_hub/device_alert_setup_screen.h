#pragma once

#include "native_hub/device_alert_enrollment.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace vantorel {

class NativeDeviceAlerts;

/// What the device-alert set-up screen's buttons run; the opener hands them in.
struct DeviceAlertSetupActions
{
    /// The sentence to show after an enable (in the app, NativeDeviceAlerts::enable).
    std::function<QCoro::Task<QString>()> enable;
    /// True when the system's notification settings opened.
    std::function<QCoro::Task<bool>()> openSettings;
    std::function<void()> viewDevices;
    std::function<void()> done;
};

/// The state of the full-page screen that explains device alerts and lets the user enable them,
/// open the system's notification settings, or leave. It keeps only whether an action runs and
/// its own last sentence; everything else follows the enrolment it is shown, at once.
class DeviceAlertSetupScreen : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(QString headline READ headline NOTIFY changed)
    Q_PROPERTY(QString deviceName READ deviceName NOTIFY changed)
    Q_PROPERTY(QString deviceStatus READ deviceStatus NOTIFY changed)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY changed)
    Q_PROPERTY(bool mainButtonVisible READ mainButtonVisible NOTIFY changed)
    Q_PROPERTY(QString mainButtonLabel READ mainButtonLabel NOTIFY changed)
    Q_PROPERTY(bool mainButtonEnabled READ mainButtonEnabled NOTIFY changed)
    Q_PROPERTY(QString doneLabel READ doneLabel NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    explicit DeviceAlertSetupScreen(DeviceAlertSetupActions actions, QObject* parent = nullptr);
    ~DeviceAlertSetupScreen() override;

    /// Shows `alerts`' enrolment from now on, with its enable and settings as the two actions
    /// unless the opener gave its own.
    void follow(NativeDeviceAlerts& alerts);
    void setEnrollment(std::optional<DeviceAlertEnrollment> enrollment);
    /// The screen has gone: results that arrive later change nothing.
    void close();

    QString title() const { return QStringLiteral("Device alerts"); }
    bool ready() const;
    QString headline() const;
    QString deviceName() const;
    QString deviceStatus() const;
    /// The screen's own sentence, else the enrolment's; empty when neither has one.
    QString statusLine() const;
    bool mainButtonVisible() const;
    QString mainButtonLabel() const;
    bool mainButtonEnabled() const;
    QString doneLabel() const;
    bool busy() const { return m_busy; }

    /// The main button: the settings when the system refuses notifications, else an enable.
    Q_INVOKABLE void pressMain();
    Q_INVOKABLE void pressDone();
    Q_INVOKABLE void pressViewDevices();

    QCoro::Task<> enable();
    QCoro::Task<> openSettings();

signals:
    void changed();

private:
    DeviceAlertSetupActions m_actions;
    std::optional<DeviceAlertEnrollment> m_enrollment;
    bool m_busy = false;
    bool m_shown = true;
    std::optional<QString> m_message;
};

} // namespace vantorel
