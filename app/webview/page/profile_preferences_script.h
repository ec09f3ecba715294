#pragma once

#include <QString>

namespace vantorel {

/// The read script: installs window.__vantorelProfilePreferences on a page of `origin` and
/// answers its read() (null when the page has no such object).
QString readProfilePreferencesScriptForOrigin(const QString& origin);
/// The apply script: answers apply(stamp, kind, value) of the page object, false without one.
QString applyProfilePreferenceScriptForOrigin(const QString& origin, const QString& kind, const QString& stamp,
                                              const QString& value);
/// The body of an asynchronous function that waits for the page's last theme save: false on
/// another frame or origin or when the page object of `documentId` is gone, else settled().
QString waitProfilePreferenceScriptForOrigin(const QString& origin, const QString& documentId);

} // namespace vantorel
