/*
 * Carries saved tab sets between the tabs store and the account's preference engine as entries of
 * one kind. Writes are converted by asPreferences() and passed on; entries() converts the other
 * way. The validator is not called by this link but handed out in the kind that
 * savedTabSetSyncKind() returns.
 */
#include "live_map/sync/native_saved_tabs_sync.h"

#include "desktop/saved_tab_entry.h"
#include "desktop/workspace_format_exception.h"
#include "live_map/sync/native_preferences_sync.h"
#include "saved_tabs/saved_tabs_document.h"

#include <stdexcept>

namespace vantorel {

namespace {

const QString tabSetKind = QStringLiteral("tabset");

// The key checks read the raw JSON and the value checks read the parsed tabs, so both forms are
// needed. "selected_tab_id" may be absent; "id", "name" and "tabs" may not, and "id" must equal
// the entry's key.
void validateSyncedTabSet(const QString& key, const OrderedJson& value, const QUrl& origin)
{
    for (auto it = value.begin(); it != value.end(); ++it)
        if (it.key() != "id" && it.key() != "name" && it.key() != "tabs" && it.key() != "selected_tab_id")
            native_preference_rules::fail("Invalid synced tab set.");
    if (!value.contains("id") || !value.contains("name") || !value.contains("tabs") || jsonString(value["id"]) != key)
        native_preference_rules::fail("Invalid synced tab set.");
    SavedTabSet set;
    try {
        set = SavedTabSet::fromJson(Json(value));
    } catch (const WorkspaceFormatException& error) {
        throw NativePreferencesFormatError(QString::fromUtf8(error.what()));
    }
    // This is a list of allowed keys, so a new tab field must be added here before sets that carry
    // it are accepted.
    for (const OrderedJson& tab : value["tabs"])
        for (auto it = tab.begin(); it != tab.end(); ++it)
            if (!(it.key() == "id" || it.key() == "title" || it.key() == "url" || it.key() == "target_website_user_id"
                  || it.key() == "user_name" || it.key() == "colour"))
                native_preference_rules::fail("Saved tabs cannot contain browser credentials.");
    for (const SavedTabEntry& tab : std::as_const(set.tabs)) {
        // The website user id is optional; one that is present may not exceed maxEntityId.
        if (!native_preference_rules::isLowerUuid(tab.id) || tab.url.scheme() != u"https"
            || !savedTabUrlIsAllowed(tab.url, origin)
            || (tab.targetWebsiteUserId && *tab.targetWebsiteUserId > native_preference_rules::maxEntityId))
            native_preference_rules::fail("Invalid synced tab address or identity.");
    }
}

QList<NativePreferenceEntry> asPreferences(const QList<SavedTabsSync::Entry>& entries)
{
    QList<NativePreferenceEntry> items;
    items.reserve(entries.size());
    for (const SavedTabsSync::Entry& entry : entries) {
        NativePreferenceEntry item;
        item.kind = tabSetKind;
        item.key = entry.key;
        item.deleted = entry.deleted;
        // The two sides use different JSON types, so the value crosses as text. An entry without a
        // value leaves the item's value untouched.
        if (entry.value)
            item.value = OrderedJson::parse(entry.value->dump());
        items.append(std::move(item));
    }
    return items;
}

} // namespace

// The namespace is copied now, so accountNamespace() still answers after the engine is gone.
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

// This is a plain function, not a coroutine: with the engine gone, the exception leaves the call
// itself. In entries(), which is a coroutine, it surfaces when the task is awaited.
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
    // Deleted entries stay in the result with their flag, and a missing value becomes nullopt.
    for (const NativePreferenceEntry& item : items)
        sets.append(
            {item.key, item.deleted, item.value ? std::optional<Json>(Json::parse(item.value->dump())) : std::nullopt});
    co_return sets;
}

NativePreferenceKind savedTabSetSyncKind()
{
    // A literal: the registration may run before this file's constants are made.
    return {QStringLiteral("tabset"), NativePreferenceKeyForm::item,
            [](const QString& key, const NativePreferenceIdentity&, const OrderedJson& value, const QUrl& origin) {
                validateSyncedTabSet(key, value, origin);
            }};
}

} // namespace vantorel
