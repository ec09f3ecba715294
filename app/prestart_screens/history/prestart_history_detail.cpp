/*
 * Backs two read-only views of a finished pre-start: one kept on this device and one fetched by
 * id. The first is built whole in its constructor from the queued submission's payload, and
 * afterwards only its notice state changes, through the outbound queue. The second starts from a
 * list entry, awaits the full record and lays it over that entry. Both turn the result into answer
 * cards through PrestartAnswersScreenState, and both report progress by signals around a busy flag
 * that keeps a second tap from starting the same work again.
 */
#include "prestart_screens/history/prestart_history_detail.h"

#include "navigation/route.h"
#include "prestart/queue/outbound_queue.h"
#include "prestart_screens/answers/prestart_answers_screen.h"
#include "prestart_screens/history/prestart_history_rows.h"

#include <QPointer>
#include <QVariantMap>

#include <exception>
#include <utility>

namespace vantorel {

namespace {

QVariantMap historyDetailRow(const QString& label, const QString& value)
{
    return {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
}

// A missing key and an explicit null both count as absent. Zero, false and an empty string count
// as present, so reported hours of 0 still get a row.
bool historyDetailHas(const Json& payload, const char* key)
{
    const Json* value = jsonMember(payload, key);
    return value && !value->is_null();
}

} // namespace

QString PrestartHistoryDetailScreen::noticeText()
{
    return QStringLiteral("This saved attempt cannot be uploaded again. Start a new pre-start using the asset\u2019s "
                          "current checks. Dismissing the notice keeps this record and its photos in history.");
}

// The body reads m_submission, never the `submission` parameter, which has already been moved
// from.
PrestartHistoryDetailScreen::PrestartHistoryDetailScreen(QueuedSubmission submission, std::optional<CachedAsset> asset,
                                                         OutboundQueue* queue, bool canStartNew, QString brand,
                                                         QObject* parent)
    : QObject(parent)
    , m_submission(std::move(submission))
    , m_queue(queue)
    , m_canStartNew(canStartNew)
    , m_dismissed(m_submission.rejectionAcknowledgedAt.has_value())
{
    using namespace prestart_history;
    m_title = deviceTitle(m_submission.assetId, asset ? &*asset : nullptr);
    const Json payload = decodePayload(m_submission.payloadJson);
    m_summaryRows.append(historyDetailRow(QStringLiteral("Completed"), whenText(m_submission.completedAt)));
    m_summaryRows.append(historyDetailRow(QStringLiteral("Outcome"), outcomeDetailLabel(payloadOutcome(payload))));
    m_summaryRows.append(historyDetailRow(QStringLiteral("Upload"), uploadState(m_submission, brand)));
    if (historyDetailHas(payload, "reported_asset_hours"))
        m_summaryRows.append(historyDetailRow(QStringLiteral("Hours"),
                                              prestart_answers::valueText(jsonMember(payload, "reported_asset_hours"))));
    if (historyDetailHas(payload, "reported_asset_kms"))
        m_summaryRows.append(historyDetailRow(QStringLiteral("Kilometres"),
                                              prestart_answers::valueText(jsonMember(payload, "reported_asset_kms"))));
    // Only the presence of an observer or a signature is shown; the id and the signature data
    // themselves stay off the page.
    if (historyDetailHas(payload, "observer_id"))
        m_summaryRows.append(historyDetailRow(QStringLiteral("Observer"), QStringLiteral("Recorded")));
    if (historyDetailHas(payload, "signature"))
        m_summaryRows.append(historyDetailRow(QStringLiteral("Signature"), QStringLiteral("Captured")));

    // The answers page's own cards, without a reader: photos of this device's rows stay out.
    const Json* answers = jsonMember(payload, "answers");
    // A payload without an answers array gets an empty one, so the cards are built from a
    // well-formed record either way.
    Json record = Json::object();
    record["answers"] = answers && answers->is_array() ? *answers : Json::array();
    PrestartAnswersScreenState cards;
    cards.setRecord(std::move(record));
    m_answers = cards.answers();
}

void PrestartHistoryDetailScreen::setRoute(Route* route)
{
    m_route = route;
}

// Nothing here suspends, so the whole dismissal has run by the time the caller gets its task. A
// call that finds no queue, a submission that was not refused, or a notice already dismissed ends
// without a signal.
QCoro::Task<> PrestartHistoryDetailScreen::dismissNotice()
{
    if (m_dismissing || m_dismissed || !refused() || !m_queue)
        co_return;
    m_dismissing = true;
    m_message.clear();
    emit noticeChanged();
    bool done = false;
    try {
        m_queue->acknowledgeRejection(m_submission.clientUuid);
        done = true;
    } catch (const std::exception&) {
        // The notice stays up when the queue throws, and since m_dismissing is cleared below, the
        // same button can try again.
        done = false;
    }
    if (done)
        m_dismissed = true;
    else
        m_message = QStringLiteral("Could not dismiss this notice. Try again.");
    m_dismissing = false;
    emit noticeChanged();
}

void PrestartHistoryDetailScreen::dismissNoticeNow()
{
    auto run = dismissNotice();
    Q_UNUSED(run)
}

void PrestartHistoryDetailScreen::startNew()
{
    if (!m_canStartNew || m_dismissing || !m_route)
        return;
    // The asset id travels back as the route's result; starting the new pre-start is left to
    // whoever awaits the route.
    m_route->pop(QVariant::fromValue(m_submission.assetId));
}

PrestartServerDetailLoader::PrestartServerDetailLoader(Json summary, LoadDetail loadDetail,
                                                       PrestartMediaReader* reader, QObject* parent)
    : QObject(parent)
    , m_summary(std::move(summary))
    , m_loadDetail(std::move(loadDetail))
    , m_reader(reader)
{
}

// An earlier successful load suppresses this text: once m_answers exists, a failed reload leaves
// the old answers on screen instead of an error.
QString PrestartServerDetailLoader::failure() const
{
    if (m_loading || m_answers)
        return {};
    return QStringLiteral("Could not load this pre-start. Connect and try again.");
}

QCoro::Task<> PrestartServerDetailLoader::load()
{
    // The loader can be destroyed while the read is awaited, so no member may be touched after the
    // wait until this pointer has been checked.
    QPointer<PrestartServerDetailLoader> self(this);
    m_loading = true;
    emit changed();
    const std::optional<qint64> id = prestart_history::entryId(jsonMember(m_summary, "id"));
    std::optional<Json> detail;
    if (id && m_loadDetail) {
        // A copy in this frame: the loader may go while the read runs.
        LoadDetail loadDetail = m_loadDetail;
        try {
            auto reading = loadDetail(*id);
            detail = co_await reading;
        } catch (const std::exception&) {
            // A read that throws ends like one without a result: the record is left alone and
            // failure() decides what shows.
            detail.reset();
        }
        if (!self)
            co_return;
    }
    if (detail && detail->is_object()) {
        // The list entry with every key of the detail laid over it.
        Json record = m_summary.is_object() ? m_summary : Json::object();
        // The merge is shallow and the detail wins. A summary {"id": 7, "a": 1} with a detail
        // {"a": 2, "b": 3} gives {"id": 7, "a": 2, "b": 3}; nested objects are replaced whole.
        for (auto it = detail->begin(); it != detail->end(); ++it)
            record[it.key()] = it.value();
        // Made once and reused by later loads, so a view already holding the object sees the new
        // record in place.
        if (!m_answers) {
            m_answers = new PrestartAnswersScreenState(this);
            m_answers->setMediaReader(m_reader.data());
            m_answers->setPushed(true);
        }
        m_answers->setRecord(std::move(record));
    }
    m_loading = false;
    emit changed();
}

// The loading check lives here and not in load(), so direct callers of load() must avoid
// overlapping reads themselves.
void PrestartServerDetailLoader::retry()
{
    if (m_loading)
        return;
    auto run = load();
    Q_UNUSED(run)
}

} // namespace vantorel
