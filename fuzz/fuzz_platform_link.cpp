// Platform map links: any address text either gives no native map request or a request that
// survives its own JSON form unchanged.
#include "fuzz/fuzz_target.h"

#include "desktop/native_tab_requests.h"
#include "desktop/workspace_format_exception.h"
#include "webview/native_map_link.h"

#include <cstdint>
#include <cstdlib>

using namespace vantorel;

VANTOREL_FUZZ_TARGET(platform_link)(const std::uint8_t* data, std::size_t size)
{
    static const QUrl origin(QStringLiteral("https://fleet.example.test"));
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QUrl& address : {QUrl(text, QUrl::StrictMode), origin.resolved(QUrl(text))}) {
        const std::optional<NativeMapTabRequest> request = nativeMapRequestFromWebUrl(address, origin);
        if (!request)
            continue;
        try {
            if (!(NativeMapTabRequest::fromJson(request->toJson()) == *request))
                std::abort();
        } catch (const WorkspaceFormatException&) {
            // A request read from a link that its own reader refuses.
            std::abort();
        }
    }
    return 0;
}
