/*
 * Runs a theme or client choice as two stacked dialogs. show() makes a loader that pushes its own
 * route and then looks for a usable page among the request's sources, or in a hidden page once no
 * source is left to try. It reads the choices there by script and opens the picker above itself;
 * the picker calls back into apply(), which makes the change in that same page. The web view
 * serial and document token noted at reading tie the two steps together. Coroutines hold a copy of
 * the shared alive flag and test it after a wait, because their object may be gone by then.
 */
#include "webview/page/profile_preference_presenter.h"

#include "config.h"
#include "core/clock.h"
#include "navigation/route.h"
#include "navigation/route_stack.h"
#include "webview/page/profile_preferences_script.h"

#include <QUrl>

#include <algorithm>
#include <chrono>
#include <exception>

namespace vantorel {

namespace {

using namespace std::chrono_literals;

constexpr auto pollInterval = 100ms;
// Bounds the wait for a page to become usable, the theme's settling script and the confirmation of
// a client; at one poll per 100 ms that is about 200 polls.
constexpr auto waitLimit = 20s;

const QString unavailable = QStringLiteral("Profile settings are unavailable.");
const QString userChanged = QStringLiteral("The selected user has changed.");
const QString pageChanged = QStringLiteral("The selected page has changed.");

QString themeLabel(const QString& value)
{
    if (value == QLatin1String("dark"))
        return QStringLiteral("Dark");
    if (value == QLatin1String("glass"))
        return QStringLiteral("Glass");
    // ProfilePreferences::fromMessage admits only "light", "dark" and "glass", so what reaches
    // this line from it is "light".
    return QStringLiteral("Light");
}

bool isClientKind(const QString& kind)
{
    return kind == QLatin1String("client");
}

[[noreturn]] void fail(const QString& sentence)
{
    // During loading, loadAndClose() catches this and turns it into the failed state.
    throw ProfilePreferenceFlowException(sentence.toStdString());
}

} // namespace

// --- picker -------------------------------------------------------------------------------------

ProfilePreferencePickerState::ProfilePreferencePickerState(const ProfilePreferences& preferences, bool isClient,
                                                           QString theme, Apply apply, QObject* parent)
    : QObject(parent)
    , m_shown(new KeyedListModel<Item>(this))
    , m_isClient(isClient)
    , m_theme(std::move(theme))
    , m_apply(std::move(apply))
{
    // A single signal both notifies the properties and rebuilds the shown rows, so a change of
    // query or pending value needs only one emit. The constructor emits nothing and therefore
    // fills the rows itself at the end.
    connect(this, &ProfilePreferencePickerState::changed, this, &ProfilePreferencePickerState::refreshShown);
    if (isClient) {
        for (const ProfileClientOption& client : preferences.clients())
            m_items.append({client.value, client.label, client.selected});
    } else {
        for (const QString& value : preferences.themes())
            m_items.append({value, themeLabel(value), preferences.theme() == value});
    }
    refreshShown();
}

ProfilePreferencePickerState::~ProfilePreferencePickerState()
{
    *m_alive = false;
}

QString ProfilePreferencePickerState::title() const
{
    return m_isClient ? QStringLiteral("Select client") : QStringLiteral("Theme");
}

void ProfilePreferencePickerState::setQuery(const QString& query)
{
    if (query == m_query)
        return;
    m_query = query;
    emit changed();
}

QList<ProfilePreferencePickerState::Item> ProfilePreferencePickerState::shownItems() const
{
    // An empty or blank query matches every item, since every string contains the empty one; " DA
    // " becomes "da" and finds "Dark".
    const QString needle = m_query.trimmed().toLower();
    QList<Item> shown;
    for (Item item : m_items)
        if (item.label.toLower().contains(needle)) {
            // The mark is set on the loop's copy, so m_items never carries a stale pending flag.
            item.pending = m_pending == item.value;
            shown.append(item);
        }
    return shown;
}

QString ProfilePreferencePickerState::emptyText() const
{
    // With items present the list can only be empty because of the search; the other texts mean
    // the page offered nothing.
    if (!m_items.isEmpty())
        return QStringLiteral("No matching clients");
    return m_isClient ? QStringLiteral("No clients available on this page.")
                      : QStringLiteral("Theme options are unavailable on this page.");
}

void ProfilePreferencePickerState::setRoute(Route* route)
{
    m_route = route;
    // Only the close button and the escape key leave the picker, never a tap outside it.
    if (route)
        route->setPopAllowed(false);
}

void ProfilePreferencePickerState::select(const QString& value)
{
    if (m_pending)
        return;
    // A QCoro task starts at once and keeps running after the returned object is dropped.
    run(value);
}

void ProfilePreferencePickerState::close()
{
    // Closing is refused during an update, so the picker stays to show the outcome.
    if (m_pending || !m_route || !m_route->stack())
        return;
    m_route->stack()->remove(m_route);
}

QCoro::Task<> ProfilePreferencePickerState::run(QString value)
{
    // The copy outlives the picker, which may be deleted while the update is awaited.
    const std::shared_ptr<bool> alive = m_alive;
    m_pending = value;
    m_error.reset();
    emit changed();
    bool applied = false;
    try {
        QCoro::Task<bool> applying = m_apply(value);
        applied = co_await std::move(applying);
    } catch (const std::exception&) {
        // An update that throws is treated like one that returned false: the picker stays open
        // with the error text and can be tried again.
        applied = false;
    }
    // Without a live route there is no dialog left to close or to show an error in.
    if (!*alive || !m_route || m_route->isFinished())
        co_return;
    if (applied) {
        m_pending.reset();
        // The stack's pop is used only while this route is the top one; otherwise it would act on
        // whatever dialog lies above.
        if (RouteStack* stack = m_route->stack(); stack && stack->top() == m_route)
            stack->pop(true);
        else
            m_route->pop(true);
        co_return;
    }
    // Pending is cleared before the signal so that the rebuilt rows show no item as being applied
    // and select() accepts a new choice.
    m_pending.reset();
    m_error = QStringLiteral("Could not update this setting. Close and try again.");
    emit changed();
}

// --- loader -------------------------------------------------------------------------------------

ProfilePreferencesLoaderState::ProfilePreferencesLoaderState(ProfilePreferenceRequest request, RouteStack& routes,
                                                             WebPageHostFactory& pages, Clock& clock, QObject* parent)
    : QObject(parent)
    , m_request(std::move(request))
    , m_routes(routes)
    , m_pages(pages)
    , m_clock(clock)
{
    if (!m_request.sources.isEmpty())
        m_readTab = m_request.sources.first();
    // current() depends on the top of the stack, so a stack change has to be passed on as a change
    // of this object.
    connect(&m_routes, &RouteStack::changed, this, &ProfilePreferencesLoaderState::changed);
}

ProfilePreferencesLoaderState::~ProfilePreferencesLoaderState()
{
    *m_alive = false;
    // The picker's view must not outlive the picker it shows.
    if (m_pickerRoute && !m_pickerRoute->isFinished())
        m_routes.remove(m_pickerRoute);
}

QString ProfilePreferencesLoaderState::title() const
{
    return isClientKind(m_request.kind) ? QStringLiteral("Select client") : QStringLiteral("Theme");
}

bool ProfilePreferencesLoaderState::current() const
{
    return m_route && m_routes.top() == m_route;
}

QObject* ProfilePreferencesLoaderState::hiddenPageView() const
{
    return m_pageMounted && m_hidden ? m_hidden->view() : nullptr;
}

bool ProfilePreferencesLoaderState::mounted() const
{
    return *m_alive && m_route && !m_route->isFinished();
}

bool ProfilePreferencesLoaderState::sourceHolds() const
{
    // A request without a check counts as no longer valid, so nothing is read or applied for it.
    return m_request.sourceCheck && m_request.sourceCheck();
}

WebPageHost* ProfilePreferencesLoaderState::hostOf(const std::optional<QString>& candidate) const
{
    // A candidate names a source tab; no candidate stands for the hidden page, which is null until
    // it has been mounted.
    if (candidate)
        return m_request.pageOf ? m_request.pageOf(*candidate) : nullptr;
    return m_hidden.get();
}

bool ProfilePreferencesLoaderState::hostBroken(WebPageHost* host) const
{
    // Expired sign-in is tracked for the hidden page alone; a tab's page is judged by its failed
    // status.
    return host->status().failed || (host == m_hidden.get() && m_hiddenExpired);
}

bool ProfilePreferencesLoaderState::pageHolds() const
{
    // Tells whether the page is still the one the choices were read from. A deleted host leaves
    // m_readHost null, a replaced web view changes the serial and a different document changes the
    // token. It is asked before and after script calls, because a page can move on during any
    // wait.
    if (!sourceHolds() || !mounted() || !m_readHost)
        return false;
    if (!m_readHost->hasWebView() || m_readHost->webViewSerial() != m_readSerial)
        return false;
    if (m_readHost->documentToken() != m_readToken || !m_readHost->canUseDesktopChrome())
        return false;
    // A tab's page must still be that tab's, while the tab is open; pageOf answers for both.
    if (m_readTab)
        return m_request.pageOf && m_request.pageOf(*m_readTab) == m_readHost.data();
    return m_readHost.data() == m_hidden.get();
}

void ProfilePreferencesLoaderState::mountHiddenPage()
{
    if (!m_hidden) {
        WebPageHostOptions options = m_request.hiddenPage;
        const auto expired = options.callbacks.onAuthExpired;
        const std::shared_ptr<bool> alive = m_alive;
        // The request's own handler is kept and still called, even when the loader is gone; the
        // flag added here lets the polling loops give up before their deadline.
        options.callbacks.onAuthExpired = [this, alive, expired] {
            if (*alive)
                m_hiddenExpired = true;
            if (expired)
                expired();
        };
        m_hidden = m_pages.create(options);
    }
    // The page and the mounted flag survive a failed attempt, so a retry reuses the same hidden
    // page.
    if (!m_pageMounted && mounted()) {
        m_pageMounted = true;
        emit changed();
    }
}

QCoro::Task<> ProfilePreferencesLoaderState::run()
{
    m_route = new Route(Route::Kind::Dialog, QStringLiteral("profile-preferences"),
                        QUrl(QStringLiteral("qrc:/Vantorel/WebviewPage/ProfilePreferencesLoader.qml")),
                        {{QStringLiteral("loader"), QVariant::fromValue<QObject*>(this)}});
    QPointer<Route> route = m_route;
    m_routes.push(route);
    emit changed();
    const std::shared_ptr<bool> alive = m_alive;
    // Loading begins a frame after the push, which gives the dialog a chance to appear first.
    m_routes.afterNextFrame(this, [this] { load(); });
    // Completes when the dialog's route finishes, whether through cancel() or from elsewhere.
    co_await route->result();
    if (*alive)
        emit changed();
}

void ProfilePreferencesLoaderState::cancel()
{
    if (m_route && !m_route->isFinished())
        m_routes.remove(m_route);
}

void ProfilePreferencesLoaderState::load()
{
    // A repeated call during a load is ignored, so two load steps never share the m_read fields.
    if (!mounted() || m_loading)
        return;
    loadAndClose();
}

// Wraps one attempt. Failure leaves the dialog open with failed set, so load() can be called
// again; success means the picker has already closed, and the dialog is closed after it.
QCoro::Task<> ProfilePreferencesLoaderState::loadAndClose()
{
    const std::shared_ptr<bool> alive = m_alive;
    m_loading = true;
    m_failed = false;
    emit changed();
    try {
        QCoro::Task<> step = loadStep();
        co_await std::move(step);
    } catch (const std::exception&) {
        // The load step also throws when the loader was destroyed during a wait, so the flag is
        // tested before any member is touched.
        if (!*alive)
            co_return;
        m_loading = false;
        if (mounted()) {
            m_failed = true;
        }
        emit changed();
        co_return;
    }
    if (!*alive)
        co_return;
    m_loading = false;
    emit changed();
    cancel();
}

QCoro::Task<> ProfilePreferencesLoaderState::loadStep()
{
    const std::shared_ptr<bool> alive = m_alive;
    const bool client = isClientKind(m_request.kind);
    const QString origin = VantorelConfig::platformOrigin();
    // Start over from the first source on every attempt.
    m_readTab = m_request.sources.isEmpty() ? std::nullopt : std::optional<QString>(m_request.sources.first());
    for (;;) {
        if (!m_readTab)
            mountHiddenPage();

        // The deadline is set anew for each source, so with two tabs and the hidden page the waits
        // can add up to three times the limit.
        const qint64 deadline = m_clock.monotonicMs() + std::chrono::milliseconds(waitLimit).count();
        WebPageHost* host = nullptr;
        while (sourceHolds() && mounted()) {
            host = hostOf(m_readTab);
            if (host && host->canUseDesktopChrome())
                break;
            // A page that has failed or expired ends the attempt at once instead of using up the
            // remaining time.
            if (m_clock.monotonicMs() >= deadline || (host && hostBroken(host)))
                fail(unavailable);
            QCoro::Task<> sleeping = m_clock.sleep(pollInterval);
            co_await std::move(sleeping);
            if (!*alive)
                fail(userChanged);
            // The host may have been closed during the sleep. Clearing the pointer forces a fresh
            // lookup, and makes the check after the loop fail if the loop ends on its condition.
            host = nullptr;
        }
        if (!*alive || !sourceHolds() || !mounted() || !host || !host->hasWebView())
            fail(userChanged);

        m_readHost = host;
        m_readSerial = host->webViewSerial();
        m_readToken = host->documentToken();
        // Old choices are dropped before the new read, so apply() cannot use them if this attempt
        // fails.
        m_preferences.reset();
        // Comparing right after noting the values confirms that the host still belongs to the
        // chosen source before any script runs in it.
        if (!pageHolds())
            fail(pageChanged);

        QCoro::Task<Json> reading = host->evaluate(readProfilePreferencesScriptForOrigin(origin));
        const Json message = co_await std::move(reading);
        // An answer is discarded when its page changed while the script ran.
        if (!*alive || !pageHolds())
            fail(pageChanged);
        m_preferences = ProfilePreferences::fromMessage(message, QUrl(origin));

        // Only a client request moves on. With sources A and B, an empty list in A gives index 0
        // and next 1, so B is read; an empty list in B gives next 2, past the end, and the hidden
        // page is used. An empty list there ends the search, and the picker shows its empty text.
        if (client && !m_preferences->hasClients() && m_readTab) {
            const qsizetype at = m_request.sources.indexOf(*m_readTab);
            const qsizetype next = at < 0 ? 0 : at + 1;
            m_readTab =
                next < m_request.sources.size() ? std::optional<QString>(m_request.sources.at(next)) : std::nullopt;
            continue;
        }
        break;
    }

    if (client && m_request.onClientsLoaded)
        m_request.onClientsLoaded(m_preferences->hasClients(), m_preferences->selectedClientLabel());
    // The callback runs the requester's code, which may have closed the dialog.
    if (!mounted())
        co_return;

    auto* picker = new ProfilePreferencePickerState(
        *m_preferences, client, m_request.theme,
        // The picker is this loader's child, so it never calls in after the loader is gone.
        [this](QString value) { return apply(std::move(value)); }, this);
    m_picker = picker;
    QPointer<Route> route = new Route(Route::Kind::Dialog, QStringLiteral("profile-preference-picker"),
                                      QUrl(QStringLiteral("qrc:/Vantorel/WebviewPage/ProfilePreferencePicker.qml")),
                                      {{QStringLiteral("picker"), QVariant::fromValue<QObject*>(picker)}});
    picker->setRoute(route);
    m_pickerRoute = route;
    m_routes.push(route);
    // The load step lasts as long as the picker is open, so loading stays true until then.
    co_await route->result();
    if (*alive && m_picker == picker) {
        m_picker = nullptr;
        // Deletion is deferred because the picker's own run() may still be on the call stack when
        // its pop completes this route.
        picker->deleteLater();
    }
}

QCoro::Task<bool> ProfilePreferencesLoaderState::apply(QString value)
{
    const std::shared_ptr<bool> alive = m_alive;
    // The picker may have been open for long, so the page is checked again before the change is
    // sent.
    if (!pageHolds() || !m_preferences)
        co_return false;
    const QString origin = VantorelConfig::platformOrigin();
    // Copied because a new load step may reset the member while this one waits.
    const ProfilePreferences preferences = *m_preferences;
    QPointer<WebPageHost> host = m_readHost;

    QCoro::Task<Json> applying =
        host->evaluate(applyProfilePreferenceScriptForOrigin(origin, m_request.kind, preferences.stamp(), value));
    const Json result = co_await std::move(applying);
    // Only a JSON true counts as accepted; null, a string or an object is a refusal.
    if (!*alive || !(result.is_boolean() && result.get<bool>()) || !sourceHolds())
        co_return false;

    if (!isClientKind(m_request.kind)) {
        // The change was already accepted, so a page that has since been replaced counts as
        // success, with no settling to wait for.
        if (!pageHolds())
            co_return true;
        // The accepted theme still has to settle in the document that was read; the host is told
        // of it only after the script answers true and the page is unchanged.
        QCoro::Task<Json> waiting = host->evaluateAsync(
            waitProfilePreferenceScriptForOrigin(origin, preferences.documentId()), Json::object(), waitLimit);
        const Json settled = co_await std::move(waiting);
        if (!*alive || !(settled.is_boolean() && settled.get<bool>()) || !pageHolds())
            co_return false;
        host->applyReportedTheme(value);
        co_return true;
    }

    QString label;
    for (const ProfileClientOption& option : preferences.clients())
        if (option.value == value) {
            label = option.label;
            break;
        }
    if (m_request.onClientChanged)
        m_request.onClientChanged();
    // The callback may have torn down the loader.
    if (!*alive)
        co_return false;
    if (m_readTab) {
        // The tab's page reloads itself with the new client.
        if (m_request.onClientSelected)
            m_request.onClientSelected(label);
        co_return true;
    }
    QCoro::Task<bool> confirming = confirmHiddenClient(value, label);
    const bool confirmed = co_await std::move(confirming);
    co_return confirmed;
}

// Proves a client change in the hidden page by waiting for a new document and reading the choices
// again. The first readable new document decides: if the client is not selected there, the answer
// is false without another try.
QCoro::Task<bool> ProfilePreferencesLoaderState::confirmHiddenClient(QString value, QString label)
{
    const std::shared_ptr<bool> alive = m_alive;
    const QString origin = VantorelConfig::platformOrigin();
    const QString readToken = m_readToken;
    const qint64 deadline = m_clock.monotonicMs() + std::chrono::milliseconds(waitLimit).count();
    while (*alive && sourceHolds() && mounted()) {
        WebPageHost* host = m_hidden.get();
        if (!host || hostBroken(host))
            co_return false;
        if (m_clock.monotonicMs() >= deadline)
            co_return false;
        const QString token = host->documentToken();
        // An unchanged token means the old document is still loaded, and its list would show the
        // earlier selection.
        if (token != readToken && host->canUseDesktopChrome()) {
            QCoro::Task<Json> reading = host->evaluate(readProfilePreferencesScriptForOrigin(origin));
            const Json message = co_await std::move(reading);
            if (!*alive)
                co_return false;
            // A malformed message throws from here through apply() to the picker, which reports it
            // as a failed update.
            const ProfilePreferences again = ProfilePreferences::fromMessage(message, QUrl(origin));
            // The pointer is compared first, so the token is read only from a host that still
            // exists.
            const bool same = m_hidden.get() == host && host->documentToken() == token;
            const auto chosen = std::find_if(again.clients().cbegin(), again.clients().cend(),
                                             [&](const ProfileClientOption& o) { return o.value == value; });
            const bool confirmed =
                sourceHolds() && mounted() && same && chosen != again.clients().cend() && chosen->selected;
            // The label the new page gives is preferred to the one read before the change.
            if (confirmed && m_request.onClientSelected)
                m_request.onClientSelected(again.selectedClientLabel().value_or(label));
            co_return confirmed;
        }
        QCoro::Task<> sleeping = m_clock.sleep(pollInterval);
        // The loop condition tests the alive flag first, before any member is used again.
        co_await std::move(sleeping);
    }
    co_return false;
}

// --- presenter ----------------------------------------------------------------------------------

RoutedProfilePreferencePresenter::RoutedProfilePreferencePresenter(RouteStack& routes, WebPageHostFactory& pages,
                                                                   Clock& clock, QObject* parent)
    : QObject(parent)
    , m_routes(routes)
    , m_pages(pages)
    , m_clock(clock)
{ }

QCoro::Task<> RoutedProfilePreferencePresenter::show(ProfilePreferenceRequest request)
{
    // The coroutine owns the loader while its dialog is open; the routes, page factory and clock
    // are held by reference and must outlive it.
    auto loader = std::make_unique<ProfilePreferencesLoaderState>(std::move(request), m_routes, m_pages, m_clock);
    QCoro::Task<> running = loader->run();
    co_await std::move(running);
    // A late step may still hold the loader; let the event loop finish with it.
    loader.release()->deleteLater();
}

} // namespace vantorel
