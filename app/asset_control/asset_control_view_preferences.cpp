/*
 * Checks the saved view settings of Asset Control, turns them into JSON and back, and loads and
 * saves them per account. A scope pairs a platform origin with a user id and so picks the
 * document. The AssetControlViewPreferences constructor refuses bad values; fromJson checks keys
 * and types first and leaves most value checks to it. The store works through m_documents and
 * turns document errors into AssetControlPreferencesException with one of three fixed sentences.
 * Saving first reads the document already there, so that one which cannot be read as settings is
 * not replaced.
 */
#include "asset_control/asset_control_view_preferences.h"

#include "config.h"
#include "core/serial_chain.h"
#include "core/validation.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace vantorel {

namespace {

constexpr const char* invalidView = "Invalid saved Asset Control view.";

// Every store is given this one chain, not one of its own. It is made on the first call, and a
// static in a function is initialised once even when threads race.
SerialChain& viewsChain()
{
    static SerialChain shared;
    return shared;
}

// One message serves for whichever key, type or value failed. As this never returns, callers may
// use the checked value right after it without an else.
[[noreturn]] void refuseView()
{
    throw AssetControlFormatError(invalidView);
}

// The one id rule for account, category and scope ids, so that they share the same upper bound.
bool isPreferencesId(const QString& text)
{
    return validation::isEntityId(text, 2147483647);
}

bool isSortKey(const QString& sort)
{
    static const QStringList keys{QStringLiteral("reference"), QStringLiteral("name"), QStringLiteral("client"),
                                  QStringLiteral("customer"),  QStringLiteral("site"), QStringLiteral("device"),
                                  QStringLiteral("status")};
    // One leading minus is cut off before the lookup: "-name" passes as "name", while "--name"
    // leaves "-name" and fails.
    return keys.contains(sort.startsWith(u'-') ? sort.mid(1) : sort);
}

// Both bounds are themselves allowed, and an absent value passes because the setting is optional.
bool withinOrAbsent(const std::optional<double>& value, double minimum, double maximum)
{
    // NaN fails both comparisons, so it is outside every range.
    return !value || (*value >= minimum && *value <= maximum);
}

// The result refers into `json`, which must stay alive and unchanged while it is used.
const OrderedJson& viewMember(const OrderedJson& json, const char* name)
{
    const OrderedJson* found = jsonMember(json, name);
    if (!found)
        refuseView();
    return *found;
}

QString viewText(const OrderedJson& value)
{
    const std::optional<QString> read = jsonString(value);
    if (!read)
        refuseView();
    return *read;
}

bool viewFlag(const OrderedJson& value)
{
    const std::optional<bool> read = jsonBool(value);
    if (!read)
        refuseView();
    return *read;
}

// A missing key gives no value, but a key that holds null or a text refuses the view. Whole
// numbers come back as reals, 300 as 300.0.
std::optional<double> viewNumber(const OrderedJson& json, const char* name)
{
    const OrderedJson* found = jsonMember(json, name);
    if (!found)
        return std::nullopt;
    if (!found->is_number())
        refuseView();
    return found->get<double>();
}

// Wraps the source so that it is asked once per store, on first use.
AccountDocumentStore::BaseDirectory askedOnce(AssetControlPreferencesStore::DirectorySource source)
{
    struct Answer
    {
        std::once_flag asked;
        QString directory;
    };
    // Copies of the returned function share this answer through the pointer. A once_flag can be
    // neither copied nor moved, so it could not sit in the lambda itself.
    auto answer = std::make_shared<Answer>();
    return [source = std::move(source), answer] {
        // If the source throws, call_once leaves the flag unset and the next call asks again;
        // after a success the first directory stays.
        std::call_once(answer->asked, [&] { answer->directory = source ? source() : QString(); });
        return answer->directory;
    };
}

// A document that is there but cannot be used, or the disk failing while it is read.
[[noreturn]] void refuseRead(const AccountDocumentError& error)
{
    // Only ReadFailed is told as a failed read; each other kind counts as an unreadable document.
    throw AssetControlPreferencesException(QString::fromLatin1(error.kind() == AccountDocumentError::Kind::ReadFailed
                                                                   ? AssetControlPreferencesStore::readFailedSentence
                                                                   : AssetControlPreferencesStore::unreadableSentence));
}

} // namespace

