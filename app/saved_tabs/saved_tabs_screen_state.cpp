/*
 * Drives the saved tabs page: it keeps one account's document, publishes it as row models and
 * carries out the user's changes. A change is made on a copy of m_document, after a dialog where
 * one is needed, and goes through save(), which takes the copy over only once the store has
 * accepted it. m_busy keeps a second write or opening from starting during the first. load()
 * raises m_generation, and a coroutine that wakes to another number, or to a destroyed page, stops
 * there and leaves the state alone.
 */
#include "saved_tabs/saved_tabs_screen_state.h"

#include "core/isolated_text.h"
#include "core/uuid.h"
#include "saved_tabs/saved_tabs_dialogs.h"
#include "saved_tabs/saved_tabs_store.h"

#include <QPointer>

namespace vantorel {

namespace {

qsizetype indexOfSet(const SavedTabsDocument& document, const QString& id)
{
    for (qsizetype i = 0; i < document.sets.size(); ++i)
        if (document.sets[i].id == id)
            return i;
    return -1;
}

qsizetype indexOfTab(const SavedTabSet& set, const QString& id)
{
    for (qsizetype i = 0; i < set.tabs.size(); ++i)
        if (set.tabs[i].id == id)
            return i;
    return -1;
}

// Rethrowing is the way to reach the message behind an exception_ptr, which must not be null.
// Anything not derived from std::exception gives an empty text.
QString sentenceOf(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
    }
    return {};
}

} // namespace

