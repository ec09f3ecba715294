#pragma once

#include "core/json.h"
#include "webview/web_page_host.h"

#include <QRgb>
#include <QString>
#include <QStringView>

#include <optional>

namespace vantorel {

/// Readers of what a platform page reports about its header controls, and the names of the
/// actions the workspace asks a page to perform. Everything here treats its input as hostile.
namespace desktop_web_chrome {

/// The largest message a page may send.
inline constexpr int maxMessageEntries = 32;
inline constexpr int maxIdLength = 256;
inline constexpr int maxUrlLength = 4096;
/// Unread notifications are reported from 0 to this.
inline constexpr int maxNotificationCount = 999999;

/// "ai", "notifications", "account", "navigation" or "feedback": the text sent to the page.
QString actionName(DesktopWebChromeAction action);
/// "DesktopWebChromeAction." followed by the name.
QString actionText(DesktopWebChromeAction action);
/// The action with that exact name, or none.
std::optional<DesktopWebChromeAction> actionFromName(QStringView name);
/// Whether the snapshot offers the action (its capability flag).
bool offers(const DesktopWebChromeState& state, DesktopWebChromeAction action);
/// At least one of the five capability flags is set.
bool offersAny(const DesktopWebChromeState& state);

/// The validated snapshot of one "desktopChromeChanged" message; the empty snapshot unless the
/// message is an object of at most 32 entries with "version" 1, a "documentId" that is not
/// blank and at most 256 characters and a "url" that is not blank and at most 4096 characters.
DesktopWebChromeState stateFromMessage(const Json& message);

/// A page text cut to `limit` characters, control characters made spaces, trimmed; empty for
/// anything that is not a text.
QString messageText(const Json* value, int limit);
/// The unread count of a message value: a number, or a text of at most 12 characters that
/// reads as one; 0 for anything else or a number that is not finite; clamped to 0..999999
/// and truncated.
int notificationCount(const Json* value);

/// The colour of a CSS colour text as the page reports it: the first "rgb(" or "rgba(" that is
/// followed by three decimal numbers separated by commas (each taken modulo 256, alpha
/// ignored), else exactly "#" and six hexadecimal digits; always opaque. None otherwise.
std::optional<QRgb> parseCssColor(QStringView text);

} // namespace desktop_web_chrome
} // namespace vantorel
