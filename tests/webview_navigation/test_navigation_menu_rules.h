/*
 * Declares private slots that Qt Test finds through the meta-object and runs in order of
 * declaration, calling each slot ending in _data first so that it can fill the rows its namesake
 * fetches.
 */
#pragma once

#include <QObject>

namespace vantorel {

/// The platform menu HTML rules on small fixture pages.
class NavigationMenuRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void linkAddresses_data();
    void linkAddresses();
    void pageFailures_data();
    void pageFailures();
    void anAppInTwoGroupsIsOneApp();
    void appIdsFromLandingPaths();
    void lockedRailRowsAreSkipped();
    void switcherPagesFormTheCurrentApp();
    void headingsSetTheSectionOfTheRowsAfter();
    void lazyMenuAddresses_data();
    void lazyMenuAddresses();
    void aFetchedMenuLeadsAndThePageFillsIn();
    void mergingBeyondTheLimitFails();
};

} // namespace vantorel
