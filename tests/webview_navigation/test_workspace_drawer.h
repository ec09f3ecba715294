#pragma once

#include <QObject>

namespace vantorel {

/// The drawer's rules (accents, the current page, icons) and the sidebar's geometry.
class WorkspaceDrawerTest : public QObject
{
    Q_OBJECT

private slots:
    void groupKeys_data();
    void groupKeys();
    void currentPage_data();
    void currentPage();
    void pageIcons_data();
    void pageIcons();
    void sidebarGeometry_data();
    void sidebarGeometry();
};

} // namespace vantorel
