#pragma once

#include <QObject>

#include <memory>

// The test classes of the account sync binary; tst_sync.cpp runs each in turn.
namespace vantorel {

std::unique_ptr<QObject> makePreferenceRulesTest();
std::unique_ptr<QObject> makeSyncEngineTest();
std::unique_ptr<QObject> makeFloatingPanelLayoutTest();
std::unique_ptr<QObject> makeFavouritesControllerTest();
std::unique_ptr<QObject> makePreferenceReplyTest();
std::unique_ptr<QObject> makeStateFileTest();

} // namespace vantorel
