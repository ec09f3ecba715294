/*
 * Turns the message a page's script returns into a ProfilePreferences value, throwing at the first
 * field that breaks a rule. fromMessage() accepts an object or its JSON text and checks the
 * version and readiness, the identifying texts, the address, the themes and the clients in that
 * order. The value is returned only after the last check, so a caller gets a complete result or
 * none.
 */
#include "webview/page/profile_preferences.h"

#include "core/origin.h"
#include "core/validation.h"

#include <QSet>

namespace vantorel {

namespace {

[[noreturn]] void refuse(const char* sentence)
{
    // This never returns, so code after a failed check can dereference its optionals and pointers
    // without testing them again.
    throw ProfilePreferencesFormatException(sentence);
}

const char* const invalidText = "Invalid profile preference text.";

/// A required text: not blank, within `limit`, no control characters.
QString requiredText(const Json& message, std::string_view name, int limit)
{
    // A missing member and one that is not a string are refused alike. The limit counts UTF-16
    // units, and the text is returned untrimmed.
    const Json* value = jsonMember(message, name);
    const std::optional<QString> text = value ? jsonString(*value) : std::nullopt;
    if (!text || text->size() > limit || text->trimmed().isEmpty() || validation::hasControlCharacter(*text))
        refuse(invalidText);
    return *text;
}

bool isThemeName(const QString& name)
{
    return name == QLatin1String("light") || name == QLatin1String("dark") || name == QLatin1String("glass");
}

} // namespace

ProfilePreferences ProfilePreferences::fromMessage(const Json& received, const QUrl& origin)
{
    // Declared outside the branch because message may point to it for the rest of the function.
    Json decoded;
    const Json* message = &received;
    if (received.is_string()) {
        const QString text = *jsonString(received);
        // The size is checked before decoding, so oversized text is never parsed.
        if (text.size() > maxMessageText)
            refuse("Profile preferences are too large.");
        decoded = decodeJson(text.toUtf8());
        message = &decoded;
    }

    const Json* version = jsonMember(*message, "version");
    const Json* ready = jsonMember(*message, "ready");
    // Version must be exactly 1 and ready exactly true; a missing member counts as a mismatch.
    if (!message->is_object() || !version || jsonInt64(*version) != 1 || !ready || jsonBool(*ready) != true)
        refuse("Profile preferences are unavailable.");

    ProfilePreferences preferences;
    preferences.m_documentId = requiredText(*message, "documentId", maxDocumentId);
    preferences.m_stamp = requiredText(*message, "stamp", maxStamp);
    const QString urlText = requiredText(*message, "url", maxUrl);

    const QUrl url(urlText, QUrl::StrictMode);
    // The page states its own address, which must be http or https and share the expected origin,
    // so choices reported by a page of another site are refused.
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        || url.authority().isEmpty() || url.host().isEmpty() || !url.userInfo().isEmpty()
        || !web_origin::sameOrigin(url, origin))
        refuse("Profile preferences have an invalid origin.");

    const Json* themes = jsonMember(*message, "themes");
    if (!themes || !themes->is_array() || themes->size() > std::size_t(maxThemes))
        refuse("Invalid theme choices.");
    for (const Json& entry : *themes) {
        const std::optional<QString> name = jsonString(entry);
        // A repeated name is refused, so ["dark", "dark"] fails on its second entry; an empty list
        // passes and offers no themes.
        if (!name || !isThemeName(*name) || preferences.m_themes.contains(*name))
            refuse("Invalid theme choices.");
        preferences.m_themes.append(*name);
    }

    // A missing or null theme means none is selected. A given one must be among the offered
    // themes: "glass" fails when only "light" and "dark" are listed.
    if (const Json* theme = jsonMember(*message, "theme"); theme && !theme->is_null()) {
        const std::optional<QString> name = jsonString(*theme);
        if (!name || !preferences.m_themes.contains(*name))
            refuse("Invalid selected theme.");
        preferences.m_theme = name;
    }

    const Json* clients = jsonMember(*message, "clients");
    if (!clients || !clients->is_array() || clients->size() > std::size_t(maxClients))
        refuse("Invalid client choices.");
    QSet<QString> seen;
    int selectedCount = 0;
    for (const Json& entry : *clients) {
        const Json* selected = jsonMember(entry, "selected");
        if (!entry.is_object() || !selected || !selected->is_boolean())
            refuse("Invalid client choice.");
        const Json* valueJson = jsonMember(entry, "value");
        const std::optional<QString> value = valueJson ? jsonString(*valueJson) : std::nullopt;
        // Unlike the label below, a value may be empty or blank.
        if (!value || value->size() > maxClientText || validation::hasControlCharacter(*value))
            refuse(invalidText);
        // Values identify the clients when one is chosen and confirmed, so each may occur once;
        // labels may repeat.
        if (seen.contains(*value))
            refuse("Duplicate client choice.");
        seen.insert(*value);
        const Json* labelJson = jsonMember(entry, "label");
        const std::optional<QString> label = labelJson ? jsonString(*labelJson) : std::nullopt;
        if (!label || label->size() > maxClientText || label->trimmed().isEmpty()
            || validation::hasControlCharacter(*label))
            refuse(invalidText);
        const bool isSelected = selected->get<bool>();
        selectedCount += isSelected ? 1 : 0;
        preferences.m_clients.append(ProfileClientOption{*value, *label, isSelected});
    }
    // No selected client is valid, one is usual, and two or more make the message ambiguous.
    if (selectedCount > 1)
        refuse("Invalid selected client.");
    return preferences;
}

std::optional<QString> ProfilePreferences::selectedClientLabel() const
{
    // Parsing admits at most one selected client, so the first match is the only one.
    for (const ProfileClientOption& client : m_clients)
        if (client.selected)
            return client.label;
    return std::nullopt;
}

} // namespace vantorel
