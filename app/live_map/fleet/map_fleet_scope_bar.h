#pragma once

#include <functional>

namespace vantorel {

/// The scope bar of the compact fleet panel: all assets or favourites only.
class MapFleetScopeBar
{
public:
    MapFleetScopeBar(bool allSelected, bool favouritesOnly, std::function<void()> onAllAssets,
                     std::function<void()> onFavourites, bool enabled);

    /// "All assets" shows selected.
    bool allSelected() const { return m_allSelected; }
    /// "Favourites" shows selected and its star filled.
    bool favouritesOnly() const { return m_favouritesOnly; }
    /// False while the map switches clients: neither choice reacts.
    bool enabled() const { return m_enabled; }
    void pressAllAssets() const;
    void pressFavourites() const;

private:
    bool m_allSelected;
    bool m_favouritesOnly;
    std::function<void()> m_onAllAssets;
    std::function<void()> m_onFavourites;
    bool m_enabled;
};

} // namespace vantorel
