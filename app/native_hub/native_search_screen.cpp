#include "native_hub/native_search_screen.h"

#include "core/clock.h"
#include "core/isolated_text.h"
#include "live_map/client/live_map_exception.h"
#include "native_hub/native_hub_api.h"
#include "native_hub/native_hub_failure.h"
#include "native_hub/native_hub_selection.h"
#include "native_hub/scanned_search_query.h"
#include "navigation/message_bar_host.h"
#include "navigation/route.h"
#include "navigation/route_stack.h"

#include <QSet>
#include <QUrl>
#include <QUrlQuery>

#include <chrono>

namespace vantorel {

namespace native_search_text {

QString resultSubtitle(const NativeSearchResult& result)
{
    QString base = result.subtitle;
    if (base.isEmpty()) {
        QStringList names;
        for (const QString& name :
             {result.clientName, result.customerName.value_or(QString()), result.siteName.value_or(QString())})
            if (!name.isEmpty() && name != result.title && !names.contains(name))
                names.append(name);
        for (QString& name : names)
            name = isolatedText(name);
        base = names.join(QStringLiteral(" · "));
    }
    if (result.type == QLatin1String("asset") || !result.assetCount)
        return base;
    const qint64 count = *result.assetCount;
    const QString assets = count == 1 ? QStringLiteral("1 asset") : QString::number(count) + QStringLiteral(" assets");
    return base.isEmpty() ? assets : assets + QStringLiteral(" · ") + base;
}

QString identifiers(const NativeSearchResult& result)
{
    const QString shown = (result.title + QLatin1Char(' ') + result.subtitle).toLower();
    const std::pair<const char*, const std::optional<QString>*> values[] = {
        {"Ref", &result.reference}, {"Registration", &result.registration}, {"Serial", &result.serialNumber},
        {"IMEI", &result.imei},     {"Tracker", &result.trackerId},         {"ICCID", &result.iccid},
    };
    QStringList parts;
    QSet<QString> used;
    for (const auto& [label, value] : values) {
        const QString trimmed = value->value_or(QString()).trimmed();
        if (trimmed.isEmpty())
            continue;
        const QString lower = trimmed.toLower();
        if (used.contains(lower))
            continue;
        used.insert(lower);
        if (shown.contains(lower))
            continue;
        parts.append(QString::fromLatin1(label) + QLatin1Char(' ') + isolatedText(trimmed));
    }
    if (!result.categories.isEmpty()) {
        QStringList categories;
        for (const QString& category : result.categories)
            categories.append(isolatedText(category));
        parts.append(QStringLiteral("Category ") + categories.join(QStringLiteral(", ")));
    }
    return parts.join(QStringLiteral(" · "));
}

bool isAssetControlLink(const NativeSearchResult& result, const NativeHubAction& action)
{
    if (result.type != QLatin1String("asset") || action.kind != QLatin1String("web") || !action.path)
        return false;
    const QUrl link(*action.path);
    const QString path = link.path();
    if (path != QLatin1String("/asset-control-2/") && path != QLatin1String("/asset_control_2/"))
        return false;
    const QUrlQuery query(link);
    return query.hasQueryItem(QStringLiteral("asset_id"))
        && query.queryItemValue(QStringLiteral("asset_id"), QUrl::FullyDecoded) == result.id;
}

NativeHubAction assetControlAction(const NativeSearchResult& result)
{
    QString path = QStringLiteral("/asset-control-2/?asset_id=") + result.id;
    if (result.clientId)
        path += QStringLiteral("&client_id=") + *result.clientId;
    return NativeHubAction(QStringLiteral("web"), result.id, result.clientId, path);
}

} // namespace native_search_text

namespace {

using namespace native_search_text;

/// A kind of hit: its group's heading and its icon. Anything but a client, customer or site
/// is shown as an asset.
struct HitKind
{
    const char* type;
    const char* heading;
    const char* icon;
};

constexpr HitKind hitKinds[] = {
    {"client", "Clients", "business"},
    {"customer", "Customers", "groups"},
    {"site", "Sites", "place"},
    {"asset", "Assets", "directions_car"},
};

const HitKind& hitKindOf(const QString& type)
{
    for (const HitKind& kind : hitKinds)
        if (type == QLatin1String(kind.type))
            return kind;
    return hitKinds[3];
}

QVariantMap button(int index, const NativeHubAction& action)
{
    const QString& kind = action.kind;
    const auto [label, icon] = kind == QLatin1String("map") ? std::pair("Locate", "location_on")
        : kind == QLatin1String("history")                  ? std::pair("History", "history")
        : kind == QLatin1String("prestart")                 ? std::pair("Pre-start", "checklist")
                                                            : std::pair("Open", "open_in_new");
    return {{QStringLiteral("index"), index},
            {QStringLiteral("label"), QString::fromLatin1(label)},
            {QStringLiteral("icon"), QString::fromLatin1(icon)}};
}

} // namespace

NativeSearchScreen::NativeSearchScreen(Clock& clock, Inputs inputs, ScanOpener scanner, MessageBarHost* messages,
                                       QObject* parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
    , m_scanner(std::move(scanner))
    , m_messages(messages)
    , m_debounce(clock.createTimer(this))
{
    m_debounce->setSingleShot(true);
    connect(m_debounce, &Timer::timeout, this,
            [this] { search(QPointer(this), m_debounceQuery, m_debounceGeneration); });
    rebuildRows();
}

NativeSearchScreen::~NativeSearchScreen()
{
    ++m_generation;
    m_debounce->stop();
    abortInFlight();
}

void NativeSearchScreen::setInputs(Inputs inputs)
{
    const bool otherClient = inputs.api != m_inputs.api;
    m_inputs = std::move(inputs);
    if (otherClient)
        changed();
    else
        rebuildRows();
}

void NativeSearchScreen::edit(const QString& text)
{
    const QString limited = text.left(maximumText);
    if (limited == m_text)
        return;
    m_text = limited;
    m_cursor = int(m_text.size());
    emit textChanged();
    changed();
}

void NativeSearchScreen::clear()
{
    m_text.clear();
    m_cursor = 0;
    emit textChanged();
    changed();
}

void NativeSearchScreen::changed()
{
    m_debounce->stop();
    abortInFlight();
    const int generation = ++m_generation;
    const QString trimmed = m_text.trimmed();
    m_results.clear();
    m_error.reset();
    m_loading = trimmed.size() >= minimumQuery;
    emit stateChanged();
    rebuildRows();
    if (m_loading) {
        m_debounceQuery = trimmed;
        m_debounceGeneration = generation;
        m_debounce->start(std::chrono::milliseconds(debounceMs));
    }
}

void NativeSearchScreen::submit()
{
    m_debounce->stop();
    const QString trimmed = m_text.trimmed();
    if (trimmed.size() < minimumQuery)
        return;
    search(QPointer(this), trimmed, ++m_generation);
}

void NativeSearchScreen::retry()
{
    search(QPointer(this), m_text.trimmed(), ++m_generation);
}

void NativeSearchScreen::abortInFlight()
{
    const std::optional<AbortTrigger> trigger = std::exchange(m_abortTrigger, std::nullopt);
    if (trigger && !trigger->isFired())
        trigger->fire();
}

QCoro::Task<> NativeSearchScreen::search(QPointer<NativeSearchScreen> self, QString query, int generation)
{
    if (!self || generation != self->m_generation)
        co_return;
    self->abortInFlight();
    const AbortTrigger trigger;
    self->m_abortTrigger = trigger;
    self->m_loading = true;
    self->m_error.reset();
    emit self->stateChanged();
    self->rebuildRows();

    NativeHubApi* const api = self->m_inputs.api;
    std::optional<NativeSearchPage> page;
    std::exception_ptr failure;
    try {
        if (!api)
            throw LiveMapFormatError(couldNotLoad.toString());
        auto call = api->search(query, RequestContext{}.withAbortTrigger(trigger));
        page = co_await call;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    const bool current = generation == self->m_generation;
    if (current && page) {
        self->m_results = page->results;
    } else if (current && failure) {
        // An aborted search says nothing; what replaced it speaks for itself.
        if (!isCancelledLiveMapFailure(failure))
            self->m_error = nativeHubFailureSentence(failure, couldNotLoad.toString());
    }
    if (self->m_abortTrigger == trigger)
        self->m_abortTrigger.reset();
    if (current) {
        self->m_loading = false;
        emit self->stateChanged();
        self->rebuildRows();
    }
}

void NativeSearchScreen::scan()
{
    if (!m_scanning)
        runScan(QPointer(this));
}

QCoro::Task<> NativeSearchScreen::runScan(QPointer<NativeSearchScreen> self)
{
    const NativeHubApi* const api = self->m_inputs.api;
    self->m_scanning = true;
    emit self->stateChanged();
    std::optional<QString> scanned;
    try {
        if (self->m_scanner) {
            auto opened = self->m_scanner();
            scanned = co_await opened;
        }
    } catch (...) {
        // A scanner that failed gave nothing to search.
        scanned.reset();
    }
    if (!self)
        co_return;
    if (scanned && self->m_inputs.api == api) {
        if (const std::optional<QString> query = scannedSearchQuery(*scanned)) {
            self->m_debounce->stop();
            self->abortInFlight();
            const int generation = ++self->m_generation;
            self->m_text = *query;
            self->m_cursor = int(query->size());
            self->m_results.clear();
            emit self->textChanged();
            self->rebuildRows();
            search(self, *query, generation);
        } else if (self->m_messages) {
            self->m_messages->show(unsearchableScan.toString());
        }
    }
    if (!self)
        co_return;
    self->m_scanning = false;
    emit self->stateChanged();
}

void NativeSearchScreen::close(const NativeHubSelection& selection)
{
    if (m_route)
        m_route->pop(QVariant::fromValue(selection));
}

void NativeSearchScreen::chooseLocal(int index)
{
    if (index < 0 || index >= m_inputs.localResults.size())
        return;
    NativeHubSelection selection;
    selection.localResult = m_inputs.localResults.at(index);
    close(selection);
}

void NativeSearchScreen::runAction(int resultIndex, int actionIndex)
{
    if (resultIndex < 0 || resultIndex >= m_results.size())
        return;
    const NativeSearchResult& result = m_results.at(resultIndex);
    if (actionIndex < 0 || actionIndex >= result.actions.size()
        || isAssetControlLink(result, result.actions.at(actionIndex)))
        return;
    NativeHubSelection selection;
    selection.action = result.actions.at(actionIndex);
    selection.title = result.title;
    close(selection);
}

void NativeSearchScreen::openAssetControl(int resultIndex)
{
    if (resultIndex < 0 || resultIndex >= m_results.size() || m_results.at(resultIndex).type != QLatin1String("asset"))
        return;
    const NativeSearchResult& result = m_results.at(resultIndex);
    NativeHubSelection selection;
    selection.action = assetControlAction(result);
    selection.title = result.title;
    close(selection);
}

void NativeSearchScreen::rebuildRows()
{
    const QString trimmed = m_text.trimmed();
    const QString needle = trimmed.toLower();
    QVariantList rows;
    QVariantList local;
    for (int i = 0; i < m_inputs.localResults.size() && local.size() < maximumLocal; ++i) {
        const NativeHubLocalResult& entry = m_inputs.localResults.at(i);
        if (!(entry.title + QLatin1Char(' ') + entry.subtitle).toLower().contains(needle))
            continue;
        local.append(QVariantMap{{QStringLiteral("kind"), QStringLiteral("local")},
                                 {QStringLiteral("index"), i},
                                 {QStringLiteral("title"), entry.title},
                                 {QStringLiteral("subtitle"), entry.subtitle},
                                 {QStringLiteral("icon"), entry.icon}});
    }
    const auto text = [](const char* kind, QStringView value) {
        return QVariantMap{{QStringLiteral("kind"), QString::fromLatin1(kind)},
                           {QStringLiteral("text"), value.toString()}};
    };
    if (!local.isEmpty()) {
        rows.append(text("heading", localHeading));
        rows.append(local);
    }
    if (m_results.isEmpty())
        rows.append(text("heading", accountHeading));
    if (trimmed.size() < minimumQuery)
        rows.append(text("hint", shortQuery));
    if (m_error)
        rows.append(text("failure", *m_error));
    if (!m_loading && !m_error && trimmed.size() >= minimumQuery && m_results.isEmpty())
        rows.append(text("empty", nothingFound));

    QStringList groups;
    QHash<QString, QList<int>> members;
    for (int i = 0; i < m_results.size(); ++i) {
        const QString group = QString::fromLatin1(hitKindOf(m_results.at(i).type).type);
        if (!members.contains(group))
            groups.append(group);
        members[group].append(i);
    }
    for (const QString& group : groups) {
        const QList<int>& indices = members.value(group);
        rows.append(text("heading",
                         QString::fromLatin1(hitKindOf(group).heading) + QStringLiteral(" (")
                             + QString::number(indices.size()) + QLatin1Char(')')));
        for (const int i : indices) {
            const NativeSearchResult& result = m_results.at(i);
            QVariantList buttons;
            for (int a = 0; a < result.actions.size(); ++a)
                if (!isAssetControlLink(result, result.actions.at(a)))
                    buttons.append(button(a, result.actions.at(a)));
            QVariantMap card{
                {QStringLiteral("kind"), QStringLiteral("result")},
                {QStringLiteral("key"), QStringLiteral("native-search-") + result.type + QLatin1Char('-') + result.id},
                {QStringLiteral("index"), i},
                {QStringLiteral("type"), result.type},
                {QStringLiteral("icon"), QString::fromLatin1(hitKindOf(result.type).icon)},
                {QStringLiteral("title"), result.title},
                {QStringLiteral("subtitle"), resultSubtitle(result)},
                {QStringLiteral("identifiers"), identifiers(result)},
                {QStringLiteral("buttons"), buttons}};
            if (result.type == QLatin1String("asset"))
                card.insert(QStringLiteral("assetControlKey"),
                            QStringLiteral("native-search-asset-control-") + result.id);
            rows.append(card);
        }
    }
    if (rows == m_rows)
        return;
    m_rows = rows;
    emit rowsChanged();
}

NativeSearchScreen::ScanOpener NativeSearchScreen::scannerOn(RouteStack* stack)
{
    const QPointer<RouteStack> guarded(stack);
    return [guarded]() -> QCoro::Task<std::optional<QString>> {
        if (!guarded)
            co_return std::nullopt;
        auto* route = new Route(Route::Kind::Page, QStringLiteral("scanner"),
                                QUrl(QStringLiteral("qrc:/Vantorel/Bridges/ScannerScreen.qml")),
                                {{QStringLiteral("kind"), QStringLiteral("all")}});
        guarded->push(route);
        const QVariant result = co_await route->result();
        if (result.typeId() == QMetaType::QString)
            co_return result.toString();
        co_return std::nullopt;
    };
}

} // namespace vantorel
