/*
 * Asks the desktop session over D-Bus to keep the display awake and hands the request back later.
 * A granted inhibit is identified by a cookie, and m_cookie holding one means the display is held.
 * setHeld records the wish in m_wanted and starts an asynchronous call; the reply handlers update
 * m_cookie and report through done, with nullopt for success or an error text. m_wanted lets a
 * late reply notice that the wish has changed meanwhile.
 */
#include "host/linux/display_inhibit.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace vantorel::host {

namespace {

// Bounds the two asynchronous calls; a service that stays silent this long ends in an error reply,
// so done still runs.
constexpr int callTimeoutMs = 5000;

QDBusMessage screenSaverCall(const QString& method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"),
                                          QStringLiteral("/org/freedesktop/ScreenSaver"),
                                          QStringLiteral("org.freedesktop.ScreenSaver"), method);
}

QString noBus()
{
    return QStringLiteral("The desktop session has no message bus.");
}

} // namespace

ScreenSaverInhibit::ScreenSaverInhibit() = default;

ScreenSaverInhibit::~ScreenSaverInhibit()
{
    dropAtExit();
}

void ScreenSaverInhibit::setHeld(bool held, Done done)
{
    // Set before the comparison because a release can come while the inhibit is unanswered: held
    // is false and there is no cookie yet, so done reports success at once, and the inhibit's
    // reply handler sees m_wanted false and releases the new cookie.
    m_wanted = held;
    if (held == m_cookie.has_value()) {
        done(std::nullopt);
        return;
    }
    if (held)
        inhibit(std::move(done));
    else
        unInhibit(std::move(done));
}

void ScreenSaverInhibit::inhibit(Done done)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        done(noBus());
        return;
    }
    QDBusMessage call = screenSaverCall(QStringLiteral("Inhibit"));
    call << QStringLiteral("Vantorel") << QStringLiteral("The live map keeps the display awake.");
    // m_context is both parent and receiver, so once it is destroyed no reply can reach the
    // captured this.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, callTimeoutMs), &m_context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &m_context,
                     [this, done = std::move(done)](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         // A reply whose argument is not a uint also counts as an error, so
                         // value() is read only from a real cookie.
                         const QDBusPendingReply<uint> reply = *finished;
                         if (reply.isError()) {
                             done(reply.error().message());
                             return;
                         }
                         m_cookie = reply.value();
                         if (!m_wanted) {
                             // Released while the inhibit was on its way.
                             unInhibit([](std::optional<QString>) {});
                         }
                         done(std::nullopt);
                     });
}

void ScreenSaverInhibit::unInhibit(Done done)
{
    if (!m_cookie) {
        done(std::nullopt);
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        done(noBus());
        return;
    }
    // Taken out before sending, so a second release during the call finds no cookie and sends
    // nothing.
    const uint cookie = *std::exchange(m_cookie, std::nullopt);
    QDBusMessage call = screenSaverCall(QStringLiteral("UnInhibit"));
    call << cookie;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, callTimeoutMs), &m_context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &m_context,
                     [this, cookie, done = std::move(done)](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         const QDBusPendingReply<> reply = *finished;
                         if (!reply.isError()) {
                             done(std::nullopt);
                             return;
                         }
                         // Kept, so the next release or the exit hands it back again.
                         if (!m_cookie)
                             m_cookie = cookie;
                         done(reply.error().message());
                     });
}

void ScreenSaverInhibit::dropAtExit()
{
    m_wanted = false;
    if (!m_cookie)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = screenSaverCall(QStringLiteral("UnInhibit"));
    call << *std::exchange(m_cookie, std::nullopt);
    // NoBlock sends the message without waiting for an answer, so a stalled service cannot delay
    // destruction.
    bus.call(call, QDBus::NoBlock);
}

} // namespace vantorel::host
