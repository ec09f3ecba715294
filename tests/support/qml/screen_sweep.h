#pragma once

#include "support/qml/qml_harness.h"
#include "support/qml/screen_check.h"

#include <QTest>

#include <functional>

namespace vantorel::testing {

/// ScreenCheck::sweep over the light, dark and glass themes, each set by `applyTheme`; before each
/// theme is read, a screenshot of it at every width is saved as `shot`-theme-width. `settle` runs
/// after each resize of the screenshots, for a screen whose layout waits on its own frames.
inline QStringList sweepEveryTheme(QmlHarness& harness, const ScreenCheckRules& rules, const QString& shot,
                                   const std::function<void(const QString& theme)>& applyTheme,
                                   const std::function<void()>& settle = {})
{
    return ScreenCheck::sweep(
        harness, rules, {QStringLiteral("light"), QStringLiteral("dark"), QStringLiteral("glass")},
        [&](const QString& theme) {
            applyTheme(theme);
            for (const int width : ScreenCheck::widths) {
                harness.resizeWindow(QSize(width, harness.window()->height()));
                if (settle)
                    settle();
                if (!harness.waitForFrame())
                    QFAIL("no frame was drawn for the screenshot");
                harness.saveScreenshot(QStringLiteral("%1-%2-%3").arg(shot, theme).arg(width));
            }
        });
}

} // namespace vantorel::testing
