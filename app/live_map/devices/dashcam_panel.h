#pragma once

#include "live_map/client/live_map_asset.h"
#include "live_map/client/panel_load.h"
#include "live_map/devices/dashcam_api.h"
#include "live_map/devices/dashcam_capture_form.h"
#include "live_map/devices/dashcam_models.h"
#include "live_map/devices/dashcam_viewer.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

class Clock;
class LiveMapApi;
class Timer;
class LiveMapException;

namespace dashcam_text {
inline constexpr QStringView loadFailed = u"Camera footage could not load. Please try again.";
inline constexpr QStringView panelSignIn = u"Sign in again to review camera footage.";
inline constexpr QStringView pageExpired = u"This page expired. Reload the camera library.";
inline constexpr QStringView noLongerActive = u"Camera review is no longer active.";
} // namespace dashcam_text

/// A point in time as the cameras panel writes it: "05 Mar 2026 · 09:15 UTC", with seconds
/// "05 Mar 2026 · 09:15:07 UTC".
QString dashcamPanelTime(DashcamTime time, bool seconds = false);
/// "Pending", "Preparing", "Ready", "Unavailable" (received without a file) or "Failed".
QString dashcamStatusText(const DashcamMedia& media);

/// What the host hands the Cameras tab.
struct NativeCamerasPanelCallbacks
{
    /// LiveMapException failures; optional.
    std::function<void(const LiveMapException&)> onError;
    /// Where a capture was taken: latitude, longitude.
    std::function<void(double, double)> onCapturePoint;
    /// The clip player; without one, clips cannot be played.
    DashcamPlayerFactory players;
};

/// The Cameras tab of one asset: its dashcam library by pages and filters, one capture open for
/// a preview, the capture requests, and the form that asks the camera for a photo or a clip.
/// It reads while in front with the app in the foreground, polls every 20 s then, and lets go
/// of everything when hidden. Answers that arrive for a changed asset, client or account, after
/// it went out of view or after a newer read started are dropped.
class NativeCamerasPanelState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the asset inspector.")
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool showTabs READ showTabs NOTIFY changed)
    Q_PROPERTY(bool requestsView READ requestsView WRITE setRequestsView NOTIFY changed)
    Q_PROPERTY(QString requestsTabLabel READ requestsTabLabel NOTIFY changed)
    /// {icon, title, body} of a card shown instead of the content, or empty.
    Q_PROPERTY(QVariantMap card READ card NOTIFY changed)
    Q_PROPERTY(bool showContent READ showContent NOTIFY changed)
    Q_PROPERTY(bool legacyMedia READ legacyMedia NOTIFY changed)
    Q_PROPERTY(bool canRequest READ canRequest NOTIFY changed)
    Q_PROPERTY(QString mediaFilter READ mediaFilter NOTIFY changed)
    Q_PROPERTY(QString cameraFilter READ cameraFilter NOTIFY changed)
    /// [{id, clip, title, timeLine, statusLine, open}] in library order.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    /// {icon, title, body} when the library holds no media.
    Q_PROPERTY(QVariantMap emptyCard READ emptyCard NOTIFY changed)
    /// The open row: {id, card: {icon, title, body} or none, trigger, duration, placed}.
    Q_PROPERTY(QVariantMap preview READ preview NOTIFY changed)
    Q_PROPERTY(DashcamMediaViewerState* viewer READ viewer NOTIFY viewerChanged)
    Q_PROPERTY(bool showPaging READ showPaging NOTIFY changed)
    Q_PROPERTY(QString pageText READ pageText NOTIFY changed)
    Q_PROPERTY(bool canPrevious READ canPrevious NOTIFY changed)
    Q_PROPERTY(bool canNext READ canNext NOTIFY changed)
    /// [{id, title, progress, failed, requested, start, notes}] newest first.
    Q_PROPERTY(QVariantList requests READ requestRows NOTIFY changed)
    Q_PROPERTY(QString notice READ notice NOTIFY changed)
    Q_PROPERTY(bool submitting READ submitting NOTIFY changed)
    /// The open capture form: {clip, title, sources: [{code, label, selected}], start, duration,
    /// durationHelp, earliest, timeZone, explanation, both, error, submit}; empty while closed.
    Q_PROPERTY(QVariantMap captureForm READ captureForm NOTIFY changed)

