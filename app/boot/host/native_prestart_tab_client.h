#pragma once

#include "boot/web_workspace_handle.h"
#include "prestart_screens/answers/native_prestart_workspace.h"

#include <memory>

namespace vantorel {

class LiveMapApi;
class NativeHistorySession;

/// A pre-start tab's client over the map's platform client: the host's factory binds it to the
/// web workspace's session, and the pre-start reader pins the first session it reads.
class LiveMapPrestartTabClient : public NativePrestartTabClient
{
public:
    LiveMapPrestartTabClient(std::unique_ptr<LiveMapApi> client, std::shared_ptr<NativeHistorySession> session);
    ~LiveMapPrestartTabClient() override;

    QUrl origin() const override;
    QCoro::Task<> verifySession() override;
    QCoro::Task<qint64> fetchOwnProfileId() override;
    std::unique_ptr<NativePrestartAnswersApi> answersApi(const QString& websiteUserId,
                                                         NativePrestartAnswersApi::IsCurrent isCurrent) override;
    void close() override;

    /// What a pre-start tab of the map host is given: its client factory and account check;
    /// no factory when the host has no client or session reader.
    static NativePrestartWorkspaceInputs inputsFor(const WebWorkspaceMapHost& host, const NativePrestartTabRequest& request);

private:
    std::unique_ptr<LiveMapApi> m_client;
    std::shared_ptr<NativeHistorySession> m_session;
};

} // namespace vantorel
