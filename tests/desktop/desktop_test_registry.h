/*
 * Collects factories for test classes: constructing a RegisterDesktopTest<T> appends one to the
 * list from desktopTests(), and T is built when that factory is called.
 */
#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace vantorel::testing {

using DesktopTestFactory = std::function<std::unique_ptr<QObject>()>;
std::vector<DesktopTestFactory>& desktopTests();

template <typename T>
struct RegisterDesktopTest
{
    RegisterDesktopTest()
    {
        desktopTests().push_back([] { return std::make_unique<T>(); });
    }
};

} // namespace vantorel::testing
