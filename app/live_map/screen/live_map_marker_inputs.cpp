#include "live_map/screen/live_map_marker_inputs.h"

#include "core/text_order.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace vantorel {

bool LiveMapMarkerInputs::clustered(const LiveMapAsset& asset)
{
    // An asset placed only by its Bluetooth tag is drawn by the tag markers, whose card and stem
    // would otherwise stand over its own marker or its cluster's count.
    return asset.hasPosition() && asset.hasMapPosition();
}

void LiveMapMarkerInputs::startUpdate()
{
    m_lastWritten = 0;
    m_lastSlots.clear();
    m_lastRebuilt = false;
    m_lastDrawnOnly = false;
    m_lastRestyled.clear();
    m_build.reset();
}

bool LiveMapMarkerInputs::takeRow(const QList<LiveMapAsset>& shown, qsizetype n)
{
    // Read only: the list drawn is shared with the screen's, and a write would copy it whole.
    const QList<LiveMapAsset>& drawn = m_shown;
    if (shown[n].isSameRecord(drawn[n]))
        return true;
    // Another asset in its place, or one that gained or lost its position (which changes the
    // drawing order), rebuilds the inputs, which writes every slot again anyway.
    if (!shown[n].isSameAsset(drawn[n]))
        return false;
    const qsizetype slot = m_slots[std::size_t(n)];
    const std::optional<QPointF> square = clustered(shown[n]) ? shown[n].mapSquare() : std::nullopt;
    if (square.has_value() != (slot >= 0))
        return false;
    if (square) {
        write(std::size_t(slot), shown[n], *square, &drawn[n]);
        m_lastSlots.push_back(std::size_t(slot));
    }
    return true;
}

bool LiveMapMarkerInputs::update(const QList<LiveMapAsset>& shown)
{
    startUpdate();
    if (shown.size() != m_shown.size()) {
        rebuild(shown);
        return true;
    }
    // One pass over the records, each read once while it is at hand: a record that is not the
    // one drawn is written in its slot at once.
    for (qsizetype n = 0; n < shown.size(); ++n) {
        if (!takeRow(shown, n)) {
            rebuild(shown);
            return true;
        }
    }
    m_shown = shown;
    return m_lastWritten > 0;
}

bool LiveMapMarkerInputs::update(const QList<LiveMapAsset>& shown, quint64 build,
                                 const std::optional<std::vector<qsizetype>>& changedRows)
{
    const bool follows = m_build && changedRows && shown.size() == m_shown.size();
    if (!follows) {
        const bool changed = update(shown);
        m_build = build;
        return changed;
    }
    startUpdate();
    for (const qsizetype n : *changedRows) {
        if (n < 0 || n >= shown.size() || !takeRow(shown, n)) {
            rebuild(shown);
            m_build = build;
            return true;
        }
    }
    m_shown = shown;
    m_build = build;
    return m_lastWritten > 0;
}

std::optional<bool> LiveMapMarkerInputs::updateDrawn(const QList<LiveMapAsset>& shown, quint64 build,
                                                     const std::optional<std::vector<qsizetype>>& changedRows,
                                                     FunctionRef<const AssetHotValues&(qsizetype)> drawnOf)
{
    if (!m_build || !changedRows || shown.size() != m_shown.size())
        return std::nullopt;
    startUpdate();
    for (const qsizetype n : *changedRows) {
        const AssetHotValues& drawn = drawnOf(n);
        const qsizetype slot = n >= 0 && std::size_t(n) < m_slots.size() ? m_slots[std::size_t(n)] : -2;
        if (slot == -2 || drawn.hasPosition() != (slot >= 0)) {
            // Written rows are read again from their records.
            m_build.reset();
            return std::nullopt;
        }
        if (slot < 0)
            continue;
        const std::size_t at = std::size_t(slot);
        m_assets->squares[at] = QPointF(drawn.squareX, drawn.squareY);
        if (writeStatus(at, drawn.status))
            m_lastRestyled.push_back(at);
        m_assets->headings[at] = drawn.heading;
        m_lastSlots.push_back(at);
        ++m_lastWritten;
    }
    // The rows' records as listed now: the list the screen builds into next is let go of.
    m_shown = shown;
    m_build = build;
    m_lastDrawnOnly = true;
    return m_lastWritten > 0;
}

