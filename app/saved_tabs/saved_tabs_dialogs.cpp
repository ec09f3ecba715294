/*
 * Holds the state behind the save-tabs dialog, the name prompt and the tab editor. The view writes
 * its fields through the setters; save() checks them, sets the error texts and, if all is well,
 * stores a result and emits closed. cancel() clears the result and emits the same signal, so a
 * listener has to read result() to tell the two apart. Once a result is stored, a further save()
 * neither replaces it nor closes again.
 */
#include "saved_tabs/saved_tabs_dialogs.h"

#include "core/isolated_text.h"
#include "core/uuid.h"

#include <QColor>

namespace vantorel {

namespace {

constexpr int maxSetName = 100;
constexpr int maxTabName = 200;
constexpr quint32 defaultColour = 0xFF1976D2;

} // namespace

QString savedTabsNameError(const QString& text)
{
    return text.trimmed().isEmpty() ? QStringLiteral("Enter a name.") : QString();
}

QString savedTabUserLabel(const std::optional<SavedTabEntry>& tab)
{
    if (!tab || !tab->targetWebsiteUserId)
        return QStringLiteral("You");
    const QString name = tab->userName.value_or(QString()).trimmed();
    // A blank name counts as none: with id 42 and a name of two spaces the label is "User 42".
    return name.isEmpty() ? QStringLiteral("User ") + QString::number(*tab->targetWebsiteUserId) : name;
}

QString savedTabColour(const SavedTabEntry& tab)
{
    // The stored number is read as 0xAARRGGBB, alpha included; a tab without a colour gives
    // "#ff1976d2".
    return QColor::fromRgba(tab.colour.value_or(defaultColour)).name(QColor::HexArgb);
}

// ---- the save-tabs dialog ----

SaveTabsDialogState::SaveTabsDialogState(std::optional<QString> selectedTabId, bool singleTab,
                                         QList<SavedTabEntry> tabs, EditTab editTab, QObject* parent)
    : QObject(parent)
    , m_selectedTabId(std::move(selectedTabId))
    , m_singleTab(singleTab)
    , m_tabs(std::move(tabs))
    , m_editTab(std::move(editTab))
{
    // Only a single-tab save borrows the tab's title. The cut keeps the first value within the
    // limit the setter applies: a title of 130 characters gives a name of 100.
    m_setName =
        (m_singleTab && !m_tabs.isEmpty() ? m_tabs.first().title : QStringLiteral("Saved tabs")).left(maxSetName);
}

QString SaveTabsDialogState::title() const
{
    return m_singleTab ? QStringLiteral("Save tab") : QStringLiteral("Save current tabs");
}

void SaveTabsDialogState::setSetName(const QString& name)
{
    // The comparison uses the cut text, so typing past the limit changes nothing and sends no
    // signal.
    const QString cut = name.left(maxSetName);
    if (cut == m_setName)
        return;
    m_setName = cut;
    emit setNameChanged();
    // Any real change takes the old error away; the new text is not judged until the next save().
    if (!m_nameError.isEmpty()) {
        m_nameError.clear();
        emit nameErrorChanged();
    }
}

QVariantList SaveTabsDialogState::rows() const
{
    QVariantList rows;
    for (const SavedTabEntry& tab : m_tabs)
        rows.append(QVariantMap{
            {QStringLiteral("tabId"), tab.id},
            {QStringLiteral("title"), tab.title},
            {QStringLiteral("detail"),
             isolatedText(savedTabUserLabel(tab)) + QStringLiteral(" · ") + tab.url.toString(QUrl::FullyEncoded)},
            {QStringLiteral("colour"), savedTabColour(tab)},
            {QStringLiteral("editTooltip"), QStringLiteral("Edit ") + isolatedText(tab.title)},
        });
    return rows;
}

void SaveTabsDialogState::editTab(int index)
{
    // The index comes from the view, so it is checked here; m_editing allows one open editor at a
    // time.
    if (m_editing || index < 0 || index >= m_tabs.size() || !m_editTab)
        return;
    auto edit = runEdit(index);
    Q_UNUSED(edit)
}

QCoro::Task<> SaveTabsDialogState::runEdit(int index)
{
    QPointer<SaveTabsDialogState> self(this);
    m_editing = true;
    // This copy keeps the id that is compared after the wait, when the list may no longer hold the
    // same tab at this index.
    const SavedTabEntry before = m_tabs.at(index);
    std::optional<SavedTabEntry> edited;
    // An editor that throws counts as cancelled: edited stays empty and m_editing is still reset
    // below.
    try {
        auto editor = m_editTab(before);
        edited = co_await editor;
    } catch (...) {
    }
    // The dialog can be destroyed while the editor is open, so no member may be touched before
    // this check.
    if (!self)
        co_return;
    m_editing = false;
    // Only the row that was edited changes, and only the dialog's own list.
    if (edited && index < m_tabs.size() && m_tabs.at(index).id == before.id) {
        m_tabs[index] = *edited;
        emit rowsChanged();
    }
}

void SaveTabsDialogState::save()
{
    const QString error = savedTabsNameError(m_setName);
    if (error != m_nameError) {
        m_nameError = error;
        emit nameErrorChanged();
    }
    if (!error.isEmpty() || m_tabs.isEmpty() || m_result)
        return;
    SavedTabSet set;
    set.id = uuidV4();
    set.name = m_setName.trimmed();
    set.tabs = m_tabs;
    // first() needs a non-empty list, which the check above ensures. The first tab stays selected
    // unless the wanted id is in the list: for tabs a, b and c, a wanted b gives b and a wanted x
    // gives a.
    set.selectedTabId = m_tabs.first().id;
    if (m_selectedTabId)
        for (const SavedTabEntry& tab : m_tabs)
            if (tab.id == *m_selectedTabId)
                set.selectedTabId = tab.id;
    // The result is stored before the signal, since a listener may read it at once.
    m_result = std::move(set);
    emit closed();
}

void SaveTabsDialogState::cancel()
{
    m_result.reset();
    emit closed();
}

// ---- the name dialog ----

SavedTabsNameDialogState::SavedTabsNameDialogState(QString title, QString initialName, QObject* parent)
    : QObject(parent)
    , m_title(title.isEmpty() ? QStringLiteral("New tab set") : std::move(title))
    , m_name(initialName.left(maxSetName))
{ }

void SavedTabsNameDialogState::setName(const QString& name)
{
    const QString cut = name.left(maxSetName);
    if (cut == m_name)
        return;
    m_name = cut;
    emit nameChanged();
    if (!m_nameError.isEmpty()) {
        m_nameError.clear();
        emit nameErrorChanged();
    }
}

void SavedTabsNameDialogState::save()
{
    const QString error = savedTabsNameError(m_name);
    if (error != m_nameError) {
        m_nameError = error;
        emit nameErrorChanged();
    }
    if (!error.isEmpty() || m_result)
        return;
    m_result = m_name.trimmed();
    emit closed();
}

void SavedTabsNameDialogState::cancel()
{
    m_result.reset();
    emit closed();
}

// ---- the tab editor ----

SavedTabEditorState::SavedTabEditorState(std::optional<SavedTabEntry> tab, QUrl origin, QObject* parent)
    : QObject(parent)
    , m_tab(std::move(tab))
    , m_origin(std::move(origin))
{
    m_name = m_tab ? m_tab->title.left(maxTabName) : QString();
    // A new tab starts at the root of the platform: resolving "/" keeps the origin's scheme, host
    // and port and replaces any path.
    m_address = m_tab ? m_tab->url.toString(QUrl::FullyEncoded)
                      : m_origin.resolved(QUrl(QStringLiteral("/"))).toString(QUrl::FullyEncoded);
}

QString SavedTabEditorState::title() const
{
    return m_tab ? QStringLiteral("Edit saved tab") : QStringLiteral("Add saved tab");
}

void SavedTabEditorState::setName(const QString& name)
{
    const QString cut = name.left(maxTabName);
    if (cut == m_name)
        return;
    m_name = cut;
    emit nameChanged();
}

void SavedTabEditorState::setAddress(const QString& address)
{
    if (address == m_address)
        return;
    m_address = address;
    emit addressChanged();
}

QString SavedTabEditorState::opensAs() const
{
    // m_tab does not change after construction, so this can be a constant property; a new tab
    // reads as "You".
    return QStringLiteral("Opens as ") + isolatedText(savedTabUserLabel(m_tab));
}

void SavedTabEditorState::save()
{
    // Strict mode makes a malformed address invalid, where the default mode would try to repair
    // it.
    const QUrl url(m_address.trimmed(), QUrl::StrictMode);
    const bool addressOk = !m_address.trimmed().isEmpty() && url.isValid() && savedTabUrlIsAllowed(url, m_origin);
    // Both fields are judged before returning, so the user sees both errors together. They stay
    // until the next save(), as the setters here do not clear them.
    m_nameError = savedTabsNameError(m_name);
    m_addressError = addressOk ? QString() : QStringLiteral("Enter a reusable page address on this platform.");
    emit errorsChanged();
    if (!m_nameError.isEmpty() || !m_addressError.isEmpty() || m_result)
        return;
    // Editing starts from the whole old entry, so its id, user and colour survive and only the
    // title and address are replaced.
    SavedTabEntry entry = m_tab ? *m_tab : SavedTabEntry{uuidV4(), {}, {}, std::nullopt, std::nullopt, std::nullopt};
    entry.title = m_name.trimmed();
    entry.url = url;
    m_result = std::move(entry);
    emit closed();
}

void SavedTabEditorState::cancel()
{
    m_result.reset();
    emit closed();
}

} // namespace vantorel
