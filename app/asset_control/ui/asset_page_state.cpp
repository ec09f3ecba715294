#include "asset_control/ui/asset_page_state.h"

#include "asset_control/asset_control_workspace.h"
#include "asset_control/ui/asset_control_shell_state.h"
#include "asset_control/ui/asset_control_tab_item.h"
#include "core/clock.h"
#include "live_map/client/live_map_asset.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QVariantMap>

namespace vantorel {

namespace {

QVariantList rowsOf(const QList<acpage::Row>& rows)
{
    QVariantList list;
    for (const acpage::Row& row : rows)
        list.append(QVariantMap{{QStringLiteral("key"), row.key},
                                {QStringLiteral("label"), row.label},
                                {QStringLiteral("value"), row.value},
                                {QStringLiteral("icon"), row.icon},
                                {QStringLiteral("copy"), row.copy},
                                {QStringLiteral("pill"), row.pill}});
    return list;
}

QVariantMap noticeOf(const acpage::Notice& notice)
{
    return {{QStringLiteral("key"), notice.key},
            {QStringLiteral("icon"), notice.icon},
            {QStringLiteral("title"), notice.title},
            {QStringLiteral("message"), notice.message},
            {QStringLiteral("tone"), acmarks::toneName(notice.tone)}};
}

AssetPageState::ColumnTexts& defaultTexts()
{
    static AssetPageState::ColumnTexts texts;
    return texts;
}

} // namespace

void AssetPageState::setDefaultColumnTexts(ColumnTexts texts)
{
    defaultTexts() = std::move(texts);
}

AssetPageState::AssetPageState(QObject* parent)
    : AssetControlWorkspaceView({&AssetControlWorkspace::selectionChanged, &AssetControlWorkspace::statusChanged,
                                 &AssetControlWorkspace::dataChanged, &AssetControlWorkspace::lifecycleChanged,
                                 &AssetControlWorkspace::viewChanged, &AssetControlWorkspace::ticked,
                                 &AssetControlWorkspace::prestartsChanged},
                                parent)
    , m_clock(&Clock::system())
    , m_columnTexts(defaultTexts())
{ }

AssetPageState::~AssetPageState() = default;

void AssetPageState::setClock(Clock& clock)
{
    m_clock = &clock;
    refresh();
}

void AssetPageState::setColumnTexts(ColumnTexts texts)
{
    m_columnTexts = std::move(texts);
    refresh();
}

QObject* AssetPageState::tab() const
{
    return m_tab.data();
}

void AssetPageState::setTab(QObject* tab)
{
    auto* item = qobject_cast<AssetControlTabItem*>(tab);
    if (m_tab == item)
        return;
    m_tab = item;
    setWorkspace(item ? item->workspaceObject() : nullptr);
    // The shell's openers check the address and word the failure; its messages go to the tab.
    m_web = std::make_unique<AssetControlShellState>();
    if (item) {
        m_web->attach(item->workspace(), item->openPlatformPage(), item->openAssetSettings());
        connect(m_web.get(), &AssetControlShellState::messageChanged, this, [this] {
            if (m_web->message().isEmpty())
                return;
            message(m_web->message());
            m_web->dismissMessage();
        });
        connect(m_web.get(), &AssetControlShellState::openingWebChanged, this, &AssetPageState::changed);
    }
    emit changed();
}

void AssetPageState::setPage(bool page)
{
    if (m_page == page)
        return;
    m_page = page;
    refresh();
}

void AssetPageState::setHeaderWidth(double width)
{
    if (m_headerWidth == width)
        return;
    m_headerWidth = width;
    emit headerChanged();
}

void AssetPageState::setRowWidth(double width)
{
    if (m_rowWidth == width)
        return;
    m_rowWidth = width;
    emit layoutChanged();
}

void AssetPageState::refresh()
{
    if (const AssetControlDetail* shown = shownDetail())
        m_listed = *shown;
    if (const QString shown = assetId(); !shown.isEmpty() && shown != m_inspectedId) {
        m_inspectedId = shown;
        m_inspectorTab = QStringLiteral("overview");
    }
    // Only the page shows the latest pre-start; asking starts the one request for the asset.
    if (const QString shown = assetId(); m_page && !shown.isEmpty() && workspace())
        m_prestart = workspace()->latestPrestart(shown);
    else
        m_prestart = {};
    if (AssetControlFavourites* favourites = workspace() ? workspace()->favourites() : nullptr) {
        disconnect(m_favourites);
        m_favourites = connect(favourites, &AssetControlFavourites::changed, this, &AssetPageState::changed);
    }
    emit changed();
    emit layoutChanged();
}

void AssetPageState::forgetWorkspace()
{
    m_listed.reset();
    disconnect(m_favourites);
    m_draggedList.reset();
}

const AssetControlDetail* AssetPageState::listedDetail() const
{
    if (const AssetControlDetail* shown = shownDetail())
        return shown;
    return m_listed ? &*m_listed : nullptr;
}

const AssetControlDetail* AssetPageState::shownDetail() const
{
    const AssetControlWorkspace* ws = workspace();
    if (!ws || ws->detailLoading() || !ws->detailError().isEmpty() || !ws->detail())
        return nullptr;
    const AssetControlDetail& detail = *ws->detail();
    return detail.assetId == ws->selectedAssetIdText() ? &detail : nullptr;
}

QString AssetPageState::content() const
{
    const AssetControlWorkspace* ws = workspace();
    if (!ws)
        return QStringLiteral("empty");
    if (ws->detailLoading())
        return QStringLiteral("skeleton");
    if (!ws->detailError().isEmpty())
        return QStringLiteral("error");
    if (shownDetail())
        return QStringLiteral("asset");
    // A late reply for another asset is never shown: the page waits for the right one.
    return m_page ? QStringLiteral("skeleton") : QStringLiteral("empty");
}

bool AssetPageState::retryShown() const
{
    return workspace() && workspace()->selectedAssetId().has_value();
}

QString AssetPageState::errorText() const
{
    return workspace() ? workspace()->detailError() : QString();
}

QString AssetPageState::assetId() const
{
    const AssetControlDetail* detail = shownDetail();
    return detail ? detail->assetId : QString();
}

QString AssetPageState::title() const
{
    const AssetControlDetail* detail = shownDetail();
    return detail ? acmarks::title(detail->item) : QString();
}

QString AssetPageState::subtitle() const
{
    const AssetControlDetail* detail = shownDetail();
    return detail ? acpage::subtitle(detail->item) : QString();
}

QString AssetPageState::statusText() const
{
    const AssetControlDetail* detail = shownDetail();
    return detail ? detail->item.statusLabel() : QString();
}

QString AssetPageState::statusTone() const
{
    const AssetControlDetail* detail = shownDetail();
    return detail ? acmarks::toneName(acmarks::pillTone(detail->item.status)) : QString();
}

QString AssetPageState::operationText() const
{
    const AssetControlDetail* detail = shownDetail();
    return detail ? acmarks::operation(detail->item, m_clock->now()).text : QString();
}

QString AssetPageState::operationTone() const
{
    const AssetControlDetail* detail = shownDetail();
    return detail ? acmarks::toneName(acmarks::operation(detail->item, m_clock->now()).tone) : QString();
}

QString AssetPageState::ringTone() const
{
    const AssetControlDetail* detail = shownDetail();
    const std::optional<AssetControlTone> ring = detail ? acmarks::ring(detail->item, m_clock->now()) : std::nullopt;
    return ring ? acmarks::toneName(*ring) : QString();
}

QString AssetPageState::reportAge() const
{
    const AssetControlDetail* detail = shownDetail();
    return detail ? acpage::reportAge(detail->item, m_clock->now()) : QString();
}

QVariantList AssetPageState::metrics() const
{
    QVariantList list;
    if (const AssetControlDetail* detail = listedDetail())
        for (const acpage::Metric& metric : acpage::headerMetrics(detail->item))
            list.append(QVariantMap{{QStringLiteral("key"), metric.key},
                                    {QStringLiteral("label"), metric.label},
                                    {QStringLiteral("value"), metric.value},
                                    {QStringLiteral("unit"), metric.unit}});
    return list;
}

QVariantList AssetPageState::facts() const
{
    QVariantList list;
    if (const AssetControlDetail* detail = listedDetail())
        for (const acpage::Fact& fact : acpage::headerFacts(detail->item))
            list.append(QVariantMap{{QStringLiteral("icon"), fact.icon},
                                    {QStringLiteral("text"), fact.text},
                                    {QStringLiteral("copy"), fact.copy}});
    return list;
}

acpage::HeaderContext AssetPageState::context() const
{
    acpage::HeaderContext context;
    const AssetControlWorkspace* ws = workspace();
    if (!ws)
        return context;
    context.page = m_page;
    context.management = ws->management();
    context.native = ws->repository() != nullptr;
    context.servicing = bool(ws->inputs().openMaintenance);
    context.records = ws->bootstrap() && ws->bootstrap()->features.history && ws->historyClient();
    if (const std::optional<LiveMapImmobilisation> state = ws->immobilisationOf(ws->selectedAssetIdText())) {
        context.immobiliseAllowed = state->canImmobilise;
        context.mobiliseAllowed = state->canMobilise;
    }
    return context;
}

QVariantList AssetPageState::actions() const
{
    QVariantList list;
    const AssetControlDetail* detail = listedDetail();
    if (!detail)
        return list;
    for (const acpage::HeaderAction& action : acpage::headerActions(*detail, context())) {
        // The share sheet and the immobilisation sheet are not reachable from this workspace yet.
        if (action.key == u"share" || action.key == u"immobilise")
            continue;
        list.append(QVariantMap{{QStringLiteral("key"), action.key},
                                {QStringLiteral("label"), action.label},
                                {QStringLiteral("icon"), action.icon},
                                {QStringLiteral("danger"), action.danger}});
    }
    return list;
}

QVariantList AssetPageState::menu() const
{
    QVariantList list;
    if (const AssetControlDetail* detail = listedDetail())
        for (const acpage::MenuEntry& entry : acpage::assetMenu(*detail, context()))
            list.append(QVariantMap{{QStringLiteral("value"), entry.value},
                                    {QStringLiteral("label"), entry.label},
                                    {QStringLiteral("icon"), entry.icon}});
    return list;
}

bool AssetPageState::favourite() const
{
    const AssetControlDetail* detail = shownDetail();
    return detail && workspace()->isFavourite(detail->item);
}

bool AssetPageState::favouritePending() const
{
    const AssetControlDetail* detail = shownDetail();
    AssetControlFavourites* favourites = workspace() ? workspace()->favourites() : nullptr;
    return detail && favourites && favourites->isPending(detail->assetId);
}

bool AssetPageState::favouriteEnabled() const
{
    AssetControlFavourites* favourites = workspace() ? workspace()->favourites() : nullptr;
    return shownDetail() && favourites && favourites->isLoaded() && !favouritePending();
}

QVariantList AssetPageState::tabs() const
{
    QVariantList list;
    const AssetControlDetail* detail = shownDetail();
    if (!detail)
        return list;
    static const QMap<QString, QString> icons{
        {QStringLiteral("overview"), QStringLiteral("dashboard")},
        {QStringLiteral("bluetooth"), QStringLiteral("bluetooth")},
        {QStringLiteral("history"), QStringLiteral("history")},
        {QStringLiteral("activity"), QStringLiteral("timeline")},
        {QStringLiteral("stats"), QStringLiteral("insights")},
        {QStringLiteral("log"), QStringLiteral("receipt_long")},
        {QStringLiteral("documents"), QStringLiteral("description")},
    };
    const QString current = currentTab();
    for (const QString& key : acpage::pageTabs(acpage::hasBluetooth(detail->item, workspace()->repository())))
        list.append(QVariantMap{{QStringLiteral("key"), key},
                                {QStringLiteral("label"), acpage::pageTabLabel(key)},
                                {QStringLiteral("icon"), icons.value(key)},
                                {QStringLiteral("current"), key == current}});
    return list;
}

QString AssetPageState::currentTab() const
{
    return workspace() ? workspace()->pageTab() : QStringLiteral("overview");
}

QStringList AssetPageState::inspectorTabs() const
{
    const AssetControlDetail* detail = shownDetail();
    return acpage::inspectorTabs(detail && acpage::hasBluetooth(detail->item, workspace()->repository()));
}

void AssetPageState::setInspectorTab(const QString& tab)
{
    if (m_inspectorTab == tab)
        return;
    m_inspectorTab = tab;
    emit changed();
}

double AssetPageState::listWidth() const
{
    if (m_draggedList)
        return *m_draggedList;
    return acpage::pageListWidth(workspace() ? workspace()->pageListWidth() : 340, m_rowWidth);
}

acpage::ColumnTexts AssetPageState::columnTexts() const
{
    const AssetControlDetail* detail = listedDetail();
    if (!detail || !detail->item.record || !m_columnTexts)
        return {};
    return m_columnTexts(*detail->item.record);
}

QVariantList AssetPageState::notices() const
{
    QVariantList list;
    const AssetControlDetail* detail = listedDetail();
    if (!detail)
        return list;
    if (const std::optional<acpage::Notice> notice = acpage::statusNotice(detail->item))
        list.append(noticeOf(*notice));
    if (const std::optional<acpage::Notice> notice = acpage::staleNotice(detail->item, m_clock->now()))
        list.append(noticeOf(*notice));
    return list;
}

QVariantList AssetPageState::readings() const
{
    QVariantList list;
    const AssetControlDetail* detail = listedDetail();
    if (!detail)
        return list;
    for (const QString& key : acpage::readingKeys(*detail, m_page)) {
        const auto found = detail->readings.constFind(key);
        const acpage::ReadingCard card = acpage::readingCard(
            key, found == detail->readings.cend() ? std::nullopt : std::optional<AssetControlReading>(*found));
        list.append(QVariantMap{{QStringLiteral("key"), card.key},
                                {QStringLiteral("label"), card.label},
                                {QStringLiteral("unit"), card.unit},
                                {QStringLiteral("value"), card.value},
                                {QStringLiteral("bottom"), card.bottom},
                                {QStringLiteral("hasValue"), card.hasValue},
                                {QStringLiteral("fill"), card.fill ? *card.fill : -1.0}});
    }
    return list;
}

QVariantList AssetPageState::glance() const
{
    QVariantList list;
    const AssetControlDetail* detail = listedDetail();
    if (!detail)
        return list;
    for (const acpage::GlanceChip& chip : acpage::glance(detail->item, columnTexts(), m_clock->now()))
        list.append(QVariantMap{{QStringLiteral("key"), chip.key},
                                {QStringLiteral("text"), chip.text},
                                {QStringLiteral("icon"), chip.icon},
                                {QStringLiteral("colour"), chip.colour}});
    return list;
}

QVariantList AssetPageState::siteRows() const
{
    const AssetControlDetail* detail = listedDetail();
    return detail ? rowsOf(acpage::siteRows(detail->item)) : QVariantList();
}

QVariantList AssetPageState::trackerRows() const
{
    const AssetControlDetail* detail = listedDetail();
    return detail ? rowsOf(acpage::trackerRows(detail->item)) : QVariantList();
}

QVariantList AssetPageState::statusRows() const
{
    const AssetControlDetail* detail = listedDetail();
    return detail ? rowsOf(acpage::statusRows(detail->item, columnTexts())) : QVariantList();
}

QVariantList AssetPageState::telematicsRows() const
{
    const AssetControlDetail* detail = listedDetail();
    return detail ? rowsOf(acpage::telematicsRows(detail->item, columnTexts())) : QVariantList();
}

QVariantList AssetPageState::specificationRows() const
{
    const AssetControlDetail* detail = listedDetail();
    return detail ? rowsOf(acpage::specificationRows(detail->item)) : QVariantList();
}

QString AssetPageState::locationCaption() const
{
    const AssetControlDetail* detail = shownDetail();
    return detail ? acpage::locationCaption(detail->item) : QString();
}

QVariantMap AssetPageState::latestPrestart() const
{
    const AssetControlDetail* detail = shownDetail();
    if (!detail || !m_page)
        return {};
    if (m_prestart.phase == AssetControlLatestPrestart::Phase::waiting)
        return {{QStringLiteral("loading"), true}};
    const QString code = detail->item.record ? detail->item.record->statusCode() : QString();
    const acpage::PrestartCard card = m_prestart.phase == AssetControlLatestPrestart::Phase::record
        ? acpage::prestartRecordCard(m_prestart.record, m_clock->now())
        : acpage::prestartStateCard(code,
                                    m_prestart.phase == AssetControlLatestPrestart::Phase::failed
                                        ? QString::fromLatin1(acpage::prestartUnavailable)
                                        : QString());
    QVariantList chips;
    for (const QString& chip : card.chips)
        chips.append(chip == u"in_use" ? QVariantMap{{QStringLiteral("key"), chip},
                                                     {QStringLiteral("label"), QStringLiteral("In use")},
                                                     {QStringLiteral("icon"), QStringLiteral("play_arrow")},
                                                     {QStringLiteral("tone"), QStringLiteral("green")}}
                                       : QVariantMap{{QStringLiteral("key"), chip},
                                                     {QStringLiteral("label"), QStringLiteral("On-hire checklist")},
                                                     {QStringLiteral("icon"), QStringLiteral("assignment")},
                                                     {QStringLiteral("tone"), QStringLiteral("link")}});
    return {{QStringLiteral("loading"), false},
            {QStringLiteral("title"), card.title},
            {QStringLiteral("tone"), card.tone},
            {QStringLiteral("icon"), card.icon},
            {QStringLiteral("line"), card.line},
            {QStringLiteral("note"), card.note},
            {QStringLiteral("chips"), chips},
            {QStringLiteral("open"), acpage::hasAction(*detail, QStringLiteral("prestart"))}};
}

bool AssetPageState::mapShown() const
{
    const AssetControlDetail* detail = shownDetail();
    return detail && acpage::hasAction(*detail, QStringLiteral("map")) && workspace()->inputs().openMapAsset;
}

bool AssetPageState::moveShown() const
{
    const AssetControlDetail* detail = shownDetail();
    return detail && workspace()->management() && detail->item.capabilities.move;
}

void AssetPageState::retry()
{
    AssetControlWorkspace* ws = workspace();
    if (!ws || !ws->selectedAssetId())
        return;
    auto again = ws->select(*ws->selectedAssetId());
    Q_UNUSED(again)
}

void AssetPageState::trigger(const QString& key)
{
    AssetControlWorkspace* ws = workspace();
    const AssetControlDetail* detail = shownDetail();
    if (!ws || !detail)
        return;
    const AssetControlAsset asset = detail->item;
    const AssetControlWorkspaceInputs& host = ws->inputs();
    if (key == u"map") {
        if (host.openMapAsset)
            host.openMapAsset(asset);
    } else if (key == u"prestart") {
        if (host.openPrestart)
            host.openPrestart(asset);
    } else if (key == u"history") {
        if (host.openHistory)
            host.openHistory(asset, std::nullopt);
    } else if (key == u"servicing") {
        if (host.openMaintenance)
            host.openMaintenance(asset);
    } else if (key == u"open-page") {
        ws->openAssetPage();
    } else if (key == u"edit") {
        if (m_tab && ws->management() && !ws->dialogOpen())
            m_tab->requestEditor(asset.id);
    } else if (key == u"records") {
        if (m_tab && context().records && !ws->dialogOpen())
            m_tab->requestRecords(asset.id, QStringLiteral("changes"));
    } else if (key == u"move" || key == u"activate" || key == u"deactivate" || key == u"activation_ready") {
        if (m_tab)
            m_tab->requestBulk(key, asset.id);
    } else {
        for (const AssetControlAction& action : detail->actions)
            if (action.key == key && (key == u"web" || key == u"settings")) {
                openWeb(action.path, key == u"settings");
                return;
            }
    }
}

void AssetPageState::chooseTab(const QString& tab)
{
    if (workspace())
        workspace()->setPageTab(tab);
}

void AssetPageState::closePage()
{
    if (workspace())
        workspace()->closeAssetPage();
}

void AssetPageState::copy(const QString& value, const QString& description)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(value);
    message(acpage::copiedMessage(description));
}

