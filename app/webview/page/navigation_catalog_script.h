#pragma once

#include <QString>

namespace vantorel {

/// The document-start script that installs window.__vantorelNavigationCatalog in the platform's
/// top-level pages of `origin`; its value is false in frames and other origins.
QString navigationCatalogScriptForOrigin(const QString& origin);

} // namespace vantorel
