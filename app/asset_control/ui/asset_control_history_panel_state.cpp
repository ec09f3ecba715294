/*
 * Reads one asset's changes or device records in pages and feeds them to two row models. The
 * setters only store what is wanted and queue one settle(), which compares it with the m_applied
 * values, drops the old pages and starts loadFirst(). loadFirst() and loadMore() are coroutines
 * that fill m_changesPage or m_devicePage and gather the entries in m_changes or m_records, from
 * which showRows() rebuilds the models. They share m_loadGeneration: invalidate() and loadFirst()
 * raise it, and a coroutine that resumes under an older number leaves the state alone. Their
 * exceptions end in failure(), which may set m_blocked; settle() clears that once the
 * configuration differs.
 */
#include "asset_control/ui/asset_control_history_panel_state.h"

#include "asset_control/asset_control_access.h"
#include "asset_control/asset_control_history_api.h"
#include "asset_control/asset_control_workspace.h"
#include "asset_control/ui/asset_control_history_surroundings.h"

#include <QMetaObject>

namespace vantorel {

namespace {

// Stands in when an argument error carries no message of its own.
const QString checkFilters = QStringLiteral("Check the history filters and try again.");
// These three names are both shown on the chips and compared in chooseFilter(), so a chip's name
// has to come back from the view unchanged.
const QString authorChip = QStringLiteral("Author");
const QString recordChip = QStringLiteral("Record");
const QString fieldChip = QStringLiteral("Field");

// Joins key and type in column order, so columns a of type int and b of type text give
// "a:int,b:text". loadMore() compares these strings: a reordered or retyped column counts as a
// difference, a new label alone does not.
QString columnSignature(const QList<AssetControlDeviceLogColumn>& columns)
{
    QStringList parts;
    for (const AssetControlDeviceLogColumn& column : columns)
        parts.append(column.key + QLatin1Char(':') + column.type);
    return parts.join(QLatin1Char(','));
}

// With the name "Author" and the value "people" the text is "Author: People", the tip "Filter by
// author" and the first entry "All authors". A value that matches no choice is still returned as
// the value, while the text says "All".
QVariantMap chipOf(const QString& name, const QString& value, const QList<AssetControlHistoryChoice>& choices)
{
    QString chosen = QStringLiteral("All");
    for (const AssetControlHistoryChoice& choice : choices)
        if (!value.isEmpty() && choice.key == value)
            chosen = choice.label;
    const QString lower = name.toLower();
    // The menu's first entry stands for the empty value.
    QVariantList entries{QVariantMap{{QStringLiteral("value"), QString()},
                                     {QStringLiteral("label"), QStringLiteral("All ") + lower + QLatin1Char('s')}}};
    for (const AssetControlHistoryChoice& choice : choices)
        entries.append(QVariantMap{{QStringLiteral("value"), choice.key}, {QStringLiteral("label"), choice.label}});
    return {{QStringLiteral("name"), name},
            {QStringLiteral("text"), name + QStringLiteral(": ") + chosen},
            {QStringLiteral("tip"), QStringLiteral("Filter by ") + lower},
            {QStringLiteral("value"), value},
            {QStringLiteral("entries"), entries}};
}

// The keys become m_kindFilter and go into the changes filter as they are; the labels are for
// display.
const QList<AssetControlHistoryChoice> authorChoices = {{QStringLiteral("people"), QStringLiteral("People")},
                                                        {QStringLiteral("system"), QStringLiteral("System")}};

} // namespace

AssetControlHistoryPanelState::AssetControlHistoryPanelState(QObject* parent)
    : QObject(parent)
    , m_changeItems(new AssetControlChangeItems(this))
    , m_table(new AssetControlDeviceLogTable(this))
    , m_picker(new AssetDateRangePicker(this))
{ }

// Raising the generation first makes current() false for a picker callback that still runs during
// destruction, when its QPointer is not yet cleared. Coroutines that resume later find their own
// QPointer null.
AssetControlHistoryPanelState::~AssetControlHistoryPanelState()
{
    ++m_loadGeneration;
    m_picker->dismiss();
}

QObject* AssetControlHistoryPanelState::workspaceObject() const
{
    return m_workspace;
}

// An object of another type casts to null and is treated as no workspace. The old workspace is
// disconnected before the pointer is replaced, as afterwards there would be no way to reach it.
// The history client is not taken over here but in settle().
void AssetControlHistoryPanelState::setWorkspace(QObject* workspace)
{
    auto* next = qobject_cast<AssetControlWorkspace*>(workspace);
    if (next == m_workspace)
        return;
    if (m_workspace)
        disconnect(m_workspace, nullptr, this, nullptr);
    m_workspace = next;
    achistory::followWorkspace(next, this, [this] { schedule(); });
    emit configurationChanged();
    schedule();
}

void AssetControlHistoryPanelState::setAssetId(const QString& id)
{
    if (id == m_assetId)
        return;
    m_assetId = id;
    emit configurationChanged();
    schedule();
}

// An empty id is stored as no value, which turns off the client comparison in checkOwner().
void AssetControlHistoryPanelState::setClientId(const QString& id)
{
    const std::optional<QString> next = id.isEmpty() ? std::nullopt : std::optional(id);
    if (next == m_clientId)
        return;
    m_clientId = next;
    emit configurationChanged();
    schedule();
}

// Any text other than "deviceLog" selects the change history.
void AssetControlHistoryPanelState::setKind(const QString& kind)
{
    const bool deviceLog = kind == u"deviceLog";
    if (deviceLog == m_deviceLog)
        return;
    m_deviceLog = deviceLog;
    emit configurationChanged();
    schedule();
}

void AssetControlHistoryPanelState::setScreenActive(bool active)
{
    if (active == m_screenActive)
        return;
    m_screenActive = active;
    emit configurationChanged();
    schedule();
}

// Besides the screen, the workspace and an asset, this needs the client adopted by the last
// settle() to be the one the workspace has now. A workspace that swaps its client therefore makes
// the panel inactive at once, before settle() has run.
bool AssetControlHistoryPanelState::active() const
{
    return m_screenActive && m_workspace && m_workspace->isActive() && m_api && m_api == m_workspace->historyClient()
        && !m_assetId.isEmpty();
}

// Several setters called in one pass, say asset, client and kind, post a single settle(), so one
// load starts with the final values instead of three with mixed ones.
void AssetControlHistoryPanelState::schedule()
{
    if (m_settlePosted)
        return;
    m_settlePosted = true;
    QMetaObject::invokeMethod(this, &AssetControlHistoryPanelState::settle, Qt::QueuedConnection);
}

void AssetControlHistoryPanelState::settle()
{
    // Cleared before anything else, so that a change made by a handler of the signals below can
    // post another pass.
    m_settlePosted = false;
    // Has to come before active(), which compares m_api with the workspace's client.
    m_api = m_workspace ? m_workspace->historyClient() : nullptr;
    const bool reconfigured = m_api != m_appliedApi || m_assetId != m_appliedAsset || m_clientId != m_appliedClient
        || m_deviceLog != m_appliedDeviceLog;
    const bool isActive = active();
    // A new configuration starts from nothing: filters, dates, column choice and the block all
    // belong to the previous one. The values are applied and cleared before the signals go out, so
    // that handlers read a consistent state.
    if (reconfigured) {
        m_appliedApi = m_api;
        m_appliedAsset = m_assetId;
        m_appliedClient = m_clientId;
        m_appliedDeviceLog = m_deviceLog;
        invalidate();
        m_visibleColumns.reset();
        m_who.clear();
        m_kindFilter.clear();
        m_whatFilter.clear();
        m_fieldFilter.clear();
        m_dates = {};
        m_blocked = false;
        m_wasActive = isActive;
        emit filtersChanged();
        emit stateChanged();
        if (isActive)
            load();
        return;
    }
    // With the same configuration only a change of activity matters. Stopping drops the pages but
    // keeps filters, dates and columns, so the panel loads with the same choices when it becomes
    // active again.
    if (isActive == m_wasActive)
        return;
    m_wasActive = isActive;
    if (isActive) {
        load();
    } else {
        invalidate();
        emit stateChanged();
    }
}

// To be asked after each co_await, before members are read or written. As the client changes only
// in settle(), which raises the generation, a true answer also means that the client pointer held
// by the coroutine is still the one in force.
bool AssetControlHistoryPanelState::current(quint64 generation) const
{
    return active() && m_loadGeneration == generation;
}

// Drops pages, rows, error and loading flags, and makes running loads stale. It emits no
// stateChanged(), so callers do that once they have finished their own changes.
void AssetControlHistoryPanelState::invalidate()
{
    ++m_loadGeneration;
    if (m_overlayOpen) {
        // Cleared before the signal, so a handler that answers with overlayClosed() or asks for
        // the state finds it closed already.
        m_overlayOpen = false;
        emit closeOverlay();
    }
    m_picker->dismiss();
    m_changesPage.reset();
    m_devicePage.reset();
    m_appliedFilter.reset();
    m_changes.clear();
    m_records.clear();
    m_errorText.reset();
    m_moreLoading = false;
    m_pageLoading = false;
    showRows();
}

void AssetControlHistoryPanelState::load()
{
    loadFirst();
}

void AssetControlHistoryPanelState::more()
{
    loadMore();
}

// May be called while another load runs: the raised generation makes the older one, a first or a
// further page, give up at its next check. That is also why both loading flags are set afresh
// here.
QCoro::Task<> AssetControlHistoryPanelState::loadFirst()
{
    if (!active() || m_blocked)
        co_return;
    const quint64 generation = ++m_loadGeneration;
    m_changesPage.reset();
    m_devicePage.reset();
    m_changes.clear();
    m_records.clear();
    m_errorText.reset();
    m_pageLoading = true;
    m_moreLoading = false;
    showRows();
    emit stateChanged();
    // The panel can be destroyed while the coroutine is suspended, so self is tested before any
    // member is touched after a co_await.
    QPointer<AssetControlHistoryPanelState> self(this);
    NativeAssetControlHistoryApi* api = m_api;
    std::exception_ptr error;
    try {
        co_await api->verifyAccount();
        if (!self || !current(generation))
            co_return;
        if (!m_deviceLog) {
            AssetControlChangesFilter filter(m_who, m_kindFilter, m_whatFilter, m_fieldFilter, m_dates);
            // Kept for loadMore(), as the text in m_who can change by typing without a new load.
            m_appliedFilter = filter;
            // Named, not temporaries: g++ 12 destroys a co_await operand's temporaries twice.
            QCoro::Task<AssetControlChangesPage> reading = api->changes(m_assetId, filter, 1);
            AssetControlChangesPage page = co_await reading;
            if (!self || !current(generation))
                co_return;
            // Both checks come before anything is stored, so a page of another client or asset
            // leaves no rows behind.
            checkOwner(page.clientId);
            if (page.assetId != m_assetId)
                throw AssetControlException(QString::fromUtf8(otherAsset), {});
            // The items are copied out before the page is moved from.
            m_changes = page.items;
            m_changesPage = std::move(page);
        } else {
            QCoro::Task<AssetControlDeviceLogPage> reading = api->deviceLog(m_assetId, m_dates, std::nullopt);
            AssetControlDeviceLogPage page = co_await reading;
            if (!self || !current(generation))
                co_return;
            checkOwner(page.clientId);
            if (page.assetId != m_assetId)
                throw AssetControlException(QString::fromUtf8(otherDeviceAsset), {});
            m_records = page.records;
            // Defaults are taken only when there is no choice yet, so a refresh keeps the columns
            // the user picked. If no column is visible by default the first one is shown, which
            // avoids a table without columns.
            if (!m_visibleColumns) {
                QSet<QString> shown;
                for (const AssetControlDeviceLogColumn& column : page.columns)
                    if (column.defaultVisible)
                        shown.insert(column.key);
                if (shown.isEmpty() && !page.columns.isEmpty())
                    shown.insert(page.columns.first().key);
                m_visibleColumns = shown;
            }
            m_devicePage = std::move(page);
        }
        m_pageLoading = false;
        showRows();
        emit stateChanged();
        co_return;
    } catch (...) {
        error = std::current_exception();
    }
    // The error can arrive after the panel is gone; failure() itself then sorts out errors of
    // outdated loads.
    if (self)
        failure(error, generation);
}

// Keeps the generation instead of raising it, as it extends the pages in force; a refresh started
// meanwhile outdates it. An error on display also stops it until load() clears that error.
QCoro::Task<> AssetControlHistoryPanelState::loadMore()
{
    if (!active() || m_blocked || m_pageLoading || m_moreLoading || m_errorText || !hasMore())
        co_return;
    const quint64 generation = m_loadGeneration;
    m_moreLoading = true;
    m_errorText.reset();
    emit stateChanged();
    QPointer<AssetControlHistoryPanelState> self(this);
    NativeAssetControlHistoryApi* api = m_api;
    std::exception_ptr error;
    try {
        co_await api->verifyAccount();
        if (!self || !current(generation))
            co_return;
        if (!m_deviceLog) {
            // hasMore() was true at the start, and an unchanged generation means the page has not
            // been reset since, so both optionals hold a value here.
            const int next = *m_changesPage->nextPage;
            // Uses the filter the first page was read with. If "people" was loaded and new text
            // has since been typed into the author field, page 2 still belongs to the same list as
            // page 1.
            QCoro::Task<AssetControlChangesPage> reading =
                api->changes(m_assetId, m_appliedFilter.value_or(AssetControlChangesFilter()), next);
            AssetControlChangesPage page = co_await reading;
            if (!self || !current(generation))
                co_return;
            checkOwner(page.clientId);
            // The answer must be the page asked for, in the same time zone, or it cannot continue
            // the list.
            if (page.assetId != m_assetId || page.page != next || page.timeZone != m_changesPage->timeZone)
                throw AssetControlException(QString::fromUtf8(changesMoved), {});
            // Entries can shift between pages when new changes come in at the top, so repeats are
            // skipped rather than refused: with a and b loaded, a page holding b and c adds only
            // c.
            QSet<QString> known;
            for (const AssetControlChange& change : std::as_const(m_changes))
                known.insert(change.id);
            for (const AssetControlChange& change : std::as_const(page.items))
                if (!known.contains(change.id)) {
                    known.insert(change.id);
                    m_changes.append(change);
                }
            m_changesPage = std::move(page);
        } else {
            const AssetControlDeviceLogPage& loaded = *m_devicePage;
            QCoro::Task<AssetControlDeviceLogPage> reading = api->deviceLog(m_assetId, m_dates, loaded.nextCursor);
            AssetControlDeviceLogPage page = co_await reading;
            if (!self || !current(generation))
                co_return;
            checkOwner(page.clientId);
            // Taken anew after the suspension instead of relying on the reference from before it.
            const AssetControlDeviceLogPage& before = *m_devicePage;
            // A cursor continues one particular log, so asset, time zone, columns, backend and
            // tracker must all be as in the page before.
            bool agrees = page.assetId == m_assetId && page.timeZone == before.timeZone
                && columnSignature(page.columns) == columnSignature(before.columns) && page.backend == before.backend
                && page.trackerId == before.trackerId;
            QSet<QString> known;
            for (const AssetControlDeviceLogRecord& record : std::as_const(m_records))
                known.insert(record.id);
            // Unlike the change list, a single record already loaded makes the whole page count as
            // moved.
            for (const AssetControlDeviceLogRecord& record : std::as_const(page.records))
                agrees = agrees && !known.contains(record.id);
            // Records run from latest to earliest across pages. With 10:00 as the last loaded
            // time, a page starting at 10:00 or 09:58 is accepted and one starting at 10:05
            // refused. A first record without a time skips the test; a last loaded record without
            // one fails it.
            if (agrees && !m_records.isEmpty() && !page.records.isEmpty() && page.records.first().recordedAt) {
                const std::optional<QDateTime>& last = m_records.last().recordedAt;
                agrees = last && *page.records.first().recordedAt <= *last;
            }
            if (!agrees)
                throw AssetControlException(QString::fromUtf8(recordsMoved), {});
            // Reached only when every check held, so a refused page leaves the loaded rows as they
            // were.
            m_records.append(page.records);
            m_devicePage = std::move(page);
        }
        m_moreLoading = false;
        showRows();
        emit stateChanged();
        co_return;
    } catch (...) {
        error = std::current_exception();
    }
    if (self)
        failure(error, generation);
}

// Without a client set, any page passes; with one, a page that names no client is refused too.
void AssetControlHistoryPanelState::checkOwner(const std::optional<QString>& pageClient) const
{
    if (m_clientId && pageClient != m_clientId)
        throw AssetControlException(QString::fromUtf8(otherClient), {});
}

// Turns whatever was thrown into one AssetControlException, so that the message, the status and
// reportToWorkspace() work from the same value. Errors of an outdated load are dropped without a
// signal.
void AssetControlHistoryPanelState::failure(std::exception_ptr error, quint64 generation)
{
    if (!current(generation))
        return;
    std::optional<AssetControlException> known;
    try {
        std::rethrow_exception(error);
    } catch (const AssetControlException& e) {
        known = e;
    } catch (const AssetControlHistoryArgumentError& e) {
        known = AssetControlException(e.message().isEmpty() ? checkFilters : e.message(), {});
    } catch (...) {
        known = AssetControlException(
            QStringLiteral("Could not load ") + label() + QStringLiteral(". Check your connection and try again."), {});
    }
    // Zero stands for an error without a status, which then matches neither 401 nor 403.
    const int status = known->statusCode().value_or(0);
    const bool blocks = known->sessionLost() || status == 401 || status == 403;
    // Other errors leave the loaded pages in place beside the message; these remove them and the
    // filters, and the block stops further loads. The dates are not cleared.
    if (blocks) {
        invalidate();
        m_blocked = true;
        m_who.clear();
        m_kindFilter.clear();
        m_whatFilter.clear();
        m_fieldFilter.clear();
        emit filtersChanged();
    }
    m_moreLoading = false;
    m_pageLoading = false;
    // Set after invalidate(), which would otherwise wipe the text again.
    m_errorText = known->message();
    // Stored before failed() is emitted, so a handler can call reportToWorkspace() directly.
    m_lastFailure = std::make_exception_ptr(*known);
    emit stateChanged();
    emit failed(known->message(), known->sessionLost(), status);
}

void AssetControlHistoryPanelState::reportToWorkspace()
{
    if (!m_workspace || !m_lastFailure)
        return;
    // When the workspace takes the failure as a session error, nothing more is done; otherwise
    // only a 403 leads to a restart.
    if (m_workspace->sessionError(m_lastFailure))
        return;
    try {
        std::rethrow_exception(m_lastFailure);
    } catch (const AssetControlException& e) {
        if (e.statusCode() == 403)
            m_workspace->initialize(m_workspace->selectedAssetId());
    } catch (...) {
    }
}

// loadMore() dereferences the page and its next number on the strength of this answer, so it must
// stay false while the page of the shown kind is missing.
bool AssetControlHistoryPanelState::hasMore() const
{
    if (m_blocked)
        return false;
    return m_deviceLog ? m_devicePage && m_devicePage->nextCursor : m_changesPage && m_changesPage->nextPage;
}

QString AssetControlHistoryPanelState::datesLabel() const
{
    if (!hasDates())
        return QStringLiteral("All dates");
    return *m_dates.from() + QStringLiteral(" – ") + *m_dates.to();
}

QString AssetControlHistoryPanelState::timeZoneText() const
{
    if (!loaded())
        return {};
    // loaded() has confirmed the page of the shown kind, and the same flag chooses here, so the
    // page read is the one that is present.
    const QString& zone = m_deviceLog ? m_devicePage->timeZone : m_changesPage->timeZone;
    return QStringLiteral("Dates use ") + zone + QStringLiteral(" · Timestamps shown in your local time");
}

QString AssetControlHistoryPanelState::countText() const
{
    if (!loaded())
        return {};
    return m_deviceLog ? QString::number(m_records.size()) + QStringLiteral(" device records loaded · Manual refresh")
                       : QString::number(m_changes.size()) + QStringLiteral(" changes loaded · Latest first");
}

// Stays empty until a page is in, so that a running or failed first load is not presented as an
// empty result.
QString AssetControlHistoryPanelState::emptyText() const
{
    if (!loaded())
        return {};
    if (m_deviceLog)
        return m_records.isEmpty() ? QStringLiteral("No device records match these dates.") : QString();
    return m_changes.isEmpty() ? QStringLiteral("No changes match these filters.") : QString();
}

QString AssetControlHistoryPanelState::startedText() const
{
    if (m_deviceLog || !m_changesPage || !m_changesPage->startedAt)
        return {};
    return QStringLiteral("Change recording started ") + achistory::time(*m_changesPage->startedAt) + QLatin1Char('.');
}

QString AssetControlHistoryPanelState::label() const
{
    return m_deviceLog ? QStringLiteral("device log") : QStringLiteral("change history");
}

QString AssetControlHistoryPanelState::refreshTip() const
{
    return QStringLiteral("Refresh ") + label();
}

// Keeps at most the first 120 characters.
void AssetControlHistoryPanelState::setWho(const QString& text)
{
    if (text == m_who)
        return;
    // Typing alone loads nothing; the search button or the submit does.
    m_who = text.left(120);
    emit filtersChanged();
}

// The author chip is there from the start, while the other two take their choices from the loaded
// page and disappear while a first page is being read. Their filter values stay in force
// meanwhile.
QVariantList AssetControlHistoryPanelState::chips() const
{
    QVariantList list{chipOf(authorChip, m_kindFilter, authorChoices)};
    if (m_changesPage && !m_changesPage->recordGroups.isEmpty())
        list.append(chipOf(recordChip, m_whatFilter, m_changesPage->recordGroups));
    if (m_changesPage && !m_changesPage->fieldChoices.isEmpty())
        list.append(chipOf(fieldChip, m_fieldFilter, m_changesPage->fieldChoices));
    return list;
}

QVariantList AssetControlHistoryPanelState::headings() const
{
    QVariantList list;
    for (int column = 0; column < m_table->columnCount(); ++column)
        list.append(QVariantMap{{QStringLiteral("text"), m_table->headingAt(column)},
                                {QStringLiteral("tip"), m_table->headingTipAt(column)}});
    return list;
}

QVariantList AssetControlHistoryPanelState::columnChoices() const
{
    QVariantList list;
    if (!m_devicePage)
        return list;
    for (const AssetControlDeviceLogColumn& column : m_devicePage->columns)
        list.append(QVariantMap{{QStringLiteral("key"), column.key},
                                {QStringLiteral("label"), column.label},
                                {QStringLiteral("shown"), m_visibleColumns && m_visibleColumns->contains(column.key)}});
    return list;
}

void AssetControlHistoryPanelState::chooseDates()
{
    if (m_blocked || !active())
        return;
    // A range picked after a refresh or another configuration no longer matches what is shown, so
    // the callback compares this number and ignores it.
    const quint64 generation = m_loadGeneration;
    AssetDateRangePicker::Options options;
    options.first = QDate(2000, 1, 1);
    options.last = QDate::currentDate();
    // Presets the picker only when both ends are known.
    if (hasDates()) {
        options.start = QDate::fromString(*m_dates.from(), Qt::ISODate);
        options.end = QDate::fromString(*m_dates.to(), Qt::ISODate);
    }
    options.helpText =
        m_deviceLog ? QStringLiteral("Choose up to 31 calendar days") : QStringLiteral("Choose change history dates");
    QPointer<AssetControlHistoryPanelState> self(this);
    m_picker->open(options, [self, generation](AssetDateRange range) {
        if (!self || !range || !self->current(generation))
            return;
        self->takeDates(AssetControlHistoryDates::day(range->first), AssetControlHistoryDates::day(range->second));
    });
}

void AssetControlHistoryPanelState::takeDates(const QString& from, const QString& to)
{
    if (m_blocked)
        return;
    // Built aside and checked first, so an exception leaves m_dates untouched. The message set on
    // failure also holds back further pages until the next load(), as loadMore() does not run
    // while an error is shown.
    std::optional<AssetControlHistoryDates> dates;
    try {
        dates = AssetControlHistoryDates(from, to);
        if (m_deviceLog)
            dates->validateDeviceRange();
    } catch (const AssetControlHistoryArgumentError& error) {
        // The range in force and what it loaded stay; the embedder is not told.
        m_errorText = error.message();
        emit stateChanged();
        return;
    }
    m_dates = *dates;
    emit stateChanged();
    load();
}

void AssetControlHistoryPanelState::clearDates()
{
    if (m_blocked || (!m_dates.from() && !m_dates.to()))
        return;
    m_dates = {};
    emit stateChanged();
    load();
}

void AssetControlHistoryPanelState::chooseFilter(const QString& chip, const QString& value)
{
    if (m_blocked)
        return;
    if (chip == authorChip)
        m_kindFilter = value;
    else if (chip == recordChip)
        m_whatFilter = value;
    else if (chip == fieldChip)
        m_fieldFilter = value;
    else
        return;
    emit filtersChanged();
    emit stateChanged();
    load();
}

// Works on the records already loaded, without a request. An empty selection is ignored and the
// previous one stays.
void AssetControlHistoryPanelState::applyColumns(const QStringList& keys)
{
    if (!m_devicePage || keys.isEmpty())
        return;
    m_visibleColumns = QSet<QString>(keys.cbegin(), keys.cend());
    showRows();
    emit stateChanged();
}

// The view has to report both opening and closing, as invalidate() asks for the chooser to be
// closed only while this flag is set.
void AssetControlHistoryPanelState::overlayOpened()
{
    m_overlayOpen = true;
}

void AssetControlHistoryPanelState::overlayClosed()
{
    m_overlayOpen = false;
}

// Follows the order of the page's columns, not the order in which they were chosen; keys the page
// does not have add nothing.
QList<AssetControlDeviceLogColumn> AssetControlHistoryPanelState::shownColumns() const
{
    QList<AssetControlDeviceLogColumn> shown;
    if (!m_devicePage || !m_visibleColumns)
        return shown;
    for (const AssetControlDeviceLogColumn& column : m_devicePage->columns)
        if (m_visibleColumns->contains(column.key))
            shown.append(column);
    return shown;
}

// Rebuilds both models from the members, so it must be called after any change to the entries, the
// device page or the visible columns. The list of the kind not shown is empty and clears its
// model.
void AssetControlHistoryPanelState::showRows()
{
    QList<AssetControlChangeItem> items;
    items.reserve(m_changes.size());
    for (const AssetControlChange& change : std::as_const(m_changes))
        items.append(AssetControlChangeItem::of(change));
    m_changeItems->setRows(items);
    if (m_devicePage)
        m_table->show(m_records, shownColumns());
    else
        m_table->clear();
}

} // namespace vantorel
