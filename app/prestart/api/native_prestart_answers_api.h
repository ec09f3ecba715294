#pragma once

#include "core/json.h"
#include "live_map/client/live_map_exception.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringView>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

class LiveMapApi;
class NativeHistorySession;

namespace native_prestart_text {
inline constexpr QStringView accountChanged = u"Your account changed. Reopen this pre-start tab.";
inline constexpr QStringView incompleteAnswers =
    u"The platform returned incomplete pre-start answers. Refresh and try again.";
inline constexpr QStringView imageNotOfPrestart = u"This image does not belong to the pre-start.";
} // namespace native_prestart_text

/// The account or web session of a pre-start tab is no longer the one it opened with.
class NativePrestartAccountChangedException : public LiveMapException
{
public:
    NativePrestartAccountChangedException();
};

/// One completed pre-start, its record, answers, photos, documents and signature, read from
/// the platform's map-side page under the workspace's web session and the asset's map client,
/// and then the images that record listed, and only those. The first session it reads is
/// pinned: once the workspace's session changes, every call fails as an account change and
/// the panel makes a new client. Failures are LiveMapExceptions.
class NativePrestartAnswersApi
{
public:
    /// Answers false once the panel moved on (another pre-start, another account, closed).
    using IsCurrent = std::function<bool()>;

    /// `client` is not owned and must outlive this; `session` is the reader of the workspace's
    /// session that `client` was made with. A website user id that is not an id text is refused
    /// as incomplete answers.
    NativePrestartAnswersApi(LiveMapApi& client, std::shared_ptr<NativeHistorySession> session,
                             const QString& websiteUserId, IsCurrent isCurrent);

    /// The record of the pre-start `prestartId` of the asset, under the map client `clientId`
    /// when one is given.
    QCoro::Task<Json> fetch(QString assetId, std::optional<QString> clientId, QString prestartId);
    /// The bytes of a photo or signature that the last fetch listed.
    QCoro::Task<QByteArray> media(QString path);

    /// The paths the last accepted record listed.
    const QSet<QString>& allowedMediaPaths() const { return m_allowedPaths; }

    /// The checks of a reply of the page: the record when every rule holds, with the photo and
    /// signature paths it lists added to `paths`; throws as fetch() does.
    static Json checkReply(const Json& reply, const QString& websiteUserId, const QString& assetId,
                           const std::optional<QString>& clientId, const QString& prestartId,
                           QSet<QString>& paths);

private:
    /// The session check before a request: the pinned session to send.
    QCoro::Task<QString> verify();
    /// `request`, and the session check after it, which fails in its place when both fail.
    template <typename T>
    QCoro::Task<T> guarded(QCoro::Task<T> request);

    LiveMapApi& m_client;
    std::shared_ptr<NativeHistorySession> m_session;
    QString m_websiteUserId;
    IsCurrent m_isCurrent;
    std::optional<QString> m_pinned;
    std::optional<QString> m_clientId;
    QSet<QString> m_allowedPaths;
};

} // namespace vantorel
