#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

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
<<<<<<< HEAD
std::unique_ptr<QObject> makeMapViewStoreSyncTest();
=======
std::unique_ptr<QObject> makeSyncOverSimulatorTest();
std::unique_ptr<QObject> makeSyncIndicatorTest();
>>>>>>> 77a7db1 (Account sync: the simulator's preference endpoint in its own file with the platform's key and value rules (400), op ids answered as the first time, unavailable items rejected, an echo switch and unchecked items; tests over TLS (two devices converge, conflict told by the indicator, pages of 500, writes without echo, a poisoned item, rejection); the sync indicator's state; a crash test that kills a saving helper 100 times (1,000 under the label long, left out of scripts/test by default); a benchmark of the state file and engine links; links reuse the validated document of an unchanged file; a closed engine makes no further exchange, its state threads are waited for when the app ends, and a closed account client is deleted only after its last request unwinds)

} // namespace vantorel
