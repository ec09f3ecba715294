#include "live_map/screen/live_map_marker_inputs.h"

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

void LiveMapMarkerInputs::handTo(MapView& map, QSet<QString> pinnedIds, bool whole) const
{
    if (whole || m_lastRebuilt)
        map.setMarkerAssets(m_assets, std::move(pinnedIds));
    else
        map.updateMarkerAssets(m_assets, m_lastSlots, std::move(pinnedIds));
}

void LiveMapMarkerInputs::rebuild(const QList<LiveMapAsset>& shown)
{
    m_lastSlots.clear();
    m_lastWritten = 0;
    m_lastRebuilt = true;
    m_shown = shown;
    m_slots.assign(std::size_t(shown.size()), -1);
    std::vector<qsizetype> positioned;
    positioned.reserve(std::size_t(shown.size()));
    for (qsizetype n = 0; n < shown.size(); ++n)
        if (clustered(shown[n]))
            positioned.push_back(n);
    // Markers draw in the order of their ids.
    std::sort(positioned.begin(), positioned.end(),
              [&](qsizetype a, qsizetype b) { return shown[a].assetId() < shown[b].assetId(); });
    const std::size_t count = positioned.size();
    m_assets.ids.assign(count, QString());
    m_assets.squares.assign(count, QPointF());
    m_assets.colourKeys.assign(count, QString());
    m_assets.labels.assign(count, QString());
    m_assets.headings.assign(count, 0);
    m_assets.statusLabels.assign(count, QString());
    for (std::size_t slot = 0; slot < count; ++slot) {
        const qsizetype n = positioned[slot];
        m_slots[std::size_t(n)] = qsizetype(slot);
        m_assets.ids[slot] = shown[n].assetId();
        write(slot, shown[n], *shown[n].mapSquare(), nullptr);
    }
}

void LiveMapMarkerInputs::write(std::size_t slot, const LiveMapAsset& asset, QPointF square,
                                const LiveMapAsset* drawn)
{
    m_assets.squares[slot] = square;
    // What the drawn record already wrote stays: a stream update moves the place and the
    // status, and seldom the status.
    if (!drawn || asset.status() != drawn->status()) {
        m_assets.colourKeys[slot] = asset.status().colourKey();
        m_assets.statusLabels[slot] = asset.status().label();
    }
    if (!drawn || !asset.sharesMembersBesideLive(*drawn)) {
        const QString reference = asset.reference();
        m_assets.labels[slot] = reference.isEmpty() ? asset.name() : reference;
    }
    m_assets.headings[slot] = asset.heading().value_or(std::nan(""));
    ++m_lastWritten;
}

} // namespace vantorel
