/*
 * Converts tab sets, and the document that holds them, to and from JSON. Reading is strict: a
 * wrong type, a blank or overlong text, a repeated id or a reference to an absent id throws
 * WorkspaceFormatException, so in a document that was read each selected tab and startup set
 * exists. Writing checks nothing and leaves out optional keys without a value, which reading takes
 * as none.
 */
#include "saved_tabs/saved_tabs_document.h"

#include "core/validation.h"
#include "desktop/workspace_format_exception.h"

#include <QSet>

namespace vantorel {

namespace {

[[noreturn]] void fail(const QString& sentence)
{
    throw WorkspaceFormatException(sentence.toStdString());
}

QString text(const Json& object, const char* key, int limit, const QString& label)
{
    const Json* value = jsonMember(object, key);
    const std::optional<QString> read = value ? jsonString(*value) : std::nullopt;
    // The limit is inclusive and counts UTF-16 units: with 128, a text of 128 passes and one of
    // 129 fails. Trimming serves only the blank test; the text is returned with its outer spaces.
    if (!read || read->trimmed().isEmpty() || read->size() > limit || validation::hasControlCharacter(*read))
        fail(QStringLiteral("Invalid saved %1.").arg(label));
    return *read;
}

std::optional<QString> optionalText(const Json& object, const char* key, int limit, const QString& label)
{
    const Json* value = jsonMember(object, key);
    // A missing key and an explicit null both mean none, but a blank string is still a fault.
    if (!value || value->is_null())
        return std::nullopt;
    return text(object, key, limit, label);
}

const Json& list(const Json& object, const char* key, int limit, const QString& label)
{
    const Json* value = jsonMember(object, key);
    if (!value || !value->is_array() || int(value->size()) > limit)
        fail(QStringLiteral("Invalid saved %1.").arg(label));
    // The reference points into the caller's object, which must stay alive while the list is
    // walked.
    return *value;
}

} // namespace

SavedTabSet SavedTabSet::fromJson(const Json& json)
{
    if (!json.is_object())
        fail(QStringLiteral("Invalid saved tab data."));
    SavedTabSet set;
    for (const Json& item : list(json, "tabs", 500, QStringLiteral("tabs"))) {
        if (!item.is_object())
            fail(QStringLiteral("Invalid saved tab data."));
        set.tabs.append(SavedTabEntry::fromJson(item));
    }
    set.selectedTabId = optionalText(json, "selected_tab_id", 128, QStringLiteral("selected tab"));
    QSet<QString> ids;
    for (const SavedTabEntry& tab : set.tabs)
        ids.insert(tab.id);
    // The set merges equal ids, so tabs a, b and a leave two ids for three tabs and are refused.
    if (ids.size() != set.tabs.size())
        fail(QStringLiteral("Invalid saved tab selection."));
    // A set without tabs can therefore have no selected tab.
    if (set.selectedTabId && !ids.contains(*set.selectedTabId))
        fail(QStringLiteral("Invalid saved tab selection."));
    set.id = text(json, "id", 128, QStringLiteral("set identifier"));
    set.name = text(json, "name", 512, QStringLiteral("set name"));
    return set;
}

Json SavedTabSet::toJson() const
{
    Json tabList = Json::array();
    for (const SavedTabEntry& tab : tabs)
        tabList.push_back(tab.toJson());
    Json json = Json::object();
    json["id"] = id.toStdString();
    json["name"] = name.toStdString();
    json["tabs"] = tabList;
    if (selectedTabId)
        json["selected_tab_id"] = selectedTabId->toStdString();
    return json;
}

SavedTabsDocument SavedTabsDocument::fromJson(const Json& json)
{
    if (!json.is_object())
        fail(QStringLiteral("Invalid saved tab data."));
    SavedTabsDocument document;
    for (const Json& item : list(json, "sets", 100, QStringLiteral("sets"))) {
        if (!item.is_object())
            fail(QStringLiteral("Invalid saved tab data."));
        document.sets.append(SavedTabSet::fromJson(item));
    }
    document.startupSetId = optionalText(json, "startup_set_id", 128, QStringLiteral("startup set"));
    QSet<QString> ids;
    qsizetype tabs = 0;
    for (const SavedTabSet& set : document.sets) {
        ids.insert(set.id);
        tabs += set.tabs.size();
    }
    // The total is limited on top of the limit for each set: three sets of 400 tabs pass one by
    // one, but their 1200 together are refused.
    if (ids.size() != document.sets.size() || tabs > 1000)
        fail(QStringLiteral("Invalid saved tab sets."));
    if (document.startupSetId && !ids.contains(*document.startupSetId))
        fail(QStringLiteral("Invalid saved tab sets."));
    return document;
}

Json SavedTabsDocument::toJson() const
{
    Json setList = Json::array();
    for (const SavedTabSet& set : sets)
        setList.push_back(set.toJson());
    Json json = Json::object();
    json["sets"] = setList;
    if (startupSetId)
        json["startup_set_id"] = startupSetId->toStdString();
    return json;
}

std::optional<SavedTabSet> SavedTabsDocument::set(const QString& id) const
{
    // The caller gets a copy; changing it does not change the document.
    for (const SavedTabSet& candidate : sets)
        if (candidate.id == id)
            return candidate;
    return std::nullopt;
}

} // namespace vantorel
