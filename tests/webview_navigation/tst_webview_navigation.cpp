/*
 * Entry point that hands the six test classes to a shared runner and returns its result as the
 * exit code of the process.
 */
#include "test_desktop_profile_menu.h"
#include "test_drawer_menu.h"
#include "test_navigation_catalog.h"
#include "test_navigation_catalog_api.h"
#include "test_navigation_menu_rules.h"
#include "test_workspace_drawer.h"

#include "support/test_classes.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    // Created before the tests run because Qt's event delivery and timers need an application
    // object; the core variant needs no display.
    QCoreApplication app(argc, argv);
    // The list holds factories, not objects, so each test object is constructed only when its
    // lambda is called. A new class must be added here to be run.
    return vantorel::testing::runTestClasses({
                                                 [] { return std::make_unique<vantorel::NavigationCatalogTest>(); },
                                                 [] { return std::make_unique<vantorel::NavigationMenuRulesTest>(); },
                                                 [] { return std::make_unique<vantorel::WorkspaceDrawerTest>(); },
                                                 [] { return std::make_unique<vantorel::DrawerMenuTest>(); },
                                                 [] { return std::make_unique<vantorel::DesktopProfileMenuTest>(); },
                                                 [] { return std::make_unique<vantorel::NavigationCatalogApiTest>(); },
                                             },
                                             argc, argv);
}
