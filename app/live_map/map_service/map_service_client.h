#pragma once

#include "core/json.h"

#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace vantorel {

class Clock;

/// The one way to the map service's searches (reverse geocoding, category search, places): a GET
/// on one origin with the public token in the query, JSON asked for, no redirect followed, one
/// time limit and one body limit for every caller. Pacing and queueing stay with the callers.
class MapServiceClient
{
public:
    static constexpr std::chrono::seconds timeout{15};
    static constexpr qint64 maximumBodyBytes = 1'048'576;

    /// `clock` must outlive the client. Without `origin`, mapServiceOrigin(); `network` is used
    /// when given (not owned), else the client makes its own.
    explicit MapServiceClient(Clock& clock, std::optional<QUrl> origin = {}, QNetworkAccessManager* network = nullptr);
    ~MapServiceClient();
    MapServiceClient(const MapServiceClient&) = delete;
    MapServiceClient& operator=(const MapServiceClient&) = delete;

    const QUrl& origin() const;
    /// False once disposed or once the network it was given has gone.
    bool available() const;

    /// The JSON object the service answers for `path` and `query`; none, and nothing sent, for a
    /// token not of the public form or a client that is not available; none for a time-out, a
    /// network error, a status other than 200, a body over the limit (given up as it streams in)
    /// or a body that is not a JSON object. Never throws for the service's trouble.
    QCoro::Task<std::optional<Json>> get(QString path, QUrlQuery query, QString token);
    /// Aborts every request in flight; they answer none.
    void cancel();
    /// Cancels, and answers none to every later get().
    void dispose();

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace vantorel