SavedTabsScreenState::SavedTabsScreenState(Inputs inputs, QObject* parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
    , m_setRows(new SavedTabsPageSetModel(this))
{
    // Both are used later without a null check, so they are required here; the callbacks are
    // optional and tested where they are called.
    if (!m_inputs.store || !m_inputs.dialogs)
        throw std::invalid_argument("The saved tabs page needs a store and its dialogs");
}

SavedTabsScreenState::~SavedTabsScreenState() = default;

// True as long as no load() has begun since the caller noted the number.
bool SavedTabsScreenState::current(quint64 generation) const
{
    return generation == m_generation;
}

QVariantMap SavedTabsScreenState::tabEntry(const SavedTabSet& set, qsizetype index) const
{
    const SavedTabEntry& tab = set.tabs[index];
    // The first and last flags mark the ends, beyond which moveTab() refuses to go; a set's only
    // tab is both.
    return QVariantMap{
        {QStringLiteral("tabId"), tab.id},
        {QStringLiteral("title"), tab.title},
        {QStringLiteral("userLabel"), savedTabUserLabel(tab)},
        {QStringLiteral("address"), tab.url.toString(QUrl::FullyEncoded)},
        {QStringLiteral("colour"), savedTabColour(tab)},
        {QStringLiteral("openTooltip"), QStringLiteral("Open ") + isolatedText(tab.title)},
        {QStringLiteral("first"), index == 0},
        {QStringLiteral("last"), index == set.tabs.size() - 1},
    };
}

QVariantMap SavedTabsScreenState::setEntry(qsizetype index) const
{
    const SavedTabSet& set = m_document.sets[index];
    // An empty optional equals no id, so without a startup set this is false for every set.
    const bool startup = m_document.startupSetId == set.id;
    const qsizetype count = set.tabs.size();
    return QVariantMap{
        {QStringLiteral("setId"), set.id},
        {QStringLiteral("name"), set.name},
        {QStringLiteral("summary"),
         QString::number(count) + (count == 1 ? QStringLiteral(" tab") : QStringLiteral(" tabs"))
             + (startup ? QStringLiteral(" · Opens at startup") : QString())},
        {QStringLiteral("startup"), startup},
        {QStringLiteral("hasTabs"), count > 0},
        {QStringLiteral("startupLabel"),
         startup ? QStringLiteral("Opens at startup") : QStringLiteral("Open at startup")},
        {QStringLiteral("startupTooltip"),
         startup ? QStringLiteral("Do not open at startup") : QStringLiteral("Open at startup")},
        {QStringLiteral("first"), index == 0},
        {QStringLiteral("last"), index == m_document.sets.size() - 1},
    };
}

// Gives the same entries as the models, but as nested plain values built anew from m_document on
// each call.
QVariantList SavedTabsScreenState::sets() const
{
    QVariantList sets;
    for (qsizetype s = 0; s < m_document.sets.size(); ++s) {
        QVariantMap set = setEntry(s);
        QVariantList tabs;
        for (qsizetype t = 0; t < m_document.sets[s].tabs.size(); ++t)
            tabs.append(tabEntry(m_document.sets[s], t));
        set.insert(QStringLiteral("tabs"), tabs);
        sets.append(set);
    }
    return sets;
}

// Brings the models in line with m_document. Tab models are kept by set id, so a set that is moved
// or renamed keeps its model object. Each model still in use goes from m_tabRows to kept, and what
// is left over belongs to removed sets. Going from sets A and B to B and C, B's model is reused, C
// gets a new one and A's is deleted.
void SavedTabsScreenState::publish()
{
    QList<SavedTabsPageSetRow> rows;
    std::map<QString, SavedTabsPageTabModel*> kept;
    for (qsizetype s = 0; s < m_document.sets.size(); ++s) {
        const SavedTabSet& set = m_document.sets[s];
        auto found = m_tabRows.find(set.id);
        SavedTabsPageTabModel* tabs = nullptr;
        if (found != m_tabRows.end()) {
            tabs = found->second;
            m_tabRows.erase(found);
        } else {
            tabs = new SavedTabsPageTabModel(this);
        }
        QList<SavedTabsPageTabRow> tabRows;
        for (qsizetype t = 0; t < set.tabs.size(); ++t)
            tabRows.append(SavedTabsPageTabRow{set.tabs[t].id, tabEntry(set, t)});
        // The tab rows are filled before the set rows are published, so a new card finds its tabs
        // in place.
        tabs->setRows(tabRows);
        kept.emplace(set.id, tabs);
        rows.append(SavedTabsPageSetRow{set.id, setEntry(s), tabs});
    }
    m_setRows->setRows(rows);
    // The cards of removed sets are gone now; their tab models go after them.
    for (auto& [id, tabs] : m_tabRows)
        tabs->deleteLater();
    // This also drops the pointers to the models just handed to deleteLater().
    m_tabRows = std::move(kept);
    emit changed();
}

void SavedTabsScreenState::reload()
{
    // The task can be dropped: the coroutine runs on by itself, and a failed read ends up in
    // m_loadError.
    auto run = load();
    Q_UNUSED(run)
}

QCoro::Task<> SavedTabsScreenState::load()
{
    QPointer<SavedTabsScreenState> self(this);
    // From here on, any save, opening or dialog begun earlier is out of date and gives up when it
    // resumes.
    const quint64 generation = ++m_generation;
    m_document = {};
    m_loading = true;
    // An outdated save() or open() returns before its own reset, so the flag has to be cleared
    // here.
    m_busy = false;
    m_loadError.clear();
    publish();
    try {
        auto read = m_inputs.store->load(m_inputs.account);
        SavedTabsDocument document = co_await read;
        // With two loads numbered 5 and 6, a late answer to 5 finds 6 in m_generation and is
        // discarded, whichever read ends first.
        if (!self || !current(generation))
            co_return;
        m_document = std::move(document);
        m_loading = false;
    } catch (...) {
        if (!self || !current(generation))
            co_return;
        m_loading = false;
        m_loadError = QStringLiteral("Saved tabs could not be loaded.");
    }
    publish();
}

// Writes the document and shows it only if that worked; after a failure the previous document
// stays and the user gets a message.
QCoro::Task<> SavedTabsScreenState::save(SavedTabsDocument document)
{
    // Checked again although the callers test it, because m_busy is not set while a dialog is open
    // and another write may have begun by the time the answer comes.
    if (m_busy)
        co_return;
    QPointer<SavedTabsScreenState> self(this);
    const quint64 generation = m_generation;
    m_busy = true;
    publish();
    bool saved = false;
    try {
        auto write = m_inputs.store->save(m_inputs.account, document);
        co_await write;
        saved = true;
    } catch (...) {
    }
    // After a reload, m_document and m_busy belong to the newer load and must not be overwritten.
    if (!self || !current(generation))
        co_return;
    if (saved)
        m_document = std::move(document);
    else if (m_inputs.showMessage)
        m_inputs.showMessage(QStringLiteral("Changes could not be saved. Please try again."));
    m_busy = false;
    publish();
}

// Runs an opening action under the same m_busy flag as save(), so the page accepts no changes
// until it ends. The document itself is not touched.
QCoro::Task<> SavedTabsScreenState::open(std::function<QCoro::Task<>()> action)
{
    if (m_busy || !action)
        co_return;
    QPointer<SavedTabsScreenState> self(this);
    const quint64 generation = m_generation;
    m_busy = true;
    publish();
    std::exception_ptr failure;
    try {
        auto opening = action();
        co_await opening;
    } catch (...) {
        // Kept until after the check below, so that a page that has gone or was reloaded shows no
        // message.
        failure = std::current_exception();
    }
    if (!self || !current(generation))
        co_return;
    if (failure && m_inputs.showMessage)
        m_inputs.showMessage(QStringLiteral("The saved tabs could not be opened. ") + sentenceOf(failure));
    m_busy = false;
    publish();
}

// Returns a copy of the document with the set of the same id replaced; an unknown id leaves the
// list as it was.
SavedTabsDocument SavedTabsScreenState::replacingSet(const SavedTabSet& set) const
{
    SavedTabsDocument document = m_document;
    const qsizetype at = indexOfSet(document, set.id);
    if (at >= 0)
        document.sets[at] = set;
    // A set without tabs cannot be the startup set, as in toggleStartup(), so removing its last
    // tab clears that choice in the same write.
    if (set.tabs.isEmpty() && document.startupSetId == set.id)
        document.startupSetId.reset();
    return document;
}

void SavedTabsScreenState::newSet()
{
    if (!canCreate())
        return;
    auto ask = askName(std::nullopt);
    Q_UNUSED(ask)
}

void SavedTabsScreenState::renameSet(const QString& setId)
{
    if (m_busy || indexOfSet(m_document, setId) < 0)
        return;
    auto ask = askName(setId);
    Q_UNUSED(ask)
}

// Without an id this asks for the name of a new set, otherwise for a new name of that set.
QCoro::Task<> SavedTabsScreenState::askName(std::optional<QString> setId)
{
    QPointer<SavedTabsScreenState> self(this);
    const quint64 generation = m_generation;
    const std::optional<SavedTabSet> set = setId ? m_document.set(*setId) : std::nullopt;
    auto dialog = set ? m_inputs.dialogs->name(QStringLiteral("Rename tab set"), set->name)
                      : m_inputs.dialogs->name(QStringLiteral("New tab set"), QString());
    const std::optional<QString> name = co_await dialog;
    if (!self || !current(generation) || !name)
        co_return;
    // The document is copied after the wait, not before the dialog, so changes saved meanwhile are
    // kept.
    SavedTabsDocument document = m_document;
    if (!setId) {
        // A new set has no tabs and so no selected tab; askTab() fills in both with its first tab.
        document.sets.append(SavedTabSet{uuidV4(), *name, {}, std::nullopt});
    } else {
        const qsizetype at = indexOfSet(document, *setId);
        // The set may have been deleted while the dialog was open.
        if (at < 0)
            co_return;
        document.sets[at].name = *name;
    }
    auto write = save(std::move(document));
    co_await write;
}

void SavedTabsScreenState::moveSet(const QString& setId, int step)
{
    const qsizetype at = indexOfSet(m_document, setId);
    // Only the sign of step counts, and 0 moves down. The last of three sets is at 2, so moving it
    // down gives 3 and is refused below. An unknown id gives -1, which the check on at catches.
    const qsizetype to = at + (step < 0 ? -1 : 1);
    if (m_busy || at < 0 || to < 0 || to >= m_document.sets.size())
        return;
    SavedTabsDocument document = m_document;
    document.sets.swapItemsAt(at, to);
    auto write = save(std::move(document));
    Q_UNUSED(write)
}

void SavedTabsScreenState::deleteSet(const QString& setId)
{
    if (m_busy || indexOfSet(m_document, setId) < 0)
        return;
    auto ask = askDelete(setId);
    Q_UNUSED(ask)
}

QCoro::Task<> SavedTabsScreenState::askDelete(QString setId)
{
    QPointer<SavedTabsScreenState> self(this);
    const quint64 generation = m_generation;
    // The set must exist here. deleteSet() has just checked that, and the coroutine runs up to its
    // first wait within that same call.
    auto dialog = m_inputs.dialogs->confirmDeleteSet(m_document.set(setId)->name);
    const bool confirmed = co_await dialog;
    if (!self || !current(generation) || !confirmed)
        co_return;
    SavedTabsDocument document = m_document;
    const qsizetype at = indexOfSet(document, setId);
    if (at < 0)
        co_return;
    document.sets.removeAt(at);
    // A startup id that names no set would make SavedTabsDocument::fromJson() refuse the whole
    // document at the next read.
    if (document.startupSetId == setId)
        document.startupSetId.reset();
    auto write = save(std::move(document));
    co_await write;
}

void SavedTabsScreenState::toggleStartup(const QString& setId)
{
    const std::optional<SavedTabSet> set = m_document.set(setId);
    if (m_busy || !set || set->tabs.isEmpty())
        return;
    SavedTabsDocument document = m_document;
    // There is at most one startup set: choosing another replaces it, and choosing the same one
    // again clears it.
    if (document.startupSetId == setId)
        document.startupSetId.reset();
    else
        document.startupSetId = setId;
    auto write = save(std::move(document));
    Q_UNUSED(write)
}

void SavedTabsScreenState::openSet(const QString& setId)
{
    const std::optional<SavedTabSet> set = m_document.set(setId);
    if (m_busy || !set || set->tabs.isEmpty() || !m_inputs.onOpenSet)
        return;
    // The lambda holds its own copies of the callback and the set, so a reload that empties
    // m_document does not affect a running opening.
    auto opening = open([action = m_inputs.onOpenSet, set = *set] { return action(set); });
    Q_UNUSED(opening)
}

void SavedTabsScreenState::openTab(const QString& setId, const QString& tabId)
{
    const std::optional<SavedTabSet> set = m_document.set(setId);
    const qsizetype at = set ? indexOfTab(*set, tabId) : -1;
    if (m_busy || at < 0 || !m_inputs.onOpenTab)
        return;
    auto opening = open([action = m_inputs.onOpenTab, tab = set->tabs.at(at)] { return action(tab); });
    Q_UNUSED(opening)
}

void SavedTabsScreenState::addTab(const QString& setId)
{
    if (m_busy || indexOfSet(m_document, setId) < 0)
        return;
    auto ask = askTab(setId, std::nullopt);
    Q_UNUSED(ask)
}

void SavedTabsScreenState::editTab(const QString& setId, const QString& tabId)
{
    const std::optional<SavedTabSet> set = m_document.set(setId);
    if (m_busy || !set || indexOfTab(*set, tabId) < 0)
        return;
    auto ask = askTab(setId, tabId);
    Q_UNUSED(ask)
}

QCoro::Task<> SavedTabsScreenState::askTab(QString setId, std::optional<QString> tabId)
{
    QPointer<SavedTabsScreenState> self(this);
    const quint64 generation = m_generation;
    // The set, and the tab when an id is given, must exist; addTab() and editTab() check this just
    // before the call.
    const SavedTabSet before = *m_document.set(setId);
    std::optional<SavedTabEntry> tab;
    if (tabId)
        tab = before.tabs.at(indexOfTab(before, *tabId));
    auto dialog = m_inputs.dialogs->editTab(tab, m_inputs.account.origin);
    const std::optional<SavedTabEntry> answer = co_await dialog;
    if (!self || !current(generation) || !answer)
        co_return;
    // Looked up again after the wait, so the answer is applied to the set as it is now and not to
    // the copy from before the dialog.
    std::optional<SavedTabSet> set = m_document.set(setId);
    if (!set)
        co_return;
    if (!tabId) {
        set->tabs.append(*answer);
    } else {
        const qsizetype at = indexOfTab(*set, *tabId);
        if (at < 0)
            co_return;
        set->tabs[at] = *answer;
    }
    // A set without a selected tab takes the one just added or edited, which covers the first tab
    // of a new set.
    if (!set->selectedTabId)
        set->selectedTabId = answer->id;
    auto write = save(replacingSet(*set));
    co_await write;
}

void SavedTabsScreenState::moveTab(const QString& setId, const QString& tabId, int step)
{
    std::optional<SavedTabSet> set = m_document.set(setId);
    const qsizetype at = set ? indexOfTab(*set, tabId) : -1;
    const qsizetype to = at + (step < 0 ? -1 : 1);
    if (m_busy || at < 0 || to < 0 || to >= set->tabs.size())
        return;
    // The selected tab is held by id, not by position, so it stays selected after the swap.
    set->tabs.swapItemsAt(at, to);
    auto write = save(replacingSet(*set));
    Q_UNUSED(write)
}

void SavedTabsScreenState::deleteTab(const QString& setId, const QString& tabId)
{
    std::optional<SavedTabSet> set = m_document.set(setId);
    const qsizetype at = set ? indexOfTab(*set, tabId) : -1;
    if (m_busy || at < 0)
        return;
    set->tabs.removeAt(at);
    // The selection must not name a removed tab. With tabs a, b and c and b selected, deleting b
    // selects a, while deleting c leaves b selected; deleting the only tab leaves no selection.
    if (set->selectedTabId == tabId)
        set->selectedTabId = set->tabs.isEmpty() ? std::nullopt : std::optional<QString>(set->tabs.first().id);
    auto write = save(replacingSet(*set));
    Q_UNUSED(write)
}

} // namespace vantorel
