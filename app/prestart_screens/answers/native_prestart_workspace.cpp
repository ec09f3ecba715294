/*
 * Loads one pre-start record through a fresh client, builds the answers page from it, and swaps
 * that page for a failure sentence when the load or an image read goes wrong. Each load takes the
 * next generation number; its coroutine compares that number after a wait and drops its result
 * once a newer load or a disposal has moved on. A load's client, ids and reader sit in one shared
 * bundle, which the page's media reader keeps alive for later image reads. The functions at the
 * end bind this state to a QML item or a pushed route, and start it only once that view exists.
 */
#include "prestart_screens/answers/native_prestart_workspace.h"

#include "config.h"
#include "core/origin.h"
#include "navigation/route.h"
#include "navigation/route_frame.h"
#include "navigation/route_stack.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <stdexcept>
#include <utility>

namespace vantorel {

namespace {

namespace text = native_prestart_workspace_text;

// Scheme, host and port of a client's address.
QUrl workspaceOriginOf(const QUrl& address)
{
    QUrl origin;
    origin.setScheme(address.scheme());
    origin.setHost(address.host());
    origin.setPort(address.port());
    return origin;
}

NativePrestartAccount workspaceOwnAccount(const QUrl& address, qint64 websiteUserId)
{
    // The whole address is checked before it is cut down, because the origin no longer shows
    // whether user info was present. The smallest id accepted is 1.
    if (!VantorelConfig::isAllowedPlatformOrigin(address) || address.host().isEmpty() || !address.userInfo().isEmpty()
        || websiteUserId < 1)
        throw LiveMapException(text::invalidAccount.toString());
    return {workspaceOriginOf(address), websiteUserId};
}

QCoro::Task<QByteArray> workspaceGone()
{
    // The co_return below is never reached, but it makes this function a coroutine: the exception
    // is kept in the task and raised where the caller awaits it, not at the call.
    throw NativePrestartAccountChangedException();
    co_return QByteArray();
}

} // namespace

// What one load needs for as long as anything still reads through it. It is shared by the load's
// coroutine, the page's media reader and the re-read after a missing image, so the client object
// outlives the state's own pointer to it.
struct NativePrestartWorkspaceState::Load
{
    int generation = 0;
    std::shared_ptr<NativePrestartTabClient> client;
    QString websiteUserId;
    NativePrestartAnswersApi::IsCurrent isCurrent;
    NativePrestartTabRequest request;
    // After the client: it reads through it and goes first.
    std::shared_ptr<NativePrestartAnswersApi> answers;
    std::optional<OneShot<void>> revalidation;
};

NativePrestartWorkspaceState::NativePrestartWorkspaceState(NativePrestartWorkspaceInputs inputs, QObject* parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
{ }

NativePrestartWorkspaceState::~NativePrestartWorkspaceState()
{
    // Disposal comes first, so that reads still running are stale before the page objects go.
    // Those two have no parent and are deleted here; objects already handed to deleteLater have
    // left these pointers.
    dispose();
    delete m_answers.data();
    delete m_reader.data();
}

void NativePrestartWorkspaceState::start()
{
    if (m_started || m_disposed)
        return;
    m_started = true;
    load();
}

void NativePrestartWorkspaceState::setRequest(const NativePrestartTabRequest& request)
{
    // This refers to the stored request itself, so the comparison has to be finished before the
    // new request is assigned below.
    const std::optional<NativePrestartTabRequest>& old = m_inputs.request;
    const bool same = old && old->prestartId() == request.prestartId() && old->assetId() == request.assetId()
        && old->clientId() == request.clientId();
    m_inputs.request = request;
    if (!same && m_started)
        load();
}

void NativePrestartWorkspaceState::setClientFactories(
    std::function<std::unique_ptr<NativePrestartTabClient>()> createApi,
    std::function<QCoro::Task<NativePrestartAccount>()> verifyAccount)
{
    m_inputs.createApi = std::move(createApi);
    m_inputs.verifyAccount = std::move(verifyAccount);
    if (m_started)
        load();
}

void NativePrestartWorkspaceState::setHandlers(std::function<void()> onClose, std::function<void()> onSessionExpired)
{
    // Read before the handlers are replaced: closableChanged is sent only when a close action
    // appears or disappears, not when one replaces another.
    const bool wasClosable = closable();
    m_inputs.onClose = std::move(onClose);
    m_inputs.onSessionExpired = std::move(onSessionExpired);
    if (m_answers)
        m_answers->setOnClose(m_inputs.onClose);
    if (wasClosable != closable())
        emit closableChanged();
}

QString NativePrestartWorkspaceState::shownFailure() const
{
    // A platform error may carry an empty message, which leaves m_failure empty as well; the page
    // then still gets a general sentence.
    return m_failure.isEmpty() ? text::noSentence.toString() : m_failure;
}

void NativePrestartWorkspaceState::load()
{
    if (m_disposed)
        return;
    m_started = true;
    // The number rises before the old client is closed. Closing fails the requests still waiting,
    // and those failures must find their load stale: with load 3 waiting, this makes the
    // generation 4, so current(3) is false and nothing of load 3 is shown.
    const int generation = ++m_generation;
    closeClient();
    clearShown();
    m_failure.clear();
    m_loading = true;
    emit changed();
    // A QCoro task starts at the call and runs on after its handle is dropped, so nobody awaits
    // it; run() has to deal with its own failures.
    auto running = run(generation);
    Q_UNUSED(running)
}

void NativePrestartWorkspaceState::close()
{
    // Called through a copy, so a handler that replaces the stored function or deletes this state
    // does not destroy the function it is running in.
    if (auto onClose = m_inputs.onClose)
        onClose();
}

void NativePrestartWorkspaceState::dispose()
{
    if (m_disposed)
        return;
    // This also turns later load() calls into no-ops. It may run twice, once when the view goes
    // and again from the destructor; the second call returns early.
    m_disposed = true;
    ++m_generation;
    closeClient();
}

QString NativePrestartWorkspaceState::sentenceOf(const LiveMapException& error)
{
    // An error without a status equals none of these codes and falls through to its own message.
    const std::optional<int> status = error.statusCode();
    if (status == 403)
        return text::noAccess.toString();
    if (status == 404 || status == 405 || status == 501)
        return text::needsUpdate.toString();
    return error.message();
}

QCoro::Task<> NativePrestartWorkspaceState::run(int generation)
{
    // The coroutine can outlive the state. After a wait, members may be touched only once
    // stillCurrent() has answered true; it holds copies, so it can be asked even after the state
    // is gone.
    QPointer<NativePrestartWorkspaceState> self(this);
    const auto stillCurrent = [self, generation] { return self && self->current(generation); };
    // The catch blocks only note the failure, so that one stale check after them covers both
    // kinds.
    std::optional<LiveMapException> platformFailure;
    bool otherFailure = false;
    try {
        if (!m_inputs.request || !m_inputs.createApi)
            throw std::runtime_error("A pre-start tab needs its request and client factory");
        // The request is copied in, so a later setRequest cannot change what this load reads.
        auto load = std::make_shared<Load>(Load{generation, nullptr, {}, {}, *m_inputs.request, nullptr, {}});
        // Copied before the first wait, since setClientFactories may replace the stored function
        // meanwhile.
        const auto verifyAccount = m_inputs.verifyAccount;
        std::unique_ptr<NativePrestartTabClient> made = m_inputs.createApi();
        if (!made)
            throw std::runtime_error("No platform client for the pre-start tab");
        load->client = std::move(made);
        // The state keeps a pointer too, so that closeClient() can end this load's requests from
        // outside.
        m_client = load->client;

        auto verifying = load->client->verifySession();
        co_await verifying;
        if (!stillCurrent())
            co_return;

        NativePrestartAccount account;
        if (verifyAccount) {
            auto verified = verifyAccount();
            account = co_await verified;
        } else {
            auto own = load->client->fetchOwnProfileId();
            const qint64 id = co_await own;
            if (!stillCurrent())
                co_return;
            account = workspaceOwnAccount(load->client->origin(), id);
        }
        if (!stillCurrent())
            co_return;
        // The own-profile branch takes its origin from this same client, so the comparison matters
        // for an account given by verifyAccount, which may name another platform.
        if (!web_origin::sameOrigin(account.origin, workspaceOriginOf(load->client->origin())))
            throw LiveMapException(text::otherAccount.toString());

        load->websiteUserId = QString::number(account.websiteUserId);
        load->isCurrent = stillCurrent;
        load->answers = load->client->answersApi(load->websiteUserId, load->isCurrent);
        auto fetching = load->answers->fetch(load->request.assetId(), load->request.clientId(), load->request.prestartId());
        Json record = co_await fetching;
        if (!stillCurrent())
            co_return;

        // The reader holds the load strongly and the state weakly: image reads keep their client
        // object, but do not keep the state alive. Once the state is gone, a read fails as a
        // changed account.
        auto* reader = new PrestartMediaReader([self, load](QString path) {
            return self ? self->media(load, std::move(path)) : workspaceGone();
        });
        auto* answers = new PrestartAnswersScreenState();
        answers->setRecord(record);
        answers->setMediaReader(reader);
        answers->setOnClose(m_inputs.onClose);
        answers->setOnRefresh([self] {
            if (self)
                self->load();
        });
        // Moved only now, after the page took its copy. All members are set before the single
        // changed(), so bindings never see a half-switched page.
        m_record = std::move(record);
        m_reader = reader;
        m_answers = answers;
        m_loading = false;
        emit changed();
        co_return;
    } catch (const LiveMapException& error) {
        platformFailure = error;
    } catch (const std::exception&) {
        otherFailure = true;
    }
    // A load that was overtaken ends silently, including one that failed because its client was
    // closed.
    if (!stillCurrent())
        co_return;
    if (platformFailure)
        failed(*platformFailure);
    else if (otherFailure)
        failedOther();
}

void NativePrestartWorkspaceState::failed(const LiveMapException& error)
{
    clearShown();
    m_loading = false;
    m_failure = sentenceOf(error);
    // The flag is never reset, so later loads do not report again. When two images both find the
    // sign-in ended, both calls set the failure but only the first reports it.
    const bool report = error.needsSignIn() && !m_expiryReported;
    if (report)
        m_expiryReported = true;
    emit changed();
    if (report) {
        // Called last and through a copy, because the handler may take this page down.
        if (auto onSessionExpired = m_inputs.onSessionExpired)
            onSessionExpired();
    }
}

void NativePrestartWorkspaceState::failedOther()
{
    clearShown();
    m_loading = false;
    m_failure = text::couldNotOpen.toString();
    emit changed();
}

void NativePrestartWorkspaceState::clearShown()
{
    m_record.reset();
    // The views may still read them while they go.
    if (m_answers)
        m_answers->deleteLater();
    if (m_reader)
        m_reader->deleteLater();
    // A QPointer clears itself only when the object is really deleted, later in the event loop;
    // cleared by hand, the getters say "none" at the next changed().
    m_answers = nullptr;
    m_reader = nullptr;
}

void NativePrestartWorkspaceState::closeClient()
{
    // The member is emptied before close() runs, so a call that leads back here finds nothing to
    // close a second time.
    if (std::shared_ptr<NativePrestartTabClient> client = std::exchange(m_client, nullptr))
        client->close();
}

QCoro::Task<QByteArray> NativePrestartWorkspaceState::media(std::shared_ptr<Load> load, QString path)
{
    QPointer<NativePrestartWorkspaceState> self(this);
    // A catch block cannot contain co_await, so the failure is carried out of it and the re-read
    // happens below.
    std::exception_ptr readFailure;
    std::optional<LiveMapException> platformFailure;
    try {
        auto reading = load->answers->media(path);
        QByteArray bytes = co_await reading;
        co_return bytes;
    } catch (const LiveMapException& error) {
        readFailure = std::current_exception();
        platformFailure = error;
    } catch (...) {
        readFailure = std::current_exception();
    }
    const auto stillCurrent = [&] { return self && self->current(load->generation); };
    if (platformFailure && stillCurrent()) {
        bool accountChanged = false;
        try {
            // The copy in platformFailure has lost the derived type; only throwing the original
            // again can tell a changed account from other platform errors.
            std::rethrow_exception(readFailure);
        } catch (const NativePrestartAccountChangedException&) {
            accountChanged = true;
        } catch (...) {
        }
        // These concern the whole record, not one image. A 403 on a photo turns the page into the
        // no-access sentence, while a 500 that asks for no sign-in fails that image alone.
        if (platformFailure->needsSignIn() || platformFailure->statusCode() == 403 || accountChanged) {
            self->failed(*platformFailure);
        } else if (platformFailure->statusCode() == 404) {
            // The photo went: the record read again says whether the pre-start went with it.
            std::optional<LiveMapException> recheckFailure;
            bool recheckOther = false;
            try {
                auto recheck = self->revalidate(load);
                co_await recheck;
            } catch (const LiveMapException& error) {
                recheckFailure = error;
            } catch (...) {
                recheckOther = true;
            }
            // The re-read waited, so the state may be gone or reloaded by now. If the re-read
            // succeeded, the page stays and only the image is missing.
            if (stillCurrent()) {
                if (recheckFailure)
                    self->failed(*recheckFailure);
                else if (recheckOther)
                    self->failedOther();
            }
        }
    }
    // The image's reader gets the image's own failure, whatever the re-read found.
    std::rethrow_exception(readFailure);
}

QCoro::Task<> NativePrestartWorkspaceState::revalidate(std::shared_ptr<Load> load)
{
    // The inner lambda captures nothing and takes the load as a parameter, which lives in the
    // coroutine's frame; a capture would live in the lambda object, which may be gone when the
    // coroutine resumes.
    OneShot<void> shared = sharedRun(load->revalidation, [load]() -> QCoro::Task<void> {
        // A reader of its own: the page's keeps the paths of the record it shows.
        return [](std::shared_ptr<Load> held) -> QCoro::Task<void> {
            std::unique_ptr<NativePrestartAnswersApi> again = held->client->answersApi(held->websiteUserId, held->isCurrent);
            auto fetching =
                again->fetch(held->request.assetId(), held->request.clientId(), held->request.prestartId());
            // The record is dropped: only whether it can still be read matters.
            co_await fetching;
        }(load);
    });
    co_await shared;
}

QQuickItem* createNativePrestartWorkspace(NativePrestartWorkspaceInputs inputs, QQmlEngine& engine)
{
    auto* state = new NativePrestartWorkspaceState(std::move(inputs));
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Vantorel/PrestartAnswers/NativePrestartWorkspace.qml")));
    // A component that is not ready gives no view (Qt 6.4 crashes creating one with properties).
    QObject* made = component.isReady()
        ? component.createWithInitialProperties({{QStringLiteral("state"), QVariant::fromValue<QObject*>(state)}})
        : nullptr;
    auto* item = qobject_cast<QQuickItem*>(made);
    if (!item) {
        // The view goes before the state it may read; deleting a null view does nothing.
        delete made;
        delete state;
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    // Loads stop at once, but deletion waits for the event loop: destroyed is sent while the
    // item's children still exist, and their bindings may read the state.
    QObject::connect(item, &QObject::destroyed, state, [state] {
        state->dispose();
        state->deleteLater();
    });
    state->start();
    return item;
}

void pushNativePrestartWorkspace(RouteStack& stack, NativePrestartWorkspaceInputs inputs)
{
    // The close action is needed before the route exists, so it shares this holder, which is
    // filled after the push. It stays harmless while empty and after the route is deleted.
    auto pushed = std::make_shared<QPointer<Route>>();
    if (!inputs.onClose) {
        // Pushed by a workspace, "Close pre-start" pops the page.
        inputs.onClose = [pushed] {
            if (*pushed)
                (*pushed)->pop();
        };
    }
    auto* state = new NativePrestartWorkspaceState(std::move(inputs));
    auto* route = new Route(Route::Kind::Page, QStringLiteral("/prestart/answers"),
                            QUrl(QStringLiteral("qrc:/Vantorel/PrestartAnswers/NativePrestartWorkspace.qml")),
                            {{QStringLiteral("state"), QVariant::fromValue<QObject*>(state)}});
    *pushed = stack.push(route);
    if (!*pushed) {
        // The push was refused and start() never ran, so no client has to be closed.
        state->deleteLater();
        return;
    }
    QObject::connect(pushed->data(), &Route::finished, state, [state] {
        state->dispose();
        state->deleteLater();
    });
    state->start();
}

bool pushNativePrestartPageOver(QQuickItem* over, const NativePrestartTabRequest& request,
                                const NativePrestartPageInputs& fill, std::function<void()> onSessionExpired)
{
    if (!over || !fill)
        return false;
    Route* below = Navigation::routeOf(over);
    RouteStack* stack = below ? below->stack() : nullptr;
    if (!stack)
        return false;
    NativePrestartWorkspaceInputs inputs;
    inputs.request = request;
    fill(request, inputs);
    if (!inputs.createApi)
        return false;
    // A report set by `fill` wins over the caller's.
    if (!inputs.onSessionExpired)
        inputs.onSessionExpired = std::move(onSessionExpired);
    // The push returns nothing, so its success is read from the top route: A before and B after
    // means a page was pushed, A both times means it was not.
    const QPointer<Route> before(stack->top());
    pushNativePrestartWorkspace(*stack, std::move(inputs));
    return stack->top() && stack->top() != before;
}

} // namespace vantorel
