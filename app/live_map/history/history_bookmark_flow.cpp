/*
 * Runs the bookmarks of a history screen: listing, opening, editing, deleting and saving a moment,
 * as coroutines over a store and an account resolver that the screen supplies. Showing the list or
 * adding a bookmark sets the busy flag, which stays set while the list or the add editor is open
 * and is cleared through afterList or afterEditor. Because the object, the screen or the account
 * can change during a wait, the coroutines check again after it. A bookmark outside the loaded
 * window becomes a pending jump, which linkedChanged finishes once the other day has loaded.
 */
#include "live_map/history/history_bookmark_flow.h"

#include "core/isolated_text.h"
#include "core/json.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/history/asset_history_screen.h"
#include "live_map/history/history_screen_replay.h"
#include "live_map/history_data/history_panels.h"
#include "live_map/history_replay/history_replay_controller.h"

namespace vantorel {

namespace {

QString assetText(const Json& asset, const char* member)
{
    return jsonString(asset.value(member, Json())).value_or(QString());
}

} // namespace

HistoryBookmarkFlow::HistoryBookmarkFlow(QObject* parent)
    : HistoryLinkedState(parent)
{ }

HistoryBookmarkFlow::~HistoryBookmarkFlow() = default;

bool HistoryBookmarkFlow::screenMounted() const
{
    AssetHistoryScreenState* s = screen();
    return s && s->mounted();
}

// Both are needed: verifiedAccount cannot succeed without the resolver, and loading or changing
// bookmarks needs the store.
bool HistoryBookmarkFlow::available() const
{
    AssetHistoryScreenState* s = screen();
    return s && s->screen().bookmarkStore && s->screen().bookmarkAccount;
}

QVariantList HistoryBookmarkFlow::entries() const
{
    QVariantList list;
    HistoryScreenReplay* r = replay();
    for (const HistoryBookmark& bookmark : m_bookmarks) {
        QString subtitle = r ? r->formatDateTime(bookmark.time()) : historyDateTime(bookmark.time()).toString(Qt::ISODate);
        // The note is the person's own text under the app's time; set apart, a right-to-left note
        // neither turns the time's line nor takes the paragraph's direction from it.
        if (!bookmark.note().isEmpty())
            subtitle += u'\n' + isolatedText(bookmark.note());
        list.append(QVariantMap{{QStringLiteral("id"), bookmark.id()},
                                {QStringLiteral("title"), bookmark.title()},
                                {QStringLiteral("subtitle"), subtitle}});
    }
    return list;
}

// The replay's clock wins; without one, the selected record's time is used, with the selection
// taken from the replay if there is one and else from the screen. No valid selection means no
// time, and then addEnabled() is false.
std::optional<HistoryTimeUs> HistoryBookmarkFlow::currentTime() const
{
    HistoryScreenReplay* r = replay();
    if (r && r->controller() && r->controller()->currentTime())
        return r->controller()->currentTime();
    AssetHistoryScreenState* s = screen();
    if (!s || !s->history())
        return std::nullopt;
    const std::optional<qsizetype> selected = r ? r->selectedRecord() : s->selectedRecord();
    const QList<AssetHistoryRecord>& records = s->history()->records();
    if (selected && *selected >= 0 && *selected < records.size())
        return records.at(*selected).time;
    return std::nullopt;
}

bool HistoryBookmarkFlow::addEnabled() const
{
    return currentTime().has_value();
}

// Gives a copy, so the bookmark stays valid in a coroutine even when a reload replaces
// m_bookmarks.
std::optional<HistoryBookmark> HistoryBookmarkFlow::find(const QString& id) const
{
    for (const HistoryBookmark& bookmark : m_bookmarks)
        if (bookmark.id() == id)
            return bookmark;
    return std::nullopt;
}

void HistoryBookmarkFlow::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit changed();
}

// Shared ending of the flows. self is tested first since the object may have been deleted during a
// wait, and a null failure means the flow ended without an error.
void HistoryBookmarkFlow::end(const QPointer<HistoryBookmarkFlow>& self, const std::exception_ptr& failure)
{
    if (!self)
        return;
    if (failure)
        self->fail(failure);
    if (self->screenMounted())
        self->setBusy(false);
}

