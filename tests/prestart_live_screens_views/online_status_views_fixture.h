#pragma once

// What the live status views tests share: reading the shown texts, waiting for the card's
// title, and the screen check of what is shown now.

#include "support/qml/qml_harness.h"
#include "support/qml/screen_check.h"
#include "support/qml/screen_themes.h"
#include "support/sim/simulator_fixture.h"
#include "support/wait_until.h"

#include <QByteArray>
#include <QQuickItem>
#include <QString>
#include <QStringList>

#include <memory>

void qml_register_types_Vantorel_Navigation();
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_Kiosk();
void qml_register_types_Vantorel_PrestartParts();
void qml_register_types_Vantorel_PrestartStatus();
void qml_register_types_Vantorel_PrestartCurrent();

namespace vantorel::testing {

/// The QML modules the status views are made of, registered, and the simulator started as the
/// app's platform.
inline std::unique_ptr<SimulatorFixture> statusViewsSimulator()
{
    qml_register_types_Vantorel_Navigation();
    qml_register_types_Vantorel_Theme();
    qml_register_types_Vantorel_Kiosk();
    qml_register_types_Vantorel_PrestartParts();
    qml_register_types_Vantorel_PrestartStatus();
    qml_register_types_Vantorel_PrestartCurrent();
    auto sim = std::make_unique<SimulatorFixture>();
    sim->useAsAppPlatform();
    return sim;
}

/// A navigator over the stack the test holds, with a plain home page below.
inline const QByteArray statusViewsStackNavigator =
    "import QtQuick\nimport Vantorel.Navigation\n"
    "Navigator { required property RouteStack routes; stack: routes; home: Item { objectName: \"home\" } }";

inline QString statusViewsText(QQuickItem* item)
{
    return item ? item->property("text").toString() : QString();
}

inline bool statusViewsPlain(QQuickItem* item)
{
    return item && item->property("textFormat").toInt() == int(Qt::PlainText);
}

inline QString statusViewsTitle(QmlHarness& harness)
{
    return statusViewsText(harness.findVisibleInWindow(QStringLiteral("online-status-title")));
}

inline bool statusViewsShowsTitle(QmlHarness& harness, const QString& title)
{
    return waitUntil([&] { return statusViewsTitle(harness) == title; }, 5000);
}

/// The screen in the light theme as `shot` for a person to look at, then what the screen check
/// finds at every width (and the rules' own) in every theme.
inline QStringList statusViewsFindings(QmlHarness& harness, const ScreenThemes& themes, const QString& shot,
                                       const ScreenCheckRules& rules)
{
    themes.apply(QStringLiteral("light"));
    if (!shot.isEmpty() && harness.waitForFrame())
        harness.saveScreenshot(shot);
    return ScreenCheck::sweep(
        harness, rules, ScreenThemes::all(), [&](const QString& theme) { themes.apply(theme); }, 900);
}

} // namespace vantorel::testing
