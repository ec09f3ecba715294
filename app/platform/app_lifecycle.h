#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWindow;

namespace vantorel {

/// What the desktop tells about the app: the application state and whether its window is on
/// screen.
struct LifecycleInputs
{
    Qt::ApplicationState application = Qt::ApplicationActive;
    bool windowShown = true;
    bool windowMinimised = false;

    bool operator==(const LifecycleInputs&) const = default;
};

/// Where LifecycleInputs come from; changed() whenever any of them may have changed.
class LifecycleSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual LifecycleInputs inputs() const = 0;

signals:
    void changed();
};

/// LifecycleInputs from QGuiApplication and the app's main window.
class QtLifecycleSource : public LifecycleSource
{
    Q_OBJECT

public:
    explicit QtLifecycleSource(QObject* parent = nullptr);

    /// The window whose hiding and minimising count; until one is set, the window counts as shown.
    void setWindow(QWindow* window);

    LifecycleInputs inputs() const override;

private:
    QPointer<QWindow> m_window;
};

/// The app's lifecycle with its desktop meaning.
///
/// - resumed: the app is active and its window on screen;
/// - inactive: the window is on screen but another window has the focus. It only asks for
///   unsaved work to be written: live screens keep running and nothing counts as a return;
/// - hidden: the window is hidden or minimised (or the system hides the app);
/// - paused: the system suspended the app.
///
/// Hidden and paused are the background: live screens pause on enteredBackground() and
/// resume, with one quiet refresh, on returnedToForeground(), which follows only a real stay
/// in the background. Regaining the focus after "inactive" gives stateChanged(resumed) alone.
class AppLifecycle : public QObject
{
    Q_OBJECT
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool inBackground READ isInBackground NOTIFY stateChanged)

public:
    enum class State {
        resumed,
        inactive,
        hidden,
        paused
    };
    Q_ENUM(State)

    /// Follows `source`, which must outlive this object.
    explicit AppLifecycle(LifecycleSource* source, QObject* parent = nullptr);

    State state() const { return m_state; }
    bool isInBackground() const { return isBackground(m_state); }

    static State stateFor(const LifecycleInputs& inputs);
    static bool isBackground(State state) { return state == State::hidden || state == State::paused; }
    /// "resumed", "inactive", "hidden" or "paused".
    static QString name(State state);

signals:
    void stateChanged(vantorel::AppLifecycle::State state);
    /// The app went from the foreground (resumed or inactive) to the background.
    void enteredBackground();
    /// The app came back from the background to the foreground.
    void returnedToForeground();

private:
    void update();

    LifecycleSource* m_source;
    State m_state;
};

} // namespace vantorel
