#pragma once

#include "support/qml/qml_harness.h"
#include "support/qml/screen_themes.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QVariantMap>

namespace vantorel::testing {

/// Loads `qml` (a root that holds one hub page filling it) in the light theme, puts it in a
/// theme host and keeps it the window's size; false when any step fails.
inline bool hostHubPage(QmlHarness& harness, const ScreenThemes& themes, const QByteArray& qml,
                        const QVariantMap& properties)
{
    themes.apply(QStringLiteral("light"));
    if (!harness.loadInline(qml, properties) || !themes.host(harness))
        return false;
    auto* root = qobject_cast<QQuickItem*>(harness.root());
    QQuickWindow* window = harness.window();
    root->setSize(window->size());
    QObject::connect(window, &QWindow::widthChanged, root, [root](int width) { root->setWidth(width); });
    QObject::connect(window, &QWindow::heightChanged, root, [root](int height) { root->setHeight(height); });
    return harness.waitForFrame();
}

} // namespace vantorel::testing
