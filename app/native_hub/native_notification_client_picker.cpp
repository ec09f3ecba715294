/*
 * Keeps a searchable, paged list of notification clients and reports one choice, or none, through
 * the finished signal. Typing restarts a debounce timer whose timeout loads the first page, and
 * later pages are merged into the same list. m_generation ties each request to the search it was
 * made for, so a late answer to an older search is dropped. Picking, cancelling and closing all
 * end in finish, after which m_closed turns away further searches, loads and choices.
 */
#include "native_hub/native_notification_client_picker.h"

#include "core/clock.h"
#include "core/task_outcome.h"
#include "native_hub/native_hub_api.h"
#include "native_hub/native_hub_failure.h"

#include <QPointer>
#include <QVariantMap>

namespace vantorel {

NativeNotificationClient NativeNotificationClientPicker::allClients()
{
    return {QStringLiteral("all"), QStringLiteral("All clients")};
}

NativeNotificationClientPicker::NativeNotificationClientPicker(Clock& clock, NativeHubApi& api,
                                                               std::optional<QString> selectedClientId,
                                                               std::optional<NativeNotificationClientsPage> initialPage,
                                                               QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_api(api)
    , m_selectedClientId(std::move(selectedClientId))
{
    m_debounce = m_clock.createTimer(this);
    m_debounce->setSingleShot(true);
    connect(m_debounce, &Timer::timeout, this, [this] { startLoad(false); });
    // A page handed in by the caller fills the list at once and saves the first request.
    if (initialPage) {
        m_clients = initialPage->clients;
        m_nextOffset = initialPage->nextOffset;
    } else {
        startLoad(false);
    }
}

NativeNotificationClientPicker::~NativeNotificationClientPicker()
{
    m_closed = true;
    ++m_generation;
}

QVariantList NativeNotificationClientPicker::clientRows() const
{
    QVariantList rows;
    rows.reserve(m_clients.size());
    for (const NativeNotificationClient& client : m_clients)
        rows.append(QVariantMap{{QStringLiteral("id"), client.id},
                                {QStringLiteral("name"), client.name},
                                {QStringLiteral("selected"), m_selectedClientId == client.id}});
    return rows;
}

void NativeNotificationClientPicker::setSearch(const QString& text)
{
    if (m_closed)
        return;
    // Every keystroke drops the answer on its way and waits again; only the last text is asked.
    m_debounce->stop();
    ++m_generation;
    const bool searchChanged = text != m_search;
    m_search = text;
    m_clients.clear();
    m_nextOffset.reset();
    m_error.reset();
    // Set while only the timer is running, so that a request for more is refused until the new
    // search has its first page.
    m_loading = true;
    m_loadingMore = false;
    m_debounce->start(typingDebounce);
    if (searchChanged)
        emit this->searchChanged();
    emit clientsChanged();
    emit errorChanged();
    emit loadingChanged();
}

void NativeNotificationClientPicker::startLoad(bool more)
{
    auto task = load(more);
    Q_UNUSED(task)
}

QCoro::Task<> NativeNotificationClientPicker::load(bool more)
{
    if (m_closed)
        co_return;
    // Another page needs a known next offset and no load under way, which also ensures that
    // m_nextOffset holds a value where it is read below.
    if (more && (m_loading || m_loadingMore || !m_nextOffset))
        co_return;
    // A first page makes earlier requests stale. A further page keeps the generation, because it
    // extends the same list.
    if (!more)
        ++m_generation;
    const quint64 generation = m_generation;
    const int offset = more ? *m_nextOffset : 0;
    const QString query = m_search.trimmed();
    m_error.reset();
    if (more) {
        m_loadingMore = true;
    } else {
        m_clients.clear();
        m_nextOffset.reset();
        m_loading = true;
        m_loadingMore = false;
        emit clientsChanged();
    }
    emit errorChanged();
    emit loadingChanged();

    QPointer<NativeNotificationClientPicker> self(this);
    auto outcome = co_await taskOutcome(m_api.notificationClients(offset, query));
    std::optional<NativeNotificationClientsPage> page = std::move(outcome.value);
    std::exception_ptr failure = outcome.failure;
    // A stale answer leaves the loading flags alone, since they now belong to the newer search or
    // load.
    if (!self || self->m_closed || self->m_generation != generation)
        co_return;
    if (page) {
        for (const NativeNotificationClient& client : page->clients) {
            // Pages may overlap when clients change between requests. Merging B and C into A and B
            // gives A, B, C, with B refreshed in its place.
            const auto listed = std::find_if(m_clients.begin(), m_clients.end(),
                                             [&](const NativeNotificationClient& c) { return c.id == client.id; });
            if (listed != m_clients.end())
                *listed = client;
            else
                m_clients.append(client);
        }
        m_nextOffset = page->nextOffset;
    } else {
        // When a further page fails, the list and m_nextOffset stay as they were, so the same page
        // can be asked for again.
        m_error = nativeHubFailureSentence(failure, QStringLiteral("Clients could not load. Try again."));
    }
    m_loading = false;
    m_loadingMore = false;
    emit clientsChanged();
    emit errorChanged();
    emit loadingChanged();
}

void NativeNotificationClientPicker::pickAll()
{
    finish(allClients());
}

void NativeNotificationClientPicker::pick(const QString& clientId)
{
    const auto listed = std::find_if(m_clients.cbegin(), m_clients.cend(),
                                     [&](const NativeNotificationClient& c) { return c.id == clientId; });
    // An id that is not in the loaded list is ignored, and the picker stays open.
    if (listed != m_clients.cend())
        finish(*listed);
}

void NativeNotificationClientPicker::cancel()
{
    finish(std::nullopt);
}

void NativeNotificationClientPicker::close()
{
    finish(std::nullopt);
}

void NativeNotificationClientPicker::finish(std::optional<NativeNotificationClient> client)
{
    if (m_closed)
        return;
    // Closed before the signal goes out, so a slot that calls close or cancel in response does not
    // emit finished a second time.
    m_closed = true;
    ++m_generation;
    m_debounce->stop();
    emit finished(client);
}

} // namespace vantorel
