/*
 * Runs the live pre-start entry page: it prepares the asset through the controller, shows a status
 * or a list of checklists, opens the chosen one and acts on how it ended.
 * openOnlinePrestartEntry() makes the state and its route, attaches them, pushes, calls open(),
 * and disposes the state once the route has its result. The coroutines hold a QPointer to the
 * screen, because it can be deleted while they wait. m_opening and m_away keep a second opening
 * out while one runs, and checkOperator() closes the page when the person or the bound asset no
 * longer matches.
 */
#include "prestart_screens/entry/online_entry_screen.h"

#include "core/clock.h"
#include "core/debug_log.h"
#include "kiosk/kiosk_session.h"
#include "kiosk/platform_pin.h"
#include "kiosk/server_pin_check.h"
#include "navigation/route.h"
#include "navigation/route_stack.h"
#include "platform/app_lifecycle.h"
#include "prestart/api/online_prestart_api.h"
#include "prestart/api/online_prestart_controller.h"

#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <stdexcept>

namespace vantorel {

const QString OnlinePrestartEntryScreen::pinMessage = QStringLiteral("Enter your PIN");
const QString OnlinePrestartEntryScreen::standardTitle = QStringLiteral("Standard pre-start");
const QString OnlinePrestartEntryScreen::repeatUseTitle = QStringLiteral("Standard checks for this use");
const QString OnlinePrestartEntryScreen::untitledGuide = QStringLiteral("Pre-start");
const QString OnlinePrestartEntryScreen::choiceHeading = QStringLiteral("Which pre-start?");

namespace {

const QString entryPageSource = QStringLiteral("qrc:/Vantorel/PrestartEntry/OnlinePrestartEntryPage.qml");
const QString entryChecklistRoute = QStringLiteral("/prestart/checklist");
const QString entryOtherAssetCode = QStringLiteral("active_other_asset");

// The text form of whatever failed: the online client's sentences as they are.
QString entryFailureSentence(const std::exception& error)
{
    if (const auto* online = dynamic_cast<const OnlinePrestartException*>(&error))
        return online->detail();
    // An exception with an empty what() would show a blank error, so it gets a general sentence.
    const QString text = QString::fromUtf8(error.what());
    return text.isEmpty() ? QStringLiteral("Could not complete the live pre-start request.") : text;
}

// The PIN step's send and the checklist's identify step: coroutines of their own, so that what
// they hold lives in their frames, not in a closure that may go while they wait.
QCoro::Task<> entrySendPin(QPointer<OnlinePrestartController> controller, bool takingOver,
                           std::optional<qint64> templateId,
                           std::shared_ptr<std::optional<OnlinePrestartPreparation>> accepted, QString pin)
{
    // The PIN step can outlast the controller, so the pointer is tested when the PIN is sent, not
    // when the step opens.
    if (!controller)
        throw OnlinePrestartException(QStringLiteral("This pre-start is no longer active."));
    auto preparing = controller->prepare(takingOver, templateId, pin);
    // A refused PIN throws here, before the shared box is written, so prepareWithPin() finds a
    // value in it only after a successful prepare.
    OnlinePrestartPreparation preparation = co_await preparing;
    *accepted = std::move(preparation);
}

QCoro::Task<KioskOperator> entryIdentifyPin(QPointer<OnlinePrestartController> controller, CachedAsset asset,
                                            std::function<bool()> isOpen, QPointer<KioskSession> session,
                                            QString pin)
{
    // The call below takes references made from both pointers, so both must be alive at this
    // point.
    if (!controller || !session)
        throw OnlinePrestartException(QString::fromLatin1(platformPinClosed));
    auto identifying = identifyPlatformPin(controller->api(), asset, pin, isOpen, *session);
    const KioskOperator person = co_await identifying;
    co_return person;
}

// The status's and the overview's calls into the entry; each does nothing once it has gone.
QCoro::Task<> entryOpenCurrentOf(QPointer<OnlinePrestartEntryScreen> screen)
{
    if (!screen)
        co_return;
    auto opening = screen->openCurrentMachine();
    co_await opening;
}

QCoro::Task<> entryRefreshOf(QPointer<OnlinePrestartEntryScreen> screen)
{
    if (!screen)
        co_return;
    // Repeats the last request's take-over choice, so a refresh does not turn a take-over back
    // into an ordinary prepare.
    auto preparing = screen->prepare(screen->takingOver());
    co_await preparing;
}

QCoro::Task<> entryHistoryOf(QPointer<OnlinePrestartEntryScreen> screen, Route* page)
{
    // With the screen gone nobody will push the page, so it is deleted here, unless a stack
    // already holds it.
    if (!screen) {
        if (page && !page->stack())
            page->deleteLater();
        co_return;
    }
    auto opening = screen->openHistoryPage(page);
    co_await opening;
}

} // namespace

// Builds enough of an asset from a session to open its review before the platform has prepared it.
// offlineEligible is the inverse of requiresLiveConfirmation: a session that requires confirmation
// gives an asset that is not eligible offline.
CachedAsset currentSessionAsset(const OnlinePrestartCurrentSession& session)
{
    CachedAsset asset;
    asset.id = session.assetId;
    asset.reference = session.assetReference;
    asset.name = session.assetName;
    asset.includeLinkedQualifications = false;
    asset.offlineEligible = !session.requiresLiveConfirmation;
    return asset;
}

// Throws std::invalid_argument without a controller. The controller stays the caller's: this class
// suspends and resumes it but leaves its disposal to whoever made it.
OnlinePrestartEntryScreen::OnlinePrestartEntryScreen(OnlinePrestartEntryInputs inputs, PrestartScreenServices services,
                                                     OnlinePrestartEntryHooks hooks, QObject* parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
    , m_services(std::move(services))
    , m_hooks(std::move(hooks))
{
    if (!m_inputs.controller)
        throw std::invalid_argument("The online entry needs the asset's controller.");
    // Signal to signal: a change in the controller repeats as this screen's own, which also brings
    // syncParts() into play.
    connect(m_inputs.controller, &OnlinePrestartController::changed, this, &OnlinePrestartEntryScreen::changed);
    OnlinePrestartStatusHooks statusHooks;
    statusHooks.kioskSession = m_hooks.kioskSession;
    if (m_hooks.askForPin) {
        // The hook is copied into the closure, so the closure does not depend on this object. The
        // hook takes only the send function, so the second argument is dropped.
        const auto ask = m_hooks.askForPin;
        statusHooks.askPin = [ask](std::function<QCoro::Task<>(QString)> send, QString) { return ask(std::move(send)); };
    }
    m_status = new OnlinePrestartStatusScreen(statusInputs(), m_services, std::move(statusHooks), this);
    // Connected after m_status exists, because syncParts() uses it without a null check.
    connect(this, &OnlinePrestartEntryScreen::changed, this, &OnlinePrestartEntryScreen::syncParts);
}

OnlinePrestartEntryScreen::~OnlinePrestartEntryScreen()
{
    dispose();
}

// Called before the route is pushed, so the page finds an overview when it loads. The overview's
// inputs read m_stack, so the stack is stored first. A second call replaces the route and stack
// but keeps the overview.
void OnlinePrestartEntryScreen::attachRoute(Route* route, RouteStack* stack)
{
    m_route = route;
    m_stack = stack;
    if (!m_overview) {
        m_overview = new AssetPrestartOverviewState(overviewInputs(), m_services, this);
        emit overviewChanged();
    }
}

// The callbacks hold a QPointer instead of this, so one that is kept past the screen's life does
// nothing. takeOver and chooseChecklist stay empty while they are not offered, so a change in
// either offer needs new inputs; syncParts() sees to that.
OnlinePrestartStatusInputs OnlinePrestartEntryScreen::statusInputs() const
{
    QPointer<OnlinePrestartEntryScreen> self(const_cast<OnlinePrestartEntryScreen*>(this));
    OnlinePrestartStatusInputs inputs;
    inputs.asset = overviewAsset();
    inputs.controller = m_inputs.controller;
    inputs.kioskOperator = m_inputs.kioskOperator;
    inputs.reviewing = m_inputs.reviewing;
    inputs.embedded = true;
    if (offersTakeOver())
        inputs.takeOver = [self] {
            if (self)
                self->takeOver();
        };
    if (offersChooseChecklist())
        inputs.chooseChecklist = [self] {
            if (self)
                self->chooseAnotherChecklist();
        };
    inputs.openCurrentAsset = [self] { return entryOpenCurrentOf(self); };
    inputs.refresh = [self] { return entryRefreshOf(self); };
    return inputs;
}

AssetPrestartOverviewInputs OnlinePrestartEntryScreen::overviewInputs() const
{
    QPointer<OnlinePrestartEntryScreen> self(const_cast<OnlinePrestartEntryScreen*>(this));
    AssetPrestartOverviewInputs inputs;
    inputs.asset = overviewAsset();
    inputs.assetCache = m_inputs.assetCache;
    inputs.onlineApi = &m_inputs.controller->api();
    // The identity is captured as it is now for calls that come after disposal, when the
    // controller may be gone. While the screen lives it is read afresh, with the current PIN pass.
    inputs.historyIdentity = [self, identity = m_inputs.controller->identity()] {
        return self && !self->m_disposed ? self->historyIdentity() : identity;
    };
    inputs.websiteUserId = websiteUserId();
    inputs.historyReady = online();
    inputs.showRecentIssues = showRecentIssues();
    inputs.hasAccess = [self] { return self && self->hasAccess(); };
    inputs.accessChanges = m_inputs.accessGeneration;
    inputs.onAccessLost = [self] {
        if (self)
            self->accessLost();
    };
    inputs.openHistoryPage = [self](Route* page) { return entryHistoryOf(self, page); };
    inputs.stack = m_stack;
    return inputs;
}

// Runs on every changed signal but hands new inputs on only when the key differs. Recording a
// pre-start, for example, turns offersTakeOver() from true to false, so the key changes and the
// status gets inputs without takeOver. A new varying input needs a place in the key too, or the
// parts keep its old value.
void OnlinePrestartEntryScreen::syncParts()
{
    if (m_disposed)
        return;
    const PartsKey key{assetId(),       assetReference(),     offersTakeOver(), offersChooseChecklist(),
                       online(),        showRecentIssues(),   websiteUserId()};
    if (m_partsKey == key)
        return;
    // Stored before the parts are updated, so an update that leads back to changed() finds the key
    // equal and stops.
    m_partsKey = key;
    m_status->setInputs(statusInputs());
    if (m_overview)
        m_overview->update(overviewInputs());
}

// A session given through the hooks wins over KioskSession::current(). The kiosk checks go through
// here, so they all look at the same session.
KioskSession& OnlinePrestartEntryScreen::kioskSession() const
{
    return m_hooks.kioskSession ? *m_hooks.kioskSession : KioskSession::current();
}

// Call once the route is on the stack: if the first operator check fails, closeForAccess() does
// nothing for a route that is not there.
void OnlinePrestartEntryScreen::open()
{
    if (m_disposed)
        return;
    if (AppLifecycle* lifecycle = m_services.lifecycle) {
        // The signal reports later changes only, so the present state is read first.
        m_foreground = !lifecycle->isInBackground();
        m_lifecycleConnection = connect(lifecycle, &AppLifecycle::stateChanged, this,
                                        [this](AppLifecycle::State state) { setForeground(int(state)); });
    }
    // Without a kiosk operator, operatorValid() compares nothing with the kiosk session, so its
    // changes do not matter.
    if (m_inputs.kioskOperator)
        m_kioskConnection = connect(&kioskSession(), &KioskSession::changed, this,
                                    &OnlinePrestartEntryScreen::onKioskChanged);
    m_status->start();

    m_takingOver = m_inputs.takingOver;
    // A controller that already holds a preparation is not asked again. The timer gets a copy,
    // since the held one may change before it fires, and uses this as its context, so it is
    // dropped if the screen goes first.
    if (const auto& held = m_inputs.controller->preparation()) {
        // Shown after the first frame, as a page that was just pushed.
        const OnlinePrestartPreparation preparation = *held;
        QTimer::singleShot(0, this, [this, preparation] {
            if (checkOperator())
                showPreparation(preparation);
        });
        return;
    }
    // The coroutine runs on after its task object is dropped; prepare() turns a failed request
    // into m_error itself.
    auto running = prepare(m_inputs.takingOver);
    Q_UNUSED(running)
}

void OnlinePrestartEntryScreen::dispose()
{
    // Reached from the opener and again from the destructor, so a second call must do nothing.
    if (m_disposed)
        return;
    // Set first, so signals raised during the teardown find mounted() false and syncParts()
    // returns at once.
    m_disposed = true;
    disconnect(m_lifecycleConnection);
    disconnect(m_kioskConnection);
    m_status->dispose();
    if (m_overview)
        m_overview->dispose();
    if (m_inputs.controller)
        m_inputs.controller->suspend();
}

// True anywhere on the stack, not only on top: the page still counts as shown under a checklist or
// the history. indexOf() gives a negative number for a route that is not there.
bool OnlinePrestartEntryScreen::routeShown() const
{
    return m_route && m_stack && m_stack->indexOf(m_route) >= 0;
}

bool OnlinePrestartEntryScreen::mounted() const
{
    return !m_disposed;
}

// ---- the operator check

bool OnlinePrestartEntryScreen::operatorValid() const
{
    // isCurrent is optional. When given, its false ends access with or without a kiosk operator.
    if (m_inputs.isCurrent && !m_inputs.isCurrent())
        return false;
    if (!m_inputs.kioskOperator)
        return true;
    const KioskSession& session = kioskSession();
    const std::optional<KioskOperator> signedIn = session.signedInOperator();
    // Nobody signed in counts as a mismatch, just as another person does.
    if (!signedIn || !(*signedIn == *m_inputs.kioskOperator))
        return false;
    // A kiosk bound to no asset passes. One bound to asset 12 fails a page opened for asset 9. The
    // comparison uses the asset the page was opened with, not the prepared one.
    const std::optional<qint64> bound = session.boundAssetId();
    return !bound || *bound == m_inputs.asset.id;
}

// Not a plain query: when the operator no longer matches, it suspends the controller and closes
// the page, so callers must stop on false. A disposed, closing or backgrounded screen also gives
// false, but without closing anything; after a return to the foreground the check can run again.
bool OnlinePrestartEntryScreen::checkOperator()
{
    if (!mounted() || m_closing || !m_foreground)
        return false;
    if (operatorValid())
        return true;
    // Suspended even when the close below does nothing because the route is not on the stack.
    m_inputs.controller->suspend();
    closeForAccess();
    return false;
}

void OnlinePrestartEntryScreen::closeForAccess()
{
    if (!routeShown() || m_closing)
        return;
    // Tells the opener why the page closed. With the page on asset 9, a kiosk now bound to 12
    // gives machineMoved; a kiosk bound to 9, or to nothing, gives handedOver.
    const std::optional<qint64> bound = kioskSession().boundAssetId();
    closeWith(bound && *bound != m_inputs.asset.id ? PrestartExit::machineMoved : PrestartExit::handedOver);
}

void OnlinePrestartEntryScreen::closeWith(std::optional<PrestartExit> exit)
{
    if (!routeShown())
        return;
    // Set before the pops, so a kiosk or lifecycle change they cause does not start a second
    // close.
    m_closing = true;
    emit changed();
    // Pages above go first, so the result lands on this route and not on whatever is on top. Those
    // pops may delete the route, hence the guarded copy. No exit becomes an empty QVariant.
    QPointer<Route> route = m_route;
    m_stack->popUntil([route](Route* top) { return top == route.data(); });
    if (route)
        route->pop(exit ? prestartExitResult(*exit) : QVariant());
}

void OnlinePrestartEntryScreen::onKioskChanged()
{
    // While another page is above or the status shows, a kiosk change is not acted on here.
    // openCurrentMachine() and openHistoryPage() check the operator again when their page closes.
    if (!m_inputs.kioskOperator || m_away || showingStatus())
        return;
    if (!operatorValid())
        checkOperator();
}

// ---- prepare and the PIN step

QCoro::Task<> OnlinePrestartEntryScreen::prepare(bool takingOver)
{
    QPointer<OnlinePrestartEntryScreen> self(this);
    if (!checkOperator())
        co_return;
    m_loading = true;
    m_error.reset();
    // Remembered for tryAgain(), refresh() and resumePreparation(), which repeat the same kind of
    // request.
    m_takingOver = takingOver;
    m_onHireChoice = false;
    emit changed();

    // C++ does not allow co_await inside a catch handler, so the failure and the need for a PIN
    // are carried out of it and handled below.
    std::optional<QString> failure;
    bool pinNeeded = false;
    try {
        auto preparing = m_inputs.controller->prepare(takingOver, m_inputs.templateId);
        const OnlinePrestartPreparation preparation = co_await preparing;
        // The operator may have changed during the wait, so the answer is shown only after a new
        // check.
        if (!self || !checkOperator())
            co_return;
        showPreparation(preparation);
        co_return;
    } catch (const std::exception& error) {
        failure = entryFailureSentence(error);
        if (const auto* online = dynamic_cast<const OnlinePrestartException*>(&error))
            pinNeeded = online->pinNeeded();
    }
    if (!self || !mounted())
        co_return;
    // Without a kiosk operator there is nobody to ask for a PIN, and the failure is shown as it
    // is. The same sentence appears when the PIN step is given up.
    if (pinNeeded && m_inputs.kioskOperator) {
        auto asking = prepareWithPin(takingOver);
        const std::optional<OnlinePrestartPreparation> withPin = co_await asking;
        if (!self || !mounted())
            co_return;
        if (withPin) {
            if (checkOperator())
                showPreparation(*withPin);
            co_return;
        }
    }
    m_loading = false;
    m_error = failure;
    emit changed();
}

// Gives nothing when the step was given up or the screen has gone. The send function returns no
// value, so the preparation comes back through a box shared between this frame and the send.
QCoro::Task<std::optional<OnlinePrestartPreparation>> OnlinePrestartEntryScreen::prepareWithPin(bool takingOver)
{
    QPointer<OnlinePrestartEntryScreen> self(this);
    auto accepted = std::make_shared<std::optional<OnlinePrestartPreparation>>();
    const std::optional<qint64> templateId = m_inputs.templateId;
    QPointer<OnlinePrestartController> controller = m_inputs.controller;
    std::function<QCoro::Task<>(QString)> send = [controller, takingOver, templateId, accepted](QString pin) {
        return entrySendPin(controller, takingOver, templateId, accepted, std::move(pin));
    };
    bool taken = false;
    if (m_hooks.askForPin) {
        auto asking = m_hooks.askForPin(send);
        taken = co_await asking;
    } else {
        QQuickItem* context = m_route ? m_route->content() : nullptr;
        // The operator is dereferenced without a check; prepare() comes here only when there is
        // one.
        auto asking = askForPlatformPin(context, send, m_inputs.asset, *m_inputs.kioskOperator, pinMessage);
        taken = co_await asking;
    }
    if (!self || !taken)
        co_return std::nullopt;
    co_return std::optional<OnlinePrestartPreparation>(*accepted);
}

void OnlinePrestartEntryScreen::showPreparation(const OnlinePrestartPreparation& preparation)
{
    // m_error is not touched here: prepare() clears it before asking.
    m_preparation = preparation;
    m_loading = false;
    emit changed();
}

// ---- the body

OnlinePrestartEntryScreen::Body OnlinePrestartEntryScreen::bodyKind() const
{
    // The status needs a settled preparation: no loading, no error and no on-hire choice open.
    // With canSubmit true, the phase at checklist and nothing recorded or reviewed, the body is
    // the list; the same preparation with canSubmit false gives the status. An error falls through
    // to the list.
    if (!m_loading && !m_error && m_preparation && !m_onHireChoice
        && (m_recorded || m_inputs.reviewing || !m_preparation->canSubmit
            || m_preparation->phase != OnlinePrestartPhase::checklist))
        return Body::status;
    return m_loading ? Body::loading : Body::list;
}

QString OnlinePrestartEntryScreen::body() const
{
    switch (bodyKind()) {
    case Body::status:
        return QStringLiteral("status");
    case Body::loading:
        return QStringLiteral("loading");
    case Body::list:
        break;
    }
    return QStringLiteral("list");
}

bool OnlinePrestartEntryScreen::showingStatus() const
{
    // Unlike the body's rule, a failure or a closed submission does not hide it here.
    return !m_loading && !m_onHireChoice && m_preparation
           && (m_recorded || m_inputs.reviewing || m_preparation->phase != OnlinePrestartPhase::checklist);
}

// With onHireOnly the rows are the on-hire guides alone. Otherwise a row without a guide may come
// first, followed by every guide in the platform's order.
QList<OnlinePrestartEntryScreen::Choice> OnlinePrestartEntryScreen::checklistChoices(
    const OnlinePrestartPreparation& preparation, bool onHireOnly)
{
    QList<Choice> choices;
    const bool anyOrdinary = std::any_of(preparation.guides.cbegin(), preparation.guides.cend(),
                                         [](const GuideBundle& bundle) { return !bundle.guide.isOnHireChecklist; });
    // The row without a guide is left out only when full questions are required and an ordinary
    // guide can ask them. Required with one ordinary and one on-hire guide gives two rows.
    // Required with only the on-hire guide gives the standard row and that guide. When full
    // questions are not required, the row appears under the repeat-use title.
    if (!onHireOnly && !(preparation.requiresFullQuestions && anyOrdinary))
        choices.append(Choice{std::nullopt, preparation.requiresFullQuestions ? standardTitle : repeatUseTitle,
                              QString()});
    for (const GuideBundle& bundle : preparation.guides) {
        if (onHireOnly && !bundle.guide.isOnHireChecklist)
            continue;
        const QString name = bundle.guide.name.value_or(QString());
        // A checklist without questions asks the two standard safety questions.
        const qsizetype questions = bundle.questions.isEmpty() ? 2 : bundle.questions.size();
        // A missing and an empty name both get the untitled title. A guide with no questions reads
        // "2 questions", one with five reads "5 questions".
        choices.append(Choice{bundle, name.isEmpty() ? untitledGuide : name,
                              QString::number(questions) + QStringLiteral(" questions")});
    }
    return choices;
}

QList<OnlinePrestartEntryScreen::Choice> OnlinePrestartEntryScreen::currentChoices() const
{
    return m_preparation ? checklistChoices(*m_preparation, m_onHireChoice) : QList<Choice>();
}

// The index is the row's position in currentChoices(), which openChecklist() works out again on a
// tap, so both must keep the same order. An empty templateId marks the row without a guide.
QVariantList OnlinePrestartEntryScreen::choices() const
{
    QVariantList rows;
    const QList<Choice> all = currentChoices();
    for (qsizetype index = 0; index < all.size(); ++index) {
        const Choice& choice = all.at(index);
        rows.append(QVariantMap{
            {QStringLiteral("title"), choice.title},
            {QStringLiteral("subtitle"), choice.subtitle},
            {QStringLiteral("templateId"), choice.guide ? QVariant(choice.guide->guide.id) : QVariant()},
            {QStringLiteral("index"), int(index)},
        });
    }
    return rows;
}

bool OnlinePrestartEntryScreen::offersTakeOver() const
{
    return !m_inputs.reviewing && !m_recorded;
}

bool OnlinePrestartEntryScreen::offersChooseChecklist() const
{
    if (m_inputs.reviewing || m_recorded || !m_preparation)
        return false;
    // The choice this opens lists on-hire guides only, so at least one must exist. An empty guide
    // list gives false.
    return std::any_of(m_preparation->guides.cbegin(), m_preparation->guides.cend(),
                       [](const GuideBundle& bundle) { return bundle.guide.isOnHireChecklist; });
}

// Once there is a preparation, the name, reference, id and overview asset come from it; before
// that, from the asset the page was opened with.
QString OnlinePrestartEntryScreen::assetName() const
{
    return m_preparation ? m_preparation->asset.name : m_inputs.asset.name;
}

QString OnlinePrestartEntryScreen::assetReference() const
{
    return m_preparation ? m_preparation->asset.reference : m_inputs.asset.reference;
}

qint64 OnlinePrestartEntryScreen::assetId() const
{
    return m_preparation ? m_preparation->asset.id : m_inputs.asset.id;
}

CachedAsset OnlinePrestartEntryScreen::overviewAsset() const
{
    return m_preparation ? m_preparation->asset : m_inputs.asset;
}

// Asks the same question as checkOperator() but closes nothing and ignores the background, so the
// overview can call it freely.
bool OnlinePrestartEntryScreen::hasAccess() const
{
    return mounted() && !m_closing && operatorValid();
}

QObject* OnlinePrestartEntryScreen::controllerObject() const
{
    return m_inputs.controller;
}

Json OnlinePrestartEntryScreen::historyIdentity() const
{
    Json identity = m_inputs.controller->identity();
    // Both the reader and its pass are optional; pin_session is added only when there is a pass.
    // The pass is read on each call, so a new or dropped one shows at once.
    if (const auto& reader = m_inputs.controller->pinPassReader()) {
        if (const std::optional<QString> pass = reader())
            identity["pin_session"] = pass->toStdString();
    }
    return identity;
}

std::optional<qint64> OnlinePrestartEntryScreen::websiteUserId() const
{
    // On a kiosk the id is the operator's own; the preparation's account id is used only when
    // there is no operator.
    if (m_inputs.kioskOperator)
        return m_inputs.kioskOperator->websiteUserId;
    return m_preparation ? m_preparation->accountWebsiteUserId : std::nullopt;
}

// ---- the view's actions

void OnlinePrestartEntryScreen::tryAgain()
{
    // A new prepare() during an opening would replace the preparation that the opening works with.
    if (m_opening)
        return;
    auto running = prepare(m_takingOver);
    Q_UNUSED(running)
}

void OnlinePrestartEntryScreen::openWebPrestart()
{
    if (m_opening || m_closing)
        return;
    closeWith(PrestartExit::openOnline);
}

void OnlinePrestartEntryScreen::choose(int index)
{
    auto running = openChecklist(index);
    Q_UNUSED(running)
}

void OnlinePrestartEntryScreen::takeOver()
{
    // canTakeOver() is asked again at the tap, because the live state may have moved on since the
    // action was offered.
    if (m_inputs.reviewing || m_recorded || !m_inputs.controller->canTakeOver())
        return;
    auto running = prepare(true);
    Q_UNUSED(running)
}

void OnlinePrestartEntryScreen::chooseAnotherChecklist()
{
    if (!offersChooseChecklist() || m_onHireChoice)
        return;
    // This only narrows the list; nothing is requested until a row is chosen. The next prepare()
    // puts the full list back.
    m_onHireChoice = true;
    emit changed();
}

void OnlinePrestartEntryScreen::refresh()
{
    auto running = prepare(m_takingOver);
    Q_UNUSED(running)
}

void OnlinePrestartEntryScreen::openCurrentAsset()
{
    auto running = openCurrentMachine();
    Q_UNUSED(running)
}

// ---- opening a checklist

QCoro::Task<> OnlinePrestartEntryScreen::openChecklist(int index)
{
    QPointer<OnlinePrestartEntryScreen> self(this);
    if (m_opening || !checkOperator())
        co_return;
    // Taken as a copy before the first wait, so the index means the row that was offered at the
    // tap. The list is empty without a preparation, so passing the range check also proves that
    // m_preparation holds a value for the dereference below.
    const QList<Choice> offered = currentChoices();
    if (index < 0 || index >= offered.size())
        co_return;
    // An empty id stands for the row without a guide.
    const std::optional<qint64> chosenId =
        offered.at(index).guide ? std::optional<qint64>(offered.at(index).guide->guide.id) : std::nullopt;
    // Set before the first wait, so a second tap returns at the check above.
    m_opening = true;
    emit changed();

    std::optional<QString> failure;
    try {
        OnlinePrestartPreparation preparation = *m_preparation;
        // A preparation belongs to one selected template. If it was made with none, the row
        // without a guide needs no request, while a row with id 42 asks the platform again with
        // 42.
        if (chosenId != preparation.selectedTemplateId) {
            auto preparing = m_inputs.controller->prepare(m_takingOver, chosenId);
            OnlinePrestartPreparation asked = co_await preparing;
            if (!self)
                co_return;
            // The screen may have been closed during the request. The flags are cleared on this
            // way out too, or the page would refuse later openings.
            if (!checkOperator()) {
                m_away = false;
                m_opening = false;
                emit changed();
                co_return;
            }
            m_preparation = asked;
            preparation = std::move(asked);
            emit changed();
        }
        // The new answer may say that the checklist can no longer be done. Nothing opens then, and
        // the body shows the status from m_preparation.
        if (!preparation.canSubmit || preparation.phase != OnlinePrestartPhase::checklist) {
            m_away = false;
            m_opening = false;
            emit changed();
            co_return;
        }
        std::optional<GuideBundle> guide;
        // The row without a guide has nothing to look up, so it counts as found from the start.
        bool found = !chosenId;
        if (chosenId) {
            for (const GuideBundle& bundle : preparation.guides) {
                if (bundle.guide.id == *chosenId) {
                    guide = bundle;
                    found = true;
                    break;
                }
            }
        }
        // The platform no longer offers the chosen checklist: the list shows what it offers now.
        if (found && m_inputs.beforeChecklist) {
            // The gate can wait for the person, so the screen is tested again after it. A refusal
            // closes the whole entry with no exit value.
            auto gate = m_inputs.beforeChecklist(preparation.asset);
            const bool go = co_await gate;
            if (!self)
                co_return;
            if (!go) {
                closeWith(std::nullopt);
                m_away = false;
                m_opening = false;
                emit changed();
                co_return;
            }
        }
        // The gate may have taken a while, so the operator is checked once more just before the
        // checklist opens.
        if (found && checkOperator() && m_stack) {
            // Must be set before the checklist opens: its PIN check counts the sign-in as open
            // only while m_away holds, and setForeground() leaves the controller running for the
            // same flag.
            m_away = true;
            emit changed();
            auto opened = openGuideChecklist(preparation, guide);
            const std::optional<PrestartExit> exit = co_await opened;
            if (!self)
                co_return;
            m_away = false;
            if (mounted() && !m_closing) {
                // A recorded pre-start keeps the entry open, now with its status. Any other ending
                // closes the entry with the same exit, so backing out of the checklist, which
                // gives none, closes it with an empty result.
                if (exit == PrestartExit::onlineRecorded) {
                    m_recorded = true;
                    m_onHireChoice = false;
                } else {
                    closeWith(exit);
                }
            }
        }
    } catch (const std::exception& error) {
        failure = entryFailureSentence(error);
    }
    if (!self)
        co_return;
    // A failure that arrives while the page is closing is dropped. Otherwise clearing m_loading
    // lets the list show with the error.
    if (failure && mounted() && !m_closing) {
        m_error = failure;
        m_loading = false;
    }
    m_away = false;
    m_opening = false;
    emit changed();
}

QCoro::Task<std::optional<PrestartExit>> OnlinePrestartEntryScreen::openGuideChecklist(
    OnlinePrestartPreparation preparation, std::optional<GuideBundle> guide)
{
    QPointer<OnlinePrestartEntryScreen> self(this);
    // Guarded copies for the callback below, which may be called after the stack or this page has
    // gone.
    QPointer<RouteStack> stack = m_stack;
    QPointer<Route> own = m_route;

    PrestartScreenInputs checklist;
    checklist.asset = preparation.asset;
    checklist.guide = std::move(guide);
    checklist.cache = m_inputs.assetCache;
    checklist.queue = m_inputs.queue;
    checklist.onRecorded = m_inputs.onRecorded;
    checklist.kioskOperator = m_inputs.kioskOperator;
    // Only a kiosk checklist gets a PIN check. Its callbacks hold guarded pointers and copies,
    // because the checklist owns them and may outlive this screen.
    if (m_inputs.kioskOperator) {
        QPointer<OnlinePrestartController> controller = m_inputs.controller;
        const CachedAsset asset = preparation.asset;
        QPointer<KioskSession> session = &kioskSession();
        // The sign-in is open only while this screen has the checklist above it.
        const std::function<bool()> isOpen = [self] {
            return self && self->mounted() && !self->m_closing && self->m_away;
        };
        ServerPinCheck::Identify identify = [controller, asset, isOpen, session](QString pin) {
            return entryIdentifyPin(controller, asset, isOpen, session, std::move(pin));
        };
        ServerPinCheck::Operators operators = [](qint64 assetId) { return platformPinEntries(assetId); };
        checklist.pinCheck = std::make_shared<ServerPinCheck>(std::move(operators), ServerPinCheck::Verify(),
                                                              std::move(identify), m_services.clockOrSystem());
    }
    checklist.onlineController = m_inputs.controller;
    // Closes the checklist from outside, with onlineRecorded as the result that openChecklist() is
    // waiting for. With this page at 2 in a stack of 5, it looks at 3, pops 4 and then closes 3.
    // With this page on top there is nothing to close.
    checklist.onOnlineRecorded = [stack, own] {
        if (!stack || !own)
            return;
        const int at = stack->indexOf(own);
        if (at < 0 || at + 1 >= stack->depth())
            return;
        Route* above = stack->at(at + 1);
        // The name is compared so that some other page in that place is not closed with a result
        // meant for the checklist.
        if (above && above->name() == entryChecklistRoute) {
            stack->popUntil([above](Route* top) { return top == above; });
            above->pop(prestartExitResult(PrestartExit::onlineRecorded));
        }
    };
    // Written in UTC, so the text does not depend on the device's time zone.
    checklist.guideSyncedAt = preparation.serverTime.toUTC().toString(Qt::ISODateWithMs);
    checklist.captureToken = preparation.captureToken;
    checklist.takingOver = m_takingOver;
    checklist.repeatUse = !preparation.requiresFullQuestions;
    checklist.observers = preparation.observers;

    // A hook, when set, opens the checklist in place of openPrestartScreen(); both give the exit
    // the same way.
    if (m_hooks.openChecklist) {
        auto opened = m_hooks.openChecklist(*stack, std::move(checklist), m_services);
        const std::optional<PrestartExit> exit = co_await opened;
        co_return exit;
    }
    auto opened = openPrestartScreen(*stack, std::move(checklist), m_services);
    const std::optional<PrestartExit> exit = co_await opened;
    co_return exit;
}

// ---- the operator's current asset

QCoro::Task<> OnlinePrestartEntryScreen::openCurrentMachine()
{
    QPointer<OnlinePrestartEntryScreen> self(this);
    // Refused while a checklist, a review or the history is open, since those use the same
    // controller and flags.
    if (m_opening || m_away || !checkOperator())
        co_return;
    OnlinePrestartController& controller = *m_inputs.controller;
    std::optional<OnlinePrestartCurrentSession> session;
    std::optional<QString> blockCode;
    const std::optional<OnlinePrestartState>& state = controller.state();
    // Once the live state has been observed it is taken whole, empty fields included: no session
    // there means nothing to open, even if the preparation still names one. Before that, each
    // field falls back to the preparation on its own.
    if (state && state->observedAt) {
        session = state->currentSession;
        blockCode = state->blockCode;
    } else {
        session = state && state->currentSession ? state->currentSession
                  : m_preparation                  ? m_preparation->currentSession
                                                   : std::nullopt;
        blockCode = state && state->blockCode ? state->blockCode
                    : m_preparation           ? m_preparation->blockCode
                                              : std::nullopt;
    }
    // Opens only another asset's session that the platform lets the person open. A busy controller
    // or a pending command also refuses, because the suspend below would come in the middle of it.
    if (blockCode != entryOtherAssetCode || !session || !session->canOpen || session->assetId == m_inputs.asset.id
        || controller.isBusy() || controller.pendingCommand() != OnlinePrestartController::Command::none || !m_stack)
        co_return;

    m_opening = true;
    m_away = true;
    m_loading = true;
    emit changed();
    // This asset's controller rests while the other one works; resumePreparation() wakes it after
    // the review.
    controller.suspend();
    // The second controller belongs to this coroutine's frame, and the review gets only a raw
    // pointer, so it must stay alive until the wait below ends.
    std::unique_ptr<OnlinePrestartController> other =
        onlinePrestartController(controller.api(), session->assetId, m_inputs.kioskOperator, m_services.clockOrSystem());

    OnlinePrestartEntryInputs review;
    review.asset = currentSessionAsset(*session);
    review.controller = other.get();
    review.assetCache = m_inputs.assetCache;
    review.queue = m_inputs.queue;
    review.kioskOperator = m_inputs.kioskOperator;
    review.onRecorded = m_inputs.onRecorded;
    review.takingOver = false;
    review.reviewing = true;
    // The review closes itself on an account change, as this screen does.
    review.isCurrent = m_inputs.isCurrent;
    review.accessGeneration = m_inputs.accessGeneration;

    std::optional<PrestartExit> exit;
    std::exception_ptr failure;
    // The exception is kept instead of passed on at once, so the second controller is disposed and
    // the flags are cleared first.
    try {
        auto opened = openOnlinePrestartEntry(*m_stack, std::move(review), m_services, m_hooks);
        exit = co_await opened;
    } catch (...) {
        failure = std::current_exception();
    }
    // Done before the screen is tested: the controller is this frame's own and needs disposing
    // even when the screen has gone.
    if (!other->isDisposed())
        other->dispose();
    other.reset();
    if (!self)
        co_return;
    const bool goOn = mounted() && !m_closing;
    m_away = false;
    m_opening = false;
    emit changed();
    if (failure)
        std::rethrow_exception(failure);
    if (!goOn)
        co_return;
    // A hand-over or a moved machine concerns this page as much as the review, so it closes with
    // the same exit. After any other ending the entry resumes and prepares again.
    if (exit == PrestartExit::handedOver || exit == PrestartExit::machineMoved) {
        closeWith(exit);
        co_return;
    }
    if (checkOperator()) {
        auto resuming = resumePreparation();
        co_await resuming;
    }
}

// ---- history, access loss, resume

QCoro::Task<> OnlinePrestartEntryScreen::openHistoryPage(Route* route)
{
    QPointer<OnlinePrestartEntryScreen> self(this);
    QPointer<Route> page = route;
    // A refused page has no other taker, so it is deleted unless a stack already holds it.
    if (m_opening || m_away || !m_stack || !checkOperator()) {
        if (page && !page->stack())
            page->deleteLater();
        co_return;
    }
    m_away = true;
    // Lets accessLost() close the page although m_away is set, which it otherwise takes as a
    // reason to leave a kiosk page alone.
    m_historyOpen = true;
    emit changed();
    m_inputs.controller->suspend();
    std::exception_ptr failure;
    try {
        // A push that yields no route has nothing to wait for, and the entry resumes at once.
        QPointer<Route> pushed = m_stack->push(route);
        if (pushed) {
            auto closing = pushed->result();
            co_await closing;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_away = false;
    m_historyOpen = false;
    emit changed();
    // The entry resumes before a failure is passed on, or an error from the history page would
    // leave the controller suspended.
    if (mounted() && checkOperator()) {
        auto resuming = resumePreparation();
        co_await resuming;
    }
    if (failure)
        std::rethrow_exception(failure);
}

void OnlinePrestartEntryScreen::accessLost()
{
    // On a kiosk whose account is still current, the loss is ignored while another page is above
    // or the status shows, except over the history. With no kiosk operator, or with isCurrent
    // giving false, the page closes whatever it shows.
    if ((m_away || showingStatus()) && !m_historyOpen && m_inputs.kioskOperator
        && !(m_inputs.isCurrent && !m_inputs.isCurrent()))
        return;
    if (!mounted() || m_closing)
        return;
    m_inputs.controller->suspend();
    closeForAccess();
}

QCoro::Task<> OnlinePrestartEntryScreen::resumePreparation()
{
    QPointer<OnlinePrestartEntryScreen> self(this);
    if (!mounted())
        co_return;
    m_loading = true;
    emit changed();
    // The controller was suspended, so it is resumed before it is asked to prepare. The operator
    // is checked in between, because the wait leaves time for a change.
    auto resuming = m_inputs.controller->resume();
    co_await resuming;
    if (!self || !checkOperator())
        co_return;
    auto preparing = prepare(m_takingOver);
    co_await preparing;
}

// ---- lifecycle

void OnlinePrestartEntryScreen::setForeground(int state)
{
    // The background as the app means it: a window that lost the focus keeps its live status.
    const bool foreground = !AppLifecycle::isBackground(AppLifecycle::State(state));
    // Several lifecycle states fall on the same side, and only a crossing between foreground and
    // background counts.
    if (foreground == m_foreground)
        return;
    // Stored before checkOperator() runs, which gives false as long as m_foreground is false.
    m_foreground = foreground;
    emit changed();
    // A checklist, review or history above, or the status on show, keeps the controller as it is;
    // only the loading and list bodies suspend and resume it here.
    if (m_away || showingStatus() || m_closing || !mounted())
        return;
    if (foreground) {
        if (checkOperator()) {
            auto resuming = resumePreparation();
            Q_UNUSED(resuming)
        }
    } else {
        m_inputs.controller->suspend();
    }
}

// ---- the opener

QCoro::Task<std::optional<PrestartExit>> openOnlinePrestartEntry(RouteStack& stack, OnlinePrestartEntryInputs inputs,
                                                                 PrestartScreenServices services,
                                                                 OnlinePrestartEntryHooks hooks)
{
    const QString name = QString::fromLatin1(inputs.reviewing ? online_entry_routes::current
                                                              : online_entry_routes::online);
    // The state has no parent, so this function must delete it. The QPointer covers the case where
    // it has gone by the time the route closes.
    QPointer<OnlinePrestartEntryScreen> state =
        new OnlinePrestartEntryScreen(std::move(inputs), std::move(services), std::move(hooks));
    auto* route = new Route(Route::Kind::Page, name, QUrl(entryPageSource),
                            {{QStringLiteral("state"), QVariant::fromValue<QObject*>(state.data())}});
    state->attachRoute(route, &stack);
    QPointer<Route> pushed = stack.push(route);
    QVariant closedWith;
    // A push that fails skips open() and leaves the result empty, but the state is still disposed
    // and deleted below.
    if (pushed) {
        state->open();
        closedWith = co_await pushed->result();
    }
    if (state) {
        state->dispose();
        // The page may still read the state while its route goes.
        state->deleteLater();
    }
    co_return prestartExitFrom(closedWith);
}

// Opens the review of a session's asset outside any entry and finishes when that page closes. The
// stack, api, cache and queue are borrowed and must last until then.
QCoro::Task<std::optional<PrestartExit>> openCurrentPrestartReview(RouteStack& stack,
                                                                   OnlinePrestartCurrentSession session,
                                                                   OnlinePrestartApi& api, AssetCache* assetCache,
                                                                   OutboundQueue* queue,
                                                                   PrestartScreenServices services,
                                                                   std::optional<KioskOperator> kioskOperator,
                                                                   std::function<void()> onRecorded)
{
    // Made first, because the operator and the services it reads are moved into the inputs and the
    // opener further down.
    std::unique_ptr<OnlinePrestartController> controller =
        onlinePrestartController(api, session.assetId, kioskOperator, services.clockOrSystem());
    OnlinePrestartEntryInputs inputs;
    inputs.asset = currentSessionAsset(session);
    inputs.controller = controller.get();
    inputs.assetCache = assetCache;
    inputs.queue = queue;
    inputs.kioskOperator = std::move(kioskOperator);
    inputs.onRecorded = std::move(onRecorded);
    inputs.reviewing = true;
    std::optional<PrestartExit> exit;
    std::exception_ptr failure;
    try {
        auto opened = openOnlinePrestartEntry(stack, std::move(inputs), std::move(services));
        exit = co_await opened;
    } catch (...) {
        failure = std::current_exception();
    }
    // Runs after a normal end and after a failure alike; the page and its state are done with the
    // controller by now. The failure is passed on only afterwards.
    if (!controller->isDisposed())
        controller->dispose();
    if (failure)
        std::rethrow_exception(failure);
    co_return exit;
}

} // namespace vantorel
