#pragma once

#include "support/qml/qml_harness.h"
#include "support/qml/screen_check.h"
#include "support/qml/screen_themes.h"

#include <QSize>
#include <QString>
#include <QStringList>

namespace vantorel::testing {

/// Saves what the window shows as "<name>-light" and "<name>-dark", then the three themes at
/// each of the check's widths, and returns the screen check's findings there.
inline QStringList hubViewsShotsAndCheck(QmlHarness& harness, const ScreenThemes& themes, const QString& name,
                                         const QString& screen)
{
    for (const QString& theme : QStringList{QStringLiteral("light"), QStringLiteral("dark")}) {
        themes.apply(theme);
        if (!harness.waitForFrame())
            return {QStringLiteral("%1: no frame in %2").arg(screen, theme)};
        harness.saveScreenshot(name + QLatin1Char('-') + theme);
    }
    themes.saveScreenshots(harness, name);
    ScreenCheckRules rules;
    rules.screen = screen;
    return ScreenCheck::sweep(harness, rules, ScreenThemes::all(), [&](const QString& theme) { themes.apply(theme); });
}

} // namespace vantorel::testing
