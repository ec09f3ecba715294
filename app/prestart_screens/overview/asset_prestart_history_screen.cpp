/*
 * Loads one asset's pre-start history page by page, checks each page before showing it, and opens
 * a chosen entry's record on its own route. A page goes from the reader through loadNow() to
 * appendPage(), which adds entries and tiles only once the whole page has passed; showTiles() then
 * hands the tiles to the list model. Both screens number their runs, and a run gives up after its
 * wait if the screen is gone or a later run has started. A failure is kept as an exception pointer
 * and becomes a sentence when the view asks for it.
 */
#include "prestart_screens/overview/asset_prestart_history_screen.h"

#include "core/debug_log.h"
#include "navigation/route.h"
#include "navigation/route_stack.h"
#include "prestart/api/online_prestart_models.h"
#include "prestart_screens/answers/prestart_answers_screen.h"

#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QUrl>

#include <stdexcept>

namespace vantorel {

namespace {

const QString historyScreenDetailSource =
    QStringLiteral("qrc:/Vantorel/PrestartOverview/AssetPrestartHistoryDetailPage.qml");
const QString historyScreenRed = QStringLiteral("#C0392B");
const QString historyScreenAmber = QStringLiteral("#B9770E");
const QString historyScreenGreen = QStringLiteral("#1E8449");

// A page or record that breaks the list's rules: shown as the general sentence.
class AssetHistoryPageRefused : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Strict on purpose of type: only a JSON true counts, so a missing member, the number 1 or the
// text "true" all read as false.
bool historyScreenTrue(const Json& object, const char* key)
{
    const Json* member = jsonMember(object, key);
    return member && member->is_boolean() && member->get<bool>();
}

QString historyScreenText(const Json& object, const char* key)
{
    const Json* member = jsonMember(object, key);
    return member ? jsonString(*member).value_or(QString()) : QString();
}

// None when the member is missing or not readable as an integer. Compared with a plain id, none is
// unequal, so the callers' checks refuse such an entry without a separate test.
std::optional<qint64> historyScreenId(const Json& object, const char* key)
{
    const Json* member = jsonMember(object, key);
    return member ? jsonInt64(*member) : std::nullopt;
}

// A refused sign-in empties the list: what it showed belonged to someone who is gone.
bool historyScreenSignInRefused(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const OnlinePrestartException& error) {
        // Either sign is enough: a 401 or 403 status, or one of the codes below whatever the
        // status.
        if (const std::optional<int> status = error.status(); status && (*status == 401 || *status == 403))
            return true;
        const std::optional<QString> code = error.code();
        return code
            && (*code == u"account_changed" || *code == u"web_session" || *code == u"pin_required"
                || *code == u"screen_locked");
    } catch (...) {
        return false;
    }
}

} // namespace

// An exception pointer can only be told apart by rethrowing it. Offline is tested before detail(),
// so a lost connection gets its own sentence; anything that is not an OnlinePrestartException, a
// refused page included, gets the general one.
QString assetHistoryFailureSentence(const std::exception_ptr& failure)
{
    if (!failure)
        return {};
    try {
        std::rethrow_exception(failure);
    } catch (const OnlinePrestartException& error) {
        if (error.offline())
            return QStringLiteral("Pre-start history unavailable offline. Connect and try again.");
        return error.detail();
    } catch (...) {
        return QStringLiteral("Could not load pre-start history. Please try again.");
    }
}

// The keys must match those tile() writes: a key missing from the map gives 0, false or an empty
// value here, not an error.
AssetHistoryTileRow AssetHistoryTileRow::of(const QVariantMap& tile)
{
    AssetHistoryTileRow row;
    row.id = tile.value(QStringLiteral("id")).toLongLong();
    row.label = tile.value(QStringLiteral("label")).toString();
    row.colour = tile.value(QStringLiteral("colour")).toString();
    row.warning = tile.value(QStringLiteral("warning")).toBool();
    row.operatorName = tile.value(QStringLiteral("operatorName")).toString();
    row.summary = tile.value(QStringLiteral("summary")).toString();
    row.notes = tile.value(QStringLiteral("notes")).toStringList();
    return row;
}

