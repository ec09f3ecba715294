#pragma once

#include "support/qml/qml_harness.h"

#include <QByteArray>
#include <QQuickItem>
#include <QTest>

namespace vantorel::testing {

/// Puts `control` (QML text of one object named "control" whose press adds 1 to `root.pressed`)
/// in a modal popup over an item that counts its taps in `root.beneath`, taps the control once,
/// and says what went wrong, or nothing: the tap must reach the control alone.
inline QString tapInPopupReachesOnlyTheControl(const QByteArray& imports, const QByteArray& control)
{
    QmlHarness harness(QSize(400, 400));
    if (!harness.loadInline("import QtQuick\nimport QtQuick.Controls\n" + imports
                            + "\nItem { id: root; property int pressed: 0; property int beneath: 0\n"
                              "  Rectangle { anchors.fill: parent; TapHandler { onTapped: root.beneath++ } }\n"
                              "  Popup { parent: Overlay.overlay; x: 100; y: 100; modal: true; visible: true\n"
                              "    contentItem: "
                            + control + " } }"))
        return QStringLiteral("the popup did not load");
    QQuickItem* target = nullptr;
    if (!QTest::qWaitFor([&] { return (target = harness.findVisibleInWindow(QStringLiteral("control"))); })
        || !harness.waitForFrame())
        return QStringLiteral("the control was not drawn");
    const QPoint centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre);
    if (!QTest::qWaitFor([&] { return harness.root()->property("pressed").toInt() > 0; }))
        return QStringLiteral("the control did not take the tap");
    const int beneath = harness.root()->property("beneath").toInt();
    return beneath == 0 ? QString() : QStringLiteral("the item under the popup took the tap too");
}

} // namespace vantorel::testing