void AssetPageState::toggleFavourite()
{
    const AssetControlDetail* detail = shownDetail();
    if (!detail || !favouriteEnabled())
        return;
    auto change = workspace()->toggleFavourite(detail->item);
    Q_UNUSED(change)
}

void AssetPageState::listDragged(double dx)
{
    m_draggedList = acpage::draggedPageListWidth(listWidth(), dx, listMaximum());
    emit layoutChanged();
}

void AssetPageState::listDragEnded()
{
    const std::optional<double> reached = std::exchange(m_draggedList, std::nullopt);
    if (!reached || !workspace())
        return;
    workspace()->changeView([width = *reached](AssetControlWorkspace::ViewFields& view) {
        view.pageListWidth = width == 340 ? std::nullopt : std::optional<double>(width);
    });
    emit layoutChanged();
}

void AssetPageState::resetList()
{
    m_draggedList.reset();
    if (workspace())
        workspace()->changeView([](AssetControlWorkspace::ViewFields& view) { view.pageListWidth.reset(); });
    emit layoutChanged();
}

void AssetPageState::openWebPage()
{
    const QString id = assetId();
    if (id.isEmpty())
        return;
    openWeb(QStringLiteral("/asset-control-2/?asset_id=") + id, false);
}

void AssetPageState::openWeb(const QString& path, bool settings)
{
    if (!m_web)
        return;
    if (settings)
        m_web->openWebSettings(path);
    else
        m_web->openWeb(path);
}

