#include "webview/mobile_bottom_navigation_preference.h"

#include "platform/secure_store.h"

namespace vantorel {

const QString MobileBottomNavigationPreference::storeKey = QStringLiteral("mobile-workspace-bottom-navigation");

namespace {

QCoro::Task<> writeChoice(SecureStore* store, QString value)
{
    try {
        QCoro::Task<> writing = store->write(MobileBottomNavigationPreference::storeKey, std::move(value));
        co_await std::move(writing);
    } catch (...) {
        // A failed write leaves the earlier value; the next change writes again.
    }
}

QCoro::Task<> nothing()
{
    co_return;
}

} // namespace

MobileBottomNavigationPreference::MobileBottomNavigationPreference(SecureStore* store, QObject* parent)
    : QObject(parent)
    , m_store(store)
{ }

MobileBottomNavigationPreference::~MobileBottomNavigationPreference()
{
    *m_alive = false;
}

void MobileBottomNavigationPreference::setEnabled(bool enabled)
{
    m_chosen = true;
    if (enabled != m_enabled) {
        m_enabled = enabled;
        emit enabledChanged();
    }
    if (!m_store)
        return;
    SecureStore* store = m_store;
    const QString value = enabled ? QStringLiteral("true") : QStringLiteral("false");
    m_writes.run(storeKey, [store, value] { return writeChoice(store, value); });
}

QCoro::Task<> MobileBottomNavigationPreference::restore()
{
    if (!m_store)
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    std::optional<QString> stored;
    try {
        QCoro::Task<std::optional<QString>> reading = m_store->read(storeKey);
        stored = co_await std::move(reading);
    } catch (...) {
        co_return;
    }
    if (!*alive || m_chosen || !stored)
        co_return;
    const bool enabled = *stored != QLatin1String("false");
    if (enabled != m_enabled) {
        m_enabled = enabled;
        emit enabledChanged();
    }
}

QCoro::Task<> MobileBottomNavigationPreference::settled()
{
    QCoro::Task<> after = m_writes.run(storeKey, [] { return nothing(); });
    co_await std::move(after);
}

} // namespace vantorel
