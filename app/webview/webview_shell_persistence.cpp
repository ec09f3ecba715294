// Web workspace: the recovery copy (when it is written, what it holds) and restoring it.

#include "core/isolated_text.h"
#include "webview/webview_shell_state.h"

#include "config.h"
#include "core/clock.h"
#include "core/debug_log.h"
#include "core/validation.h"

#include <QUrlQuery>

namespace vantorel {

namespace {

const QString saveFailureMessage =
    QStringLiteral("Could not save workspace recovery on this device. Your open tabs are still available.");
// The promise that the file is kept rests on restoreWorkspace leaving m_saving off after a failed
// load, which stops scheduleWorkspaceSave and flushWorkspace from writing over it.
const QString restoreFailureMessage =
    QStringLiteral("Your previous workspace could not be restored. Its local recovery file has been kept.");

// Control characters become spaces, then trimmed; at most 512 UTF-16 units without splitting a
// surrogate pair; "New tab" when nothing is left.
QString cleanTitle(const QString& title)
{
    QString cleaned = validation::controlCharactersAsSpaces(title).trimmed();
    if (cleaned.isEmpty())
        return QStringLiteral("New tab");
    return validation::leadingUtf16Units(cleaned, 512);
}

// restoreWorkspace looks for the id "primary" to find the main window's layout, so this word is
// part of the saved format. Another view, say 3, becomes "window-3".
QString windowIdFor(int viewId)
{
    return viewId == WebviewShellState::mainViewId ? QStringLiteral("primary")
                                                   : QStringLiteral("window-%1").arg(viewId);
}

QString withoutBadState(QString text)
{
    // The prefix is 11 characters long, the same count that is removed: "Bad state: closed"
    // becomes "closed".
    if (text.startsWith(QLatin1String("Bad state: ")))
        text.remove(0, 11);
    return text;
}

} // namespace

// Guards code that resumes after a wait. The caller keeps the generation it started with;
// deactivateWorkspace and cancelWorkspaceRestoration invalidate the counter, so late work sees a
// mismatch and stops before it touches newer state.
bool WebviewShellState::workspaceCurrent(quint64 generation) const
{
    return m_mounted && generation == m_workspaceGeneration.value() && m_workspaceAccount.has_value();
}

void WebviewShellState::scheduleWorkspaceSave()
{
    // While m_restoring is set, the open tabs may be just part of the saved workspace, and writing
    // them would replace the fuller copy.
    if (!m_mounted || !m_saving || m_restoring || !m_workspaceAccount)
        return;
    if (!m_saveTimer) {
        m_saveTimer = m_services.clock->createTimer(this);
        m_saveTimer->setSingleShot(true);
        connect(m_saveTimer, &Timer::timeout, this, [this] { flushWorkspace(); });
    }
    m_saveTimer->start(saveDelay);
}

// A tick goes through scheduleWorkspaceSave and so obeys the same conditions. That is why
// restoreWorkspace can start this timer even after a failed load: with m_saving off, the ticks
// write nothing.
void WebviewShellState::startRecoveryTimer()
{
    if (!m_recoveryTimer) {
        m_recoveryTimer = m_services.clock->createTimer(this);
        connect(m_recoveryTimer, &Timer::timeout, this, [this] { scheduleWorkspaceSave(); });
    }
    m_recoveryTimer->start(recoveryInterval);
}

void WebviewShellState::stopTimers()
{
    if (m_saveTimer)
        m_saveTimer->stop();
    if (m_recoveryTimer)
        m_recoveryTimer->stop();
}

// Returns nothing for a tab that should not come back: one that is closed, has an ended session or
// a withdrawn area, or is a web tab without a saveable address.
std::optional<WorkspaceTabSnapshot> WebviewShellState::captureWorkspaceTab(const WebviewTab& t) const
{
    if (!t.open || sessionEnded(t.profile) || areaWithdrawn(t))
        return std::nullopt;
    WorkspaceTabSnapshot snapshot;
    snapshot.id = t.id;
    snapshot.title = cleanTitle(t.status.title);
    switch (t.kind()) {
    case WebviewTabKind::Web: {
        // The pending address wins, then the reopenable one. The start address is a last resort
        // and needs a plain GET, since the entry stores an address but no request: a tab started
        // with POST that has neither of the first two is not saved. The method is upper-cased, so
        // "get" counts as GET.
        std::optional<QUrl> address = t.pendingUrl ? t.pendingUrl : t.reopenableUrl;
        const bool plainStart = !t.initialRequest
            && (!t.initialNavigationMethod || t.initialNavigationMethod->toUpper() == QLatin1String("GET"));
        if (!address && plainStart)
            address = t.targetUrl;
        if (!address || !isSaveableTabUrl(*address))
            return std::nullopt;
        snapshot.kind = WorkspaceTabKind::Web;
        SavedTabEntry entry{t.id, snapshot.title, *address, {}, {}, {}};
        // On reading the entry back, restoreSavedTabEntries takes targetWebsiteUserId as the mark
        // of an isolated session and refuses to reopen it.
        if (!t.profile.isPrimary()) {
            entry.targetWebsiteUserId = t.profile.websiteUserId();
            entry.userName = t.profile.label();
            entry.colour = t.profile.accent();
        }
        snapshot.web = entry;
        break;
    }
    case WebviewTabKind::Map:
        snapshot.kind = WorkspaceTabKind::Map;
        break;
    case WebviewTabKind::NativeArea:
        snapshot.kind = WorkspaceTabKind::NativeArea;
        break;
    case WebviewTabKind::Prestart:
        snapshot.kind = WorkspaceTabKind::Prestart;
        break;
    case WebviewTabKind::History:
        snapshot.kind = WorkspaceTabKind::History;
        break;
    }
    if (!t.isWebTab()) {
        snapshot.history = t.nativeHistory;
        snapshot.map = t.nativeMapRequest;
        snapshot.prestart = t.nativePrestart;
        snapshot.area = t.nativeArea;
    }
    return snapshot;
}

WorkspaceSessionSnapshot WebviewShellState::buildSnapshot() const
{
    WorkspaceSessionSnapshot snapshot;
    for (const auto& [viewId, controller] : m_layouts) {
        WorkspaceWindowSnapshot window;
        window.id = windowIdFor(viewId);
        // Holds the ids that were really captured. The controller's snapshot is taken after the
        // loop because it needs the complete set; a tab that captureWorkspaceTab turned down is
        // not in it.
        QSet<QString> captured;
        for (const QString& id : controller->tabIds()) {
            const TabPtr t = tab(id);
            if (!t)
                continue;
            if (auto shot = captureWorkspaceTab(*t)) {
                captured.insert(id);
                window.tabs.append(*shot);
            }
        }
        window.layout = controller->snapshot(captured);
        snapshot.windows.append(window);
    }
    snapshot.recentlyClosed = m_recentlyClosed;
    snapshot.activeWindow = windowIdFor(m_focusedWindowId);
    return snapshot;
}

// Writes now instead of after saveDelay. The pending timer is stopped first, so it does not
// trigger a second write of the same state. With failOnError a storage error reaches the awaiting
// caller; otherwise writeWorkspace logs it and may show a message.
QCoro::Task<> WebviewShellState::flushWorkspace(bool failOnError)
{
    if (m_saveTimer)
        m_saveTimer->stop();
    if (!m_workspaceAccount || !m_saving || m_restoring)
        co_return;
    QCoro::Task<> writing = writeWorkspace(failOnError);
    co_await std::move(writing);
}

QCoro::Task<> WebviewShellState::writeWorkspace(bool failOnError)
{
    // This copy lives in the coroutine's own frame, so the flag can still be read after the wait
    // even if the object is gone by then.
    const std::shared_ptr<bool> alive = m_alive;
    const quint64 generation = m_workspaceGeneration.value();
    if (!workspaceCurrent(generation))
        co_return;
    std::exception_ptr failure;
    try {
        const WorkspaceSessionSnapshot snapshot = buildSnapshot();
        const WorkspaceAccount account = *m_workspaceAccount;
        QCoro::Task<> saving = m_services.store->save(account, snapshot);
        co_await std::move(saving);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    if (failOnError)
        std::rethrow_exception(failure);
    vnLog(
        u"[VN-WORKSPACE]", QStringLiteral("recovery save failed (") + [&] {
            try {
                std::rethrow_exception(failure);
            } catch (...) {
                return currentExceptionTypeName();
            }
        }() + QLatin1Char(')'));
    // The alive flag is tested first because workspaceCurrent reads members. m_failureReported
    // keeps a save that fails again and again from repeating the message; deactivateWorkspace
    // clears it.
    if (!*alive || !workspaceCurrent(generation) || m_failureReported)
        co_return;
    m_failureReported = true;
    workspaceMessage(saveFailureMessage);
}

// Starts saving without loading anything. With no account set, it resets the state and adopts this
// one. If the same account is still being restored, the restore is given up in favour of the tabs
// now open. In other cases, including a different account already set, nothing changes.
void WebviewShellState::activateWorkspaceRecovery(const WorkspaceAccount& account)
{
    if (!m_mounted)
        return;
    if (!m_workspaceAccount) {
        deactivateWorkspace();
        m_workspaceAccount = account;
        m_saving = true;
        startRecoveryTimer();
        scheduleWorkspaceSave();
        return;
    }
    if (m_workspaceAccount->namespaceKey() == account.namespaceKey() && m_restoring)
        cancelWorkspaceRestoration();
}

void WebviewShellState::cancelWorkspaceRestoration()
{
    if (!m_restoring || !m_workspaceAccount)
        return;
    // Makes the generation held by a waiting restoreWorkspace stale, so it stops at its next check
    // and adds no saved tabs later. The account stays set, and the tabs open now become the
    // recovery copy.
    m_workspaceGeneration.invalidate();
    m_restoring = false;
    m_saving = true;
    startRecoveryTimer();
    scheduleWorkspaceSave();
}

// Ends the work for the current account. Invalidating the counter tells pending saves and restores
// that they are out of date, and emptying the closed-tab list keeps it from passing to the next
// account. The open tabs stay open.
void WebviewShellState::deactivateWorkspace()
{
    m_workspaceGeneration.invalidate();
    stopTimers();
    m_workspaceAccount.reset();
    m_saving = false;
    m_restoring = false;
    m_failureReported = false;
    m_recentlyClosed.clear();
    for (const TabPtr& t : m_tabs) {
        ++t->generation;
        t->readingCatalog = false;
    }
    if (m_mobileMenuRequest && m_mobileMenuRequest->loading)
        finishMobileMenu(m_mobileMenuRequest, QStringLiteral("Could not load your pages. Please try again."));
}

void WebviewShellState::appLifecycleChanged(bool resumed)
{
    m_appResumed = resumed;
    if (resumed || !m_mounted)
        return;
    // Flushed at once rather than through the timer, since the app may be suspended before
    // saveDelay has passed.
    flushWorkspace();
}

void WebviewShellState::rememberClosedTab(const WorkspaceTabSnapshot& snapshot)
{
    // Newest first, so trimming at the end drops the oldest.
    m_recentlyClosed.prepend(snapshot);
    while (m_recentlyClosed.size() > maxRecentlyClosed)
        m_recentlyClosed.removeLast();
}

// --- restore ------------------------------------------------------------------------------

QCoro::Task<SavedTabsRestoreResult> WebviewShellState::restoreWorkspace(WorkspaceAccount account)
{
    // An account that is already set gets an empty result, even while its restore is running or
    // after it failed. deactivateWorkspace has to clear it before another attempt can load.
    if (!m_mounted || (m_workspaceAccount && m_workspaceAccount->namespaceKey() == account.namespaceKey()))
        co_return SavedTabsRestoreResult{};
    deactivateWorkspace();
    m_workspaceAccount = account;
    // Read after deactivateWorkspace, which invalidates the counter; a value taken earlier would
    // be stale at once.
    const quint64 generation = m_workspaceGeneration.value();
    m_restoring = true;
    const std::shared_ptr<bool> alive = m_alive;
    SavedTabsRestoreResult answer;
    try {
        QCoro::Task<WorkspaceSessionSnapshot> loading = m_services.store->load(account);
        const WorkspaceSessionSnapshot snapshot = co_await std::move(loading);
        if (!*alive || !workspaceCurrent(generation))
            co_return SavedTabsRestoreResult{};

        // Saved entries are appended, so tabs closed while the load was running, which
        // rememberClosedTab puts at the front, stay ahead of them.
        for (const WorkspaceTabSnapshot& closed : snapshot.recentlyClosed) {
            if (areaWithdrawn(closed))
                continue;
            if (m_recentlyClosed.size() < maxRecentlyClosed)
                m_recentlyClosed.append(closed);
        }

        QList<WorkspaceTabSnapshot> all;
        for (const WorkspaceWindowSnapshot& window : snapshot.windows)
            all.append(window.tabs);
        // Maps a saved tab id to the id of the live tab that stands for it. A tab that could not
        // be reopened has no entry, and the layout code below passes over it.
        QHash<QString, QString> resolution;
        answer = restoreWorkspaceTabs(all, resolution, generation);
        if (!workspaceCurrent(generation))
            co_return answer;
        // If nothing was opened or reused, the startup tab is kept.
        if (answer.opened + answer.alreadyOpen > 0)
            discardUnusedStartupHome(resolution);

        // Every saved window is merged into the main window.
        for (const WorkspaceWindowSnapshot& window : snapshot.windows) {
            if (!workspaceCurrent(generation))
                break;
            QHash<QString, QString> restored;
            for (const WorkspaceTabSnapshot& t : window.tabs)
                if (resolution.contains(t.id))
                    restored.insert(t.id, resolution.value(t.id));
            if (restored.isEmpty())
                continue;
            std::unique_ptr<WorkspaceLayoutController> rebuilt =
                WorkspaceLayoutController::fromSnapshot(window.layout, restored, 16);
            setState([&] {
                WorkspaceLayoutController& main = layout(mainViewId);
                if (window.id == QLatin1String("primary")) {
                    // Restored tabs are first taken out of every current layout, so none sits in
                    // two places. Tabs the main window still holds are then carried into the
                    // rebuilt layout's focused pane, or replacing the old layout would lose them.
                    // This also covers tabs added from a saved window handled before the primary
                    // one.
                    for (const QString& id : restored) {
                        if (!tab(id))
                            continue;
                        for (auto& [viewId, controller] : m_layouts)
                            controller->removeTab(id);
                        tab(id)->viewId = mainViewId;
                    }
                    for (const QString& id : main.tabIds())
                        if (tab(id) && !rebuilt->paneForTab(id))
                            rebuilt->addTab(id, std::nullopt, rebuilt->focusedPaneId(), false);
                    // The main window takes the rebuilt layout in place of its old one.
                    WorkspaceLayoutController* raw = rebuilt.get();
                    // The captured pointer stays valid in the handler: m_layouts owns the
                    // controller, and Qt drops the connection when the sender is destroyed.
                    connect(raw, &WorkspaceLayoutController::changed, this, [this, raw] {
                        if (m_syncing || !m_mounted)
                            return;
                        setState([&] {
                            if (m_focusedWindowId == mainViewId)
                                m_selectedId = raw->focusedPane().selected;
                        });
                    });
                    m_layouts[mainViewId] = std::move(rebuilt);
                } else {
                    // Tabs of other saved windows join the main window's focused pane if no layout
                    // holds them yet; their saved splits are not used.
                    for (const QString& id : restored) {
                        bool held = false;
                        for (auto& [viewId, controller] : m_layouts)
                            held = held || controller->paneForTab(id).has_value();
                        if (!held && tab(id))
                            main.addTab(id, std::nullopt, main.focusedPaneId(), false);
                    }
                }
                m_focusedWindowId = mainViewId;
                // Ask layout() again, because main may refer to the controller that the primary
                // branch has just replaced.
                m_selectedId = layout(mainViewId).focusedPane().selected;
            });
        }
        // Turned on only after the layouts are rebuilt. Writes still wait until m_restoring is
        // cleared below.
        if (workspaceCurrent(generation))
            m_saving = true;
    } catch (const std::exception& error) {
        vnLog(u"[VN-WORKSPACE]", QStringLiteral("restore failed (") + exceptionTypeName(error) + QLatin1Char(')'));
        if (!*alive)
            co_return SavedTabsRestoreResult{};
        if (workspaceCurrent(generation)) {
            // Saving stays off so that the unreadable file is kept.
            m_restoring = false;
            m_saving = false;
            startRecoveryTimer();
            setState();
        }
        SavedTabsRestoreResult failed;
        failed.failures.append(restoreFailureMessage);
        co_return failed;
    }
    if (!*alive || !workspaceCurrent(generation))
        co_return answer;
    m_restoring = false;
    startRecoveryTimer();
    setState();
    co_return answer;
}

// Web tabs go first as one batch, then the native views in saved order, and both fill resolution
// for the layout step. Without a generation, only unmounting stops the work early.
SavedTabsRestoreResult WebviewShellState::restoreWorkspaceTabs(const QList<WorkspaceTabSnapshot>& snapshots,
                                                               QHash<QString, QString>& resolution,
                                                               std::optional<quint64> generation)
{
    QList<SavedTabEntry> entries;
    for (const WorkspaceTabSnapshot& s : snapshots)
        if (s.kind == WorkspaceTabKind::Web && s.web)
            entries.append(*s.web);
    const auto stillCurrent = [this, generation] { return !generation || workspaceCurrent(*generation); };
    QStringList order;
    SavedTabsRestoreResult result =
        restoreSavedTabEntries(entries, true, resolution, order, std::nullopt, stillCurrent);

    for (const WorkspaceTabSnapshot& s : snapshots) {
        if (s.kind == WorkspaceTabKind::Web)
            continue;
        if (!m_mounted || !stillCurrent())
            break;
        const bool available =
            (s.kind == WorkspaceTabKind::Map && (m_config.builders.liveMap || m_config.builders.mapRequest))
            || (s.kind == WorkspaceTabKind::History && m_config.builders.history)
            || (s.area && offeredArea(s.area->kind))
            || (s.kind == WorkspaceTabKind::Prestart && m_config.builders.prestart);
        if (!available) {
            result.failures.append(isolatedText(s.title) + QStringLiteral(": this native view is unavailable."));
            continue;
        }
        if (s.kind == WorkspaceTabKind::Map) {
            // A saved map reuses an open map tab whose request has the same JSON text. Two maps
            // without a request both give an empty key and so match. The other native kinds have
            // no such check and get a new tab.
            const QString key = s.map ? s.map->jsonText() : QString();
            TabPtr reuse;
            for (const TabPtr& t : visibleTabs())
                if (t->isNativeMap && (t->nativeMapRequest ? t->nativeMapRequest->jsonText() : QString()) == key) {
                    reuse = t;
                    break;
                }
            if (reuse) {
                ++result.alreadyOpen;
                resolution.insert(s.id, reuse->id);
                continue;
            }
        }
        MakeTabOptions options;
        options.offerNative = false;
        options.isNativeMap = s.kind == WorkspaceTabKind::Map;
        options.nativeMapRequest = s.map;
        options.nativeHistory = s.history;
        options.nativePrestart = s.prestart;
        options.nativeArea = s.area;
        const TabPtr t = makeTab(options);
        t->status = WebviewPageStatus{s.title, false, 0xFF000000, false, std::nullopt, false, false};
        setState([&] { addTab(t); });
        ++result.opened;
        resolution.insert(s.id, t->id);
    }
    return result;
}

// Reopens web tabs one by one, reusing open ones where it can. With entries A, A, B and one tab
// already open on A, preserveDuplicates gives alreadyOpen 1 and opened 2; without it, the second A
// maps to the same tab, giving alreadyOpen 2 and opened 1.
SavedTabsRestoreResult WebviewShellState::restoreSavedTabEntries(const QList<SavedTabEntry>& entries,
                                                                 bool preserveDuplicates,
                                                                 QHash<QString, QString>& resolution,
                                                                 QStringList& resolutionOrder,
                                                                 const std::optional<QString>& selectedTabId,
                                                                 const std::function<bool()>& stillCurrent)
{
    SavedTabsRestoreResult result;
    if (!m_mounted) {
        result.failures.append(QStringLiteral("Saved tabs are unavailable on this device."));
        return result;
    }
    const QUrl origin(VantorelConfig::platformOrigin());
    QHash<QString, QString> duplicates;
    QSet<qint64> refusedUsers;
    const auto current = [&] { return m_mounted && (!stillCurrent || stillCurrent()); };
    for (const SavedTabEntry& entry : entries) {
        if (!current())
            break;
        if (!savedTabUrlIsAllowed(entry.url, origin)) {
            result.failures.append(isolatedText(entry.title) + QStringLiteral(": this page address cannot be reopened."));
            continue;
        }
        if (entry.targetWebsiteUserId) {
            const qint64 user = *entry.targetWebsiteUserId;
            // One message per user: three tabs of user 7 add a single failure. An id below 1 is
            // skipped without a message.
            if (user >= 1 && !refusedUsers.contains(user)) {
                refusedUsers.insert(user);
                result.failures.append(isolatedText(entry.title)
                                       + QStringLiteral(": isolated user sessions are unavailable on this device."));
            }
            continue;
        }
        const QString key = QStringLiteral("primary|") + entry.url.toString(QUrl::FullyEncoded);
        if (!preserveDuplicates && duplicates.contains(key)) {
            resolution.insert(entry.id, duplicates.value(key));
            resolutionOrder.append(entry.id);
            ++result.alreadyOpen;
            continue;
        }
        try {
            if (!current())
                break;
            // Live tabs already given to earlier entries. With preserveDuplicates they are not
            // reused, so two saved copies of a page keep two tabs. The list is rebuilt for each
            // entry because resolution grows.
            const QStringList taken = resolution.values();
            TabPtr reuse;
            for (const TabPtr& t : visibleTabs())
                if (t->isWebTab() && t->profile.isPrimary() && t->status.reopenable && t->status.url
                    && t->status.url->toString(QUrl::FullyEncoded) == entry.url.toString(QUrl::FullyEncoded)
                    && (!preserveDuplicates || !taken.contains(t->id))) {
                    reuse = t;
                    break;
                }
            if (reuse) {
                ++result.alreadyOpen;
            } else {
                MakeTabOptions options;
                options.targetUrl = entry.url;
                options.offerNative = false;
                reuse = makeTab(options);
                setState([&] { addTab(reuse); });
                ++result.opened;
            }
            resolution.insert(entry.id, reuse->id);
            resolutionOrder.append(entry.id);
            duplicates.insert(key, reuse->id);
        } catch (const std::exception& error) {
            // The failure is noted for this entry and the loop goes on, so one tab does not hold
            // up the rest.
            result.failures.append(isolatedText(entry.userName.value_or(entry.title)) + QStringLiteral(": ")
                                   + withoutBadState(QString::fromUtf8(error.what())));
        }
    }
    if (m_mounted && (!stillCurrent || stillCurrent()) && !resolution.isEmpty()) {
        // resolution is a hash without a dependable order, so the fallback uses resolutionOrder:
        // if the wanted tab was not restored, the first restored entry is selected.
        QString chosen;
        if (selectedTabId && resolution.contains(*selectedTabId))
            chosen = resolution.value(*selectedTabId);
        else if (!resolutionOrder.isEmpty())
            chosen = resolution.value(resolutionOrder.first());
        if (!chosen.isEmpty())
            selectTab(chosen);
    }
    return result;
}

QCoro::Task<SavedTabsRestoreResult> WebviewShellState::restoreSavedTabs(QList<SavedTabEntry> tabs,
                                                                        std::optional<QString> selectedTabId)
{
    // Reopening runs without waiting, so calls cannot overlap on the UI thread.
    QHash<QString, QString> resolution;
    QStringList order;
    co_return restoreSavedTabEntries(tabs, false, resolution, order, selectedTabId, {});
}

// discardUnusedStartupHome closes a tab on this answer, so the test is strict: user info, a
// fragment or a deeper path rules an address out. A missing port counts as 443, so writing :443
// out makes no difference.
bool WebviewShellState::isHomeAddress(const std::optional<QUrl>& address) const
{
    if (!address)
        return false;
    const QUrl origin(VantorelConfig::platformOrigin());
    if (address->scheme() != origin.scheme() || address->host().compare(origin.host(), Qt::CaseInsensitive) != 0
        || address->port(443) != origin.port(443) || !address->userInfo().isEmpty() || address->hasFragment())
        return false;
    const QString path = address->path();
    if (!path.isEmpty() && path != QLatin1String("/"))
        return false;
    if (!address->hasQuery())
        return true;
    const QUrl entry = VantorelConfig::nativeWebEntryUrl(origin);
    // The query has to equal that of the web entry address as a whole; an extra or reordered
    // parameter makes it another page.
    return address->query(QUrl::FullyEncoded) == entry.query(QUrl::FullyEncoded);
}

void WebviewShellState::discardUnusedStartupHome(const QHash<QString, QString>& resolution)
{
    const std::optional<QString> id = m_startupHomeId;
    // Cleared before the checks, so a startup tab gets a single chance of being discarded.
    m_startupHomeId.reset();
    if (!id)
        return;
    const TabPtr t = tab(*id);
    if (!t)
        return;
    // A saved entry may have reused this very tab, and closing it would remove a restored page.
    for (const QString& mapped : resolution)
        if (mapped == t->id)
            return;
    // A tab opened with an initial token is kept until its page exists, waits for no exchange and
    // is reopenable, so that a start still under way is not cut off.
    if (t->initialToken && (!t->page || t->page->isWaitingForExchange() || !t->status.reopenable))
        return;
    if (!isHomeAddress(t->targetUrl ? t->targetUrl : std::optional<QUrl>(VantorelConfig::homeUrl())))
        return;
    // The tab began at home but now shows another page, so it is in use and stays.
    if (t->status.url && !isHomeAddress(t->status.url))
        return;
    closeTabInWorkspace(t);
}

} // namespace vantorel
