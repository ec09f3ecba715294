// The history export: whatever records a history reply holds, the CSV is written (with its
// byte-order mark and header), and a number's shortest digits read back as the same number.
#include "fuzz/fuzz_target.h"

#include "core/json.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/history_data/asset_history.h"
#include "live_map/history_replay/history_csv_export.h"

#include <QTimeZone>

#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace vantorel;

VANTOREL_FUZZ_TARGET(history_csv)(const std::uint8_t* data, std::size_t size)
{
    if (size >= sizeof(double)) {
        double number = 0;
        std::memcpy(&number, data, sizeof number);
        if (std::isfinite(number)) {
            bool ok = false;
            const double back = history_csv::numberText(number).toDouble(&ok);
            if (!ok || back != number)
                std::abort();
        }
    }
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    AssetHistory history;
    try {
        history = AssetHistory::fromBytes(bytes);
    } catch (const LiveMapFormatError&) {
        return 0;
    } catch (const JsonDecodeError&) {
        return 0;
    }
    static const QTimeZone sydney("Australia/Sydney");
    for (const QTimeZone& zone : {QTimeZone::utc(), sydney}) {
        const QByteArray file = history_csv::csv(history, zone);
        if (!file.startsWith("\xEF\xBB\xBF"))
            std::abort();
    }
    return 0;
}
