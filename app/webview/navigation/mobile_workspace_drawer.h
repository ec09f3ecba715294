#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace vantorel {

/// The rules the platform menu's drawer draws by: accents by group, the current page, icons.
namespace workspace_drawer {

/// The accent key of a group: the platform's key when it has one, else one guessed from the
/// group's name ("default" when nothing fits).
QString resolveGroupKey(const std::optional<QString>& groupKey, const std::optional<QString>& groupName);
/// Whether `candidate` is the page `current` shows: the same path (one trailing "/" aside) and
/// every query value of the candidate, context keys aside; scheme, host and port not compared.
bool urlsMatch(const QUrl& current, const QUrl& candidate);
/// The icon name for a page's or an app's icon text.
QString pageIcon(const QString& iconText);

} // namespace workspace_drawer

} // namespace vantorel
