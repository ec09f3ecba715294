/*
 * Checks asset hierarchy nodes read from replies and decides which of them a visibility filter
 * lets through. A reply node passes the reply's own rules in fromJson() and then the
 * constructor's, which also builds the keys that link a node to its parent. Visibility keeps
 * client statuses as a bit mask over the status code table; visibleScopes() applies allows() to a
 * node and its ancestors, following parent keys. Broken rules leave as exceptions carrying a fixed
 * sentence, so the order of checks decides which sentence a caller sees. The rest maps lifecycle
 * statuses and fleet columns to their texts and widths.
 */
#include "asset_control/asset_control_scope.h"

#include "asset_control/asset_control_access.h"
#include "asset_control/asset_control_models.h"

#include <vector>

namespace vantorel {

namespace {

namespace values = asset_control_values;

// Marked noreturn so that functions returning a value may end with this call, as
// assetControlStatusFromWire() does.
[[noreturn]] void scopeFails(const char* sentence)
{
    throw AssetControlFormatError(sentence);
}

// Treats an explicit null like a missing member. The pointer refers into `object`, so it must not
// outlive it.
const Json* presentMember(const Json& object, std::string_view name)
{
    const Json* value = jsonMember(object, name);
    return value && !value->is_null() ? value : nullptr;
}

// The position in the code table doubles as the bit number in the visibility mask: "3" gives 3,
// hence mask value 8. Reordering the table changes the meaning of masks and labels, and a sixth
// code would need a wider everyStatusMask.
int clientStatusBit(QStringView code)
{
    for (std::size_t i = 0; i < assetControlClientStatusCodes.size(); ++i)
        if (code == QLatin1String(assetControlClientStatusCodes[i]))
            return int(i);
    return -1;
}

// "client" with id "12" gives "client:12". Node keys and parent keys must both come from here,
// since visibleScopes() finds a parent by comparing them as text.
QString scopeKey(const QString& type, const std::optional<QString>& id)
{
    return id ? type + QLatin1Char(':') + *id : type;
}

/// The parent a node of this type may have.
bool parentFits(const QString& type, const QString& parentType)
{
    if (type == u"customer")
        return parentType == u"client";
    if (type == u"site")
        return parentType == u"customer" || parentType == u"client";
    return false;
}

} // namespace

QString assetControlStatusWire(AssetControlStatus status)
{
    switch (status) {
    case AssetControlStatus::all:
        return QStringLiteral("all");
    case AssetControlStatus::active:
        return QStringLiteral("active");
    case AssetControlStatus::activationReady:
        return QStringLiteral("activation_ready");
    case AssetControlStatus::deactivated:
        return QStringLiteral("deactivated");
    }
    return {};
}

// Compares against assetControlStatusWire() itself, so the two directions cannot drift apart. The
// match is exact and case-sensitive, and "all" is accepted like the others.
AssetControlStatus assetControlStatusFromWire(QStringView wire)
{
    for (const AssetControlStatus status : assetControlStatuses)
        if (assetControlStatusWire(status) == wire)
            return status;
    scopeFails("Invalid asset lifecycle.");
}

AssetControlStatus assetControlStatusFromJson(const Json& value)
{
    const std::optional<QString> wire = jsonString(value);
    if (!wire)
        scopeFails("Invalid asset lifecycle.");
    return assetControlStatusFromWire(*wire);
}

std::optional<QString> assetControlClientStatusLabel(QStringView code)
{
    // Parallel to assetControlClientStatusCodes: entry i labels code i, so both arrays must change
    // together.
    static const std::array<const char*, 5> labels{"Active", "Inactive", "Suspended", "Trial", "Closed"};
    const int bit = clientStatusBit(code);
    if (bit < 0)
        return std::nullopt;
    return QString::fromLatin1(labels[std::size_t(bit)]);
}

// Fills the first three members of Fields by position, so their order there matters. The key is
// set directly and the parent key stays empty, which makes this node a root.
AssetControlScope::AssetControlScope()
    : m_fields{QStringLiteral("all"), std::nullopt, QStringLiteral("All assets")}
    , m_key(QStringLiteral("all"))
{ }

AssetControlScope::AssetControlScope(Fields fields)
    : m_fields(std::move(fields))
{
    if (m_fields.type != u"all" && m_fields.type != u"client" && m_fields.type != u"customer"
        && m_fields.type != u"site")
        scopeFails("Invalid asset scope type.");
    // Fails when both sides agree: "all" with an id, or another type without one.
    if (m_fields.id.has_value() == (m_fields.type == u"all"))
        scopeFails("Invalid asset scope identity.");
    // Called for its check alone; the returned value is not used.
    if (m_fields.id)
        assetControlId(*m_fields.id);
    if (m_fields.parentType.has_value() != m_fields.parentId.has_value())
        scopeFails("Invalid asset scope parent.");
    if (m_fields.parentType) {
        // Which types may be parents is the reply's rule (fromJson); a node built here may
        // name any node, and visibleScopes() copes with whatever chain that makes.
        if (*m_fields.parentType == u"all")
            scopeFails("Invalid asset scope type.");
        assetControlId(*m_fields.parentId);
        m_parentKey = scopeKey(*m_fields.parentType, m_fields.parentId);
    }
    // Both keys are computed once here, and no member function changes the fields afterwards, so
    // key() and parentKey() can hand out references.
    m_key = scopeKey(m_fields.type, m_fields.id);
}

const AssetControlScope& AssetControlScope::all()
{
    static const AssetControlScope scope;
    return scope;
}

AssetControlScope AssetControlScope::fromJson(const Json& json)
{
    const Json& object = assetControlObject(json);
    Fields fields;
    fields.type = values::scopeType(values::at(object, "type"));
    if (const Json* id = presentMember(object, "id"))
        fields.id = values::identifier(*id);
    // The constructor has the same rule, but checking here makes a bad identity win over any
    // parent, count or name error further down.
    if (fields.id.has_value() == (fields.type == u"all"))
        scopeFails("Invalid asset scope identity.");

    const Json* parentType = presentMember(object, "parent_type");
    const Json* parentId = presentMember(object, "parent_id");
    if (parentType)
        fields.parentType = values::scopeType(*parentType, false);
    if (parentId)
        fields.parentId = values::identifier(*parentId);
    // Both parent members or neither. A site without a parent passes and counts as a root, while a
    // site with parent_type "site" fails.
    if (fields.parentType.has_value() != fields.parentId.has_value()
        || (fields.parentType && !parentFits(fields.type, *fields.parentType)))
        scopeFails("Invalid asset scope parent.");

    // Either count may come alone. When both come, the "all" entry must equal the single number:
    // 12 in asset_counts against 11 in asset_count refuses the node.
    if (const Json* counts = presentMember(object, "asset_counts"))
        fields.assetCounts = values::lifecycleCounts(*counts);
    if (const Json* count = presentMember(object, "asset_count"))
        fields.assetCount = values::count(*count);
    if (fields.assetCounts && fields.assetCount && fields.assetCounts->value(AssetControlStatus::all) != *fields.assetCount)
        scopeFails("Inconsistent scope asset counts.");

    fields.name = values::nullableText(values::at(object, "name"), 600);
    // Uses jsonMember() rather than presentMember(), so an explicit null is refused here, while a
    // missing member leaves the node active.
    if (const Json* active = jsonMember(object, "is_active")) {
        if (!active->is_boolean())
            scopeFails("Invalid hierarchy activation.");
        fields.active = active->get<bool>();
    }
    // Stays unset when missing, which isKnownClientStatus() reads as known.
    if (const Json* known = jsonMember(object, "account_status_known")) {
        if (!known->is_boolean())
            scopeFails("Invalid hierarchy activation.");
        fields.accountStatusKnown = known->get<bool>();
    }
    // Codes outside the table are kept rather than refused; allows() then treats the client as one
    // of unknown status.
    if (const Json* status = presentMember(object, "account_status"))
        fields.accountStatus = values::text(*status, 40);
    return AssetControlScope(std::move(fields));
}

QString AssetControlScope::label() const
{
    if (!m_fields.name.isEmpty())
        return m_fields.name;
    if (m_fields.type == u"all")
        return QStringLiteral("All assets");
    return m_fields.type;
}

bool AssetControlScope::isKnownClientStatus() const
{
    return m_fields.accountStatusKnown.value_or(true) && m_fields.accountStatus
        && clientStatusBit(*m_fields.accountStatus) >= 0;
}

// Must hash no more than operator== compares: two nodes with the same type and id but different
// names or counts are equal and need the same hash.
size_t qHash(const AssetControlScope& scope, size_t seed)
{
    return qHashMulti(seed, scope.type(), scope.id().value_or(QString()), scope.id().has_value());
}

AssetControlHierarchyVisibility::AssetControlHierarchyVisibility(const QStringList& clientStatuses,
                                                                 bool showDeactivatedCustomers,
                                                                 bool showDeactivatedSites)
    : m_mask(0)
    , m_showDeactivatedCustomers(showDeactivatedCustomers)
    , m_showDeactivatedSites(showDeactivatedSites)
{
    // Repeated codes are harmless because bits are merged with OR: "0" and "3" give 1 | 8 = 9. An
    // empty list gives mask 0, which hides every client.
    for (const QString& code : clientStatuses) {
        const int bit = clientStatusBit(code);
        if (bit < 0)
            scopeFails("Invalid client status filter.");
        m_mask |= 1 << bit;
    }
}

const AssetControlHierarchyVisibility& AssetControlHierarchyVisibility::defaultVisibility()
{
    static const AssetControlHierarchyVisibility visibility;
    return visibility;
}

AssetControlHierarchyVisibility AssetControlHierarchyVisibility::fromJson(const Json& json, bool canonical)
{
    const auto invalid = [] { scopeFails("Invalid hierarchy visibility."); };
    // Exactly three members, together with the three lookups below, rules out any extra name.
    if (!json.is_object() || json.size() != 3)
        invalid();
    const Json* statuses = jsonMember(json, "client_statuses");
    const Json* customers = jsonMember(json, "show_deactivated_customers");
    const Json* sites = jsonMember(json, "show_deactivated_sites");
    if (!statuses || !customers || !sites || !statuses->is_array() || !customers->is_boolean() || !sites->is_boolean())
        invalid();
    QStringList codes;
    for (const Json& item : *statuses) {
        const std::optional<QString> code = jsonString(item);
        // Stricter than the constructor, which accepts a repeated code.
        if (!code || clientStatusBit(*code) < 0 || codes.contains(*code))
            invalid();
        codes.append(*code);
    }
    AssetControlHierarchyVisibility visibility(codes, customers->get<bool>(), sites->get<bool>());
    // The mask forgets the order, so reading the codes back gives table order: "3", "0" comes back
    // as "0", "3" and is refused when `canonical` is set.
    if (canonical && codes != visibility.clientStatuses())
        scopeFails("Noncanonical hierarchy visibility.");
    return visibility;
}

QStringList AssetControlHierarchyVisibility::clientStatuses() const
{
    QStringList codes;
    for (std::size_t i = 0; i < assetControlClientStatusCodes.size(); ++i)
        if (m_mask & (1 << i))
            codes.append(QString::fromLatin1(assetControlClientStatusCodes[i]));
    return codes;
}

AssetControlHierarchyVisibility
AssetControlHierarchyVisibility::copyWith(std::optional<QStringList> clientStatuses,
                                          std::optional<bool> showDeactivatedCustomers,
                                          std::optional<bool> showDeactivatedSites) const
{
    // An omitted argument keeps the current value, whereas a given but empty list clears all
    // client statuses. New codes pass through the constructor and can throw.
    return AssetControlHierarchyVisibility(clientStatuses.value_or(this->clientStatuses()),
                                           showDeactivatedCustomers.value_or(m_showDeactivatedCustomers),
                                           showDeactivatedSites.value_or(m_showDeactivatedSites));
}

// Codes come out in table order without repeats, so fromJson() accepts the result even with
// `canonical` set.
Json AssetControlHierarchyVisibility::toJson() const
{
    Json codes = Json::array();
    for (const QString& code : clientStatuses())
        codes.push_back(code.toStdString());
    return {{"client_statuses", std::move(codes)},
            {"show_deactivated_customers", m_showDeactivatedCustomers},
            {"show_deactivated_sites", m_showDeactivatedSites}};
}

QMap<QString, QString> AssetControlHierarchyVisibility::query() const
{
    const auto bit = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    // With no status selected the "client_statuses" entry is still sent, with an empty value.
    return {{QStringLiteral("client_statuses"), clientStatuses().join(QLatin1Char(','))},
            {QStringLiteral("show_deactivated_customers"), bit(m_showDeactivatedCustomers)},
            {QStringLiteral("show_deactivated_sites"), bit(m_showDeactivatedSites)}};
}

// Judges the node alone; visibleScopes() adds the ancestors. For clients only the account status
// counts, not active(), and "all" is always allowed.
bool AssetControlHierarchyVisibility::allows(const AssetControlScope& scope) const
{
    const QString& type = scope.type();
    if (type == u"client") {
        // A client of unknown status matches no bit, so it shows only while no status is filtered
        // out. This test also guards the line below, which needs a present status and a
        // non-negative bit to shift by.
        if (!scope.isKnownClientStatus())
            return m_mask == everyStatusMask;
        // With mask 9 (codes "0" and "3"), status "3" tests 9 & 8 and shows, while status "1"
        // tests 9 & 2 and is hidden.
        return m_mask & (1 << clientStatusBit(*scope.accountStatus()));
    }
    if (type == u"customer" && !scope.active())
        return m_showDeactivatedCustomers;
    if (type == u"site" && !scope.active())
        return m_showDeactivatedSites;
    return true;
}

QList<AssetControlScope> AssetControlHierarchyVisibility::visibleScopes(const QList<AssetControlScope>& scopes,
                                                                        qsizetype* decided) const
{
    // For repeated keys the last position wins, and all scopes with that key share its slot in the
    // vectors below.
    QHash<QString, qsizetype> index;
    index.reserve(scopes.size());
    for (qsizetype i = 0; i < scopes.size(); ++i)
        index.insert(scopes[i].key(), i);

    // Decided per key, by the index of the scope that stands for the key: -1 not yet, 0 hidden,
    // 1 shown. A chain is walked up to its first decided node (or its root, or a loop) and every
    // node on the way gets the answer found, without recursion, so a deep chain costs one pass.
    std::vector<signed char> shown(std::size_t(scopes.size()), -1);
    std::vector<qsizetype> path;
    // Which walk last passed a node: a node met again on the same walk closes a loop.
    std::vector<qsizetype> onWalk(std::size_t(scopes.size()), -1);
    qsizetype fresh = 0;
    for (qsizetype start = 0; start < scopes.size(); ++start) {
        qsizetype at = index.value(scopes[start].key());
        // The input's own scope is judged first; its ancestors are the ones the index holds.
        const AssetControlScope* scope = &scopes[start];
        path.clear();
        bool answer = true;
        while (true) {
            // Reusing an earlier verdict is sound because it already covers that node's whole
            // chain of ancestors.
            if (shown[std::size_t(at)] >= 0) {
                answer = shown[std::size_t(at)] == 1;
                break;
            }
            // Marks hold the number of the walk, so they need no clearing between walks. For A
            // under B under A, the walk from A returns to A and hides both.
            if (onWalk[std::size_t(at)] == start) {
                answer = false;
                break;
            }
            path.push_back(at);
            onWalk[std::size_t(at)] = start;
            // A hidden ancestor hides everything below it: for a site, its customer and a
            // disallowed client, `path` holds all three and each is marked 0.
            if (!allows(*scope)) {
                answer = false;
                break;
            }
            // A parent missing from the input ends the chain like a root, so the node is not
            // hidden for it.
            const auto parent = scope->parentKey().isEmpty() ? index.constEnd() : index.constFind(scope->parentKey());
            if (parent == index.constEnd())
                break;
            at = parent.value();
            scope = &scopes[at];
        }
        for (const qsizetype node : path)
            shown[std::size_t(node)] = answer ? 1 : 0;
        fresh += qsizetype(path.size());
    }
    if (decided)
        *decided = fresh;

    QList<AssetControlScope> visible;
    visible.reserve(scopes.size());
    // Looks up through the index again, since a repeated key's earlier positions have no verdict
    // of their own.
    for (qsizetype i = 0; i < scopes.size(); ++i)
        if (shown[std::size_t(index.value(scopes[i].key()))] == 1)
            visible.append(scopes[i]);
    return visible;
}

size_t qHash(const AssetControlHierarchyVisibility& visibility, size_t seed)
{
    return qHashMulti(seed, visibility.clientStatusMask(), visibility.showDeactivatedCustomers(),
                      visibility.showDeactivatedSites());
}

// An empty result means there is no entry, which callers can tell apart from a stored count of 0.
std::optional<qint64> AssetControlHierarchyCounts::countFor(const AssetControlScope& scope,
                                                            AssetControlStatus status) const
{
    const auto found = m_counts.constFind(scope.key());
    if (found == m_counts.constEnd())
        return std::nullopt;
    const auto count = found->constFind(status);
    if (count == found->constEnd())
        return std::nullopt;
    return *count;
}

QList<AssetControlFleetColumn> assetControlInitialFleetColumns()
{
    return {AssetControlFleetColumn::allocation, AssetControlFleetColumn::state, AssetControlFleetColumn::subscription};
}

// Saved settings refer to these names, so changing one orphans stored columns; the display texts
// in assetControlFleetColumnLabel() can change freely.
QString assetControlFleetColumnName(AssetControlFleetColumn column)
{
    switch (column) {
    case AssetControlFleetColumn::allocation:
        return QStringLiteral("allocation");
    case AssetControlFleetColumn::state:
        return QStringLiteral("state");
    case AssetControlFleetColumn::meters:
        return QStringLiteral("meters");
    case AssetControlFleetColumn::device:
        return QStringLiteral("device");
    case AssetControlFleetColumn::subscription:
        return QStringLiteral("subscription");
    case AssetControlFleetColumn::serial:
        return QStringLiteral("serial");
    case AssetControlFleetColumn::categories:
        return QStringLiteral("categories");
    }
    return {};
}

// Exact match only; an unknown name gives none instead of throwing, unlike the status reader
// above.
std::optional<AssetControlFleetColumn> assetControlFleetColumnFromName(QStringView name)
{
    for (const AssetControlFleetColumn column : assetControlFleetColumns)
        if (assetControlFleetColumnName(column) == name)
            return column;
    return std::nullopt;
}

QString assetControlFleetColumnLabel(AssetControlFleetColumn column)
{
    switch (column) {
    case AssetControlFleetColumn::allocation:
        return QStringLiteral("Allocation");
    case AssetControlFleetColumn::state:
        return QStringLiteral("Tracker state");
    case AssetControlFleetColumn::meters:
        return QStringLiteral("Meters");
    case AssetControlFleetColumn::device:
        return QStringLiteral("Tracker");
    case AssetControlFleetColumn::subscription:
        return QStringLiteral("Subscription");
    case AssetControlFleetColumn::serial:
        return QStringLiteral("Serial number");
    case AssetControlFleetColumn::categories:
        return QStringLiteral("Categories");
    }
    return {};
}

// The three initial columns take 218 + 200 + 144 = 562. A value outside the enum gets width 0.
int assetControlFleetColumnWidth(AssetControlFleetColumn column)
{
    switch (column) {
    case AssetControlFleetColumn::allocation:
        return 218;
    case AssetControlFleetColumn::state:
        return 200;
    case AssetControlFleetColumn::meters:
    case AssetControlFleetColumn::subscription:
        return 144;
    case AssetControlFleetColumn::device:
        return 170;
    case AssetControlFleetColumn::serial:
        return 174;
    case AssetControlFleetColumn::categories:
        return 180;
    }
    return 0;
}

} // namespace vantorel