AssetPrestartHistoryScreen::AssetPrestartHistoryScreen(qint64 assetId, QString title,
                                                       AssetPrestartHistoryReaders readers,
                                                       PrestartScreenServices services, QObject* parent)
    : QObject(parent)
    , m_assetId(assetId)
    , m_title(std::move(title))
    , m_readers(std::move(readers))
    , m_services(std::move(services))
    , m_rows(new AssetHistoryTileModel(this))
{ }

AssetPrestartHistoryScreen::~AssetPrestartHistoryScreen()
{
    // A QPointer to this screen turns null only in the QObject destructor, which runs after this
    // one, so the flag marks the screen as closed from here on.
    m_closed = true;
}

QString AssetPrestartHistoryScreen::errorText() const
{
    return assetHistoryFailureSentence(m_error);
}

Route* AssetPrestartHistoryScreen::route() const
{
    return m_route.data();
}

void AssetPrestartHistoryScreen::setRoute(Route* route)
{
    if (m_route == route)
        return;
    m_route = route;
    emit routeChanged();
}

void AssetPrestartHistoryScreen::load()
{
    // The task is dropped: a QCoro task runs at once up to its first wait and carries on without
    // its handle, so the loading state is already set when this returns.
    loadNow(false);
}

void AssetPrestartHistoryScreen::loadMore()
{
    // One page at a time, and only while a next page is known.
    if (!showLoadMore())
        return;
    loadNow(true);
}

void AssetPrestartHistoryScreen::update(qint64 assetId, AssetPrestartHistoryReaders readers)
{
    // The new asset id goes in before load(), because appendPage() compares each entry with the
    // current id. A reply still awaited for the earlier asset is dropped, since load() starts a
    // newer run.
    m_assetId = assetId;
    m_readers = std::move(readers);
    load();
}

QCoro::Task<> AssetPrestartHistoryScreen::loadNow(bool more)
{
    QPointer<AssetPrestartHistoryScreen> self(this);
    // If a refresh starts run 5 while run 4 waits, the reply to run 4 finds 4 != 5 and leaves
    // everything alone, including m_loading, which by then belongs to run 5.
    const int generation = ++m_generation;
    // Copied before the reset below, and passed on to appendPage() so that a page naming itself as
    // the next one can be recognised.
    const std::optional<QString> cursor = more ? m_nextCursor : std::nullopt;
    m_loading = true;
    m_error = nullptr;
    if (!more) {
        m_entries.clear();
        m_tiles.clear();
        m_nextCursor.reset();
        m_receivedCursors.clear();
    }
    // Shown before the wait: a first-page load empties the list at once, while a further page
    // leaves the tiles in place.
    showTiles();
    emit changed();
    try {
        // Thrown inside the try, so a missing reader ends the loading state and shows a sentence
        // like any other failure.
        if (!m_readers.loadPage)
            throw AssetHistoryPageRefused("no page reader");
        auto read = m_readers.loadPage(cursor, pageSize);
        const Json page = co_await read;
        if (!self || self->m_closed || generation != self->m_generation)
            co_return;
        self->appendPage(page, cursor);
    } catch (...) {
        if (!self || self->m_closed || generation != self->m_generation)
            co_return;
        self->m_loading = false;
        self->m_error = std::current_exception();
        // With the cursor gone the list can't continue from here; the next load starts again from
        // the first page. Tiles already shown stay, unless the sign-in was refused.
        self->m_nextCursor.reset();
        if (historyScreenSignInRefused(self->m_error)) {
            self->m_entries.clear();
            self->m_tiles.clear();
        }
        vnLog(logtag::prestart, QStringLiteral("an asset history page could not be read"));
    }
    if (self) {
        self->showTiles();
        emit self->changed();
    }
}

void AssetPrestartHistoryScreen::showTiles()
{
    // The whole list is rebuilt each time. Rows are keyed by entry id, which relies on
    // appendPage() refusing repeated ids.
    QList<AssetHistoryTileRow> rows;
    rows.reserve(m_tiles.size());
    for (const QVariant& tile : std::as_const(m_tiles))
        rows.append(AssetHistoryTileRow::of(tile.toMap()));
    m_rows->setRows(rows);
}

