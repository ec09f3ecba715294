#pragma once

#include "support/qml/qml_harness.h"
#include "support/qml/screen_check.h"
#include "support/qml/screen_themes.h"
#include "support/qml/text_runs.h"

#include <QQuickItem>

#include <QSize>
#include <QString>
#include <QStringList>

namespace vantorel::testing {

/// The text a person reads on the visible item named `name`; empty when none shows.
inline QString hubViewsText(QmlHarness& harness, const QString& name)
{
    QQuickItem* item = harness.findVisibleInWindow(name);
    return item ? readableText(item->property("text").toString()) : QString();
}

/// Saves what the window shows as "<name>-light" and "<name>-dark", then the three themes at
/// each of the check's widths, and returns the screen check's findings there (`ignored`: the
/// check's items left out, each with its reason at the call).
inline QStringList hubViewsShotsAndCheck(QmlHarness& harness, const ScreenThemes& themes, const QString& name,
                                         const QString& screen, const QStringList& ignored = {})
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
    rules.ignored = ignored;
    return ScreenCheck::sweep(harness, rules, ScreenThemes::all(), [&](const QString& theme) { themes.apply(theme); });
}

} // namespace vantorel::testing
