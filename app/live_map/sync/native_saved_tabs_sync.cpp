#include "live_map/sync/native_saved_tabs_sync.h"

#include "live_map/sync/native_preferences_sync.h"

#include <stdexcept>

namespace vantorel {

namespace {

const QString tabSetKind = QStringLiteral("tabset");

QList<NativePreferenceEntry> asPreferences(const QList<SavedTabsSync::Entry>& entries)
{
    QList<NativePreferenceEntry> items;
    items.reserve(entries.size());
    for (const SavedTabsSync::Entry& entry : entries) {
        NativePreferenceEntry item;
        item.kind = tabSetKind;
        item.key = entry.key;
        item.deleted = entry.deleted;
        if (entry.value)
            item.value = OrderedJson::parse(entry.value->dump());
        items.append(std::move(item));
    }
    return items;
}

} // namespace

NativeSavedTabsSync::NativeSavedTabsSync(NativePreferencesSync& engine)
    : m_engine(&engine)
    , m_namespace(engine.accountNamespace())
{ }

bool NativeSavedTabsSync::isClosed() const
{
    return !m_engine || m_engine->isDisposed();
}

QString NativeSavedTabsSync::accountNamespace() const
{
    return m_namespace;
}

NativePreferencesSync& NativeSavedTabsSync::engine() const
{
    if (!m_engine)
        throw std::runtime_error("The account sync has closed.");
    return *m_engine;
}

QCoro::Task<> NativeSavedTabsSync::importLegacyBatch(QList<Entry> sets)
{
    return engine().importLegacyBatch(asPreferences(sets));
}

QCoro::Task<> NativeSavedTabsSync::applyChanges(QList<Entry> changes)
{
    return engine().applyChanges(asPreferences(changes));
}

QCoro::Task<> NativeSavedTabsSync::refresh()
{
    return engine().refresh();
}

QCoro::Task<QList<SavedTabsSync::Entry>> NativeSavedTabsSync::entries()
{
    auto read = engine().entries(tabSetKind);
    const QList<NativePreferenceEntry> items = co_await read;
    QList<Entry> sets;
    sets.reserve(items.size());
    for (const NativePreferenceEntry& item : items)
        sets.append(
            {item.key, item.deleted, item.value ? std::optional<Json>(Json::parse(item.value->dump())) : std::nullopt});
    co_return sets;
}

} // namespace vantorel