bool LiveMapMarkerInputs::writeStatus(std::size_t slot, LiveMapStatus status)
{
    if (m_statuses[slot] == status)
        return false;
    m_statuses[slot] = status;
    m_assets->colourKeys[slot] = status.colourKey();
    m_assets->statusLabels[slot] = status.label();
    return true;
}

void LiveMapMarkerInputs::handTo(MapView& map, QSet<QString> pinnedIds, bool whole) const
{
    if (whole || m_lastRebuilt)
        map.shareMarkerAssets(m_assets, std::move(pinnedIds));
    else if (m_lastDrawnOnly)
        map.moveMarkerAssets(*m_assets, m_lastSlots, m_lastRestyled, std::move(pinnedIds));
    else
        map.updateMarkerAssets(*m_assets, m_lastSlots, std::move(pinnedIds));
}

void LiveMapMarkerInputs::rebuild(const QList<LiveMapAsset>& shown)
{
    m_lastSlots.clear();
    m_lastWritten = 0;
    m_lastRebuilt = true;
    m_shown = shown;
    m_slots.assign(std::size_t(shown.size()), -1);
    // Markers draw in the order of their ids: sorted by the ids' first units, held together,
    // and by the whole ids only where those tie.
    struct Placed
    {
        TextOrderPrefix idPrefix;
        qsizetype n;
    };
    std::vector<Placed> placed;
    placed.reserve(std::size_t(shown.size()));
    for (qsizetype n = 0; n < shown.size(); ++n)
        if (clustered(shown[n]))
            placed.push_back({textOrderPrefix(shown[n].assetId()), n});
    std::sort(placed.begin(), placed.end(), [&](const Placed& a, const Placed& b) {
        return a.idPrefix != b.idPrefix ? a.idPrefix < b.idPrefix : shown[a.n].assetId() < shown[b.n].assetId();
    });
    std::vector<qsizetype> positioned;
    positioned.reserve(placed.size());
    for (const Placed& p : placed)
        positioned.push_back(p.n);
    const std::size_t count = positioned.size();
    // The map shares the assets it was handed: a new set is written apart from them.
    if (m_assets.use_count() > 1)
        m_assets = std::make_shared<MarkerAssets>();
    m_assets->ids.assign(count, QString());
    m_assets->squares.assign(count, QPointF());
    m_assets->colourKeys.assign(count, QString());
    m_assets->labels.assign(count, QString());
    m_assets->headings.assign(count, 0);
    m_assets->statusLabels.assign(count, QString());
    m_statuses.assign(count, std::nullopt);
    for (std::size_t slot = 0; slot < count; ++slot) {
        const qsizetype n = positioned[slot];
        m_slots[std::size_t(n)] = qsizetype(slot);
        m_assets->ids[slot] = shown[n].assetId();
        write(slot, shown[n], *shown[n].mapSquare(), nullptr);
    }
}

void LiveMapMarkerInputs::write(std::size_t slot, const LiveMapAsset& asset, QPointF square,
                                const LiveMapAsset* drawn)
{
    m_assets->squares[slot] = square;
    // What the drawn record already wrote stays: a stream update moves the place and the
    // status, and seldom the status.
    writeStatus(slot, asset.status());
    if (!drawn || !asset.sharesMembersBesideLive(*drawn)) {
        const QString reference = asset.reference();
        m_assets->labels[slot] = reference.isEmpty() ? asset.name() : reference;
    }
    m_assets->headings[slot] = asset.heading().value_or(std::nan(""));
    ++m_lastWritten;
}

} // namespace vantorel
