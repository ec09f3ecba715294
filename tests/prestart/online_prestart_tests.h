#pragma once

#include <QObject>

#include <memory>

namespace vantorel {

std::unique_ptr<QObject> makeOnlinePrestartModelsTest();
std::unique_ptr<QObject> makeOnlinePrestartApiTest();

} // namespace vantorel