bool AssetPageState::openingWeb() const
{
    return m_web && m_web->openingWeb();
}

QColor AssetPageState::toneColour(const QString& tone, const QColor& muted) const
{
    if (tone == u"indigo")
        return QColor::fromRgba(0xFF4F57CF);
    if (tone == u"purple")
        return QColor::fromRgba(0xFF8B3FBF);
    const AssetControlTone named = tone == u"green" ? AssetControlTone::green
        : tone == u"amber"                          ? AssetControlTone::amber
        : tone == u"red"                            ? AssetControlTone::red
                                                    : AssetControlTone::muted;
    return acmarks::colour(named, muted);
}

QColor AssetPageState::readable(const QColor& colour, bool glass, bool dark) const
{
    return acmarks::readable(colour, glass, dark);
}

namespace {

QColor towardBlack(const QColor& colour, double share)
{
    return QColor::fromRgbF(colour.redF() * (1 - share), colour.greenF() * (1 - share), colour.blueF() * (1 - share),
                            colour.alphaF());
}

} // namespace

QColor AssetPageState::linkColour(const QColor& accentText, bool glass, bool dark) const
{
    if (glass)
        return QColor(Qt::white);
    return dark ? accentText : towardBlack(accentText, 0.15);
}

QColor AssetPageState::quietColour(const QColor& muted, const QColor& ink, bool glass, bool dark) const
{
    if (glass)
        return ink;
    return dark ? muted : towardBlack(muted, 0.2);
}

void AssetPageState::message(const QString& text) const
{
    if (m_tab)
        m_tab->showMessage(text);
}

} // namespace vantorel
