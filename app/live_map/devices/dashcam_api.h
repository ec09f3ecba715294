#pragma once

#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/devices/dashcam_models.h"

#include <QPointer>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

/// The cameras panel's media filter; no field set shows everything.
struct DashcamFilters
{
    std::optional<DashcamMediaType> type;
    std::optional<DashcamSource> source;

    /// "type" and "source" when set; a filter on both lenses is the caller's mistake.
    LiveMapQueryItems queryParameters() const;
    friend bool operator==(const DashcamFilters&, const DashcamFilters&) = default;
};

size_t qHash(const DashcamFilters& filters, size_t seed = 0);

/// A capture request the person is about to send; the token is kept by the caller so the same
/// request sent again is known as the same.
struct DashcamCaptureDraft
{
    DashcamMediaType type = DashcamMediaType::photo;
    DashcamSource source = DashcamSource::front;
    QString requestToken;
    std::optional<DashcamTime> start;
    std::optional<int> durationSeconds;

    void validate() const;
};

struct DashcamCaptureResult
{
    DashcamCaptureRequest request;
    bool duplicate = false;
};

/// The session and website user id a camera read runs under.
struct DashcamReadContext
{
    QString session;
    QString websiteUserId;
};

/// Reads the session (LiveMapException `noSession`, needing sign-in, without one) and takes
/// `websiteUserId`, else asks the platform for the signed-in user; none once `stale` says so or
/// the client went away.
QCoro::Task<std::optional<DashcamReadContext>> readDashcamContext(QPointer<LiveMapApi> api,
                                                                  std::optional<QString> websiteUserId,
                                                                  std::function<bool()> stale,
                                                                  QStringView noSession = dashcam_text::signIn);

class DashcamRepository
{
public:
    virtual ~DashcamRepository() = default;
    virtual QCoro::Task<DashcamLibrary> fetch(LiveMapAsset asset, std::optional<QString> cursor,
                                              DashcamFilters filters) = 0;
    virtual QCoro::Task<DashcamCaptureResult> requestCapture(LiveMapAsset asset, DashcamCaptureDraft draft) = 0;
    /// The downloaded file's path; the caller owns it and its folder.
    virtual QCoro::Task<QString> downloadMedia(LiveMapAsset asset, DashcamMedia media) = 0;
    virtual QCoro::Task<> verifyContext() = 0;
};

/// The client of one asset's dashcam library, capture requests and files. Pinned to the asset
/// and client of its first read; every result is checked against the session, the account, the
/// asset and the owner's wish for it before and after each wait, so nothing that arrives for a
/// changed context is used.
class NativeDashcamApi final : public DashcamRepository
{
public:
    using StillActive = std::function<bool()>;

    NativeDashcamApi(LiveMapApi* api, QString session, QString websiteUserId, StillActive stillActive);
    ~NativeDashcamApi() override;

    QCoro::Task<DashcamLibrary> fetch(LiveMapAsset asset, std::optional<QString> cursor,
                                      DashcamFilters filters) override;
    QCoro::Task<DashcamCaptureResult> requestCapture(LiveMapAsset asset, DashcamCaptureDraft draft) override;
    QCoro::Task<QString> downloadMedia(LiveMapAsset asset, DashcamMedia media) override;
    QCoro::Task<> verifyContext() override;

    /// The library of the last successful read, if any.
    const std::optional<DashcamLibrary>& currentLibrary() const;
    bool hasPreviewContext() const;

    struct State;

private:
    // Shared with running operations, which outlive the client when its owner drops it.
    std::shared_ptr<State> m_state;
};

} // namespace vantorel
