#pragma once

#include "support/sim/sim_sign_in.h"
#include "support/sim/simulator_fixture.h"

#include "live_map/client/live_map_api.h"
#include "support/core/fake_clock.h"

#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace vantorel::testing {

/// A session value a test can change under a running client, as a sign-out or another
/// account's sign-in would; every read is counted.
struct SessionHolder
{
    std::optional<QString> value;
    int reads = 0;
    /// Set, reads fail with this error that is no platform failure, as a broken store's would.
    std::optional<std::string> storeFailure;

    LiveMapApi::SessionReader reader()
    {
        return [this]() { return read(this); };
    }

    static QCoro::Task<std::optional<QString>> read(SessionHolder* holder)
    {
        ++holder->reads;
        if (holder->storeFailure)
            throw std::runtime_error(*holder->storeFailure);
        // A copy: QCoro moves from an lvalue handed to co_return.
        co_return std::optional<QString>(holder->value);
    }
};

/// A client's network manager that counts the replies it has finished, by path, so a test can
/// wait for a late answer to come back before it checks that the answer changed nothing.
class ReplyCountingNetwork final : public QNetworkAccessManager
{
public:
    ReplyCountingNetwork()
    {
        setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        connect(this, &QNetworkAccessManager::finished, this,
                [this](QNetworkReply* reply) { ++m_finished[reply->url().path()]; });
    }

    /// Replies on `path` that have finished, aborted ones included.
    int finished(const QString& path) const { return m_finished.value(path); }
    /// Requests on `path` this client has sent.
    int started(const QString& path) const { return m_started.value(path); }

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* body) override
    {
        ++m_started[request.url().path()];
        return QNetworkAccessManager::createRequest(op, request, body);
    }

private:
    QHash<QString, int> m_finished;
    QHash<QString, int> m_started;
};

/// One platform client of a signed-in demo account, on the simulator, with virtual time for
/// its time-outs.
struct SimClient
{
    SessionHolder session;
    SimSession cookies;
    FakeClock clock;
    ReplyCountingNetwork network;
    std::unique_ptr<LiveMapApi> api;

    SimClient(SimulatorFixture& fixture, const QString& username, LiveMapApiOptions options = {})
        : cookies(signInOverHttp(fixture, username))
    {
        session.value = cookies.sessionId;
        if (!options.clock)
            options.clock = &clock;
        if (!options.network)
            options.network = &network;
        api = std::make_unique<LiveMapApi>(QUrl(fixture.origin()), session.reader(), std::move(options));
    }
};

/// A reply written byte for byte, for answerRaw().
QByteArray rawReply(int status, const QList<std::pair<QByteArray, QByteArray>>& headers, const QByteArray& body,
                    bool withLength = true);
/// rawReply() of a JSON body.
QByteArray rawJson(const QByteArray& json, int status = 200, QList<std::pair<QByteArray, QByteArray>> headers = {});
/// rawReply() of an HTML page.
QByteArray rawHtml(const QString& html, int status = 200, QList<std::pair<QByteArray, QByteArray>> headers = {});

} // namespace vantorel::testing