AssetControlPreferencesScope::AssetControlPreferencesScope(const QUrl& platformAddress, const QString& websiteUserId)
{
    // The origin becomes part of what identifies the account, so an address without a host or with
    // user info is refused, not cut down to an origin.
    if (!VantorelConfig::isAllowedPlatformOrigin(platformAddress) || platformAddress.host().isEmpty()
        || !platformAddress.userInfo().isEmpty())
        throw AssetControlFormatError("Invalid Asset Control preferences platform.");
    try {
        // The std::invalid_argument caught here becomes the same error as the check above, so
        // callers meet one message for a bad platform.
        m_platformOrigin = serialisedOrigin(platformAddress);
    } catch (const std::invalid_argument&) {
        throw AssetControlFormatError("Invalid Asset Control preferences platform.");
    }
    if (!isPreferencesId(websiteUserId))
        throw AssetControlFormatError("Invalid Asset Control preferences account.");
    m_websiteUserId = websiteUserId;
}

QString AssetControlPreferencesScope::accountNamespace() const
{
    // The bar keeps the two parts apart: user 42 gives the origin followed by |42.
    return m_platformOrigin + u'|' + m_websiteUserId;
}

DocumentAccount AssetControlPreferencesScope::documentAccount() const
{
    // Relies on the constructor's id check: toLongLong gives 0 for text that is not a number, and
    // no success flag is asked for here.
    return DocumentAccount(m_platformOrigin, m_websiteUserId.toLongLong());
}

AssetControlViewPreferences::AssetControlViewPreferences(Fields fields)
    : m_fields(std::move(fields))
{
    // Reads the member and not the parameter, which has already been moved from.
    const Fields& f = m_fields;
    if (!isSortKey(f.sort))
        refuseView();
    if (std::find(assetControlStatuses.begin(), assetControlStatuses.end(), f.status) == assetControlStatuses.end())
        refuseView();
    if (f.category != u"all" && f.category != u"uncategorised" && !isPreferencesId(f.category))
        refuseView();
    static const QStringList scopeTypes{QStringLiteral("all"), QStringLiteral("client"), QStringLiteral("customer"),
                                        QStringLiteral("site")};
    if (!scopeTypes.contains(f.scopeType))
        refuseView();
    // The id must be absent for "all", and present and valid for the other scopes, so "site"
    // without an id is refused.
    if (f.scopeType == u"all" ? f.scopeId.has_value() : !f.scopeId || !isPreferencesId(*f.scopeId))
        refuseView();
    // Bounded before the loop below, which counts through the whole list once for each column.
    if (f.tableColumns.size() > maxTableColumns)
        refuseView();
    for (const AssetControlFleetColumn column : f.tableColumns) {
        // A column listed twice counts 2 and refuses the view; an empty list passes.
        if (f.tableColumns.count(column) != 1)
            refuseView();
    }
    static const QStringList modes{QStringLiteral("tree"), QStringLiteral("columns"), QStringLiteral("list"),
                                   QStringLiteral("categories")};
    if (!modes.contains(f.hierarchyMode))
        refuseView();
    if (!withinOrAbsent(f.listSplit, minListSplit, maxListSplit)
        || !withinOrAbsent(f.pageListWidth, minPageListWidth, maxPageListWidth)
        || !withinOrAbsent(f.hierarchyWidth, minHierarchyWidth, maxHierarchyWidth))
        refuseView();
}

