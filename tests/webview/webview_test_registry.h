/*
 * Keeps a process-wide list of factories for QObject test classes; constructing a
 * RegisterWebviewTest<T> appends a factory that builds a T.
 */
#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace vantorel::testing {

using WebviewTestFactory = std::function<std::unique_ptr<QObject>()>;
std::vector<WebviewTestFactory>& webviewTests();

template <typename T>
struct RegisterWebviewTest
{
    // Stores a factory rather than a T, so no test object exists until the factory is called.
    RegisterWebviewTest()
    {
        webviewTests().push_back([] { return std::make_unique<T>(); });
    }
};

} // namespace vantorel::testing
