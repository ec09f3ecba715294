#pragma once

#include <QObject>

namespace vantorel {

/// The drawer's menu as rows: grouping and counts, default expansion and what the user
/// collapsed, the load messages, and the menu search.
class DrawerMenuTest : public QObject
{
    Q_OBJECT

private slots:
    void groupsInOrderOfTheirFirstApp();
    void groupCounts_data();
    void groupCounts();
    void firstNamedGroupOpensWhenNothingIsCurrent();
    void currentSubpageOpensItsAppAndGroup();
    void userCollapseSurvivesNewCatalogueAndUrl();
    void loadMessages_data();
    void loadMessages();
    void search_data();
    void search();
    void searchEmptyText_data();
    void searchEmptyText();
    void chosenRowsReportTheirPage();
    void rowsThatStayKeepTheirPlace();
};

} // namespace vantorel