// Several optional settings are written only when they differ from the default, and fromJson falls
// back to the default for an absent key. Required keys are written every time, since fromJson
// refuses a view that lacks one.
OrderedJson AssetControlViewPreferences::toJson() const
{
    const Fields& f = m_fields;
    OrderedJson json = OrderedJson::object();
    json["sort"] = f.sort.toStdString();
    json["category"] = f.category.toStdString();
    json["status"] = assetControlStatusWire(f.status).toStdString();
    // Must be written every time: without it fromJson reads the status "all" as active, so a saved
    // "all" would come back changed.
    json["lifecycle_filter_version"] = 1;
    json["scope_type"] = f.scopeType.toStdString();
    // Null stands for no id, because the key itself is required.
    json["scope_id"] = f.scopeId ? OrderedJson(f.scopeId->toStdString()) : OrderedJson();
    json["table_view"] = f.tableView;
    json["show_inspector"] = f.showInspector;
    json["hierarchy_visible"] = f.hierarchyVisible;
    json["compact_cards"] = f.compactCards;
    json["compact_table"] = f.compactTable;
    if (f.favouritesOnly)
        json["favourites_only"] = true;
    // The three visibility keys go together: all are written or none is.
    if (!f.visibility.isDefault()) {
        OrderedJson codes = OrderedJson::array();
        for (const QString& code : f.visibility.clientStatuses())
            codes.push_back(code.toStdString());
        json["client_statuses"] = std::move(codes);
        json["show_deactivated_customers"] = f.visibility.showDeactivatedCustomers();
        json["show_deactivated_sites"] = f.visibility.showDeactivatedSites();
    }
    OrderedJson columns = OrderedJson::array();
    // The array keeps the order of the columns, and fromJson appends them in that same order.
    for (const AssetControlFleetColumn column : f.tableColumns)
        columns.push_back(assetControlFleetColumnName(column).toStdString());
    json["table_columns"] = std::move(columns);
    if (f.hierarchyWidth)
        json["hierarchy_width"] = *f.hierarchyWidth;
    if (f.hierarchyMode != u"tree")
        json["hierarchy_mode"] = f.hierarchyMode.toStdString();
    if (f.listSplit)
        json["list_split"] = *f.listSplit;
    if (f.pageListWidth)
        json["page_list_width"] = *f.pageListWidth;
    return json;
}

