/*
 * Takes a comparison from the request to its closing, one at a time: compare() asks the host for
 * candidates if it can supply them, openPicker() shows the choice, and picked() turns it into the
 * comparison screen. The load generation read at the start travels through each step. It is
 * compared again after every wait, so an answer meant for an earlier history opens nothing. Each
 * step that changes what is open emits changed().
 */
#include "live_map/history/history_compare_flow.h"

#include "live_map/history/asset_history_screen.h"
#include "live_map/history/history_screen_replay.h"
#include "live_map/history_replay/history_replay_controller.h"

namespace vantorel {

HistoryCompareFlow::HistoryCompareFlow(QObject* parent)
    : HistoryLinkedState(parent)
{ }

HistoryCompareFlow::~HistoryCompareFlow()
{
    if (m_comparison)
        m_comparison->dispose();
}

bool HistoryCompareFlow::enabled() const
{
    AssetHistoryScreenState* s = screen();
    return s && s->history() && !s->history()->records().isEmpty();
}

void HistoryCompareFlow::compare()
{
    AssetHistoryScreenState* s = screen();
    // m_gathering covers the stretch where the host is asked and no picker exists yet, so a second
    // request cannot start another round.
    if (!s || !s->mounted() || !s->history() || m_picker || m_comparison || m_gathering)
        return;
    if (HistoryScreenReplay* r = replay(); r && r->controller())
        r->controller()->pause();
    if (!s->screen().comparisonCandidates) {
        openPicker({}, s->loadGeneration());
        return;
    }
    // Raised before the call: a QCoro task runs at once and may finish, lowering the flag, before
    // it returns. Set afterwards, the flag could stay up and block every later compare().
    m_gathering = true;
    emit changed();
    auto gathering = gatherCandidates(s->loadGeneration());
    // Dropping the task does not cancel it; the coroutine runs on by itself and guards against
    // this object's end.
    Q_UNUSED(gathering)
}

QCoro::Task<> HistoryCompareFlow::gatherCandidates(quint64 loadGeneration)
{
    QPointer<HistoryCompareFlow> self(this);
    // A copy: the screen, and its description, may go while the host answers.
    const auto candidates = screen()->screen().comparisonCandidates;
    std::optional<HistoryComparisonCandidates> found;
    auto asking = candidates();
    found = co_await asking;
    // No member may be touched before this check, as the flow can be destroyed during the wait.
    if (!self)
        co_return;
    m_gathering = false;
    AssetHistoryScreenState* s = screen();
    if (found && s && s->mounted() && s->history() && s->loadGeneration() == loadGeneration)
        openPicker(std::move(*found), loadGeneration);
    else
        emit changed();
}

void HistoryCompareFlow::openPicker(HistoryComparisonCandidates candidates, quint64 loadGeneration)
{
    // Not checked for null: both callers have just made sure of the screen and its history.
    AssetHistoryScreenState* s = screen();
    const AssetHistoryWindow window = s->window();
    m_picker = std::make_unique<HistoryComparisonPickerState>(
        LiveMapAsset::fromJson(s->screen().assetId, s->screen().assetData), historyTime(window.start()),
        historyTime(window.end()), historyTime(s->now()), std::move(candidates.assets), std::move(candidates.note),
        s->zone());
    connect(m_picker.get(), &HistoryComparisonPickerState::finished, this,
            [this, loadGeneration](bool compared) { picked(compared, loadGeneration); });
    emit changed();
}

void HistoryCompareFlow::picked(bool compared, quint64 loadGeneration)
{
    // A second finished() finds the picker already released and does nothing.
    if (!m_picker)
        return;
    // The picker emits from inside its own call: it goes once that call is over.
    HistoryComparisonPickerState* picker = m_picker.release();
    // Deletion waits for the event loop, so result() can still be read below, while picker() is
    // already null for anyone reacting to changed().
    picker->deleteLater();
    AssetHistoryScreenState* s = screen();
    if (compared && picker->result() && s && s->mounted() && s->history() && s->loadGeneration() == loadGeneration
        && s->screen().api && s->clock()) {
        const AssetHistoryWindow window = s->window();
        HistoryComparisonInputs inputs(LiveMapAsset::fromJson(s->screen().assetId, s->screen().assetData),
                                       *picker->result());
        inputs.api = s->screen().api;
        inputs.windowStart = historyTime(window.start());
        inputs.windowEnd = historyTime(window.end());
        // The comparison gets its own copy, which stays when the screen loads another history.
        inputs.history = std::make_shared<const AssetHistory>(*s->history());
        // The comparison may report an expired login after the screen is gone, hence the guarded
        // pointer.
        QPointer<AssetHistoryScreenState> owner(s);
        inputs.onAuthExpired = [owner] {
            if (owner)
                owner->reportAuthExpired();
        };
        m_comparison =
            std::make_unique<HistoryComparisonScreenState>(std::move(inputs), *s->clock(), s->lifecycle(), s->zone());
        // Sets the starting state; linkedChanged() follows later changes.
        m_comparison->setTickerEnabled(s->active());
    }
    emit changed();
}

void HistoryCompareFlow::linkedChanged()
{
    if (!m_comparison)
        return;
    AssetHistoryScreenState* s = screen();
    // Without a screen the ticker stops too.
    m_comparison->setTickerEnabled(s && s->active());
}

void HistoryCompareFlow::closeComparison()
{
    if (!m_comparison)
        return;
    // Disposed first, then released and deleted later, because the request may come from the
    // comparison's own view. comparison() is already null when changed() is emitted.
    m_comparison->dispose();
    m_comparison.release()->deleteLater();
    emit changed();
}

} // namespace vantorel
