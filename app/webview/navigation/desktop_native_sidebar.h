#pragma once

namespace vantorel {

/// Where the desktop native sidebar stands for an available width: shown or not, docked beside
/// the content or floating over it, its width and how far the content moves.
struct WorkspaceNativeSidebarGeometry
{
    bool visible = false;
    bool docked = false;
    double width = 0;
    double contentInset = 0;

    friend bool operator==(const WorkspaceNativeSidebarGeometry&, const WorkspaceNativeSidebarGeometry&) = default;
};

namespace workspace_native_sidebar_layout {

/// Below this available width a sidebar that may float does.
inline constexpr double wideWidth = 760;
inline constexpr double standardWidth = 264;

/// The geometry for `availableWidth` (anything not a finite positive number counts as none).
WorkspaceNativeSidebarGeometry compute(double availableWidth, bool open, bool overlayWhenNarrow,
                                       double width = standardWidth);

} // namespace workspace_native_sidebar_layout

} // namespace vantorel
