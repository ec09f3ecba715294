#pragma once

#include <QObject>

#include <memory>

// The test classes of the gauges binary; tst_gauges.cpp runs each in turn.
namespace vantorel {

std::unique_ptr<QObject> makeGaugeDefinitionsTest();
std::unique_ptr<QObject> makeLiveGaugeStateTest();
std::unique_ptr<QObject> makeGaugeLayoutTest();
std::unique_ptr<QObject> makeGaugeLayoutApiTest();
std::unique_ptr<QObject> makeGaugeEditorStateTest();
std::unique_ptr<QObject> makeGaugeStatusTest();
std::unique_ptr<QObject> makeLiveGaugesPanelTest();
std::unique_ptr<QObject> makeGaugePresentationTest();
std::unique_ptr<QObject> makeGaugeTilesTest();

} // namespace vantorel
