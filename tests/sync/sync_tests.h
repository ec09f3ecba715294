/*
 * Lets the runner create the test classes through factories that return plain QObject pointers, so
 * the classes can stay private to their source files and the caller owns each object.
 */
#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

// Needed for optional strings as a QTest data column, as in the favourite reference test.
Q_DECLARE_METATYPE(std::optional<QString>)

// The test classes of the account sync binary; tst_sync.cpp runs each in turn.
namespace vantorel {

std::unique_ptr<QObject> makePreferenceRulesTest();
std::unique_ptr<QObject> makeSyncEngineTest();
std::unique_ptr<QObject> makeFloatingPanelLayoutTest();
std::unique_ptr<QObject> makeFavouritesControllerTest();
std::unique_ptr<QObject> makePreferenceReplyTest();
std::unique_ptr<QObject> makeStateFileTest();
std::unique_ptr<QObject> makeMapViewPreferencesTest();
std::unique_ptr<QObject> makeMapViewStoreTest();
std::unique_ptr<QObject> makeMapViewStoreSyncTest();
std::unique_ptr<QObject> makeSyncOverSimulatorTest();
std::unique_ptr<QObject> makeSyncIndicatorTest();
std::unique_ptr<QObject> makeFavouritesOverSimulatorTest();

} // namespace vantorel
