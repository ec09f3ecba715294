#pragma once

#include <QObject>

#include <memory>

namespace vantorel {

std::unique_ptr<QObject> makeKioskModeSessionTest();

} // namespace vantorel
