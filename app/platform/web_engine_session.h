#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QQmlEngine;
class QQuickWebEngineProfile;

namespace vantorel {

class Clock;
class WebEngineCookieStore;

/// One Qt WebEngine profile for web views, started at once (Qt wires a profile's cookie
/// store only when a view first uses the profile, so a hidden view holds it) and watched by
/// its cookie mirror from the start.
class WebEngineSession : public QObject
{
    Q_OBJECT

public:
    /// A profile whose storage lives in `storagePath`. Its cookies last for the process only:
    /// Qt 6.4 would read stored cookies back without telling the mirror, and the sign-in is
    /// put back from the secure store at start instead.
    static std::unique_ptr<WebEngineSession> persistent(const QString& storagePath, Clock& clock);
    /// A profile that keeps nothing on disk.
    static std::unique_ptr<WebEngineSession> offTheRecord(Clock& clock);

    ~WebEngineSession() override;

    QQuickWebEngineProfile* profile() const { return m_profile; }
    WebEngineCookieStore& cookies() const { return *m_cookies; }

private:
    WebEngineSession(QQuickWebEngineProfile* profile, Clock& clock);

    QQuickWebEngineProfile* m_profile;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QObject> m_keepAliveView;
    std::unique_ptr<WebEngineCookieStore> m_cookies;
};

} // namespace vantorel
