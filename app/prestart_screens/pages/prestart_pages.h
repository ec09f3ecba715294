#pragma once

#include "prestart/cache/cache_rows.h"
#include "prestart/prestart_rules.h"
#include "prestart_screens/prestart_screen_services.h"

#include <QCoro/QCoroTask>

namespace vantorel {

class DocumentCache;
class Route;
class RouteStack;

/// Pushes the viewer of one checklist document (inside the theme host) and waits until it
/// closes: true when the operator confirmed "I have read this". `cache` outlives the page.
QCoro::Task<bool> openDocumentViewer(RouteStack& stack, CachedDocument document, DocumentCache& cache,
                                     PrestartScreenServices services);

/// Puts the result page of a pre-start saved on this device in the place of `route` (the
/// checklist's), which closes without a value. Its "Done" closes the page.
Route* replaceWithPrestartResult(Route& route, CachedAsset asset, PrestartOutcome outcome);

} // namespace vantorel
