/*
 * Static RegisterOpsTest<T> objects each add a factory to opsTests() during static initialisation,
 * so the list must already be usable then.
 */
#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace vantorel::testing {

using OpsTestFactory = std::function<std::unique_ptr<QObject>()>;
std::vector<OpsTestFactory>& opsTests();

template <typename T>
struct RegisterOpsTest
{
    RegisterOpsTest()
    {
        opsTests().push_back([] { return std::make_unique<T>(); });
    }
};

} // namespace vantorel::testing
