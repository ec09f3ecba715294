#pragma once

#include <QByteArray>
#include <QMetaObject>
#include <QObject>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

namespace vantorel::testing {

using TestClassFactory = std::function<std::unique_ptr<QObject>()>;

/// Runs each test class in turn and gives the number of classes that failed.
/// VANTOREL_TEST_CLASS=<name> runs only the class whose name ends with it, for working on it.
inline int runTestClasses(const std::vector<TestClassFactory>& tests, int argc, char** argv)
{
    const QByteArray only = qgetenv("VANTOREL_TEST_CLASS");
    int failed = 0;
    for (const auto& make : tests) {
        const std::unique_ptr<QObject> test = make();
        if (!only.isEmpty() && !QByteArray(test->metaObject()->className()).endsWith(only))
            continue;
        failed += QTest::qExec(test.get(), argc, argv) != 0 ? 1 : 0;
    }
    return failed;
}

/// The test classes of a binary whose files each register their own (VN_REGISTER_TEST_CLASS), so
/// that a new class touches no shared list; they run in no set order.
inline std::vector<TestClassFactory>& registeredTestClasses()
{
    static std::vector<TestClassFactory> tests;
    return tests;
}

struct RegisterTestClass
{
    explicit RegisterTestClass(TestClassFactory make) { registeredTestClasses().push_back(std::move(make)); }
};

} // namespace vantorel::testing

#define VN_TEST_CLASS_JOIN2(a, b) a##b
#define VN_TEST_CLASS_JOIN(a, b) VN_TEST_CLASS_JOIN2(a, b)
#define VN_REGISTER_TEST_CLASS(Class)                                                                                  \
    static const vantorel::testing::RegisterTestClass VN_TEST_CLASS_JOIN(registeredTestClass, __COUNTER__)(               \
        [] { return std::unique_ptr<QObject>(new Class); })
