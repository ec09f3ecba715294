/*
 * Declares the factories that give callers an owned hub client test object.
 */
#pragma once

#include <QObject>

#include <memory>

namespace vantorel {

std::unique_ptr<QObject> makeNativeHubFallbacksTest();
std::unique_ptr<QObject> makeNativeHubChecksTest();

} // namespace vantorel
