// The camera library of an asset ("/map-view/native-dashcam/") and its media and capture
// requests: any reply is read or refused whole with LiveMapFormatError, and a medium read has
// no file path but the asset's own.
#include "fuzz/fuzz_target.h"

#include "core/json.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/devices/dashcam_models.h"

#include <cstdlib>
#include <optional>

using namespace vantorel;

namespace {

std::optional<QString> dashcamClientOf(const Json& reply)
{
    const Json* client = jsonMember(reply, "client_id");
    return client ? jsonString(*client) : std::nullopt;
}

} // namespace

VANTOREL_FUZZ_TARGET(dashcam)(const std::uint8_t* data, std::size_t size)
{
    Json reply;
    try {
        reply = decodeJson(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const JsonDecodeError&) {
        return 0;
    }
    try {
        const DashcamLibrary library = DashcamLibrary::fromJson(reply);
        if (library.minimumDuration > library.defaultDuration || library.defaultDuration > library.maximumDuration)
            std::abort();
    } catch (const LiveMapFormatError&) {
    }
    // Each item and request as the library reads it, one at a time.
    const Json* asset = jsonMember(reply, "asset_id");
    const QString assetId = (asset ? jsonString(*asset) : std::nullopt).value_or(QStringLiteral("1"));
    const std::optional<QString> clientId = dashcamClientOf(reply);
    for (const char* list : {"library", "requests"}) {
        const Json* section = jsonMember(reply, list);
        const Json* items = section && section->is_object() ? jsonMember(*section, "items") : nullptr;
        if (!items || !items->is_array())
            continue;
        for (const Json& item : *items) {
            try {
                if (list[0] == 'l') {
                    const DashcamMedia media = DashcamMedia::fromJson(item, assetId, clientId);
                    QString own = QStringLiteral("/map-view/native-dashcam/media/") + media.id
                        + QStringLiteral("/?asset_id=") + assetId;
                    if (clientId)
                        own += QStringLiteral("&client_id=") + *clientId;
                    if (media.mediaPath && *media.mediaPath != own)
                        std::abort();
                } else {
                    (void)DashcamCaptureRequest::fromJson(item);
                }
            } catch (const LiveMapFormatError&) {
            }
        }
    }
    return 0;
}