AssetControlViewPreferences AssetControlViewPreferences::fromJson(const OrderedJson& json)
{
    static const QSet<QString> required{QStringLiteral("sort"),
                                        QStringLiteral("category"),
                                        QStringLiteral("status"),
                                        QStringLiteral("scope_type"),
                                        QStringLiteral("table_view"),
                                        QStringLiteral("show_inspector"),
                                        QStringLiteral("hierarchy_visible"),
                                        QStringLiteral("compact_cards"),
                                        QStringLiteral("compact_table"),
                                        QStringLiteral("scope_id"),
                                        QStringLiteral("table_columns")};
    static const QSet<QString> optional{QStringLiteral("hierarchy_width"),
                                        QStringLiteral("hierarchy_mode"),
                                        QStringLiteral("list_split"),
                                        QStringLiteral("page_list_width"),
                                        QStringLiteral("lifecycle_filter_version"),
                                        QStringLiteral("favourites_only"),
                                        QStringLiteral("client_statuses"),
                                        QStringLiteral("show_deactivated_customers"),
                                        QStringLiteral("show_deactivated_sites")};

    // Keys.
    if (!json.is_object())
        refuseView();
    // Object keys are distinct, so seeing as many required keys as the set holds proves that none
    // is missing.
    int requiredSeen = 0;
    for (auto it = json.begin(); it != json.end(); ++it) {
        const QString key = jsonQString(it.key());
        if (required.contains(key))
            ++requiredSeen;
        else if (!optional.contains(key))
            refuseView();
    }
    if (requiredSeen != required.size())
        refuseView();

    // Types of the optional keys that are there; null is no value of any of them.
    for (const char* name : {"favourites_only", "show_deactivated_customers", "show_deactivated_sites"}) {
        // Checked here because get<bool>() further down would throw the JSON library's own error
        // on another type, which load does not catch.
        if (const OrderedJson* found = jsonMember(json, name); found && !found->is_boolean())
            refuseView();
    }
    if (const OrderedJson* found = jsonMember(json, "client_statuses"); found && !found->is_array())
        refuseView();
    for (const char* name : {"hierarchy_width", "list_split", "page_list_width"}) {
        if (const OrderedJson* found = jsonMember(json, name); found && !found->is_number())
            refuseView();
    }
    if (const OrderedJson* found = jsonMember(json, "hierarchy_mode"); found && !found->is_string())
        refuseView();
    const OrderedJson* version = jsonMember(json, "lifecycle_filter_version");
    // A version that is there must be exactly 1; a value that gives no integer compares unequal
    // and is refused too.
    if (version && jsonInt64(*version) != std::optional<qint64>(1))
        refuseView();

    // Types of the required keys.
    Fields fields;
    fields.sort = viewText(viewMember(json, "sort"));
    fields.category = viewText(viewMember(json, "category"));
    // Kept as text for now, because what "all" means depends on whether the version key is there.
    const QString status = viewText(viewMember(json, "status"));
    fields.scopeType = viewText(viewMember(json, "scope_type"));
    fields.tableView = viewFlag(viewMember(json, "table_view"));
    fields.showInspector = viewFlag(viewMember(json, "show_inspector"));
    fields.hierarchyVisible = viewFlag(viewMember(json, "hierarchy_visible"));
    fields.compactCards = viewFlag(viewMember(json, "compact_cards"));
    fields.compactTable = viewFlag(viewMember(json, "compact_table"));
    const OrderedJson& scopeId = viewMember(json, "scope_id");
    // Null is how toJson writes a missing id; whether that fits the scope type is left to the
    // constructor.
    if (!scopeId.is_null())
        fields.scopeId = viewText(scopeId);
    const OrderedJson& columns = viewMember(json, "table_columns");
    if (!columns.is_array())
        refuseView();
    for (const OrderedJson& item : columns) {
        // Only the name is resolved here; the constructor checks for repeats and for too many
        // columns.
        const std::optional<AssetControlFleetColumn> column = assetControlFleetColumnFromName(viewText(item));
        if (!column)
            refuseView();
        fields.tableColumns.append(*column);
    }

    // The visibility, each absent key at its default.
    Json visibility = Json::object();
    if (const OrderedJson* codes = jsonMember(json, "client_statuses")) {
        Json list = Json::array();
        // OrderedJson and Json are different types, so each code is carried over through its text.
        // Its value is not looked at here but left to AssetControlHierarchyVisibility::fromJson.
        for (const OrderedJson& code : *codes)
            list.push_back(Json::parse(code.dump()));
        visibility["client_statuses"] = std::move(list);
    } else {
        Json list = Json::array();
        // An absent key stands for every known code, whereas an empty array is passed on as empty.
        for (const char* code : assetControlClientStatusCodes)
            list.push_back(code);
        visibility["client_statuses"] = std::move(list);
    }
    const OrderedJson* customers = jsonMember(json, "show_deactivated_customers");
    visibility["show_deactivated_customers"] = customers ? customers->get<bool>() : true;
    const OrderedJson* sites = jsonMember(json, "show_deactivated_sites");
    visibility["show_deactivated_sites"] = sites ? sites->get<bool>() : true;
    fields.visibility = AssetControlHierarchyVisibility::fromJson(visibility);

    // Before the lifecycle filter, "all" meant the active assets; the status is checked with
    // the other values, after the visibility.
    try {
        // Without a version "all" becomes active; with version 1 it is looked up among the wire
        // names like the rest. Since toJson writes the version, a view translated here and saved
        // again is not translated a second time.
        fields.status = !version && status == u"all" ? AssetControlStatus::active : assetControlStatusFromWire(status);
    } catch (const std::invalid_argument&) {
        refuseView();
    }

    // Numbers as reals, and the defaults of the optional members.
    fields.hierarchyWidth = viewNumber(json, "hierarchy_width");
    fields.listSplit = viewNumber(json, "list_split");
    fields.pageListWidth = viewNumber(json, "page_list_width");
    if (const OrderedJson* found = jsonMember(json, "favourites_only"))
        fields.favouritesOnly = found->get<bool>();
    if (const OrderedJson* found = jsonMember(json, "hierarchy_mode"))
        fields.hierarchyMode = viewText(*found);

    // The constructor checks the values.
    return AssetControlViewPreferences(std::move(fields));
}

