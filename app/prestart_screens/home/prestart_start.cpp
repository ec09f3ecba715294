/*
 * Takes an asset from a tap to a finished or refused pre-start, through coroutines that push
 * routes and wait for them to close. openPrestart runs the flow and acts on the PrestartCheck it
 * gets back. runNativePrestart sends assets that are not offline-eligible down the online road and
 * leads the others through the ticket and induction checks, the cached guides, the checklist
 * choice and the checklist itself. A hand-over starts another round, with fresh checks or a fresh
 * controller. The person can leave or the account can change during a wait, so the mounted and
 * current tests are repeated between the steps.
 */
#include "prestart_screens/home/prestart_start.h"

#include "core/debug_log.h"
#include "navigation/route.h"
#include "navigation/route_stack.h"
#include "prestart/api/current_prestart_session.h"
#include "prestart_screens/overview/asset_prestart_overview.h"
#include "prestart/api/online_prestart_controller.h"
#include "prestart_screens/entry/online_entry_screen.h"

#include <QPointer>
#include <QUrl>
#include <QVariant>

#include <algorithm>
#include <exception>
#include <memory>
#include <variant>

namespace vantorel {

namespace {

const QString startSheetSource = QStringLiteral("qrc:/Vantorel/PrestartHome/PrestartStartSheet.qml");
const QString choicePageSource = QStringLiteral("qrc:/Vantorel/PrestartHome/PrestartChecklistChoicePage.qml");
// Red goes with the sheet that names missing tickets; amber goes with the sheets that ask for a
// sync, a connection or an induction.
const QString startRed = QStringLiteral("#c0392b");
const QString startAmber = QStringLiteral("#b9770e");

// Asked again after waits and at the top of the loops, because the answer can change while a
// coroutine is suspended; an earlier true must not be kept and reused.
bool startStillCurrent(const NativePrestartInputs& inputs)
{
    // Only an explicit false counts: a caller without the check is always current.
    return !inputs.isCurrent || inputs.isCurrent();
}

// The kinds built here are "heading", "body", "bullet" and "small". The note is filled for the
// induction bullets and stays empty elsewhere.
QVariantMap startLine(const QString& kind, const QString& text, const QString& note = {})
{
    return {{QStringLiteral("kind"), kind}, {QStringLiteral("text"), text}, {QStringLiteral("note"), note}};
}

QString startOpenInLabel(const PrestartScreenServices& services)
{
    return QStringLiteral("Open in ") + services.brandName;
}

// A sheet of the start flow: its header, its lines, and its one or two buttons. The sheet's
// view pops the route with "open-in" for the open-in button; anything else is the dismissal.
Route* startSheetRoute(const char* name, const QString& title, const QString& icon, const QString& iconColour,
                       const QVariantList& lines, const QString& openIn, const QString& dismiss,
                       bool titleIsAssetName)
{
    // An empty openInText belongs to a sheet with nothing to open: the connection sheet, and the
    // inductions sheet when the caller can't open inductions. titleIsAssetName is false for the
    // connection sheet alone, which puts the asset's name in a heading line instead.
    return new Route(Route::Kind::Sheet, QString::fromLatin1(name), QUrl(startSheetSource),
                     {{QStringLiteral("title"), title},
                      {QStringLiteral("titleIsAssetName"), titleIsAssetName},
                      {QStringLiteral("icon"), icon},
                      {QStringLiteral("iconColour"), iconColour},
                      {QStringLiteral("lines"), lines},
                      {QStringLiteral("openInText"), openIn},
                      {QStringLiteral("dismissText"), dismiss}});
}

Route* startQualificationSheet(const CachedAsset& asset, const QualificationRefusal& refusal,
                          const PrestartScreenServices& services)
{
    QVariantList lines;
    // The refusal is a variant: get_if gives null when it holds something other than
    // QualificationsMissing, and the code then falls through to the sheet that asks for a sync.
    if (const auto* missing = std::get_if<QualificationsMissing>(&refusal)) {
        // With linked qualifications included, one listed ticket is enough, so the wording changes
        // from "these tickets" to "one of these tickets".
        lines.append(startLine(QStringLiteral("body"),
                               missing->includeLinkedQualifications
                                   ? QStringLiteral("You can't pre-start this asset without one of these tickets:")
                                   : QStringLiteral("You can't pre-start this asset without these tickets:")));
        for (const QString& ticket : missing->missing)
            lines.append(startLine(QStringLiteral("bullet"), ticket));
        if (!missing->expired.isEmpty()) {
            lines.append(startLine(QStringLiteral("body"), QStringLiteral("Your expired tickets:")));
            for (const QString& ticket : missing->expired)
                lines.append(startLine(QStringLiteral("bullet"), ticket));
        }
        lines.append(startLine(QStringLiteral("small"),
                               QStringLiteral("If you've renewed a ticket since this device last synced, it doesn't "
                                              "know yet. Sync with signal, then try again.")));
        return startSheetRoute(prestart_start_routes::qualificationsSheet, asset.name, QStringLiteral("badge"),
                               startRed, lines, startOpenInLabel(services), QStringLiteral("Got it"), true);
    }
    // Here the device can't judge the person's tickets at all, so no ticket is listed and the icon
    // and colour differ from those of a real refusal.
    lines.append(startLine(QStringLiteral("body"), QStringLiteral("This asset needs tickets, and this device has to "
                                                                  "sync with ")
                                                       + services.brandName
                                                       + QStringLiteral(" before it can check yours.")));
    lines.append(
        startLine(QStringLiteral("small"), QStringLiteral("Connect to the internet once so it can sync, then try again.")));
    return startSheetRoute(prestart_start_routes::qualificationsSheet, asset.name, QStringLiteral("sync_problem"),
                           startAmber, lines, startOpenInLabel(services), QStringLiteral("Got it"), true);
}

// A warning, not a refusal: the dismiss button reads "Continue" and the callers let the pre-start
// go on after it. An expired induction becomes a bullet with its name as the text and "  Expired"
// as the note.
Route* startInductionsSheet(const CachedAsset& asset, const QList<InductionDue>& due, bool canOpenInductions,
                       const PrestartScreenServices& services)
{
    QVariantList lines;
    lines.append(startLine(QStringLiteral("body"), QStringLiteral("This asset needs these inductions completed:")));
    for (const InductionDue& induction : due)
        lines.append(startLine(QStringLiteral("bullet"), induction.name,
                               induction.expired ? QStringLiteral("  Expired") : QStringLiteral("  Not done")));
    lines.append(startLine(QStringLiteral("body"), QStringLiteral("You can still do this pre-start.")));
    lines.append(startLine(QStringLiteral("small"), QStringLiteral("If you've completed one since this device last "
                                                                   "synced, it doesn't know yet.")));
    // The open-in label is left empty when inductions can't be opened, matching the callers, which
    // ignore an open-in result in that case.
    return startSheetRoute(prestart_start_routes::inductionsSheet, asset.name, QStringLiteral("school"), startAmber,
                           lines, canOpenInductions ? startOpenInLabel(services) : QString(), QStringLiteral("Continue"),
                           true);
}

// Pushes `route` and waits for it: true when the open-in button closed it.
QCoro::Task<bool> startOpenInPressed(QPointer<RouteStack> stack, Route* route)
{
    // The stack is used at once, so callers test it, or the mounted state, just before the call. A
    // push that yields no route counts as a dismissal.
    QPointer<Route> pushed = stack->push(route);
    if (!pushed)
        co_return false;
    const QVariant closedWith = co_await pushed->result();
    // A route closed without a value gives an invalid QVariant, whose string is empty, so it
    // compares unequal and reads as dismissed.
    co_return closedWith.toString() == QLatin1String(prestart_start_routes::openIn);
}

// The order of the entries is a contract with startChooseChecklist: the page answers with an
// index, and that index is looked up in the same kept list. For example, a guide named "Forklift"
// with 5 questions gives the title "Forklift" and the subtitle "5 questions".
QVariantList startChoiceEntries(const QList<qint64>& guideIds, const QList<GuideBundle>& kept)
{
    QVariantList entries;
    const auto entry = [](const QString& title, const QString& subtitle) {
        return QVariantMap{{QStringLiteral("title"), title}, {QStringLiteral("subtitle"), subtitle}};
    };
    // Tests the ids and not kept: an asset with no checklist gets the single standard entry,
    // whereas ids whose guides are not held have already ended the flow in runNativePrestart.
    if (guideIds.isEmpty()) {
        entries.append(entry(QStringLiteral("Standard pre-start"), QStringLiteral("2 safety questions")));
        return entries;
    }
    for (const GuideBundle& bundle : kept) {
        // A missing name and an empty one are treated alike; both fall back to the standard title
        // below.
        const QString name = bundle.guide.name.value_or(QString());
        // A checklist without questions asks the two standard ones.
        const qsizetype questions = bundle.questions.isEmpty() ? 2 : bundle.questions.size();
        entries.append(entry(name.isEmpty() ? QStringLiteral("Standard pre-start") : name,
                             QString::number(questions) + QStringLiteral(" questions")));
    }
    return entries;
}

// The checklist choice; none when the person backed out.
QCoro::Task<std::optional<AssetPrestartChoice>> startChooseChecklist(PrestartFlowContext context,
                                                                NativePrestartInputs inputs, QList<qint64> guideIds,
                                                                QList<GuideBundle> kept,
                                                                PrestartScreenServices services)
{
    QPointer<RouteStack> stack = context.stack;
    const CachedAsset asset = inputs.asset;
    // The choice sits in the asset's pre-start frame: its history and recent issues.
    AssetPrestartOverviewInputs frame;
    frame.asset = asset;
    frame.assetCache = inputs.assetCache;
    frame.onlineApi = inputs.onlineApi;
    frame.historyIdentity = [] { return Json{{"mode", "user"}}; };
    frame.historyReady = true;
    frame.showRecentIssues = true;
    // Captures copies of the context and of isCurrent, so the check doesn't depend on this
    // coroutine's locals. As in startStillCurrent, an absent isCurrent counts as current.
    frame.hasAccess = [context, isCurrent = inputs.isCurrent] {
        return context.isMounted() && (!isCurrent || isCurrent());
    };
    frame.accessChanges = inputs.accessGeneration;
    frame.stack = stack;
    // Made before the route, because the route's properties carry a pointer to it; it can be given
    // its parent only once the route exists.
    auto* overview = new AssetPrestartOverviewState(std::move(frame), std::move(services));
    auto* route = new Route(Route::Kind::Page, QString::fromLatin1(prestart_start_routes::choice),
                            QUrl(choicePageSource),
                            {{QStringLiteral("assetName"), asset.name},
                             {QStringLiteral("entries"), startChoiceEntries(guideIds, kept)},
                             {QStringLiteral("overview"), QVariant::fromValue<QObject*>(overview)}});
    // As a child of the route, the overview is deleted together with it, so the page's pointer
    // needs no separate clean-up.
    overview->setParent(route);
    overview->setRoute(route);
    QPointer<Route> pushed = stack->push(route);
    if (!pushed)
        co_return std::nullopt;
    const QVariant closedWith = co_await pushed->result();
    // Starts false so that a close without a value is read as backing out. The flag is needed
    // besides the number: toInt turns text such as "abc" into 0, which would otherwise pick the
    // first checklist.
    bool isIndex = false;
    const int index = closedWith.isValid() && !closedWith.isNull() ? closedWith.toInt(&isIndex) : -1;
    if (!isIndex || index < 0)
        co_return std::nullopt;
    // The page had a single entry, so 0 is the one valid answer; it gives a default choice that
    // carries no bundle from kept.
    if (guideIds.isEmpty())
        co_return index == 0 ? std::optional<AssetPrestartChoice>(AssetPrestartChoice{}) : std::nullopt;
    // Keeps the index inside the list before at() is called: with two kept guides, 0 and 1 pick
    // one and 2 counts as backing out.
    if (index >= kept.size())
        co_return std::nullopt;
    co_return AssetPrestartChoice{kept.at(index)};
}

// The reachability probe; a failure counts as no signal.
QCoro::Task<bool> startHasSignal(std::function<QCoro::Task<bool>()> hasSignal)
{
    // Without a probe the device is taken to be offline, which leads to the connection sheet and
    // not to an online attempt.
    if (!hasSignal)
        co_return false;
    // Both the call and the await are inside the try, so a std::exception from either is logged
    // and falls through to false. Other exception types still reach the caller.
    try {
        auto probe = hasSignal();
        const bool signal = co_await probe;
        co_return signal;
    } catch (const std::exception& error) {
        vnLog(logtag::prestart, QStringLiteral("reachability probe failed: ") + QString::fromUtf8(error.what()));
    }
    co_return false;
}

// The inductions warning before an online checklist: false once the open-in button was pressed.
// A coroutine of its own, so that nothing it holds lives in the caller's closure.
QCoro::Task<bool> startInductionsGate(QPointer<RouteStack> stack, std::function<bool()> mounted, AssetCache* cache,
                                      bool canOpenInductions, std::shared_ptr<bool> inductionsRequested,
                                      PrestartScreenServices services, CachedAsset asset)
{
    // True means "carry on to the checklist". Without a cache to ask or a stack to show the sheet
    // on, the warning is skipped and does not block the pre-start; an empty mounted function
    // counts as mounted.
    if (!cache || !stack || (mounted && !mounted()))
        co_return true;
    auto dueRead = cache->inductionsDueFor(asset.id, std::nullopt);
    const QList<InductionDue> due = co_await dueRead;
    // The stack may have been destroyed during the read. The QPointer is null by then, so it is
    // tested again before the sheet is pushed.
    if (due.isEmpty() || !stack || (mounted && !mounted()))
        co_return true;
    auto sheet = startOpenInPressed(stack, startInductionsSheet(asset, due, canOpenInductions, services));
    const bool openIn = co_await sheet;
    // Past this line the answer leaves by two ways: the false return holds back the checklist, and
    // the shared flag lets startOnlinePrestart see, after the entry has closed, that inductions
    // were asked for.
    if (!openIn || !canOpenInductions)
        co_return true;
    *inductionsRequested = true;
    co_return false;
}

// The online road: one entry screen per controller, a new pair after a hand-over.
QCoro::Task<PrestartCheck> startOnlinePrestart(PrestartFlowContext context, NativePrestartInputs inputs,
                                               std::function<void()> recordedHook, PrestartScreenServices services)
{
    if (!inputs.onlineApi)
        co_return PrestartCheck::openOnline;
    auto probing = startHasSignal(inputs.hasSignal);
    const bool signal = co_await probing;
    if (!context.isMounted())
        co_return PrestartCheck::refused;
    // The sheet is pushed without being awaited, so the caller has its refusal while the
    // explanation is still on screen.
    if (!signal) {
        explainIneligible(context, inputs.asset, services);
        co_return PrestartCheck::refused;
    }
    // Goes round again only after a hand-over. Leaving the loop through its condition or a break
    // ends in notSignedIn, which openPrestart acts on with nothing further.
    while (context.isMounted() && startStillCurrent(inputs)) {
        std::unique_ptr<OnlinePrestartController> controller =
            onlinePrestartController(*inputs.onlineApi, inputs.asset.id, std::nullopt, services.clockOrSystem());
        // Set when the inductions warning's open-in button was pressed.
        auto inductionsRequested = std::make_shared<bool>(false);
        // Copies for the closure below, so that it holds just what the inductions gate needs and
        // no reference to inputs or context.
        const QPointer<RouteStack> stack = context.stack;
        const std::function<bool()> mounted = context.mounted;
        AssetCache* cache = inputs.assetCache;
        const bool canOpenInductions = inputs.canOpenInductions;

        OnlinePrestartEntryInputs entry;
        entry.asset = inputs.asset;
        // A borrowed pointer: the unique_ptr above keeps the controller alive until the entry has
        // been awaited, and it must not be reset earlier.
        entry.controller = controller.get();
        entry.assetCache = inputs.assetCache;
        entry.queue = inputs.queue;
        entry.onRecorded = recordedHook;
        entry.beforeChecklist = [stack, mounted, cache, canOpenInductions, inductionsRequested,
                                 services](CachedAsset asset) {
            return startInductionsGate(stack, mounted, cache, canOpenInductions, inductionsRequested, services,
                                       std::move(asset));
        };
        entry.templateId = inputs.initialTemplateId;
        entry.takingOver = inputs.takingOver;
        entry.isCurrent = inputs.isCurrent;
        entry.accessGeneration = inputs.accessGeneration;
        OnlinePrestartEntryHooks hooks;
        hooks.openChecklist = context.openChecklist;

        std::optional<PrestartExit> exit;
        // A failure is kept here and thrown again further down, so that the controller is disposed
        // and released on the failing path as well.
        std::exception_ptr failure;
        try {
            auto opened = openOnlinePrestartEntry(*context.stack, std::move(entry), services, std::move(hooks));
            exit = co_await opened;
        } catch (...) {
            failure = std::current_exception();
        }
        // The controller may already have been disposed while the entry was open, so the test
        // avoids doing it twice.
        if (!controller->isDisposed())
            controller->dispose();
        controller.reset();
        if (failure)
            std::rethrow_exception(failure);
        // Comes before the result is read: an outcome reached under an account that is no longer
        // current is dropped.
        if (!startStillCurrent(inputs))
            break;
        if (exit == PrestartExit::machineMoved)
            co_return PrestartCheck::machineMoved;
        // Tested before the remaining exits, so a request for inductions wins over whatever exit
        // the closing entry reported, except machineMoved.
        if (*inductionsRequested)
            co_return PrestartCheck::openInductions;
        if (exit == PrestartExit::openOnline)
            co_return PrestartCheck::openOnline;
        if (exit == PrestartExit::handedOver)
            continue;
        co_return PrestartCheck::proceed;
    }
    co_return PrestartCheck::notSignedIn;
}

} // namespace

// Tickets come first because they block, while inductions only warn. The cache is taken by
// reference and used again after a wait, so it must outlive the whole coroutine; the asset is a
// copy.
QCoro::Task<PrestartClearance> checkBeforePrestart(PrestartFlowContext context, CachedAsset asset,
                                                   AssetCache& assetCache, bool canOpenInductions,
                                                   PrestartScreenServices services)
{
    auto refusalRead = assetCache.qualificationRefusalFor(asset.id, std::nullopt);
    const std::optional<QualificationRefusal> refusal = co_await refusalRead;
    if (refusal) {
        if (!context.isMounted())
            co_return PrestartClearance{PrestartCheck::refused};
        auto sheet = startOpenInPressed(context.stack, startQualificationSheet(asset, *refusal, services));
        const bool openIn = co_await sheet;
        // A refusal never becomes proceed: the person either opens the asset online or stops here.
        co_return PrestartClearance{openIn ? PrestartCheck::openOnline : PrestartCheck::refused};
    }
    // Proceed here means "nothing more to show", not permission: runNativePrestart makes its own
    // mounted test after its next read and stops there.
    if (!context.isMounted())
        co_return PrestartClearance{PrestartCheck::proceed};
    auto dueRead = assetCache.inductionsDueFor(asset.id, std::nullopt);
    const QList<InductionDue> due = co_await dueRead;
    if (due.isEmpty() || !context.isMounted())
        co_return PrestartClearance{PrestartCheck::proceed};
    auto sheet = startOpenInPressed(context.stack, startInductionsSheet(asset, due, canOpenInductions, services));
    const bool openIn = co_await sheet;
    co_return PrestartClearance{openIn && canOpenInductions ? PrestartCheck::openInductions : PrestartCheck::proceed};
}

// Fire and forget: it returns as soon as the sheet is pushed, and does nothing when the home is
// gone. Callers therefore needn't test the mounted state first.
void explainIneligible(const PrestartFlowContext& context, const CachedAsset& asset,
                       const PrestartScreenServices& services)
{
    if (!context.isMounted())
        return;
    const QVariantList lines{
        startLine(QStringLiteral("heading"), asset.name),
        startLine(QStringLiteral("body"),
                  QStringLiteral("This asset uses its pre-start to release the immobiliser, so it has to be done "
                                 "online \u2014 the result has to reach ")
                      + services.brandName + QStringLiteral(" before the asset can be started.")),
        startLine(QStringLiteral("small"), QStringLiteral("Connect to the internet, then select this asset again to "
                                                          "complete its pre-start and follow its live status.")),
    };
    context.stack->push(startSheetRoute(prestart_start_routes::ineligibleSheet, QStringLiteral("Connection required"),
                                        QStringLiteral("cloud_off"), startAmber, lines, QString(),
                                        QStringLiteral("Got it"), false));
}

// For an offline-eligible asset inputs.assetCache must be set, since it is dereferenced for the
// checks and the guide reads.
QCoro::Task<PrestartCheck> runNativePrestart(PrestartFlowContext context, NativePrestartInputs inputs,
                                             PrestartScreenServices services)
{
    if (!startStillCurrent(inputs))
        co_return PrestartCheck::notSignedIn;

    // Told of every recorded pre-start; the app's current pre-start learns of it too.
    const std::function<void()> onRecorded = inputs.onRecorded;
    const QPointer<RouteStack> stack = context.stack;
    const std::function<bool()> mounted = context.mounted;
    const auto recordedHook = [onRecorded, stack, mounted] {
        if (onRecorded)
            onRecorded();
        // The caller's callback has already run by now; only the session refresh depends on the
        // stack still being there.
        if (!stack || (mounted && !mounted()))
            return;
        if (CurrentPrestartSession* session = CurrentPrestartSessionScope::maybeOf(stack.data()))
            session->refresh();
    };

    if (!inputs.asset.offlineEligible) {
        auto online = startOnlinePrestart(context, inputs, recordedHook, services);
        const PrestartCheck check = co_await online;
        co_return check;
    }

    // After a hand-over the whole round is repeated, so tickets, inductions and guides are read
    // afresh and the checklist is chosen again.
    while (context.isMounted() && startStillCurrent(inputs)) {
        auto checks = checkBeforePrestart(context, inputs.asset, *inputs.assetCache, inputs.canOpenInductions,
                                          services);
        const PrestartClearance clearance = co_await checks;
        if (!startStillCurrent(inputs))
            break;
        if (clearance.check != PrestartCheck::proceed)
            co_return clearance.check;

        auto idsRead = inputs.assetCache->guideIdsFor(inputs.asset.id);
        const QList<qint64> guideIds = co_await idsRead;
        if (!context.isMounted())
            break;
        // Guides the cache doesn't hold are left out, so kept can be shorter than guideIds. With
        // ids 4, 7 and 9 and no guide for 7, kept holds 4 and 9, and index 1 on the page means 9.
        QList<GuideBundle> kept;
        bool left = false;
        for (const qint64 id : guideIds) {
            auto guideRead = inputs.assetCache->guide(id);
            std::optional<GuideBundle> bundle = co_await guideRead;
            if (!context.isMounted()) {
                // The break below leaves just the inner loop; the flag carries the decision out to
                // the while loop.
                left = true;
                break;
            }
            if (bundle)
                kept.append(std::move(*bundle));
        }
        if (left)
            break;
        // A requested checklist that this device doesn't hold goes online, so the person isn't
        // offered a different one in its place.
        if (inputs.initialTemplateId) {
            const qint64 wanted = *inputs.initialTemplateId;
            const bool held = std::any_of(kept.cbegin(), kept.cend(),
                                          [wanted](const GuideBundle& bundle) { return bundle.guide.id == wanted; });
            if (!held)
                co_return PrestartCheck::openOnline;
        }
        // The asset has checklists but none is held here. Without this exit the choice page would
        // open with no entries.
        if (!guideIds.isEmpty() && kept.isEmpty())
            co_return PrestartCheck::openOnline;

        auto choosing = startChooseChecklist(context, inputs, guideIds, kept, services);
        const std::optional<AssetPrestartChoice> choice = co_await choosing;
        // Tested before the choice itself, so a change of account while the page was open ends as
        // notSignedIn and not as a person backing out.
        if (!context.isMounted() || !startStillCurrent(inputs))
            break;
        // Backing out shares its result with a finished checklist, so proceed doesn't prove that
        // anything was recorded.
        if (!choice)
            co_return PrestartCheck::proceed;

        PrestartScreenInputs checklist;
        checklist.asset = inputs.asset;
        checklist.guide = choice->guide;
        checklist.cache = inputs.assetCache;
        checklist.queue = inputs.queue;
        checklist.onRecorded = recordedHook;
        std::optional<PrestartExit> exit;
        // A context may supply its own way to open the checklist; otherwise the standard screen is
        // used. Both get the same inputs and their exits are handled alike.
        if (context.openChecklist) {
            auto opened = context.openChecklist(*context.stack, std::move(checklist), services);
            exit = co_await opened;
        } else {
            auto opened = openPrestartScreen(*context.stack, std::move(checklist), services);
            exit = co_await opened;
        }
        if (exit == PrestartExit::machineMoved)
            co_return PrestartCheck::machineMoved;
        if (exit == PrestartExit::handedOver)
            continue;
        co_return PrestartCheck::proceed;
    }
    co_return PrestartCheck::notSignedIn;
}

QCoro::Task<> openPrestart(PrestartFlowContext context, NativePrestartInputs inputs,
                           std::function<void()> openWebInductions, std::function<void()> openOnline,
                           PrestartScreenServices services)
{
    // Without an online API such an asset can only go to the platform's web pre-start.
    if (!inputs.asset.offlineEligible && !inputs.onlineApi) {
        bool signal = false;
        if (inputs.hasSignal) {
            try {
                auto probe = inputs.hasSignal();
                signal = co_await probe;
            } catch (const std::exception& error) {
                vnLog(logtag::prestart, QStringLiteral("reachability probe failed: ") + QString::fromUtf8(error.what()));
            }
        }
        // The probe was a wait, so the home may have gone; neither the web page nor the sheet
        // should appear after that.
        if (!context.isMounted())
            co_return;
        if (signal) {
            if (openOnline)
                openOnline();
        } else {
            explainIneligible(context, inputs.asset, services);
        }
        co_return;
    }
    // Derived from the callback, so the sheets offer the inductions button only when there is
    // something to call.
    inputs.canOpenInductions = bool(openWebInductions);
    // Copied before inputs is moved into the flow on the next line; it is needed again once the
    // flow has ended.
    const std::function<void()> onRecorded = inputs.onRecorded;
    auto flow = runNativePrestart(context, std::move(inputs), services);
    const PrestartCheck check = co_await flow;
    switch (check) {
    // Reached after a closed checklist and also after backing out of the choice, so this call
    // comes on top of those made by the recorded hook.
    case PrestartCheck::proceed:
        if (onRecorded)
            onRecorded();
        break;
    case PrestartCheck::openOnline:
        if (openOnline)
            openOnline();
        break;
    case PrestartCheck::openInductions:
        if (openWebInductions)
            openWebInductions();
        break;
    // These end quietly: nothing is opened and onRecorded is not called from here.
    case PrestartCheck::refused:
    case PrestartCheck::machineMoved:
    case PrestartCheck::notSignedIn:
        break;
    }
}

} // namespace vantorel
