/*
 * Queues pre-start links offered by a page and hands them one by one to the native opener, falling
 * back to the web loader when the opener declines or throws. An offer fills a single pending slot,
 * where it waits until the session is ready; a later one replaces it. One drain runs at a time and
 * empties the slot, then restores the placeholder. The liveness flag is tested after each wait in
 * the loop, before members are touched.
 */
#include "webview/prestart_navigation_router.h"

#include "config.h"
#include "core/debug_log.h"
#include "prestart/prestart_link.h"

namespace vantorel {

// Sticker "A1", no asset, template 7 and a false flag give "A1|null|7|false".
QString PrestartLinkKey::text() const
{
    const auto part = [](const std::optional<QString>& v) { return v.value_or(QStringLiteral("null")); };
    const QString flag =
        takingOver ? (*takingOver ? QStringLiteral("true") : QStringLiteral("false")) : QStringLiteral("null");
    return part(stickerCode) + QLatin1Char('|') + part(assetId) + QLatin1Char('|') + part(checklistTemplateId)
        + QLatin1Char('|') + flag;
}

std::optional<PrestartLinkKey> readPrestartLinkKey(const QUrl& address)
{
    const std::optional<PrestartLink> link = PrestartLink::fromUri(address, VantorelConfig::universalLinkHost());
    if (!link)
        return std::nullopt;
    const auto number = [](std::optional<qint64> v) {
        return v ? std::optional<QString>(QString::number(*v)) : std::nullopt;
    };
    return PrestartLinkKey{link->serial(), number(link->assetId()), number(link->templateId()), link->takingOver()};
}

PrestartNavigationRouter::PrestartNavigationRouter(LinkReader reader, Opener opener, WebLoader loader,
                                                   PlaceholderRestorer restorer, QObject* parent)
    : QObject(parent)
    , m_reader(std::move(reader))
    , m_opener(std::move(opener))
    , m_loader(std::move(loader))
    , m_restorer(std::move(restorer))
{ }

// Without an opener every address is refused, so the page loads it itself.
bool PrestartNavigationRouter::accepts(const QUrl& address) const
{
    return m_opener && m_reader && m_reader(address).has_value();
}

bool PrestartNavigationRouter::offer(const QUrl& address)
{
    if (m_disposed || !accepts(address))
        return false;
    // Keys are compared instead of addresses, so two spellings of one link count as the same.
    const QString key = m_reader(address)->text();
    // An offer of the link being opened right now is swallowed.
    if (key != m_keyInProgress) {
        m_pending = address;
        start();
    }
    return true;
}

void PrestartNavigationRouter::sessionReady()
{
    if (m_disposed)
        return;
    m_ready = true;
    start();
}

void PrestartNavigationRouter::dispose()
{
    m_disposed = true;
    m_pending.reset();
}

void PrestartNavigationRouter::start()
{
    if (m_disposed || !m_ready || !m_pending || m_draining)
        return;
    m_draining = true;
    // The router and flag are passed as parameters because captures would die with the temporary
    // lambda at the first suspension, while parameters live in the coroutine frame.
    [](PrestartNavigationRouter* self, std::shared_ptr<bool> alive) -> QCoro::Task<> {
        co_await self->drain();
        if (!*alive)
            co_return;
        self->m_draining = false;
        // An address that arrived during the drain's last step is picked up.
        self->start();
    }(this, m_alive);
}

QCoro::Task<> PrestartNavigationRouter::drain()
{
    const std::shared_ptr<bool> alive = m_alive;
    while (!m_disposed && m_ready) {
        if (!m_pending)
            break;
        const QUrl address = *m_pending;
        // Emptied before the opener runs, so an address offered during the wait is kept for the
        // next round.
        m_pending.reset();
        const std::optional<PrestartLinkKey> link = m_reader(address);
        m_keyInProgress = link ? link->text() : QString();
        bool opened = false;
        try {
            opened = co_await m_opener(address);
        } catch (const std::exception& error) {
            vnLog(u"[VN-PRESTART]", QStringLiteral("native navigation declined: ") + QString::fromUtf8(error.what()));
        } catch (...) {
            vnLog(u"[VN-PRESTART]", QStringLiteral("native navigation declined: ") + currentExceptionTypeName());
        }
        if (!*alive)
            co_return;
        // The key stays set during the web load as well, so the page offering the same link again
        // does not start another round.
        if (!m_disposed && !opened) {
            co_await m_loader(address, true);
            if (!*alive)
                co_return;
        }
        m_keyInProgress.reset();
    }
    // The drain still counts as running here, so an address offered during the restore waits for
    // the start that follows.
    if (!m_disposed)
        co_await m_restorer();
}

} // namespace vantorel
