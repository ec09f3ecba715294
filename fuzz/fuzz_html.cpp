// The HTML layer: any page parses in bounded time and memory or is refused, and the queries the
// page readers make answer without fault.
#include "fuzz/fuzz_target.h"

#include "core/html/html_document.h"

#include <cstdint>

using namespace vantorel;

VANTOREL_FUZZ_TARGET(html)(const std::uint8_t* data, std::size_t size)
{
    const QString html = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const HtmlDocument document(html);
        static const HtmlSelector selector(
            u"form select#client-selector-dropdown > option[value], .ac2-tile-body a[href]");
        for (const HtmlElement& element : document.select(selector)) {
            (void)element.text();
            (void)element.attributeOr(u"value");
            (void)element.parent().classes();
        }
        (void)document.elementById(u"map-stats-buckets").textContent();
        (void)document.documentElement().children();
    } catch (const HtmlRefused&) {
    }
    return 0;
}
