#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace vantorel {

/// How an asset's history pages reach the platform: the opener binds them to the asset's
/// history client. Each may fail with an OnlinePrestartException or any other exception.
struct AssetPrestartHistoryReaders
{
    /// A page of at most `limit` entries, newest first, after `cursor` (none: the first page).
    std::function<QCoro::Task<Json>(std::optional<QString> cursor, int limit)> loadPage;
    /// One entry's record by its id.
    std::function<QCoro::Task<Json>(qint64 prestartId)> loadDetail;
    /// The bytes of a photo or signature path taken from a record.
    std::function<QCoro::Task<QByteArray>(QString path)> loadMedia;
};

} // namespace vantorel
