#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace vantorel::host {

/// Keeps the display from sleeping while held. `done` is called once with no value on success
/// or with the reason it failed; it is not called when the holder is destroyed first.
class DisplayInhibit
{
public:
    using Done = std::function<void(std::optional<QString> failure)>;
    virtual ~DisplayInhibit() = default;
    virtual void setHeld(bool held, Done done) = 0;
    /// The app is quitting: let the display sleep again without waiting for an answer.
    virtual void dropAtExit() = 0;
};

/// The desktop's screen-saver inhibit service on the session bus
/// ("org.freedesktop.ScreenSaver": Inhibit gives a cookie, UnInhibit hands it back).
class ScreenSaverInhibit final : public DisplayInhibit
{
public:
    ScreenSaverInhibit();
    ~ScreenSaverInhibit() override;

    void setHeld(bool held, Done done) override;
    void dropAtExit() override;

private:
    void inhibit(Done done);
    void unInhibit(Done done);

    std::optional<uint> m_cookie;
    // What the last call asked for: an inhibit answered after a release is handed back at once.
    bool m_wanted = false;
    QObject m_context; // owns the pending calls' watchers
};

} // namespace vantorel::host