// The text is kept as UTF-8, which is what toStdString produces, so what() must be read back as
// UTF-8.
AssetControlPreferencesException::AssetControlPreferencesException(const QString& message)
    : std::runtime_error(message.toStdString())
{ }

// The chain is shared between stores, but each store remembers its own directory answer.
AssetControlPreferencesStore::AssetControlPreferencesStore(DirectorySource directory)
    : m_documents(AccountDocumentKind::assetControlViews(), viewsChain(), askedOnce(std::move(directory)))
{ }

QString AssetControlPreferencesStore::filePath(const AssetControlPreferencesScope& scope) const
{
    return m_documents.filePath(scope.documentAccount());
}

// The scope is taken by value so that it lives in the coroutine's frame and does not hang on the
// caller's object during the read. Errors reach the caller when it awaits the task.
QCoro::Task<std::optional<AssetControlViewPreferences>>
AssetControlPreferencesStore::load(AssetControlPreferencesScope scope) const
{
    const DocumentAccount account = scope.documentAccount();
    std::optional<OrderedJson> payload;
    try {
        auto reading = m_documents.read(account);
        payload = co_await reading;
    } catch (const AccountDocumentError& error) {
        refuseRead(error);
    }
    // No document is not an error: the caller gets no value and must bring its own defaults.
    if (!payload)
        co_return std::nullopt;
    try {
        // A view that fromJson refuses is reported with the same exception type as a failed read,
        // so callers have one type to handle.
        co_return AssetControlViewPreferences::fromJson(*payload);
    } catch (const std::invalid_argument&) {
        throw AssetControlPreferencesException(QString::fromLatin1(unreadableSentence));
    }
}

QCoro::Task<> AssetControlPreferencesStore::save(AssetControlPreferencesScope scope,
                                                 AssetControlViewPreferences preferences) const
{
    const DocumentAccount account = scope.documentAccount();
    OrderedJson payload = preferences.toJson();
    // The existing document must read as settings of this account before it is replaced.
    bool existingRead = false;
    try {
        // The flag can be captured by reference because it lives in the coroutine's frame, which
        // stays in place while the update is awaited.
        auto writing = m_documents.update(
            account, [&existingRead, payload = std::move(payload)](const std::optional<OrderedJson>& current) {
                // The parsed view is dropped, as only the check counts. If it throws, the flag
                // stays false and no new payload is returned; with no document yet there is
                // nothing to check.
                if (current)
                    AssetControlViewPreferences::fromJson(*current);
                existingRead = true;
                return std::optional<OrderedJson>(payload);
            });
        co_await writing;
    } catch (const AccountDocumentError& error) {
        // The flag splits one error type in two: before it is set the existing document could not
        // be read, afterwards the saving failed.
        if (!existingRead)
            refuseRead(error);
        throw AssetControlPreferencesException(QString::fromLatin1(saveFailedSentence));
    } catch (const std::invalid_argument&) {
        // An unset flag here means that fromJson refused the existing document.
        if (!existingRead)
            throw AssetControlPreferencesException(QString::fromLatin1(unreadableSentence));
        // With the flag set the fault does not come from the existing document, so it is passed on
        // unchanged.
        throw;
    }
}

} // namespace vantorel
