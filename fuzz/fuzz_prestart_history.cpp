// The pre-start history replies (the person's and an asset's pages and pre-starts) and the map
// side's pre-start record: any reply is taken whole or refused with the reader's own failure, and
// what is taken stays inside what was asked: a page holds at most its limit, a detail's images
// lie below its own pre-start, and a record lists only its own images of its own asset.
#include "fuzz/fuzz_target.h"

#include "core/json.h"
#include "live_map/client/live_map_exception.h"
#include "prestart/api/asset_prestart_history_api.h"
#include "prestart/api/completed_prestarts_api.h"
#include "prestart/api/native_prestart_answers_api.h"
#include "prestart/api/online_prestart_models.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>

#include <cstdlib>
#include <functional>
#include <string>

using namespace vantorel;

namespace {

constexpr qint64 fuzzHistoryUser = 2;
constexpr qint64 fuzzHistoryAsset = 42;
constexpr qint64 fuzzHistoryPrestart = 12;
constexpr int fuzzHistoryLimit = 3;

// True when the check took the reply; false for its own refusal.
bool historyTaken(const std::function<void()>& check)
{
    try {
        check();
        return true;
    } catch (const OnlinePrestartException&) {
        return false;
    }
}

// Every photo and the signature of a taken detail lie below `base`.
void expectImagesBelow(const Json& detail, const std::string& base)
{
    for (const Json& answer : detail.at("answers")) {
        for (const Json& photo : answer.at("photos")) {
            if (photo.at("url").get_ref<const std::string&>().rfind(base + "photos/", 0) != 0)
                std::abort();
        }
    }
    const Json* signature = jsonMember(detail, "signature_url");
    if (signature && !signature->is_null() && signature->get_ref<const std::string&>() != base + "signature/")
        std::abort();
}

} // namespace

VANTOREL_FUZZ_TARGET(prestart_history)(const std::uint8_t* data, std::size_t size)
{
    Json reply;
    try {
        reply = decodeJson(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const JsonDecodeError&) {
        return 0;
    }
    const QDateTime start(QDate(2024, 3, 5), QTime(7, 0), QTimeZone::utc());
    if (historyTaken([&] {
            CompletedPrestartsApi::checkPage(reply, fuzzHistoryUser, fuzzHistoryLimit, QStringLiteral("c1"), start,
                                             start.addSecs(7200));
        })
        && reply.at("results").size() > size_t(fuzzHistoryLimit))
        std::abort();
    if (historyTaken([&] {
            AssetPrestartHistoryApi::checkPage(reply, fuzzHistoryAsset, fuzzHistoryUser, fuzzHistoryLimit, std::nullopt);
        })
        && reply.at("results").size() > size_t(fuzzHistoryLimit))
        std::abort();
    if (historyTaken([&] { CompletedPrestartsApi::checkDetail(reply, fuzzHistoryUser, fuzzHistoryPrestart); }))
        expectImagesBelow(reply, "/api/v1/prestart/online/history/12/");
    if (historyTaken(
            [&] { AssetPrestartHistoryApi::checkDetail(reply, fuzzHistoryAsset, fuzzHistoryUser, fuzzHistoryPrestart); }))
        expectImagesBelow(reply, "/api/v1/prestart/online/assets/42/history/12/");

    static const QRegularExpression ownImage(QRegularExpression::anchoredPattern(
        QStringLiteral("/map-view/native-prestart/12/(?:photos/[1-9][0-9]*|signature)/\\?asset_id=42")));
    for (const std::optional<QString>& client : {std::optional<QString>(), std::optional(QStringLiteral("7"))}) {
        QSet<QString> paths;
        try {
            NativePrestartAnswersApi::checkReply(reply, QStringLiteral("2"), QStringLiteral("42"), client,
                                                 QStringLiteral("12"), paths);
        } catch (const LiveMapException&) {
            continue;
        }
        for (const QString& path : std::as_const(paths)) {
            if (!ownImage.match(path).hasMatch())
                std::abort();
        }
    }
    return 0;
}
