#pragma once

#include "core/json.h"
#include "prestart/api/api_client.h"
#include "prestart/queue/queue_db.h"
#include "prestart_screens/prestart_screen_services.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace vantorel {

class AssetCache;
class OutboundQueue;
class RouteStack;

/// What the pre-start history is opened with. The readers decide the mode: with `loadHistory`
/// the person's pre-starts on this device and on the platform in one list (merged); else with
/// `assetId` one asset's newest pre-starts (asset); else every pre-start kept on this device.
struct PrestartHistoryInputs
{
    /// A page of the person's completed pre-starts on the platform (the reply object).
    using LoadHistory = std::function<QCoro::Task<Json>(std::optional<QDateTime> start, std::optional<QDateTime> end,
                                                        std::optional<QString> cursor, int limit)>;
    /// One platform pre-start's record by its id.
    using LoadDetail = std::function<QCoro::Task<Json>(qint64 prestartId)>;
    /// The bytes of a photo or signature path of a platform pre-start.
    using LoadMedia = std::function<QCoro::Task<QByteArray>(QString path)>;
    /// Whether a row kept on this device belongs to the person.
    using HistoryFilter = std::function<bool(const QueuedSubmission&)>;
    /// The asset's latest platform pre-starts through this device's handset client.
    using LoadAssetHistory = std::function<QCoro::Task<ApiResult>(qint64 assetId)>;

    /// Neither owned; both outlive the history. The cache only names assets.
    AssetCache* assetCache = nullptr;
    OutboundQueue* queue = nullptr;
    /// A refused row's detail offers "Start a new pre-start", which closes the history with the
    /// row's asset id.
    bool allowStartNew = false;
    LoadHistory loadHistory;
    LoadDetail loadDetail;
    LoadMedia loadMedia;
    /// The person whose platform history is expected; a page for anyone else is a sign-in failure.
    std::optional<qint64> websiteUserId;
    /// Without it the merged list keeps no row of this device.
    HistoryFilter historyFilter;
    std::optional<qint64> assetId;
    /// The app bar title of the device and asset lists; empty: "Completed pre-starts".
    QString title;
    /// Asset list only; empty: only this device's rows are shown.
    LoadAssetHistory loadAssetHistory;
};

/// Pushes the history ("prestart-history", inside the theme host) and waits until it closes:
/// the asset id to start a new pre-start for, or none.
QCoro::Task<std::optional<qint64>> openPrestartHistory(RouteStack& stack, PrestartHistoryInputs inputs,
                                                       PrestartScreenServices services);

} // namespace vantorel