public:
    explicit NativeCamerasPanelState(NativeCamerasPanelCallbacks callbacks, QObject* parent = nullptr);
    ~NativeCamerasPanelState() override;

    /// Another platform client, asset, client or account goes back to the first page; the
    /// filters and the chosen tab stay.
    void setInputs(LiveMapApi* api, const LiveMapAsset& asset, std::optional<QString> websiteUserId);
    /// The tab is in front and the app in the foreground; becoming active reads the library.
    void setActive(bool active);

    bool active() const { return m_load.active(); }
    bool loading() const { return m_loading; }
    bool refreshing() const { return m_refreshing; }
    QString error() const { return m_error.value_or(QString()); }
    const std::optional<DashcamLibrary>& library() const { return m_library; }
    bool showTabs() const;
    bool requestsView() const { return m_requestsView; }
    void setRequestsView(bool requests);
    QString requestsTabLabel() const;
    QVariantMap card() const;
    bool showContent() const;
    bool legacyMedia() const { return m_library && m_library->legacyMedia; }
    bool canRequest() const { return m_library && m_library->capabilities.canRequest; }
    QString mediaFilter() const;
    QString cameraFilter() const;
    const DashcamFilters& filters() const { return m_filters; }
    QVariantList rows() const;
    QVariantMap emptyCard() const;
    QVariantMap preview() const;
    DashcamMediaViewerState* viewer() const { return m_viewer; }
    bool showPaging() const;
    QString pageText() const;
    bool canPrevious() const;
    bool canNext() const;
    const std::optional<QString>& cursor() const { return m_cursor; }
    /// The request list: the library's, with this panel's own over them, newest first.
    QList<DashcamCaptureRequest> requestList() const;
    QVariantList requestRows() const;
    QString notice() const { return m_form.notice().value_or(QString()); }
    bool submitting() const { return m_submitting; }
    QVariantMap captureForm() const;
    const DashcamCaptureForm& form() const { return m_form; }
    bool pollArmed() const;
    QString expandedMediaId() const { return m_expanded.value_or(QString()); }

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void nextPage() { page(true); }
    Q_INVOKABLE void previousPage() { page(false); }
    /// "" for all; "video" or "photo"; "1" front or "2" rear.
    Q_INVOKABLE void setFilters(const QString& type, const QString& camera);
    Q_INVOKABLE void toggleMedia(const QString& mediaId);
    /// The open capture's place goes to onCapturePoint once the context is checked.
    Q_INVOKABLE void showLocation(const QString& mediaId);

    /// "photo" or "video".
    Q_INVOKABLE void openCapture(const QString& type);
    /// A source's wire code.
    Q_INVOKABLE void chooseCaptureSource(const QString& code);
    Q_INVOKABLE void editCaptureStart(const QString& text);
    Q_INVOKABLE void editCaptureDuration(const QString& text);
    Q_INVOKABLE void cancelCapture();
    Q_INVOKABLE void submitCapture();

signals:
    void changed();
    void viewerChanged();

private:
    void load();
    QCoro::Task<> runLoad(quint64 sequence, quint64 generation);
    QCoro::Task<> runSubmit(quint64 generation, DashcamCaptureDraft draft);
    QCoro::Task<> runShowLocation(quint64 generation, QString mediaId);
    /// The client of `generation`, made on first use; none when the panel moved on.
    QCoro::Task<NativeDashcamApi*> source(quint64 generation);
    void invalidate();
    void page(bool next);
    void schedulePoll();
    void stopPoll();
    bool current(quint64 sequence, quint64 generation) const;
    bool currentGeneration(quint64 generation) const;
    void mediaError(const LiveMapException& error);
    /// The viewer for the open row, made or dropped as the row and its item change.
    void syncViewer();
    const DashcamMedia* expandedMedia() const;
    DashcamTime now() const;

    NativeCamerasPanelCallbacks m_callbacks;
    std::optional<PanelInputs> m_inputs;
    /// Whether the page is in front, and the generation its answers are checked against.
    PanelLoad m_load;
    quint64 m_sequence = 0;
    std::shared_ptr<NativeDashcamApi> m_client;
    std::optional<DashcamLibrary> m_library;
    DashcamFilters m_filters;
    std::optional<QString> m_cursor;
    QList<std::optional<QString>> m_earlierCursors;
    bool m_loading = false;
    bool m_refreshing = false;
    bool m_requestsView = false;
    std::optional<QString> m_error;
    std::optional<QString> m_expanded;
    QMap<QString, DashcamCaptureRequest> m_localRequests;
    // Runs on the platform client's clock, made again when the client brings another.
    Timer* m_poll = nullptr;
    Clock* m_pollClock = nullptr;
    DashcamCaptureForm m_form;
    bool m_submitting = false;
    QPointer<DashcamMediaViewerState> m_viewer;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace vantorel
