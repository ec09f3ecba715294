#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace vantorel::sim {

/// A trouble that a test asks the simulator to cause on one path.
struct FaultRule
{
    enum class Kind {
        Fail,   // answer with `status` instead of the real reply
        Delay,  // wait `delayMs` before answering
        Drop,   // send part of the reply (`dropAfterBytes`, half when -1), then close the connection
        Stall,  // send half of the reply, then nothing more, keeping the connection open
        Raw,    // send `raw` exactly as it stands instead of the reply, then close the connection
        Trickle, // answer `status` with `raw` as the body, declared in full, 1 KiB every `delayMs`
        Endless, // answer 200 with JSON that never ends, 64 KiB every `delayMs`, until the client hangs up
        Large    // answer 200 with `bodyBytes` bytes of `contentType`, sent as the socket takes them
    };
    Kind kind = Kind::Fail;
    QString path; // the exact request path, "/map-view/last-location/"
    int status = 500;
    int delayMs = 0;
    int remaining = 1; // how many requests it applies to; -1 for every one
    int dropAfterBytes = -1;
    QByteArray raw;
    qint64 bodyBytes = 0;
    QByteArray contentType;
    bool lengthStated = true; // false: no Content-Length, the body ends with the connection
};

/// The troubles queued by tests, applied to requests in the order they were added.
class FaultPlan
{
public:
    void add(const FaultRule& rule);
    void clear() { m_rules.clear(); }
    /// The first rule for the path, counted as used, or none.
    std::optional<FaultRule> take(const QString& path);

private:
    QList<FaultRule> m_rules;
};

} // namespace vantorel::sim
