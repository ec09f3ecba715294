#pragma once

#include "kiosk/kiosk_operator.h"
#include "prestart/api/online_prestart_models.h"
#include "prestart/cache/cache_rows.h"
#include "prestart_screens/checklist/prestart_exit.h"
#include "prestart_screens/checklist/prestart_screen.h"
#include "prestart_screens/overview/asset_prestart_overview.h"
#include "prestart_screens/prestart_screen_services.h"
#include "prestart_screens/status/online_status_screen.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QQuickItem;

namespace vantorel {

class AssetCache;
class KioskSession;
class OnlinePrestartApi;
class OnlinePrestartController;
class OutboundQueue;
class Route;
class RouteStack;

/// What the online entry is opened with; fixed for the life of the screen.
struct OnlinePrestartEntryInputs
{
    CachedAsset asset;
    /// The online pre-start of `asset`; not owned: its opener disposes it once the route closed.
    OnlinePrestartController* controller = nullptr;
    /// Neither owned; both outlive the screen.
    AssetCache* assetCache = nullptr;
    OutboundQueue* queue = nullptr;
    /// The kiosk operator this screen belongs to; none under the signed-in user's own session.
    std::optional<KioskOperator> kioskOperator;
    /// Handed to the checklist, which calls it once an online pre-start was recorded.
    std::function<void()> onRecorded;
    /// Run before a checklist opens (the home's inductions warning); false closes the screen.
    std::function<QCoro::Task<bool>(CachedAsset)> beforeChecklist;
    /// The checklist template a link asked for.
    std::optional<qint64> templateId;
    /// The take-over flag of the first prepare.
    bool takingOver = false;
    /// Looks at an existing pre-start ("/prestart/current") instead of starting one.
    bool reviewing = false;
    /// Only an explicit false counts: the account the screen was opened for is gone.
    std::function<bool()> isCurrent;
    /// Not owned; passed on to the overview.
    PrestartAccessGeneration* accessGeneration = nullptr;
};

/// What stands in for the app's own parts in tests; empty members take the app's.
struct OnlinePrestartEntryHooks
{
    /// The app's kiosk session when null.
    KioskSession* kioskSession = nullptr;
    /// Opens the checklist; openPrestartScreen when empty.
    std::function<QCoro::Task<std::optional<PrestartExit>>(RouteStack&, PrestartScreenInputs, PrestartScreenServices)>
        openChecklist;
    /// Asks the kiosk operator for a PIN and sends it until one is taken (true) or the keypad
    /// closes (false); askForPlatformPin over the screen's page when empty.
    std::function<QCoro::Task<bool>(std::function<QCoro::Task<>(QString pin)> send)> askForPin;
};

class OnlinePrestartEntryScreen;

/// Pushes the entry as "/prestart/online", or "/prestart/current" in review mode, on `stack`
/// (inside the theme host) and waits until it closes: its exit, or none for an ordinary close.
/// The controller is only suspended and resumed here, never disposed.
QCoro::Task<std::optional<PrestartExit>> openOnlinePrestartEntry(RouteStack& stack, OnlinePrestartEntryInputs inputs,
                                                                 PrestartScreenServices services,
                                                                 OnlinePrestartEntryHooks hooks = {});

/// The review of the operator's current pre-start ("/prestart/current"), as the current
/// pre-start banner's View opens it: a controller for the session's asset, made here and
/// disposed once the route closed. `api` must outlive the call.
QCoro::Task<std::optional<PrestartExit>> openCurrentPrestartReview(RouteStack& stack,
                                                                   OnlinePrestartCurrentSession session,
                                                                   OnlinePrestartApi& api, AssetCache* assetCache,
                                                                   OutboundQueue* queue,
                                                                   PrestartScreenServices services,
                                                                   std::optional<KioskOperator> kioskOperator = {},
                                                                   std::function<void()> onRecorded = {});

/// The asset a current session names, as the review opens it: linked qualifications off, and
/// offline-eligible exactly when the session needs no live confirmation.
CachedAsset currentSessionAsset(const OnlinePrestartCurrentSession& session);

/// The names of the entry's routes; the views and tests read them.
namespace online_entry_routes {
inline constexpr const char* online = "/prestart/online";
inline constexpr const char* current = "/prestart/current";
} // namespace online_entry_routes

/// The online entry's state: prepare (with the PIN step), the checklist choices, the checklist,
/// take over, the on-hire choice, the operator's current asset, history, access loss and resume.
class OnlinePrestartEntryScreen : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString assetName READ assetName NOTIFY changed)
    Q_PROPERTY(QString assetReference READ assetReference NOTIFY changed)
    Q_PROPERTY(qint64 assetId READ assetId NOTIFY changed)
    Q_PROPERTY(bool reviewing READ reviewing CONSTANT)
    Q_PROPERTY(bool kioskMode READ kioskMode CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool opening READ opening NOTIFY changed)
    Q_PROPERTY(bool takingOver READ takingOver NOTIFY changed)
    Q_PROPERTY(bool onHireChoice READ onHireChoice NOTIFY changed)
    Q_PROPERTY(bool recorded READ recorded NOTIFY changed)
    Q_PROPERTY(bool away READ away NOTIFY changed)
    Q_PROPERTY(bool historyOpen READ historyOpen NOTIFY changed)
    Q_PROPERTY(bool closing READ closing NOTIFY changed)
    Q_PROPERTY(bool foreground READ foreground NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(bool hasPreparation READ hasPreparation NOTIFY changed)
    /// The body: "status", "loading" or "list".
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(bool statusIsBody READ statusIsBody NOTIFY changed)
    Q_PROPERTY(bool showingStatus READ showingStatus NOTIFY changed)
    /// One map per checklist row: "title", "subtitle" (empty for none), "templateId" (null for
    /// the standard choice) and "index".
    Q_PROPERTY(QVariantList choices READ choices NOTIFY changed)
    /// What the embedded status is given: which callbacks it has.
    Q_PROPERTY(bool offersTakeOver READ offersTakeOver NOTIFY changed)
    Q_PROPERTY(bool offersChooseChecklist READ offersChooseChecklist NOTIFY changed)
    /// The overview's inputs.
    Q_PROPERTY(bool online READ online NOTIFY changed)
    Q_PROPERTY(bool showRecentIssues READ showRecentIssues NOTIFY changed)
    Q_PROPERTY(bool hasAccess READ hasAccess NOTIFY changed)
    Q_PROPERTY(QObject* controller READ controllerObject CONSTANT)
    /// The embedded live status and the page frame, both made with the screen.
    Q_PROPERTY(vantorel::OnlinePrestartStatusScreen* status READ status CONSTANT)
    Q_PROPERTY(vantorel::AssetPrestartOverviewState* overview READ overview NOTIFY overviewChanged)

public:
    /// Which body shows.
    enum class Body {
        status,
        loading,
        list,
    };

    /// One row of the checklist choice; no guide: the standard checks.
    struct Choice
    {
        std::optional<GuideBundle> guide;
        QString title;
        QString subtitle;
    };

    static const QString pinMessage;
    static const QString standardTitle;
    static const QString repeatUseTitle;
    static const QString untitledGuide;
    static const QString choiceHeading;

    OnlinePrestartEntryScreen(OnlinePrestartEntryInputs inputs, PrestartScreenServices services,
                              OnlinePrestartEntryHooks hooks = {}, QObject* parent = nullptr);
    ~OnlinePrestartEntryScreen() override;

    /// The route that shows this screen and the stack it pushes on; before open().
    void attachRoute(Route* route, RouteStack* stack);
    /// Starts: registers for lifecycle and kiosk changes, then prepares or shows the held preparation.
    void open();
    /// Stops listening and suspends the controller; the opener disposes it.
    void dispose();

    /// The checklist choices of `preparation`, in order (`onHireOnly`: only on-hire checklists).
    static QList<Choice> checklistChoices(const OnlinePrestartPreparation& preparation, bool onHireOnly);

    QString assetName() const;
    QString assetReference() const;
    qint64 assetId() const;
    bool reviewing() const { return m_inputs.reviewing; }
    bool kioskMode() const { return m_inputs.kioskOperator.has_value(); }
    bool loading() const { return m_loading; }
    bool opening() const { return m_opening; }
    bool takingOver() const { return m_takingOver; }
    bool onHireChoice() const { return m_onHireChoice; }
    bool recorded() const { return m_recorded; }
    bool away() const { return m_away; }
    bool historyOpen() const { return m_historyOpen; }
    bool closing() const { return m_closing; }
    bool foreground() const { return m_foreground; }
    QString error() const { return m_error.value_or(QString()); }
    bool hasError() const { return m_error.has_value(); }
    bool hasPreparation() const { return m_preparation.has_value(); }
    const std::optional<OnlinePrestartPreparation>& preparation() const { return m_preparation; }
    Body bodyKind() const;
    QString body() const;
    bool statusIsBody() const { return bodyKind() == Body::status; }
    bool showingStatus() const;
    QList<Choice> currentChoices() const;
    QVariantList choices() const;
    bool offersTakeOver() const;
    bool offersChooseChecklist() const;
    bool online() const { return !m_loading && m_preparation.has_value(); }
    bool showRecentIssues() const { return !m_recorded; }
    bool hasAccess() const;
    OnlinePrestartController* controller() const { return m_inputs.controller; }
    QObject* controllerObject() const;
    OnlinePrestartStatusScreen* status() const { return m_status; }
    /// Made once the route is attached.
    AssetPrestartOverviewState* overview() const { return m_overview; }
    /// The overview's asset: the preparation's, else the one the screen was opened for.
    CachedAsset overviewAsset() const;
    const OnlinePrestartEntryInputs& inputs() const { return m_inputs; }
    /// The overview's history identity: the controller's, with the kept PIN pass as "pin_session".
    Json historyIdentity() const;
    /// The kiosk operator's website user id, else the preparation's account.
    std::optional<qint64> websiteUserId() const;

    /// The view's and the status screen's actions.
    Q_INVOKABLE void tryAgain();
    Q_INVOKABLE void openWebPrestart();
    Q_INVOKABLE void choose(int index);
    Q_INVOKABLE void takeOver();
    Q_INVOKABLE void chooseAnotherChecklist();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void openCurrentAsset();
    /// The overview's access check failed.
    Q_INVOKABLE void accessLost();

    /// The awaitable forms of the actions above, for the view's callers and tests.
    QCoro::Task<> prepare(bool takingOver);
    QCoro::Task<> openChecklist(int index);
    QCoro::Task<> openCurrentMachine();
    QCoro::Task<> resumePreparation();
    /// Pushes `route` (the overview's history page) and waits until it closes, suspending the
    /// controller meanwhile; a failure is passed on.
    QCoro::Task<> openHistoryPage(Route* route);

    /// The operator check run before every step and after every wait.
    bool checkOperator();
    bool operatorValid() const;

signals:
    void changed();
    void overviewChanged();

private:
    /// Hands the embedded status and the overview what changed of this screen.
    void syncParts();
    OnlinePrestartStatusInputs statusInputs() const;
    AssetPrestartOverviewInputs overviewInputs() const;
    /// `state` is an AppLifecycle::State.
    void setForeground(int state);
    void onKioskChanged();
    void closeWith(std::optional<PrestartExit> exit);
    void closeForAccess();
    void showPreparation(const OnlinePrestartPreparation& preparation);
    QCoro::Task<std::optional<OnlinePrestartPreparation>> prepareWithPin(bool takingOver);
    QCoro::Task<std::optional<PrestartExit>> openGuideChecklist(OnlinePrestartPreparation preparation,
                                                                std::optional<GuideBundle> guide);
    KioskSession& kioskSession() const;
    bool mounted() const;
    bool routeShown() const;

    OnlinePrestartEntryInputs m_inputs;
    PrestartScreenServices m_services;
    OnlinePrestartEntryHooks m_hooks;
    QPointer<Route> m_route;
    QPointer<RouteStack> m_stack;
    QMetaObject::Connection m_lifecycleConnection;
    QMetaObject::Connection m_kioskConnection;
    OnlinePrestartStatusScreen* m_status = nullptr;
    AssetPrestartOverviewState* m_overview = nullptr;
    struct PartsKey
    {
        qint64 assetId = 0;
        QString reference;
        bool offersTakeOver = false;
        bool offersChooseChecklist = false;
        bool online = false;
        bool showRecentIssues = true;
        std::optional<qint64> websiteUserId;
        bool operator==(const PartsKey&) const = default;
    };
    std::optional<PartsKey> m_partsKey;

    bool m_loading = true;
    bool m_opening = false;
    bool m_takingOver = false;
    bool m_onHireChoice = false;
    bool m_recorded = false;
    bool m_away = false;
    bool m_historyOpen = false;
    bool m_closing = false;
    bool m_foreground = true;
    bool m_disposed = false;
    std::optional<QString> m_error;
    std::optional<OnlinePrestartPreparation> m_preparation;
};

} // namespace vantorel
