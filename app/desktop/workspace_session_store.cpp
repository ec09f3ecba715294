/*
 * Turns a workspace into JSON and back, and loads or saves it as one document per account. Parsing
 * nests: a session reads its windows, a window its tabs and layout, and each level checks limits
 * and ids before it returns. Loading maps the account to its document, awaits the bytes and parses
 * them. Saving runs the snapshot through the same parser before it writes, so the parser's rules
 * bind both directions. Bad content surfaces as WorkspaceFormatException, and document store
 * errors are translated before they reach the caller.
 */
#include "desktop/workspace_session_store.h"

#include "config.h"
#include "core/serial_chain.h"
#include "core/validation.h"
#include "desktop/workspace_format_exception.h"
#include "desktop/workspace_layout_controller.h"

#include <QSet>

#include <cmath>
#include <stdexcept>

namespace vantorel {

namespace {

// Being noreturn, this lets the checks below dereference a value straight after testing it.
[[noreturn]] void failSessionFile(const char* message)
{
    throw WorkspaceFormatException(message);
}

// Takes a pointer so that an absent member (null) and a member of the wrong type fail alike. The
// result refers into the caller's JSON and lives only as long as that does.
const Json& requireObject(const Json* value)
{
    if (!value || !value->is_object())
        failSessionFile("Invalid workspace object.");
    return *value;
}

// The limit counts UTF-16 units and is inclusive. Trimming serves only the test for blank text: "
// a " is returned with its spaces, while "  " is refused.
QString workspaceText(const Json* value, int limit)
{
    const std::optional<QString> text = value ? jsonString(*value) : std::nullopt;
    if (!text || text->trimmed().isEmpty() || text->size() > limit || validation::hasControlCharacter(*text))
        failSessionFile("Invalid workspace text.");
    return *text;
}

// The limit is inclusive and an empty list passes: with a limit of 100, 100 entries are read and
// 101 fail.
const Json& requireList(const Json* value, size_t limit)
{
    if (!value || !value->is_array() || value->size() > limit)
        failSessionFile("Invalid workspace list.");
    return *value;
}

// One chain for the whole process, handed to each store, so that two stores working on the same
// account still queue behind each other.
SerialChain& fileChain()
{
    static SerialChain chain;
    return chain;
}

} // namespace

namespace {

// Read in both directions: kind to name when writing, name to kind when parsing. NativeArea has no
// row because its name comes from the area itself.
const QList<std::pair<WorkspaceTabKind, QString>>& builtInKinds()
{
    static const QList<std::pair<WorkspaceTabKind, QString>> kinds{
        {WorkspaceTabKind::Web, QStringLiteral("web")},
        {WorkspaceTabKind::Map, QStringLiteral("map")},
        {WorkspaceTabKind::History, QStringLiteral("history")},
        {WorkspaceTabKind::Prestart, QStringLiteral("prestart")},
    };
    return kinds;
}

// For the writing side, where an unregistered area is the caller's mistake; hence invalid_argument
// and not the format exception that parsing throws.
const NativeArea& requireArea(const NativeAreas& areas, const QString& kind)
{
    const NativeArea* area = areas.find(kind);
    if (!area)
        throw std::invalid_argument("Unknown workspace tab kind.");
    return *area;
}

} // namespace

// Gives an empty name for a NativeArea tab whose area is unset. Such a tab cannot be saved, since
// the parser refuses blank text as a kind.
QString WorkspaceTabSnapshot::kindName() const
{
    if (kind == WorkspaceTabKind::NativeArea)
        return area ? area->kind : QString();
    for (const auto& [k, name] : builtInKinds())
        if (k == kind)
            return name;
    return {};
}

WorkspaceTabSnapshot WorkspaceTabSnapshot::fromJson(const Json& json, const QUrl& origin, const NativeAreas& areas)
{
    const Json& object = requireObject(&json);
    WorkspaceTabSnapshot tab;
    tab.id = workspaceText(jsonMember(object, "id"), 128);
    tab.title = workspaceText(jsonMember(object, "title"), 512);
    // An area's kind must also fit these 16 units, or its tabs are refused before the area is
    // looked up.
    const QString kind = workspaceText(jsonMember(object, "kind"), 16);
    bool builtIn = false;
    for (const auto& [k, name] : builtInKinds())
        if (name == kind) {
            tab.kind = k;
            builtIn = true;
        }
    // Built-in names are tried first, so an area registered as "map" would never be reached from
    // here.
    if (!builtIn) {
        // A kind the file names but no area registers is the file's fault, not the caller's.
        const NativeArea* known = areas.find(kind);
        if (!known)
            failSessionFile("Unknown workspace tab kind.");
        const NativeArea& area = *known;
        tab.kind = WorkspaceTabKind::NativeArea;
        // The request sits under the member name that the area chooses, which need not equal its
        // kind.
        const Json& request = requireObject(jsonMember(object, area.member().toStdString()));
        tab.area = NativeAreaTab{kind, area.readRequest(request)};
        return tab;
    }
    switch (tab.kind) {
    case WorkspaceTabKind::Web: {
        SavedTabEntry entry = SavedTabEntry::fromJson(requireObject(jsonMember(object, "web")));
        // The page entry carries an id of its own, which must agree with the tab's. The address is
        // checked against the account's origin on each parse, so also before each save.
        if (entry.id != tab.id || !savedTabUrlIsAllowed(entry.url, origin))
            failSessionFile("Unsafe workspace page address.");
        tab.web = std::move(entry);
        break;
    }
    case WorkspaceTabKind::History:
        try {
            tab.history = NativeHistoryTabRequest::fromJson(requireObject(jsonMember(object, "history")));
        } catch (const std::invalid_argument& refused) {
            // The request refuses its values as a caller's fault; here they are the file's.
            failSessionFile(refused.what());
        }
        break;
    case WorkspaceTabKind::Prestart:
        tab.prestart = NativePrestartTabRequest::fromJson(requireObject(jsonMember(object, "prestart")));
        break;
    case WorkspaceTabKind::Map:
        // The map request is the one that may be absent: the tab then has no request, but a member
        // that is present and not an object still fails.
        if (const Json* map = jsonMember(object, "map"))
            tab.map = NativeMapTabRequest::fromJson(requireObject(map));
        break;
    case WorkspaceTabKind::NativeArea:
        // Area tabs have returned above; the case keeps the switch complete.
        break;
    }
    return tab;
}

// Writes whichever requests are set without comparing them to the kind. A Web tab without its
// entry is written without "web", and the parse during a save then refuses it.
Json WorkspaceTabSnapshot::toJson(const NativeAreas& areas) const
{
    Json json = Json::object();
    json["id"] = jsonText(id);
    json["title"] = jsonText(title);
    json["kind"] = jsonText(kindName());
    if (web)
        json["web"] = web->toJson();
    if (history)
        json["history"] = history->toJson();
    if (map)
        json["map"] = map->toJson();
    if (prestart)
        json["prestart"] = prestart->toJson();
    if (area)
        json[requireArea(areas, area->kind).member().toStdString()] = area->request;
    return json;
}

WorkspaceWindowSnapshot WorkspaceWindowSnapshot::fromJson(const Json& json, const QUrl& origin,
                                                          const NativeAreas& areas)
{
    const Json& object = requireObject(&json);
    WorkspaceWindowSnapshot window;
    QSet<QString> ids;
    // Maps each tab id to itself, so the layout is rebuilt for the tabs just read under unchanged
    // ids.
    QHash<QString, QString> identity;
    for (const Json& entry : requireList(jsonMember(object, "tabs"), 100)) {
        WorkspaceTabSnapshot tab = WorkspaceTabSnapshot::fromJson(requireObject(&entry), origin, areas);
        if (ids.contains(tab.id))
            failSessionFile("Duplicate workspace tab.");
        ids.insert(tab.id);
        identity.insert(tab.id, tab.id);
        // The move comes last because the id is still read for both containers above.
        window.tabs.append(std::move(tab));
    }
    const Json& layout = requireObject(jsonMember(object, "layout"));
    const std::unique_ptr<WorkspaceLayoutController> rebuilt =
        WorkspaceLayoutController::fromSnapshot(layout, identity);
    // Each tab needs a place in the layout: three tabs with a layout that holds two are refused,
    // as the third could not be shown.
    if (rebuilt->tabIds().size() < window.tabs.size())
        failSessionFile("Missing workspace tab.");
    // Keeps the controller's own snapshot, not the JSON that came in, so later writes carry the
    // layout as it was rebuilt.
    window.layout = rebuilt->snapshot();
    // Bounds are optional as a whole; once the member is there, all four numbers are required.
    if (const Json* geometry = jsonMember(object, "geometry")) {
        const Json& g = requireObject(geometry);
        const auto number = [&](const char* key, double low, double high) {
            const Json* v = jsonMember(g, key);
            const std::optional<double> d = v ? jsonDouble(*v) : std::nullopt;
            // The finite test is needed because NaN passes both range comparisons, and a save
            // checks values from memory that were never JSON text.
            if (!d || !std::isfinite(*d) || *d < low || *d > high)
                failSessionFile("Invalid workspace window bounds.");
            return *d;
        };
        // Positions may be negative, as on a screen left of or above the main one; sizes may not.
        const double x = number("x", -100000, 100000);
        const double y = number("y", -100000, 100000);
        const double w = number("width", 100, 20000);
        const double h = number("height", 100, 20000);
        window.geometry = QRectF(x, y, w, h);
    }
    window.id = workspaceText(jsonMember(object, "id"), 128);
    return window;
}

Json WorkspaceWindowSnapshot::toJson(const NativeAreas& areas) const
{
    Json json = Json::object();
    json["id"] = jsonText(id);
    Json list = Json::array();
    for (const WorkspaceTabSnapshot& tab : tabs)
        list.push_back(tab.toJson(areas));
    json["tabs"] = std::move(list);
    json["layout"] = layout;
    if (geometry)
        json["geometry"] = Json{{"x", geometry->left()},
                                {"y", geometry->top()},
                                {"width", geometry->width()},
                                {"height", geometry->height()}};
    return json;
}

WorkspaceSessionSnapshot WorkspaceSessionSnapshot::fromJson(const Json& json, const QUrl& origin,
                                                            const NativeAreas& areas)
{
    const Json& object = requireObject(&json);
    WorkspaceSessionSnapshot session;
    for (const Json& entry : requireList(jsonMember(object, "windows"), 8))
        session.windows.append(WorkspaceWindowSnapshot::fromJson(requireObject(&entry), origin, areas));
    // Ids must be unique across windows too, which the check inside one window cannot see.
    // Recently closed tabs are left out of both the id check and the count.
    QSet<QString> windowIds;
    QSet<QString> tabIds;
    int tabCount = 0;
    for (const WorkspaceWindowSnapshot& window : session.windows) {
        if (windowIds.contains(window.id))
            failSessionFile("Invalid workspace windows.");
        windowIds.insert(window.id);
        for (const WorkspaceTabSnapshot& tab : window.tabs) {
            if (tabIds.contains(tab.id))
                failSessionFile("Invalid workspace windows.");
            tabIds.insert(tab.id);
            ++tabCount;
        }
    }
    // Each window alone may hold 100 tabs, and so may the session: two windows of 60 pass one by
    // one but fail here with 120.
    if (tabCount > 100)
        failSessionFile("Invalid workspace windows.");
    // Without this member the default "primary" stays. The id is not matched against the windows
    // read, so users of it must cope with one that names none.
    if (const Json* active = jsonMember(object, "active_window"))
        session.activeWindow = workspaceText(active, 128);
    if (const Json* closed = jsonMember(object, "recently_closed"))
        for (const Json& entry : requireList(closed, 20))
            session.recentlyClosed.append(WorkspaceTabSnapshot::fromJson(requireObject(&entry), origin, areas));
    return session;
}

Json WorkspaceSessionSnapshot::toJson(const NativeAreas& areas) const
{
    Json json = Json::object();
    Json windowList = Json::array();
    for (const WorkspaceWindowSnapshot& window : windows)
        windowList.push_back(window.toJson(areas));
    json["windows"] = std::move(windowList);
    Json closed = Json::array();
    for (const WorkspaceTabSnapshot& tab : recentlyClosed)
        closed.push_back(tab.toJson(areas));
    json["recently_closed"] = std::move(closed);
    json["active_window"] = jsonText(activeWindow);
    return json;
}

namespace {

AccountDocumentKind workspaceFiles()
{
    // Workspace files have always been written as sorted objects; they stay byte for byte.
    AccountDocumentKind kind = AccountDocumentKind::workspaces();
    kind.envelopeOrder = EnvelopeOrder::ByName;
    return kind;
}

} // namespace

WorkspaceSessionStore::WorkspaceSessionStore(const NativeAreas& areas, DirectoryFunction supportDirectory)
    : m_areas(areas)
    , m_documents(workspaceFiles(), fileChain(), std::move(supportDirectory))
{ }

// Maps each refusal to the same exception, so callers need not know which check failed. User ids
// start at 1, and an origin with user info is refused.
DocumentAccount WorkspaceSessionStore::documentAccount(const WorkspaceAccount& account)
{
    if (account.websiteUserId < 1 || !VantorelConfig::isAllowedPlatformOrigin(account.origin)
        || account.origin.host().isEmpty() || !account.origin.userInfo().isEmpty())
        failSessionFile("Invalid workspace account.");
    std::optional<DocumentAccount> document;
    try {
        document = DocumentAccount::fromAddress(account.origin, account.websiteUserId);
    } catch (const std::invalid_argument&) {
        failSessionFile("Invalid workspace account.");
    }
    // The file is named and owned by the namespace: an account whose namespace is not the
    // document account's would have its file under another name.
    if (document->accountNamespace() != account.namespaceKey())
        failSessionFile("Invalid workspace account.");
    return *document;
}

QString WorkspaceSessionStore::filePath(const WorkspaceAccount& account) const
{
    return m_documents.filePath(documentAccount(account));
}

namespace {

// The store's failures as this file's readers have always seen them.
[[noreturn]] void rethrowAsWorkspaceError(const AccountDocumentError& error)
{
    using Reason = AccountDocumentError::Reason;
    // The cases that call failSessionFile need no break, as it never returns.
    switch (error.reason()) {
    case Reason::FileTooLarge:
    case Reason::EncodingTooLarge:
        failSessionFile("Workspace is too large.");
    case Reason::WrongVersion:
    case Reason::OtherAccount:
        failSessionFile("Workspace account does not match.");
    case Reason::NotAnObject:
    case Reason::WrongPayload:
        failSessionFile("Invalid workspace object.");
    case Reason::NotJson: {
        static const std::string prefix = "account document: ";
        // The search is pinned to position 0, so it only tests for a leading prefix: "account
        // document: bad token" becomes "bad token", and other text passes whole.
        const std::string detail = error.what();
        throw JsonDecodeError(detail.rfind(prefix, 0) == 0 ? detail.substr(prefix.size()) : detail);
    }
    // File errors leave the switch and are thrown below as runtime_error with their text
    // unchanged.
    case Reason::NotAFile:
    case Reason::FileSystem:
        break;
    }
    throw std::runtime_error(error.what());
}

// Plain coroutines with by-value parameters; no temporaries inside the co_await expressions:
// g++ 12 destroys such temporaries twice.
QCoro::Task<WorkspaceSessionSnapshot> readDocument(QCoro::Task<std::optional<OrderedJson>> reading, QUrl origin,
                                                   const NativeAreas* areas)
{
    std::optional<OrderedJson> payload;
    try {
        payload = co_await std::move(reading);
    } catch (const AccountDocumentError& error) {
        rethrowAsWorkspaceError(error);
    }
    // No document yet is not an error: the result has no windows, and its active window is
    // "primary".
    if (!payload)
        co_return WorkspaceSessionSnapshot{};
    co_return WorkspaceSessionSnapshot::fromJson(Json(*payload), origin, *areas);
}

QCoro::Task<> writeDocument(QCoro::Task<> writing)
{
    try {
        co_await std::move(writing);
    } catch (const AccountDocumentError& error) {
        rethrowAsWorkspaceError(error);
    }
}

} // namespace

// The checks run before the first wait, so a bad account or snapshot fails at the call.
QCoro::Task<WorkspaceSessionSnapshot> WorkspaceSessionStore::load(WorkspaceAccount account) const
{
    const DocumentAccount document = documentAccount(account);
    // The coroutine holds a pointer to the areas, so they must outlive the returned task as well
    // as the store.
    return readDocument(m_documents.read(document), account.origin, &m_areas);
}

QCoro::Task<> WorkspaceSessionStore::save(WorkspaceAccount account, WorkspaceSessionSnapshot snapshot) const
{
    const DocumentAccount document = documentAccount(account);
    // Written through the reader first: nothing that could not be loaded back is ever stored.
    const WorkspaceSessionSnapshot checked =
        WorkspaceSessionSnapshot::fromJson(snapshot.toJson(m_areas), account.origin, m_areas);
    OrderedJson payload(checked.toJson(m_areas));
    return writeDocument(m_documents.write(document, std::move(payload)));
}

} // namespace vantorel
