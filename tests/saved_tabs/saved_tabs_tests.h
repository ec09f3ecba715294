#pragma once

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

namespace vantorel {

std::unique_ptr<QObject> makeSavedTabsTest();
std::unique_ptr<QObject> makeSavedTabsStoreSyncTest();
std::unique_ptr<QObject> makeSavedTabsScreenTest();

/// The sentence `act` failed with; empty when it did not fail.
inline QString failureOf(const std::function<void()>& act)
{
    try {
        act();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    return QString();
}

} // namespace vantorel
