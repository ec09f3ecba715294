/*
 * Turns one message from a page into a typed state, and maps action names to enum values and back
 * through one table. stateFromMessage first checks the message's size, version, id and address and
 * gives the empty state if one is unfit; after that each field is read on its own, and a missing
 * or mistyped one only falls back to its default. Calls share nothing but constant tables and
 * patterns.
 */
#include "webview/page/desktop_web_chrome.h"

#include "core/validation.h"

#include <QRegularExpression>

#include <array>
#include <cmath>
#include <utility>

namespace vantorel::desktop_web_chrome {

namespace {

// Both directions of the name mapping read this table, so a new action needs a row here as well as
// a branch in offers and offersAny.
constexpr std::array<std::pair<DesktopWebChromeAction, const char*>, 5> actionNames{{
    {DesktopWebChromeAction::Ai, "ai"},
    {DesktopWebChromeAction::Notifications, "notifications"},
    {DesktopWebChromeAction::Account, "account"},
    {DesktopWebChromeAction::Navigation, "navigation"},
    {DesktopWebChromeAction::Feedback, "feedback"},
}};

constexpr int activeMenuLimit = 32;
constexpr int topColourLimit = 128;
constexpr int labelLimit = 160;
constexpr int countTextLimit = 12;

/// The value of a capability: at the top level when the message has it, else inside
/// "capabilities" when that is an object.
const Json* capability(const Json& message, std::string_view name)
{
    // A top-level value wins even when it has the wrong type: {"ai": 1, "capabilities": {"ai":
    // true}} makes isTrue see 1 and answer false.
    if (const Json* top = jsonMember(message, name))
        return top;
    if (const Json* capabilities = jsonMember(message, "capabilities"); capabilities && capabilities->is_object())
        return jsonMember(*capabilities, name);
    return nullptr;
}

bool isTrue(const Json* value)
{
    return value && value->is_boolean() && value->get<bool>();
}

std::optional<bool> optionalFlag(const Json* value)
{
    if (!value)
        return std::nullopt;
    return jsonBool(*value);
}

// A text over the limit is refused, not cut, because a shortened id or address would name
// something else. Trimming only tests for blankness; the text comes back with its spaces.
std::optional<QString> boundedText(const Json& message, std::string_view name, int limit)
{
    const Json* value = jsonMember(message, name);
    if (!value)
        return std::nullopt;
    const std::optional<QString> text = jsonString(*value);
    if (!text || text->trimmed().isEmpty() || text->size() > limit)
        return std::nullopt;
    return text;
}

bool isVersionOne(const Json* value)
{
    if (!value)
        return false;
    if (const std::optional<qint64> integer = jsonInt64(*value))
        return *integer == 1;
    const std::optional<double> number = jsonDouble(*value);
    return number && *number == 1.0;
}

// Reducing after each digit keeps the value below 2560, so a digit run of any length cannot
// overflow: "300" goes 3, 30, 300 % 256 = 44. The subtraction needs ASCII digits, which the
// pattern in parseCssColor ensures.
int byteModulo(QStringView digits)
{
    int value = 0;
    for (const QChar c : digits)
        value = (value * 10 + (c.unicode() - u'0')) % 256;
    return value;
}

} // namespace

QString actionName(DesktopWebChromeAction action)
{
    for (const auto& [candidate, name] : actionNames)
        if (candidate == action)
            return QString::fromLatin1(name);
    return {};
}

QString actionText(DesktopWebChromeAction action)
{
    return QStringLiteral("DesktopWebChromeAction.") + actionName(action);
}

std::optional<DesktopWebChromeAction> actionFromName(QStringView name)
{
    for (const auto& [action, candidate] : actionNames)
        if (name == QLatin1String(candidate))
            return action;
    return std::nullopt;
}

bool offers(const DesktopWebChromeState& state, DesktopWebChromeAction action)
{
    switch (action) {
    case DesktopWebChromeAction::Ai:
        return state.ai;
    case DesktopWebChromeAction::Notifications:
        return state.notifications;
    case DesktopWebChromeAction::Account:
        return state.account;
    case DesktopWebChromeAction::Navigation:
        return state.navigation;
    case DesktopWebChromeAction::Feedback:
        return state.feedback;
    }
    return false;
}

bool offersAny(const DesktopWebChromeState& state)
{
    return state.ai || state.notifications || state.account || state.navigation || state.feedback;
}

QString messageText(const Json* value, int limit)
{
    if (!value)
        return {};
    const std::optional<QString> text = jsonString(*value);
    if (!text)
        return {};
    // Cutting comes first, so the limit also bounds the cleaning work; control characters become
    // spaces before the trim, so leading ones go too.
    return validation::controlCharactersAsSpaces(QStringView(*text).left(limit)).trimmed();
}

int notificationCount(const Json* value)
{
    if (!value)
        return 0;
    std::optional<double> number = jsonDouble(*value);
    if (!number && value->is_string()) {
        const QString text = *jsonString(*value);
        bool ok = false;
        // A longer text is not parsed and leaves ok false, which ends as 0.
        const double parsed = text.size() <= countTextLimit ? text.toDouble(&ok) : 0.0;
        if (ok)
            number = parsed;
    }
    // NaN has to leave here: it fails both comparisons below, and converting it to int is
    // undefined.
    if (!number || !std::isfinite(*number))
        return 0;
    if (*number <= 0)
        return 0;
    // Clamping before the cast keeps the double within the range of int; 3.9 then becomes 3.
    if (*number >= maxNotificationCount)
        return maxNotificationCount;
    return static_cast<int>(std::trunc(*number));
}

DesktopWebChromeState stateFromMessage(const Json& message)
{
    if (!message.is_object() || message.size() > std::size_t(maxMessageEntries))
        return {};
    if (!isVersionOne(jsonMember(message, "version")))
        return {};
    const std::optional<QString> documentId = boundedText(message, "documentId", maxIdLength);
    const std::optional<QString> url = boundedText(message, "url", maxUrlLength);
    if (!documentId || !url)
        return {};

    DesktopWebChromeState state;
    state.ready = isTrue(jsonMember(message, "ready"));
    state.ai = isTrue(capability(message, "ai"));
    state.notifications = isTrue(capability(message, "notifications"));
    state.account = isTrue(capability(message, "account"));
    state.navigation = isTrue(capability(message, "navigation"));
    state.feedback = isTrue(capability(message, "feedback"));
    // These three stay empty when the page says nothing, so a reader can tell that from a plain
    // false.
    state.usersPermissions = optionalFlag(capability(message, "usersPermissions"));
    state.systemSettings = optionalFlag(capability(message, "systemSettings"));
    state.hasClients = optionalFlag(capability(message, "hasClients"));
    state.clientLabel = messageText(jsonMember(message, "clientLabel"), labelLimit);
    state.userName = messageText(jsonMember(message, "userName"), labelLimit);
    state.notificationCount = notificationCount(jsonMember(message, "notificationCount"));
    state.documentId = *documentId;
    state.url = *url;
    const QString topColour = messageText(jsonMember(message, "topColor"), topColourLimit);
    if (!topColour.isEmpty())
        state.topColour = parseCssColor(topColour);
    const QString activeMenu = messageText(jsonMember(message, "activeMenu"), activeMenuLimit);
    // A menu name is kept only when it exactly matches a row of actionNames; otherwise the field
    // keeps its default.
    if (actionFromName(activeMenu))
        state.activeMenu = activeMenu;
    return state;
}

std::optional<QRgb> parseCssColor(QStringView text)
{
    static const QRegularExpression functional(QStringLiteral("rgba?\\(([0-9]+)\\s*,\\s*([0-9]+)\\s*,\\s*([0-9]+)"));
    static const QRegularExpression hex = validation::wholeStringPattern(QStringLiteral("#([0-9A-Fa-f]{6})"));
    const QString trimmed = text.trimmed().toString();
    // The functional pattern is unanchored and stops after the third number, so "rgba(300, 0, 16,
    // 0.5)" gives 44, 0, 16 at full opacity.
    if (const QRegularExpressionMatch match = functional.match(trimmed); match.hasMatch())
        return qRgb(byteModulo(match.capturedView(1)), byteModulo(match.capturedView(2)),
                    byteModulo(match.capturedView(3)));
    // Six hex digits fill at most the low 24 bits and the OR sets alpha: "#1A2B3C" becomes
    // 0xFF1A2B3C. The short form "#fff" does not match.
    if (const QRegularExpressionMatch match = hex.match(trimmed); match.hasMatch())
        return 0xFF000000u | match.capturedView(1).toUInt(nullptr, 16);
    return std::nullopt;
}

} // namespace vantorel::desktop_web_chrome
