#pragma once

#include <QString>
#include <QStringList>

namespace vantorel {

/// LiveMapApi::statsIdsText() built once for a list and every copy of it (on each thread), so
/// the tiles of one statistics load share one checked form body.
QString sharedStatsIdsText(const QStringList& ids);

} // namespace vantorel
