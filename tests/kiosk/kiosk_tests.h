#pragma once

#include <QObject>

#include <memory>

namespace vantorel {

std::unique_ptr<QObject> makeKioskModeSessionTest();
std::unique_ptr<QObject> makeDjangoPasswordTest();
std::unique_ptr<QObject> makePinSignInTest();

} // namespace vantorel
