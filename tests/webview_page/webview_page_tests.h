#pragma once

#include "core/debug_log.h"
#include "core/json.h"
#include "webview_page/page_test_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFloat16>
#include <QObject>
#include <QStringList>
#include <QTest>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

// The test classes of this binary register here and main runs them one after another.
using WebviewPageTestFactory = std::function<std::unique_ptr<QObject>()>;
std::vector<WebviewPageTestFactory>& webviewPageTests();

struct WebviewPageTestRegistration
{
    explicit WebviewPageTestRegistration(WebviewPageTestFactory factory)
    {
        webviewPageTests().push_back(std::move(factory));
    }
};

#define REGISTER_WEBVIEW_PAGE_TEST(Class)                                                                              \
    static const WebviewPageTestRegistration registration##Class([] { return std::make_unique<Class>(); });

/// The platform host every test of this binary runs against.
inline constexpr const char* testPlatformHost = "app.fleet.test";
inline constexpr const char* testOrigin = "https://app.fleet.test";

/// Lets posted events and zero-delay work run (the page's "after the frame" steps).
void settleEvents();

namespace QTest {
template <>
inline char* toString(const vantorel::Json& value)
{
    return qstrdup(value.dump().c_str());
}
template <>
inline char* toString(const std::optional<vantorel::Json>& value)
{
    return qstrdup(value ? value->dump().c_str() : "(none)");
}
} // namespace QTest
