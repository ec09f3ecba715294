/*
 * Declares a Qt Test class whose private slots the framework runs by name: initTestCase once at
 * the start, init and cleanup around each test and each of its data rows, and a slot ending in
 * _data to fill the rows for its namesake.
 */
#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace vantorel {

class NavigationCatalogApi;
namespace testing {
class SimulatorFixture;
}

/// The native menu reader against the simulator over TLS.
class NavigationCatalogApiTest : public QObject
{
    Q_OBJECT

public:
    NavigationCatalogApiTest();
    // Defined out of line because the unique_ptr members point to types only forward-declared
    // here, and deleting them needs the complete types.
    ~NavigationCatalogApiTest() override;

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void theDrawerAndItsLazyMenusMakeTheCatalogue();
    void aFailedLazyMenuLeavesItsAppAsThePageGaveIt();
    void aMissingAppsPageFallsBackToTheRoot();
    void failures_data();
    void failures();
    void aRedirectIsNotFollowed();
    void withoutASessionNothingIsAsked();
    void anAccountChangeDuringTheMenusFailsTheLoad();
    void anOversizedOrRefusedBodyIsCutAtOnce_data();
    void anOversizedOrRefusedBodyIsCutAtOnce();

private:
    std::unique_ptr<testing::SimulatorFixture> m_fixture;
    // An empty optional and an optional holding an empty string are different states here.
    std::shared_ptr<std::optional<QString>> m_session;
    std::unique_ptr<NavigationCatalogApi> m_api;
};

} // namespace vantorel
