// The boot screen's completed pre-starts: the person's reader over the native online client,
// made once per opening of the history, and the readers and filter the history screen is given.
#include "boot/boot_prestart_history.h"
#include "boot/boot_screen_state.h"

#include "config.h"
#include "core/debug_log.h"
#include "core/origin.h"
#include "prestart/api/online_prestart_models.h"
#include "prestart/cache/asset_cache.h"
#include "prestart/queue/queue_db.h"
#include "prestart_screens/history/prestart_history_screen.h"

#include <QPointer>

namespace vantorel {

namespace {

// Serves completed pre-starts to the history screen through one online client per opening, tied to
// the session number and to the opener's own condition. The screen calls a list, detail or media
// reader, which asks the shared source for its client, built on first use, and forwards the
// request to it. That client is made when the signed-in account equals the account recorded in the
// offline cache. The same match, worked out before the screen opens, decides which queued
// submissions pass the filter. Waits can outlast the screen or the session, so the conditions are
// tested again after them.
[[noreturn]] void bootHistoryAccountChanged()
{
    throw OnlinePrestartException(prestart_history_text::completedAccountChanged.toString(), std::nullopt,
                                  prestart_history_text::accountChangedCode.toString());
}

// The readers are coroutines of their own with every input in the frame: the history screen may
// drop the function it called while the read runs.
QCoro::Task<Json> bootHistoryList(QPointer<BootScreenState> self, std::shared_ptr<BootPrestartHistorySource> source,
                                  std::optional<QDateTime> start, std::optional<QDateTime> end,
                                  std::optional<QString> cursor, int limit)
{
    // The guarded pointer has to be tested before the member call below. The exception is raised
    // inside the coroutine, so the caller meets it when it awaits the task.
    if (!self)
        bootHistoryAccountChanged();
    auto reader = self->prestartHistorySource(source);
    CompletedPrestartsApi* client = co_await reader;
    // The client is a borrowed pointer owned by the source. The shared pointer in this frame keeps
    // both in existence until the page has arrived, even if the screen has dropped its readers.
    auto page = client->list(std::move(cursor), std::move(end), limit, std::move(start));
    co_return co_await page;
}

QCoro::Task<Json> bootHistoryDetail(QPointer<BootScreenState> self, std::shared_ptr<BootPrestartHistorySource> source,
                                    qint64 prestartId)
{
    if (!self)
        bootHistoryAccountChanged();
    auto reader = self->prestartHistorySource(source);
    CompletedPrestartsApi* client = co_await reader;
    auto record = client->detail(prestartId);
    co_return co_await record;
}

QCoro::Task<QByteArray> bootHistoryMedia(QPointer<BootScreenState> self,
                                         std::shared_ptr<BootPrestartHistorySource> source, QString path)
{
    if (!self)
        bootHistoryAccountChanged();
    // A media read goes through the same source as the list and the details, so it shares their
    // client and fails in the same way once the session has moved on.
    auto reader = self->prestartHistorySource(source);
    CompletedPrestartsApi* client = co_await reader;
    auto bytes = client->media(std::move(path));
    co_return co_await bytes;
}

} // namespace

QCoro::Task<std::optional<qint64>> BootScreenState::signedInWebsiteUserId()
{
    // An account that is already verified answers without a wait; otherwise the map account check
    // runs and its scope supplies the id.
    if (const std::optional<SavedTabsAccount>& account = m_account->verifiedAccount())
        co_return account->websiteUserId;
    QPointer<BootScreenState> self(this);
    try {
        auto verify = verifyMapAccount();
        const MapViewScope scope = co_await verify;
        if (!alive(self))
            co_return std::nullopt;
        co_return scope.websiteUserId();
    } catch (const std::exception&) {
        // Not signed in, or the platform did not say who: nobody's history then.
    }
    co_return std::nullopt;
}

// Gives an id only when the handset has full use and the cached owner equals the signed-in
// account. A failure or a mismatch gives an empty result instead of an exception, so the history
// can still open.
QCoro::Task<std::optional<qint64>> BootScreenState::prestartHistoryOwner(std::function<bool()> isCurrent)
{
    QPointer<BootScreenState> self(this);
    // The alive test stands first so that the opener's condition is not consulted for a screen
    // that has gone. An empty condition counts as fulfilled.
    const auto current = [&] { return alive(self) && (!isCurrent || isCurrent()); };
    try {
        auto use = handsetUse();
        if (co_await use != HandsetUse::full || !current())
            co_return std::nullopt;
        auto stores = offlineStores();
        const OfflineStores opened = co_await stores;
        if (!current())
            co_return std::nullopt;
        auto metaRead = opened.cache->meta();
        const std::optional<SyncMetaRow> meta = co_await metaRead;
        if (!current() || !meta || !meta->websiteUserId)
            co_return std::nullopt;
        auto signedIn = signedInWebsiteUserId();
        const std::optional<qint64> account = co_await signedIn;
        // With 42 in the cache, a signed-in 42 is returned, while 7 or no signed-in account at all
        // compares unequal and gives nothing.
        if (!current() || account != meta->websiteUserId)
            co_return std::nullopt;
        co_return account;
    } catch (const std::exception& error) {
        vnLog(logtag::boot, QStringLiteral("completed pre-starts owner unknown: ") + QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

// Returns the source's client, building it on the first successful call. The pointer stays owned
// by the source, so a caller must hold the source while using it. Unlike the owner lookup, this
// throws, because the person is waiting for an answer.
QCoro::Task<CompletedPrestartsApi*>
BootScreenState::prestartHistorySource(std::shared_ptr<BootPrestartHistorySource> source)
{
    QPointer<BootScreenState> self(this);
    // Alive comes first here because the next test reads a member of the screen, which must not be
    // touched after a wait during which the screen was destroyed.
    const auto current = [&] {
        return alive(self) && m_sessionGeneration.value() == source->session
            && (!source->isCurrent || source->isCurrent());
    };
    if (!current())
        bootHistoryAccountChanged();
    if (source->client)
        co_return source->client.get();

    auto stores = offlineStores();
    const OfflineStores opened = co_await stores;
    if (!current())
        bootHistoryAccountChanged();
    auto use = handsetUse();
    const HandsetUse credential = co_await use;
    if (!current())
        bootHistoryAccountChanged();
    auto metaRead = opened.cache->meta();
    std::optional<SyncMetaRow> meta = co_await metaRead;
    if (!current())
        bootHistoryAccountChanged();
    // Without full use or a recorded owner, one refresh is tried. A sentence returned by it is
    // passed on as the error; otherwise the metadata is read again, since the earlier copy
    // predates the refresh.
    if (credential != HandsetUse::full || !meta || !meta->websiteUserId) {
        auto refresh = refreshOfflineData();
        const std::optional<QString> sentence = co_await refresh;
        if (!current())
            bootHistoryAccountChanged();
        if (sentence)
            throw OnlinePrestartException(*sentence);
        auto again = opened.cache->meta();
        meta = co_await again;
        if (!current())
            bootHistoryAccountChanged();
    }
    auto live = m_prestart->liveOnlinePrestartApi();
    OnlinePrestartApi* api = co_await live;
    if (!current())
        bootHistoryAccountChanged();
    auto signedIn = signedInWebsiteUserId();
    const std::optional<qint64> account = co_await signedIn;
    if (!current())
        bootHistoryAccountChanged();
    // Another reader may have been made while this one waited.
    if (source->client)
        co_return source->client.get();
    // Passing this test also proves that the account holds a value, since it equals a recorded id
    // that is present. The dereference below relies on that.
    if (!api || !meta || !meta->websiteUserId || account != meta->websiteUserId)
        throw OnlinePrestartException(boot_prestart_history_text::signInFirst.toString(), std::nullopt,
                                      boot_prestart_history_text::webSessionCode.toString());
    // The session and condition are copied out so that the client's function need not capture the
    // source. The source owns the client, and a shared pointer back to it could keep both from
    // being released.
    const quint64 session = source->session;
    const std::function<bool()> openerCurrent = source->isCurrent;
    source->client = std::make_unique<CompletedPrestartsApi>(*api, *account, [self, session, openerCurrent] {
        return alive(self) && self->m_sessionGeneration.value() == session && (!openerCurrent || openerCurrent());
    });
    co_return source->client.get();
}

std::shared_ptr<BootPrestartHistorySource> BootScreenState::newPrestartHistorySource(std::function<bool()> isCurrent)
{
    auto source = std::make_shared<BootPrestartHistorySource>();
    // The number is fixed at opening. Once the screen's session number changes, readers made from
    // this source report a changed account and a new source is needed.
    source->session = m_sessionGeneration.value();
    source->isCurrent = std::move(isCurrent);
    return source;
}

// An unknown owner does not stop the opening: the readers are still handed over and try for a
// client when called, while the filter turns every queued row away.
QCoro::Task<PrestartHistoryInputs>
BootScreenState::prestartHistoryReaders(std::shared_ptr<BootPrestartHistorySource> source)
{
    QPointer<BootScreenState> self(this);
    const std::function<bool()> isCurrent = source->isCurrent;
    auto owner = prestartHistoryOwner(isCurrent);
    const std::optional<qint64> websiteUserId = co_await owner;

    PrestartHistoryInputs readers;
    readers.websiteUserId = websiteUserId;
    readers.loadHistory = [self, source](std::optional<QDateTime> start, std::optional<QDateTime> end,
                                         std::optional<QString> cursor, int limit) {
        return bootHistoryList(self, source, std::move(start), std::move(end), std::move(cursor), limit);
    };
    readers.loadDetail = [self, source](qint64 prestartId) { return bootHistoryDetail(self, source, prestartId); };
    readers.loadMedia = [self, source](QString path) { return bootHistoryMedia(self, source, std::move(path)); };
    const QUrl platform(VantorelConfig::platformOrigin());
    // The explicit test of the id matters because two empty optionals compare equal, which would
    // let a row without an owner through. With owner 42, a row passes if it carries 42 and an
    // origin matching the platform's.
    readers.historyFilter = [self, isCurrent, websiteUserId, platform](const QueuedSubmission& submission) {
        // Rows without an owner are nobody's.
        return alive(self) && (!isCurrent || isCurrent()) && websiteUserId
            && submission.ownerWebsiteUserId == websiteUserId && submission.ownerOrigin
            && web_origin::sameOrigin(QUrl(*submission.ownerOrigin), platform);
    };
    co_return readers;
}

QCoro::Task<std::optional<qint64>>
BootScreenState::openCompletedPrestarts(std::shared_ptr<BootPrestartHistorySource> source, OfflineStores stores)
{
    QPointer<BootScreenState> self(this);
    auto reading = prestartHistoryReaders(source);
    PrestartHistoryInputs inputs = co_await reading;
    // Services are tested after the wait because the route stack is dereferenced below. An empty
    // result therefore may also mean that the history was not opened.
    if (!alive(self) || !m_services.routes || !m_services.network)
        co_return std::nullopt;
    inputs.assetCache = stores.cache;
    inputs.queue = stores.queue;
    inputs.allowStartNew = true;
    auto history = openPrestartHistory(*m_services.routes, std::move(inputs), prestartScreenServices());
    co_return co_await history;
}

} // namespace vantorel
