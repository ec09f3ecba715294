#include "live_map/tools/native_map_tools.h"

#include "live_map/client/live_map_controller_client.h"
#include "live_map/client/live_map_exception.h"

#include <QPointer>

namespace vantorel {

NativeMapTools::NativeMapTools(LiveMapControllerClient& client, QObject* parent)
    : QObject(parent)
    , m_client(client)
{ }

NativeMapTools::~NativeMapTools()
{
    m_generation.close();
}

bool NativeMapTools::capable(const QString& name) const
{
    if (!m_context || !m_context->is_object())
        return false;
    const auto capabilities = m_context->find("capabilities");
    if (capabilities == m_context->end() || !capabilities->is_object())
        return false;
    const auto entry = capabilities->find(name.toStdString());
    return entry != capabilities->end() && entry->is_boolean() && entry->get<bool>();
}

void NativeMapTools::setScope(const QString& scope)
{
    if (m_disposed)
        return;
    if (m_scope == scope && (m_context || m_contextLoading))
        return;
    m_scope = scope;
    m_context.reset();
    m_metadata.reset();
    m_error.reset();
    m_contextLoading = true;
    emit changed();
    load(m_generation.next(), scope);
}

void NativeMapTools::clearScope()
{
    m_generation.invalidate();
    m_scope.reset();
    m_context.reset();
    m_metadata.reset();
    m_error.reset();
    m_contextLoading = false;
    m_busy = false;
    if (!m_disposed)
        emit changed();
}

void NativeMapTools::dispose()
{
    m_disposed = true;
    m_generation.close();
}

QCoro::Task<> NativeMapTools::load(Generation::Token token, QString scope)
{
    QPointer<NativeMapTools> self(this);
    // "all" and "all-clients" name no client: the requests go without one.
    const bool named = scope != QLatin1String("all") && scope != QLatin1String("all-clients");
    const std::optional<QString> client = named ? std::optional<QString>(scope) : std::nullopt;
    try {
        Json context = co_await m_client.getJson(QString::fromLatin1(contextPath), {}, client);
        if (!self || !token.isCurrent())
            co_return;
        Json metadata = co_await m_client.getJson(QString::fromLatin1(metadataPath), {}, client);
        if (!self || !token.isCurrent())
            co_return;
        m_context = std::move(context);
        m_metadata = std::move(metadata);
    } catch (const LiveMapException& failure) {
        if (!self || !token.isCurrent())
            co_return;
        m_error = failure.message();
        m_needsSignIn = m_needsSignIn || failure.needsSignIn();
    } catch (const std::exception&) {
        if (!self || !token.isCurrent())
            co_return;
        m_error = QStringLiteral("Could not load the map tools.");
    }
    m_contextLoading = false;
    emit changed();
}

} // namespace vantorel
