#include "live_map/history/history_compare_flow.h"

#include "live_map/history/asset_history_screen.h"
#include "live_map/history_replay/history_replay_controller.h"
#include "live_map/history_replay/history_screen_replay.h"

namespace vantorel {

HistoryCompareFlow::HistoryCompareFlow(QObject* parent)
    : QObject(parent)
{ }

HistoryCompareFlow::~HistoryCompareFlow()
{
    disconnect(m_screenConnection);
    if (m_comparison)
        m_comparison->dispose();
}

void HistoryCompareFlow::setLink(HistoryReplayLink* link)
{
    if (m_link == link)
        return;
    if (m_link)
        disconnect(m_link, nullptr, this, nullptr);
    m_link = link;
    const auto follow = [this] {
        disconnect(m_screenConnection);
        if (AssetHistoryScreenState* s = screen())
            m_screenConnection = connect(s, &AssetHistoryScreenState::changed, this, &HistoryCompareFlow::changed);
    };
    if (link)
        connect(link, &HistoryReplayLink::linksChanged, this, [this, follow] {
            follow();
            emit changed();
        });
    follow();
    emit changed();
}

AssetHistoryScreenState* HistoryCompareFlow::screen() const
{
    return m_link ? m_link->screen() : nullptr;
}

bool HistoryCompareFlow::enabled() const
{
    AssetHistoryScreenState* s = screen();
    return s && s->history() && !s->history()->records().isEmpty();
}

void HistoryCompareFlow::compare()
{
    AssetHistoryScreenState* s = screen();
    if (!s || !s->mounted() || !s->history() || m_picker || m_comparison)
        return;
    if (HistoryScreenReplay* r = m_link->replay(); r && r->controller())
        r->controller()->pause();
    const AssetHistoryWindow window = s->window();
    // The screen knows only its own asset: the picker offers other windows of it.
    m_picker = std::make_unique<HistoryComparisonPickerState>(
        LiveMapAsset::fromJson(s->screen().assetId, s->screen().assetData), historyTime(window.start()),
        historyTime(window.end()), historyTime(s->now()), QList<LiveMapAsset>{}, std::nullopt, s->zone());
    const quint64 generation = s->loadGeneration();
    connect(m_picker.get(), &HistoryComparisonPickerState::finished, this,
            [this, generation](bool compared) { picked(compared, generation); });
    emit changed();
}

void HistoryCompareFlow::picked(bool compared, quint64 loadGeneration)
{
    std::optional<HistoryComparisonSelection> selection = m_picker ? m_picker->result() : std::nullopt;
    // The picker emits from inside its own call: it goes once that call is over.
    if (m_picker)
        m_picker.release()->deleteLater();
    AssetHistoryScreenState* s = screen();
    if (compared && selection && s && s->mounted() && s->history() && s->loadGeneration() == loadGeneration
        && s->screen().api && s->clock()) {
        const AssetHistoryWindow window = s->window();
        HistoryComparisonInputs inputs(LiveMapAsset::fromJson(s->screen().assetId, s->screen().assetData),
                                       std::move(*selection));
        inputs.api = s->screen().api;
        inputs.windowStart = historyTime(window.start());
        inputs.windowEnd = historyTime(window.end());
        inputs.history = std::make_shared<const AssetHistory>(*s->history());
        QPointer<AssetHistoryScreenState> owner(s);
        inputs.onAuthExpired = [owner] {
            if (owner)
                owner->reportAuthExpired();
        };
        m_comparison = std::make_unique<HistoryComparisonScreenState>(std::move(inputs), *s->clock(), nullptr, s->zone());
    }
    emit changed();
}

void HistoryCompareFlow::closeComparison()
{
    if (!m_comparison)
        return;
    m_comparison->dispose();
    m_comparison.release()->deleteLater();
    emit changed();
}

} // namespace vantorel
