/*
 * Declares the catalogue tests and makes Json usable in their data tables.
 */
#pragma once

#include "core/json.h"

#include <QObject>

// Lets QTest::addColumn and QFETCH carry Json values; the macro has to stand outside the
// namespace.
Q_DECLARE_METATYPE(vantorel::Json)

namespace vantorel {

class NavigationCatalogTest : public QObject
{
    Q_OBJECT

private slots:
    void pageAddresses_data();
    void pageAddresses();
    void anAddressMustBeText();
    void documentFailures_data();
    void documentFailures();
    void droppedEntries_data();
    void droppedEntries();
    void textsAreStoredTrimmed();
    void landingPage_data();
    void landingPage();
    void theDocumentReadsBackAsItself();
    void pagesAreLookedUpInMenuOrder();
};

} // namespace vantorel