void HistoryBookmarkFlow::fail(const std::exception_ptr& failure)
{
    AssetHistoryScreenState* s = screen();
    if (!s || !s->mounted())
        return;
    // failure must not be null here. It is thrown again just to find its type, and the
    // std::exception handler stands last so that it cannot take a more specific type that derives
    // from it.
    try {
        std::rethrow_exception(failure);
    } catch (const HistoryBookmarksStorageException& error) {
        s->historyMessage(error.message());
    } catch (const LiveMapException& error) {
        s->historyMessage(error.message());
    } catch (const LiveMapFormatError& error) {
        s->historyMessage(error.message());
    } catch (const std::exception& error) {
        s->historyMessage(QString::fromUtf8(error.what()));
    }
}

// Each call asks the resolver again and throws if it gives no account or a blank one. The first
// account accepted is pinned, and a different one later throws too: once "a" is pinned, "b" fails
// with the account-changed message. self is tested after the wait and before m_pinned, because
// reading a member of a deleted object would be undefined.
QCoro::Task<QString> HistoryBookmarkFlow::verifiedAccount()
{
    QPointer<HistoryBookmarkFlow> self(this);
    AssetHistoryScreenState* s = screen();
    std::optional<QString> account;
    if (s && s->screen().bookmarkAccount) {
        try {
            auto resolving = s->screen().bookmarkAccount();
            account = co_await resolving;
        } catch (...) {
            // A resolver that cannot say counts as no account.
            account.reset();
        }
    }
    if (!account || account->trimmed().isEmpty())
        throw HistoryBookmarksStorageException(QString::fromLatin1(unverifiedAccount));
    if (!self)
        throw HistoryBookmarksStorageException(QString::fromLatin1(accountChanged));
    if (m_pinned && *m_pinned != *account)
        throw HistoryBookmarksStorageException(QString::fromLatin1(accountChanged));
    if (!m_pinned)
        m_pinned = *account;
    co_return std::move(*account);
}

QCoro::Task<QList<HistoryBookmark>> HistoryBookmarkFlow::load(const QString& account)
{
    AssetHistoryScreenState* s = screen();
    if (!s || !s->screen().bookmarkStore)
        throw HistoryBookmarksStorageException(QString::fromLatin1(unverifiedAccount));
    auto loading = s->screen().bookmarkStore->load(account, s->screen().assetId, s->screen().clientId);
    co_return co_await loading;
}

// ---- the list -----------------------------------------------------------------------------------

void HistoryBookmarkFlow::showBookmarks()
{
    if (m_busy || !screenMounted())
        return;
    setBusy(true);
    auto running = runList();
    Q_UNUSED(running)
}

