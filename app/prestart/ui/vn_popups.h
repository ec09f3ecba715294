#pragma once

#include "navigation/route.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QVariant>

#include <QCoro/QCoroTask>

namespace vantorel {

/// Opens a modal bottom sheet on the navigator that shows `context`: a theme host that never
/// lays the wallpaper, around the sheet surface with its drag handle and a PinnedActionsSheet
/// of `content` (scrolls) over `actions` (pinned). Returns the sheet's route; its result is the
/// value the sheet was popped with. Throws std::logic_error when `context` is in no navigator.
Route* openVNSheet(QQuickItem* context, QQmlComponent* content, QQmlComponent* actions);

/// Opens a modal dialog on the navigator that shows `context`, inside a theme host that may lay
/// the wallpaper. Throws like openVNSheet.
Route* openVNDialog(QQuickItem* context, QQmlComponent* content);

/// The same, waiting until the sheet or dialog closes; gives the value it closed with.
QCoro::Task<QVariant> showVNSheet(QQuickItem* context, QQmlComponent* content, QQmlComponent* actions);
QCoro::Task<QVariant> showVNDialog(QQuickItem* context, QQmlComponent* content);

} // namespace vantorel
