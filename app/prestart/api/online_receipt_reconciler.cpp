#include "prestart/api/online_receipt_reconciler.h"

#include "core/debug_log.h"
#include "prestart/api/online_checklists.h"
#include "prestart/api/online_prestart_api.h"
#include "prestart/queue/outbound_queue.h"

namespace vantorel {

const QString OnlineReceiptReconciler::neverReceivedSentence = QStringLiteral(
    "This pre-start never reached Vantorel, so the machine wasn't released. Do another when you need it.");

namespace {

// The operator identity the pre-start was sent with, or none when its body holds no object.
std::optional<Json> reconcilerIdentityOf(const QueuedSubmission& row)
{
    const std::optional<OrderedJson> payload = OutboundQueue::readPayload(row);
    if (!payload)
        return std::nullopt;
    const auto identity = payload->find("identity");
    if (identity == payload->end() || !identity->is_object())
        return std::nullopt;
    return Json::parse(identity->dump());
}

} // namespace

OnlineReceiptReconciler::OnlineReceiptReconciler(OnlinePrestartApi& api, OutboundQueue& queue, Clock& clock)
    : m_api(api)
    , m_queue(queue)
    , m_clock(clock)
{ }

QCoro::Task<ReceiptReconciliation> OnlineReceiptReconciler::run()
{
    const QDateTime runTime = m_clock.now();
    std::vector<QueuedSubmission> rows = m_queue.unconfirmedOnlineSubmissions();
    if (rows.size() > size_t(lookupsPerRun))
        rows.resize(lookupsPerRun);
    ReceiptReconciliation out;
    for (const QueuedSubmission& row : rows) {
        // The app is ending: what is left waits for its next start.
        if (m_api.isClosed())
            break;
        if (OnlineChecklists::contains(row.clientUuid)) {
            ++out.left;
            continue;
        }
        // A body without an identity cannot be asked about; the rows behind it still can.
        const std::optional<Json> identity = reconcilerIdentityOf(row);
        if (!identity) {
            ++out.left;
            continue;
        }
        try {
            auto lookup = m_api.lookup(row.clientUuid, *identity);
            const OnlinePrestartSubmission receipt = co_await lookup;
            // A screen that opened the pre-start meanwhile records the answer itself.
            if (OnlineChecklists::contains(row.clientUuid)) {
                ++out.left;
                continue;
            }
            if (receipt.state.assetId != row.assetId || receipt.clientUuid != row.clientUuid) {
                ++out.left;
                continue;
            }
            storeOnlineReceipt(m_queue, receipt);
            ++out.recorded;
        } catch (const OnlinePrestartException& failure) {
            if (failure.status() == 404) {
                if (row.createdAt.msecsTo(runTime) >= neverReceivedAfterSeconds * 1000) {
                    m_queue.markOnlineRejected(row.clientUuid, neverReceivedSentence);
                    ++out.neverReceived;
                } else {
                    ++out.left;
                }
                continue;
            }
            if (failure.offline()) {
                out.stoppedOffline = true;
                co_return out;
            }
            // Refused for this row alone (another status, an identity the platform will not
            // take): the others are still worth asking about.
            vnLog(logtag::sync, QStringLiteral("receipt look-up refused: ") + failure.detail());
            ++out.left;
        }
    }
    co_return out;
}

} // namespace vantorel
