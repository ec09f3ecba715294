/*
 * Lets a pre-start tab work over the live map's platform client. The static inputsFor turns a map
 * host into workspace inputs, whose factory makes a client together with its own history session.
 * The resulting object forwards the calls to that client and hands both to the answers reader.
 * Account checks take a separate path through the host's resolver.
 */
#include "boot/host/native_prestart_tab_client.h"

#include "live_map/client/live_map_api.h"
#include "live_map/client/native_history_session.h"
#include "live_map/sync/map_view_preferences.h"

#include <utility>

namespace vantorel {

namespace {

// Its own coroutine with the check in its frame: the tab may drop the function while it runs.
QCoro::Task<NativePrestartAccount> prestartTabAccount(std::function<QCoro::Task<MapViewScope>()> resolve)
{
    auto resolving = resolve();
    const MapViewScope scope = co_await resolving;
    co_return NativePrestartAccount{scope.origin(), scope.websiteUserId()};
}

} // namespace

LiveMapPrestartTabClient::LiveMapPrestartTabClient(std::unique_ptr<LiveMapApi> client,
                                                   std::shared_ptr<NativeHistorySession> session)
    : m_client(std::move(client))
    , m_session(std::move(session))
{ }

LiveMapPrestartTabClient::~LiveMapPrestartTabClient() = default;

QUrl LiveMapPrestartTabClient::origin() const
{
    return m_client->origin();
}

QCoro::Task<> LiveMapPrestartTabClient::verifySession()
{
    return m_client->verifySession();
}

QCoro::Task<qint64> LiveMapPrestartTabClient::fetchOwnProfileId()
{
    return m_client->fetchOwnProfileId(RequestContext{});
}

std::unique_ptr<NativePrestartAnswersApi>
LiveMapPrestartTabClient::answersApi(const QString& websiteUserId, NativePrestartAnswersApi::IsCurrent isCurrent)
{
    // The reader borrows the client by reference and shares the session, so it must not be used
    // after this object is gone.
    return std::make_unique<NativePrestartAnswersApi>(*m_client, m_session, websiteUserId, std::move(isCurrent));
}

void LiveMapPrestartTabClient::close()
{
    m_client->close();
}

NativePrestartWorkspaceInputs LiveMapPrestartTabClient::inputsFor(const WebWorkspaceMapHost& host,
                                                                  const NativePrestartTabRequest& request)
{
    NativePrestartWorkspaceInputs inputs;
    inputs.request = request;
    inputs.onSessionExpired = host.onSessionExpired;
    // With either function missing, createApi stays empty, which callers can test to learn that no
    // pre-start tab can be built.
    if (host.createApi && host.readSession) {
        // Both functions are copied, as the host reference may end before the tab asks for its
        // client.
        inputs.createApi = [createApi = host.createApi,
                            readSession = host.readSession]() -> std::unique_ptr<NativePrestartTabClient> {
            std::unique_ptr<LiveMapApi> client = createApi(std::nullopt);
            if (!client)
                return nullptr;
            return std::make_unique<LiveMapPrestartTabClient>(
                std::move(client), NativeHistorySession::create(readSession, [] { return true; }));
        };
    }
    // Without a resolver, verifyAccount stays empty instead of wrapping an empty function that
    // would throw when called.
    if (host.resolveAccount)
        inputs.verifyAccount = [resolve = host.resolveAccount] { return prestartTabAccount(resolve); };
    return inputs;
}

} // namespace vantorel