QCoro::Task<> HistoryBookmarkFlow::runList()
{
    QPointer<HistoryBookmarkFlow> self(this);
    std::exception_ptr failure;
    try {
        auto first = verifiedAccount();
        const QString account = co_await first;
        if (!self || !screenMounted())
            co_return;
        auto loading = load(account);
        QList<HistoryBookmark> list = co_await loading;
        if (!self || !screenMounted())
            co_return;
        // The account is asked for again after the load, so a list loaded for one account is not
        // shown after a switch to another.
        auto second = verifiedAccount();
        const QString again = co_await second;
        if (!self || !screenMounted())
            co_return;
        if (again != account) {
            setBusy(false);
            co_return;
        }
        // The list is kept with its account, which later edits, deletions and openings compare.
        // Busy stays set on this return; afterList clears it when the list closes.
        m_listAccount = account;
        m_bookmarks = std::move(list);
        m_listOpen = true;
        emit changed();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    end(self, failure);
}

void HistoryBookmarkFlow::closeList()
{
    if (m_listOpen)
        endList(std::nullopt, false);
}

void HistoryBookmarkFlow::bookmarkCurrentTime()
{
    if (m_listOpen && addEnabled())
        endList(std::nullopt, true);
}

void HistoryBookmarkFlow::openBookmark(const QString& id)
{
    if (const std::optional<HistoryBookmark> chosen = find(id); m_listOpen && chosen)
        endList(chosen, false);
}

void HistoryBookmarkFlow::endList(std::optional<HistoryBookmark> chosen, bool add)
{
    // The list is marked closed before anything else runs, so a changeFromList still waiting finds
    // it closed and does not replace the entries.
    m_listOpen = false;
    closeEditor();
    emit changed();
    auto after = afterList(std::move(chosen), add);
    Q_UNUSED(after)
}

QCoro::Task<> HistoryBookmarkFlow::afterList(std::optional<HistoryBookmark> chosen, bool add)
{
    QPointer<HistoryBookmarkFlow> self(this);
    std::exception_ptr failure;
    AssetHistoryScreenState* s = screen();
    // Nothing chosen and nothing to add is a plain close: it needs no account check, just the busy
    // flag cleared.
    if (!s || !s->mounted() || (!chosen && !add)) {
        if (s && s->mounted())
            setBusy(false);
        co_return;
    }
    // Both are taken before the wait and compared after it: if the account is not the list's, or
    // the load generation has moved, the choice is dropped without a message.
    const quint64 generation = s->loadGeneration();
    const QString listAccount = m_listAccount;
    try {
        auto check = verifiedAccount();
        const QString account = co_await check;
        if (!self || !screenMounted())
            co_return;
        s = screen();
        if (account != listAccount || s->loadGeneration() != generation) {
            setBusy(false);
            co_return;
        }
        // Busy is cleared before saving because saveBookmarkAt does nothing while it is set.
        if (add) {
            setBusy(false);
            saveBookmark();
            co_return;
        }
        if (historyDateTime(chosen->time()) > s->now()) {
            s->historyMessage(QString::fromLatin1(futureBookmark));
            setBusy(false);
            co_return;
        }
        if (HistoryScreenReplay* r = replay(); r && r->controller())
            r->controller()->pause();
        const AssetHistoryWindow window = s->window();
        const QDateTime at = historyDateTime(chosen->time());
        if (at < window.start() || at > window.end()) {
            // Another day: the jump waits for that day's history; another load meanwhile drops it.
            m_pendingJump = PendingJump{*chosen, s->loadGeneration() + 1};
            // The pending jump is stored first, so a change signalled during load() finds it. It
            // expects the next generation: started at 7 it waits for 8, and a further load to 9
            // makes linkedChanged drop it. The date is taken in the screen's zone, since the same
            // instant can fall on another day elsewhere.
            s->load(at.toTimeZone(s->zone()).date());
            co_return;
        }
        jump(*chosen);
    } catch (...) {
        failure = std::current_exception();
    }
    end(self, failure);
}

void HistoryBookmarkFlow::linkedChanged()
{
    if (m_pendingJump) {
        AssetHistoryScreenState* s = screen();
        if (!s || !s->mounted()) {
            m_pendingJump.reset();
        } else if (s->loadGeneration() != m_pendingJump->generation) {
            m_pendingJump.reset();
            setBusy(false);
        } else if (!s->loading()) {
            // The jump is taken out of m_pendingJump before it runs, so a change raised by jump()
            // itself cannot start it a second time.
            const HistoryBookmark bookmark = m_pendingJump->bookmark;
            m_pendingJump.reset();
            // The replay follows the screen's new history first: both hear the same change.
            if (!s->history() || !replay() || replay()->controller() || s->history()->records().isEmpty()) {
                if (s->history())
                    jump(bookmark);
                setBusy(false);
            } else {
                // The history has records, but the replay has no controller yet. The jump is put
                // back with the current generation and a later change tries again; busy stays set
                // meanwhile.
                m_pendingJump = PendingJump{bookmark, s->loadGeneration()};
            }
        }
    }
}

void HistoryBookmarkFlow::jump(const HistoryBookmark& bookmark)
{
    AssetHistoryScreenState* s = screen();
    HistoryScreenReplay* r = replay();
    if (!s || !r)
        return;
    // A trip, filter or range left from earlier use could keep the bookmark's moment out of view,
    // so they are lifted before the seek.
    r->releaseTrip();
    r->setEventFilters({});
    s->selectPanel(HistoryPanelType::DataPoint);
    if (s->dataListExpanded())
        s->toggleDataListExpanded();
    if (HistoryReplayController* controller = r->controller()) {
        controller->clearRange();
        controller->seek(bookmark.time());
        // Read after the seek, so it is the record the replay has arrived at; a negative index
        // means there is none to select.
        if (const qsizetype index = controller->recordIndex(); index >= 0)
            r->select(index);
    }
}

// ---- edit and delete from the list ------------------------------------------------------------

void HistoryBookmarkFlow::editBookmark(const QString& id)
{
    const std::optional<HistoryBookmark> bookmark = find(id);
    if (!m_listOpen || !bookmark || m_editor)
        return;
    // The list stays open and busy behind this editor, so a saved edit goes through changeFromList
    // and not through the add flow.
    openEditor(bookmark, bookmark->time(), EditorPurpose::edit, m_listAccount);
}

void HistoryBookmarkFlow::deleteBookmark(const QString& id)
{
    if (!m_listOpen || !find(id))
        return;
    auto change = changeFromList(std::nullopt, id);
    Q_UNUSED(change)
}

// With edited set this stores that bookmark; without it, it removes removedId. The busy flag is
// left alone, as the open list still holds it. After the change the list is loaded again, so it
// shows what the store holds. A failure gives a message and leaves the entries as they were.
QCoro::Task<> HistoryBookmarkFlow::changeFromList(std::optional<HistoryBookmark> edited, QString removedId)
{
    QPointer<HistoryBookmarkFlow> self(this);
    const QString listAccount = m_listAccount;
    try {
        auto check = verifiedAccount();
        const QString account = co_await check;
        if (!self || !screenMounted() || !m_listOpen || account != listAccount)
            co_return;
        AssetHistoryScreenState* s = screen();
        HistoryBookmarksStore* store = s->screen().bookmarkStore;
        if (edited) {
            auto putting = store->put(account, *edited, s->screen().clientId);
            co_await putting;
        } else {
            auto removing = store->remove(account, removedId, s->screen().assetId, s->screen().clientId);
            co_await removing;
        }
        if (!self || !screenMounted())
            co_return;
        auto loading = load(account);
        QList<HistoryBookmark> list = co_await loading;
        if (!self || !m_listOpen)
            co_return;
        m_bookmarks = std::move(list);
        emit changed();
    } catch (...) {
        if (self)
            fail(std::current_exception());
    }
}

// ---- saving the current moment -----------------------------------------------------------------

void HistoryBookmarkFlow::saveBookmarkAt(std::optional<HistoryTimeUs> time)
{
    // When no time is given, the current moment is fixed now, before the account check, so a
    // replay still running does not move the bookmark during the wait.
    if (!time)
        time = currentTime();
    if (!time || m_busy || !screenMounted())
        return;
    setBusy(true);
    auto saving = runSave(*time);
    Q_UNUSED(saving)
}

QCoro::Task<> HistoryBookmarkFlow::runSave(HistoryTimeUs time)
{
    QPointer<HistoryBookmarkFlow> self(this);
    std::exception_ptr failure;
    try {
        auto check = verifiedAccount();
        const QString account = co_await check;
        if (!self || !screenMounted())
            co_return;
        // Busy stays set while the editor is open; afterEditor clears it, whether the bookmark was
        // saved or not.
        openEditor(std::nullopt, time, EditorPurpose::add, account);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    end(self, failure);
}

void HistoryBookmarkFlow::openEditor(std::optional<HistoryBookmark> bookmark, HistoryTimeUs time,
                                     EditorPurpose purpose, QString account)
{
    AssetHistoryScreenState* s = screen();
    const Json& asset = s->screen().assetData;
    QString name = assetText(asset, "name");
    if (name.isEmpty())
        name = s->screen().assetLabel;
    m_editor = std::make_unique<HistoryBookmarkEditorState>(s->screen().assetId, assetText(asset, "reference"), name,
                                                            std::move(bookmark), time, s->zone());
    connect(m_editor.get(), &HistoryBookmarkEditorState::finished, this,
            [this, purpose, account](bool saved) {
                // The result is read before the editor is let go. A cancelled editor gives none,
                // and afterEditor still runs to finish the flow.
                std::optional<HistoryBookmark> result = saved && m_editor ? m_editor->result() : std::nullopt;
                // The editor emits from inside its own call: it goes once that call is over.
                if (m_editor)
                    m_editor.release()->deleteLater();
                emit changed();
                auto after = afterEditor(purpose, account, std::move(result));
                Q_UNUSED(after)
            });
    emit changed();
}

void HistoryBookmarkFlow::closeEditor()
{
    if (m_editor)
        m_editor.release()->deleteLater();
}

QCoro::Task<> HistoryBookmarkFlow::afterEditor(EditorPurpose purpose, QString account,
                                               std::optional<HistoryBookmark> result)
{
    QPointer<HistoryBookmarkFlow> self(this);
    std::exception_ptr failure;
    // An edit ends here without touching busy, which belongs to the open list.
    if (purpose == EditorPurpose::edit) {
        if (result && screenMounted() && m_listOpen) {
            auto change = changeFromList(result, QString());
            co_await change;
        }
        co_return;
    }
    try {
        if (result && screenMounted()) {
            // The account may have changed while the editor was open, so it is verified again, and
            // the bookmark is stored only under the account it was begun with.
            auto check = verifiedAccount();
            const QString again = co_await check;
            if (self && screenMounted() && again == account) {
                AssetHistoryScreenState* s = screen();
                auto putting = s->screen().bookmarkStore->put(account, *result, s->screen().clientId);
                co_await putting;
                if (self && screenMounted())
                    screen()->historyMessage(QString::fromLatin1(savedMessage));
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    end(self, failure);
}

} // namespace vantorel