void AssetPrestartHistoryScreen::appendPage(const Json& page, const std::optional<QString>& sent)
{
    // Everything up to the last loop only checks, apart from noting the cursor; a throw there
    // leaves the entries and tiles as they were.
    const Json* results = page.is_object() ? jsonMember(page, "results") : nullptr;
    if (!results || !results->is_array())
        throw AssetHistoryPageRefused("Missing history.");
    QSet<qint64> seen;
    for (const Json& entry : m_entries)
        seen.insert(historyScreenId(entry, "id").value_or(0));
    std::vector<Json> accepted;
    for (const Json& result : *results) {
        const std::optional<qint64> id = result.is_object() ? historyScreenId(result, "id") : std::nullopt;
        const std::optional<qint64> assetId = result.is_object() ? historyScreenId(result, "asset_id") : std::nullopt;
        // One entry without an id, or of another asset, refuses the whole page.
        if (!id || assetId != m_assetId)
            throw AssetHistoryPageRefused("Unexpected asset history.");
        accepted.push_back(result);
    }
    for (const Json& result : accepted) {
        const qint64 id = *historyScreenId(result, "id");
        // Covers repeats within the page as well as against earlier pages: with 41 and 42 shown, a
        // page of 42 and 43 is refused whole and 43 is not added.
        if (seen.contains(id))
            throw AssetHistoryPageRefused("Repeated pre-start history.");
        seen.insert(id);
    }
    std::optional<QString> next;
    // A missing or null cursor means this was the last page. Any other must be non-empty text not
    // received since the last first-page load; otherwise cursors going A, B, A would let "Load
    // more" go round for ever.
    if (const Json* cursor = jsonMember(page, "next_cursor"); cursor && !cursor->is_null()) {
        next = jsonString(*cursor);
        if (!next || next->isEmpty() || (sent && *next == *sent) || m_receivedCursors.contains(*next))
            throw AssetHistoryPageRefused("Repeated pre-start history page.");
        m_receivedCursors.insert(*next);
    }
    for (Json& result : accepted) {
        // The tile is built before the entry is moved from. Both lists grow together, so one index
        // means the same entry in each.
        m_tiles.append(tile(result));
        m_entries.push_back(std::move(result));
    }
    m_nextCursor = next;
    m_loading = false;
}

void AssetPrestartHistoryScreen::openEntry(int index)
{
    if (index < 0 || index >= static_cast<int>(m_entries.size()))
        return;
    // The detail page goes on the navigator that holds this list; without a route on one, the tap
    // does nothing.
    RouteStack* stack = m_route ? m_route->stack() : nullptr;
    if (!stack)
        return;
    const qint64 id = historyScreenId(m_entries.at(static_cast<size_t>(index)), "id").value_or(0);
    auto* detail = new AssetPrestartHistoryDetailScreen(m_assetId, id, m_readers, m_services);
    auto* page = new Route(Route::Kind::Page, QString(), QUrl(historyScreenDetailSource),
                           {{QStringLiteral("screen"), QVariant::fromValue<QObject*>(detail)}});
    // The route becomes the detail's parent, so the detail is deleted with its page. It holds its
    // own copy of the readers and doesn't depend on this list for them.
    detail->setParent(page);
    detail->load();
    stack->push(page);
}

QVariantMap AssetPrestartHistoryScreen::tile(const Json& entry)
{
    // Kept apart from the label because a failed outcome outranks reported issues: an entry with
    // both reads "Failed" in red and still carries the warning.
    const bool issues = historyScreenTrue(entry, "has_reported_issues");
    QString label = QStringLiteral("Passed");
    QString colour = historyScreenGreen;
    if (historyScreenText(entry, "outcome") == u"failed") {
        label = QStringLiteral("Failed");
        colour = historyScreenRed;
    } else if (issues) {
        label = QStringLiteral("Issues reported");
        colour = historyScreenAmber;
    }
    const QString name = historyScreenText(entry, "operator_name");
    QStringList notes;
    if (historyScreenTrue(entry, "is_on_hire_checklist"))
        notes.append(QStringLiteral("On-hire checklist"));
    if (historyScreenText(entry, "operator_source") == u"guest")
        notes.append(QStringLiteral("Signed in as a guest"));
    if (historyScreenTrue(entry, "in_use"))
        notes.append(QStringLiteral("Still in use"));
    return {{QStringLiteral("id"), historyScreenId(entry, "id").value_or(0)},
            {QStringLiteral("label"), label},
            {QStringLiteral("colour"), colour},
            {QStringLiteral("warning"), issues},
            {QStringLiteral("operatorName"), name.isEmpty() ? QStringLiteral("Unknown operator") : name},
            {QStringLiteral("summary"), label + QStringLiteral(" · ") + when(historyScreenText(entry, "start_datetime"))},
            {QStringLiteral("notes"), notes}};
}

