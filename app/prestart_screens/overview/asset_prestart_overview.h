#pragma once

#include "core/json.h"
#include "core/one_shot.h"
#include "prestart/cache/cache_rows.h"
#include "prestart_screens/overview/asset_prestart_history_readers.h"
#include "prestart_screens/prestart_screen_services.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

class AssetCache;
class AssetPrestartHistoryApi;
class OnlinePrestartApi;
class Route;
class RouteStack;

/// What the page frame of an asset's pre-start entry is built with. The host's content and
/// its optional bottom bar are the view's (AssetPrestartOverview.qml's default content and
/// `bottomBar`).
struct AssetPrestartOverviewInputs
{
    /// Shows a history page (a route not yet pushed, handed over) and completes once it closed.
    using OpenHistoryPage = std::function<QCoro::Task<>(Route* page)>;

    /// Its id and reference are used.
    CachedAsset asset;
    /// Read for the website user id stored with the last sync; not owned, outlives the state.
    AssetCache* assetCache = nullptr;
    /// None: the history pages say to connect. Not owned, outlives the state.
    OnlinePrestartApi* onlineApi = nullptr;
    /// The identity sent with every history request; empty: {"mode": "user"}.
    std::function<Json()> historyIdentity;
    /// Whose history the platform answers for; none: the one stored with the last sync.
    std::optional<qint64> websiteUserId;
    /// The entry is ready to reach the platform's history.
    bool historyReady = false;
    /// The recent-issues strip is loaded and shown.
    bool showRecentIssues = true;
    /// Answers false once the person may no longer see the asset; empty: always access.
    std::function<bool()> hasAccess;
    /// Fires when access may have changed; not owned.
    QPointer<PrestartAccessGeneration> accessChanges;
    /// The host closes itself on a loss of access; empty: the overview closes its own route.
    std::function<void()> onAccessLost;
    /// Empty: the history page is pushed as an unnamed page on `stack`.
    OpenHistoryPage openHistoryPage;
    /// Where history pages are pushed and the page's own route lives.
    QPointer<RouteStack> stack;
};

/// The state of an asset's pre-start page frame: the reference in the app bar, the history
/// button, the strip that warns of recent pre-starts that reported issues, and the watch on the
/// person's access to the asset. One history client is made per reset and shared by every
/// reader; a failed creation is forgotten so the next read tries again.
class AssetPrestartOverviewState : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("navigation/route.h")
    Q_PROPERTY(QString title READ title NOTIFY titleChanged FINAL)
    /// "issues" (the card), "checking", "failed" (the sentence and Retry) or "none".
    Q_PROPERTY(QString strip READ strip NOTIFY stripChanged FINAL)
    Q_PROPERTY(QString issuesHeadline READ issuesHeadline NOTIFY stripChanged FINAL)
    Q_PROPERTY(QString issuesAction READ issuesAction NOTIFY stripChanged FINAL)
    Q_PROPERTY(QString issuesWhen READ issuesWhen NOTIFY stripChanged FINAL)
    Q_PROPERTY(QString failureText READ failureText NOTIFY stripChanged FINAL)
    Q_PROPERTY(bool loading READ loading NOTIFY stripChanged FINAL)
    /// A history page is opening or open: the history button and the card take no tap.
    Q_PROPERTY(bool opening READ opening NOTIFY openingChanged FINAL)
    /// The route that holds the page, closed on a loss of access when the host has no reaction.
    Q_PROPERTY(vantorel::Route* route READ route WRITE setRoute NOTIFY routeChanged FINAL)

public:
    AssetPrestartOverviewState(AssetPrestartOverviewInputs inputs, PrestartScreenServices services,
                               QObject* parent = nullptr);
    ~AssetPrestartOverviewState() override;

    QString title() const { return m_inputs.asset.reference; }
    QString strip() const;
    QString issuesHeadline() const;
    QString issuesAction() const;
    QString issuesWhen() const;
    QString failureText() const { return m_failure.value_or(QString()); }
    bool loading() const { return m_loading; }
    bool opening() const { return m_opening; }
    Route* route() const;
    void setRoute(Route* route);

    int generation() const { return m_generation; }
    const AssetPrestartOverviewInputs& inputs() const { return m_inputs; }
    /// The readers the history pages are given; each first awaits the shared history client.
    AssetPrestartHistoryReaders readers();

    /// The host rebuilt the page with new inputs: a reset when the asset, the client, the
    /// user id, the readiness or the strip's switch changed.
    void update(AssetPrestartOverviewInputs inputs);
    /// The page goes away: later answers change nothing.
    void dispose();

    /// Loads the summary; the strip's Retry.
    Q_INVOKABLE void loadRecent();
    /// Opens the history list (the history button).
    Q_INVOKABLE void openHistory();
    /// Opens the latest entry that reported issues (the card).
    Q_INVOKABLE void openLatest();
    /// Checks access again; run when access may have changed and when the app comes back.
    Q_INVOKABLE void accessChanged();

    /// Both complete once the page has closed; a failure is passed on.
    QCoro::Task<> openHistoryPage(std::optional<qint64> historyId);
    QCoro::Task<> loadRecentNow();

    /// Day/month/year · hour:minute, local, day and month unpadded; empty when unreadable.
    static QString when(const QString& text);

signals:
    void titleChanged();
    void stripChanged();
    void openingChanged();
    void routeChanged();

private:
    using SourceHandle = OneShot<std::shared_ptr<AssetPrestartHistoryApi>>;

    bool current(int generation) const;
    SourceHandle historySource();
    QCoro::Task<std::shared_ptr<AssetPrestartHistoryApi>> createHistorySource(int generation);
    QCoro::Task<> holdSource(SourceHandle handle);
    void reset();
    void listen();
    void setOpening(bool opening);

    AssetPrestartOverviewInputs m_inputs;
    PrestartScreenServices m_services;
    std::optional<SourceHandle> m_source;
    std::optional<Json> m_recentIssues;
    std::optional<QString> m_failure;
    bool m_loading = false;
    bool m_opening = false;
    bool m_disposed = false;
    int m_generation = 0;
    QPointer<Route> m_route;
    QMetaObject::Connection m_accessConnection;
    QMetaObject::Connection m_lifecycleConnection;
};

} // namespace vantorel
