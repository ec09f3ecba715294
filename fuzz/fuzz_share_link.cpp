// Public share links of an asset's history: any list reply or creation reply is read or refused
// with LiveMapFormatError, and a link read has a token of the share form, its URL on the
// platform's own origin under "/share/<token>/", and a window that ends after it starts.
#include "fuzz/fuzz_target.h"

#include "core/json.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/share/asset_share_models.h"

#include <cstdlib>

using namespace vantorel;

namespace {

const QUrl& shareOrigin()
{
    static const QUrl origin(QStringLiteral("https://fleet.example.test"));
    return origin;
}

void expectOwnShareUrl(const QString& token, const QUrl& url)
{
    if (token.size() != 43 || url.scheme() != u"https" || url.host() != shareOrigin().host()
        || url.port() != shareOrigin().port() || url.path() != QStringLiteral("/share/") + token + u'/'
        || url.hasQuery() || url.hasFragment())
        std::abort();
}

} // namespace

VANTOREL_FUZZ_TARGET(share_link)(const std::uint8_t* data, std::size_t size)
{
    Json reply;
    try {
        reply = decodeJson(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const JsonDecodeError&) {
        return 0;
    }
    if (!reply.is_object())
        return 0;
    // The list reply's links, each as the client reads it.
    if (const Json* links = jsonMember(reply, "links"); links && links->is_array()) {
        for (const Json& element : *links) {
            if (!element.is_object())
                continue;
            try {
                const AssetShareLink link = AssetShareLink::fromJson(element, shareOrigin());
                expectOwnShareUrl(link.token, link.url);
                if (link.windowEnd <= link.windowStart || (link.revoked && link.valid) || link.viewCount < 0)
                    std::abort();
            } catch (const LiveMapFormatError&) {
            }
        }
    }
    try {
        const AssetShareCreated created = AssetShareCreated::fromJson(reply, shareOrigin());
        expectOwnShareUrl(created.token, created.url);
    } catch (const LiveMapFormatError&) {
    }
    return 0;
}