QString AssetPrestartHistoryScreen::when(const QString& text)
{
    // A time with an offset is converted to local time, so 07:04 UTC shows as 17:04 at UTC+10; one
    // without an offset is taken as local already.
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (text.isEmpty() || !parsed.isValid())
        return {};
    return parsed.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

// The media reader is built from the m_readers member, as the parameter has been moved from by
// then. Members are initialised in the order they are declared, so m_readers must stay declared
// before m_media.
AssetPrestartHistoryDetailScreen::AssetPrestartHistoryDetailScreen(qint64 assetId, qint64 prestartId,
                                                                   AssetPrestartHistoryReaders readers,
                                                                   PrestartScreenServices services, QObject* parent)
    : QObject(parent)
    , m_assetId(assetId)
    , m_prestartId(prestartId)
    , m_readers(std::move(readers))
    , m_services(std::move(services))
    , m_media(new PrestartMediaReader(m_readers.loadMedia, this))
    , m_answers(new PrestartAnswersScreenState(this))
{
    m_answers->setMediaReader(m_media);
    // The record shows on this page's route: its back closes the page.
    m_answers->setPushed(true);
}

AssetPrestartHistoryDetailScreen::~AssetPrestartHistoryDetailScreen()
{
    m_closed = true;
}

QString AssetPrestartHistoryDetailScreen::errorText() const
{
    return assetHistoryFailureSentence(m_error);
}

QVariantMap AssetPrestartHistoryDetailScreen::record() const
{
    return m_record ? jsonToVariant(*m_record).toMap() : QVariantMap();
}

QString AssetPrestartHistoryDetailScreen::recordJson() const
{
    return m_record ? QString::fromUtf8(encodeJson(*m_record)) : QString();
}

void AssetPrestartHistoryDetailScreen::load()
{
    loadNow();
}

void AssetPrestartHistoryDetailScreen::update(qint64 assetId, qint64 prestartId, AssetPrestartHistoryReaders readers)
{
    m_assetId = assetId;
    m_prestartId = prestartId;
    m_readers = std::move(readers);
    PrestartMediaReader* previous = m_media;
    // The media reader was built from the earlier loadMedia, so new readers need a new one. The
    // answers object itself stays, as the view reads it through a constant property.
    m_media = new PrestartMediaReader(m_readers.loadMedia, this);
    m_answers->setMediaReader(m_media);
    // The view may still hold the earlier reader until it redraws.
    previous->deleteLater();
    load();
}

QCoro::Task<> AssetPrestartHistoryDetailScreen::loadNow()
{
    QPointer<AssetPrestartHistoryDetailScreen> self(this);
    const int generation = ++m_generation;
    m_loading = true;
    m_error = nullptr;
    m_record.reset();
    emit changed();
    try {
        if (!m_readers.loadDetail)
            throw AssetHistoryPageRefused("no detail reader");
        auto read = m_readers.loadDetail(m_prestartId);
        Json record = co_await read;
        if (!self || self->m_closed || generation != self->m_generation)
            co_return;
        // The reply must be the very entry asked for, under the same asset; otherwise nothing of
        // it is shown.
        if (!record.is_object() || historyScreenId(record, "id") != self->m_prestartId
            || historyScreenId(record, "asset_id") != self->m_assetId)
            throw AssetHistoryPageRefused("Unexpected pre-start.");
        // The answers take the record before the next line moves it away.
        self->m_answers->setRecord(record);
        self->m_record = std::move(record);
        self->m_loading = false;
    } catch (...) {
        if (!self || self->m_closed || generation != self->m_generation)
            co_return;
        self->m_error = std::current_exception();
        self->m_loading = false;
        vnLog(logtag::prestart, QStringLiteral("an asset history entry could not be read"));
    }
    // Reached after a success or a failure of the current run; a superseded run has already
    // returned without a signal.
    if (self)
        emit self->changed();
}

} // namespace vantorel
