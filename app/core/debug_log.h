#pragma once

#include <QString>
#include <QStringView>
#include <QUrl>

#include <chrono>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

class QObject;

namespace vantorel {

class Clock;
class Timer;

/// The app's one debug print: "[VN-BOOT] message" lines, throttled so that a burst cannot
/// flood the output, with a sink that tests replace to capture every line.
///
/// Throttling is a token bucket: up to `burst` lines go out at once, then one line per
/// `interval`. Lines that cannot go out yet wait in order in a queue of at most `queueLimit`
/// lines; lines that arrive while the queue is full are counted, and the count goes out in
/// their place as "[VN-LOG] N log lines dropped" as soon as there is room, so nothing is lost
/// without a trace. Safe to call from any thread; the queue drains on the thread that made the
/// log (the UI thread for the process-wide one).
class DebugLog
{
public:
    using Sink = std::function<void(const QString& line)>;

    struct Limits
    {
        int burst = 40;
        std::chrono::milliseconds interval{5};
        int queueLimit = 2000;
    };

    DebugLog(Clock& clock, Sink sink, Limits limits);
    DebugLog(Clock& clock, Sink sink);
    ~DebugLog();

    DebugLog(const DebugLog&) = delete;
    DebugLog& operator=(const DebugLog&) = delete;

    /// Queues "<tag> <message>"; a tag without brackets is bracketed ("VN-SYNC" -> "[VN-SYNC]").
    void log(QStringView tag, QStringView message);
    /// Hands every waiting line to the sink now.
    void flush();
    /// Lines waiting for their turn.
    int pending() const;

    /// Replaces the sink (waiting lines go to the new one) and returns the old sink.
    Sink setSink(Sink sink);

    /// The process-wide log behind vnLog(): the system clock and qDebug.
    static DebugLog& instance();
    /// The sink that writes to the debug output.
    static Sink debugOutputSink();

private:
    void refill();
    void enqueue(QString line);
    void takeDue(std::deque<QString>& out);
    void armDrainTimer();
    void drain();
    void deliver(std::deque<QString>& lines);

    Clock& m_clock;
    Limits m_limits;
    mutable std::mutex m_mutex;
    Sink m_sink;
    std::deque<QString> m_queue;
    qint64 m_dropped = 0;
    double m_tokens;
    qint64 m_refilledAtMs;
    std::unique_ptr<QObject> m_context;
    Timer* m_drainTimer = nullptr;
};

/// The areas' bracketed log tags; an area without one here passes its own text.
namespace logtag {
inline constexpr QStringView boot = u"[VN-BOOT]";
inline constexpr QStringView sync = u"[VN-SYNC]";
inline constexpr QStringView kiosk = u"[VN-KIOSK]";
inline constexpr QStringView link = u"[VN-LINK]";
inline constexpr QStringView cookie = u"[VN-COOKIE]";
inline constexpr QStringView bio = u"[VN-BIO]";
inline constexpr QStringView enrol = u"[VN-ENROL]";
inline constexpr QStringView window = u"[VN-WINDOW]";
inline constexpr QStringView web = u"[VN-WEB]";
inline constexpr QStringView ua = u"[VN-UA]";
inline constexpr QStringView prestart = u"[VN-PRESTART]";
inline constexpr QStringView maintenance = u"[VN-MAINTENANCE]";
} // namespace logtag

/// Writes one throttled debug line "<tag> <message>" to the process-wide log.
void vnLog(QStringView tag, QStringView message);

/// An address as it may appear in a log: scheme, host, port and path only; no user info,
/// query or fragment. A path segment of 16 or more characters (as encoded in the address) is
/// written as "…" unless every character of it is a lower-case ASCII letter, '-', '_' or '.',
/// since ids, tokens, digests and encoded values in paths are long and mixed. An address
/// without a host (data:, file:, about:) shows only its scheme and "…" for the rest.
QString redactUrlForLog(const QUrl& address);

/// Whether `message` is one of the lines Qt 6.4 prints while registering its own WebEngine
/// QML value types ("QWebEngineLoadingInfo is neither a QObject, …"), whatever the app does.
bool isQtRegistrationNoise(const QString& message);
/// Installs a message handler that drops those lines and hands every other one on.
void dropQtRegistrationNoise();

/// The type name of an exception, for logs that must not carry its message.
QString exceptionTypeName(const std::exception& error);
/// The type name of the exception being handled (inside a catch block), or "unknown".
QString currentExceptionTypeName();

} // namespace vantorel
