#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

// The core binary runs several test classes, one per helper; each file registers its own.
namespace vantorel::testing {

using TestFactory = std::function<std::unique_ptr<QObject>()>;

std::vector<TestFactory>& coreTests();

struct RegisterCoreTest
{
    explicit RegisterCoreTest(TestFactory factory) { coreTests().push_back(std::move(factory)); }
};

} // namespace vantorel::testing

#define VN_CORE_TEST_JOIN2(a, b) a##b
#define VN_CORE_TEST_JOIN(a, b) VN_CORE_TEST_JOIN2(a, b)
#define VN_REGISTER_CORE_TEST(Class)                                                                                   \
    static const vantorel::testing::RegisterCoreTest VN_CORE_TEST_JOIN(registeredCoreTest, __LINE__)(                  \
        [] { return std::unique_ptr<QObject>(new Class); })
