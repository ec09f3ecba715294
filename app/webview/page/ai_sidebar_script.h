#pragma once

#include <QString>

namespace vantorel {

/// The assistant panel's page script for `origin`: it installs window.__vantorelAiSidebar in
/// a document of that origin (top window only) and yields whether the page object exists.
QString aiSidebarScriptForOrigin(const QString& origin);

} // namespace vantorel
