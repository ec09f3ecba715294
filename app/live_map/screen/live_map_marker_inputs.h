#pragma once

#include "core/function_ref.h"
#include "live_map/canvas/map_view.h"
#include "live_map/client/fleet_snapshot.h"
#include "live_map/client/live_map_asset.h"

#include <QHash>
#include <QList>

#include <optional>
#include <vector>

namespace vantorel {

/// The marker layer's inputs for the assets a live map shows, kept from one change of the fleet
/// to the next: when the same assets are shown in the same order, only the records that changed
/// are written again; any other change builds the inputs afresh.
class LiveMapMarkerInputs
{
public:
    /// Takes the assets now shown (in map order); true when the inputs changed.
    bool update(const QList<LiveMapAsset>& shown);
    /// As update(shown), for the screen's build `build` of the assets shown: when
    /// `changedRows` tells which rows changed since lastBuild(), only those rows are read.
    bool update(const QList<LiveMapAsset>& shown, quint64 build,
                const std::optional<std::vector<qsizetype>>& changedRows);
    /// Takes the screen's build `build` of the same assets in the same rows, of which only what
    /// `changedRows` (since lastBuild()) draw moved: each such row's marker is written from
    /// `drawnOf(row)`. True when the inputs changed; none when that cannot follow from the drawn
    /// values alone (a row gained or lost its marker, or the rows are not known), and the next
    /// update reads every record.
    /// `shown` is the screen's list of those assets as last listed (its records may be older
    /// than what they draw), kept for the next update that reads records.
    std::optional<bool> updateDrawn(const QList<LiveMapAsset>& shown, quint64 build,
                                    const std::optional<std::vector<qsizetype>>& changedRows,
                                    FunctionRef<const AssetHotValues&(qsizetype)> drawnOf);
    /// Whether `asset` gets a clustered marker: only with a position of its own.
    static bool clustered(const LiveMapAsset& asset);
    /// The screen's build the inputs last took, when told.
    std::optional<quint64> lastBuild() const { return m_build; }

    const MarkerAssets& assets() const { return *m_assets; }
    /// How many markers the last update wrote (all of them when it rebuilt).
    qsizetype lastWritten() const { return m_lastWritten; }
    /// Whether the last update took only drawn values (updateDrawn()).
    bool lastDrawnOnly() const { return m_lastDrawnOnly; }
    /// Gives the map the inputs: after an update that wrote records in place only those
    /// markers, else (or with `whole`, for a map that has not had the last inputs) all of them.
    void handTo(MapView& map, QSet<QString> pinnedIds, bool whole) const;

private:
    void rebuild(const QList<LiveMapAsset>& shown);
    void startUpdate();
    /// Writes row `n` in place if its record changed; false when the inputs must be rebuilt.
    bool takeRow(const QList<LiveMapAsset>& shown, qsizetype n);
    /// `drawn`: the record the slot was last written from, or null for a new slot.
    void write(std::size_t slot, const LiveMapAsset& asset, QPointF square, const LiveMapAsset* drawn);
    /// Writes the slot's colour and label for `status`; true when they changed.
    bool writeStatus(std::size_t slot, LiveMapStatus status);

    QList<LiveMapAsset> m_shown;
    // For each shown asset, its marker's place in the drawing order (-1: no position).
    std::vector<qsizetype> m_slots;
    // Shared with the map they are handed to, which reads them as they are written here.
    std::shared_ptr<MarkerAssets> m_assets = std::make_shared<MarkerAssets>();
    // By slot, the status its colour and label were written from.
    std::vector<std::optional<LiveMapStatus>> m_statuses;
    qsizetype m_lastWritten = 0;
    // The markers the last update wrote in place; none after a rebuild.
    std::vector<std::size_t> m_lastSlots;
    bool m_lastRebuilt = true;
    // Whether the last update wrote only what the assets draw, and the slots of those whose
    // status changed.
    bool m_lastDrawnOnly = false;
    std::vector<std::size_t> m_lastRestyled;
    // The screen's build m_shown came from, when told.
    std::optional<quint64> m_build;
};

} // namespace vantorel
