#pragma once

#include "live_map/history/history_linked_state.h"
#include "live_map/history_replay/history_bookmark_editor_state.h"
#include "live_map/history_replay/history_bookmarks.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace vantorel {

/// The history screen's personal bookmarks: the list dialog (open, add, edit, delete), saving
/// the current moment through the bookmark editor, and the account every step is checked
/// against, pinned by the first check for the life of this object. One flow runs at a time;
/// results that land after the screen closed or loaded another history are dropped.
class HistoryBookmarkFlow : public vantorel::HistoryLinkedState
{
    Q_OBJECT
    QML_ELEMENT
    /// A store and an account resolver were given: the screen keeps bookmarks.
    Q_PROPERTY(bool available READ available NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool listOpen READ listOpen NOTIFY changed)
    /// {id, title, subtitle}, oldest first.
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)
    Q_PROPERTY(bool addEnabled READ addEnabled NOTIFY changed)
    Q_PROPERTY(vantorel::HistoryBookmarkEditorState* editor READ editor NOTIFY changed)

public:
    // This host is not a Mac: the store sits on this device.
    static constexpr auto listLine = "Saved on this device for your account and this client.";
    static constexpr auto savedMessage = "Bookmark saved on this device.";
    static constexpr auto unverifiedAccount =
        "Your account could not be verified for local bookmarks. Reopen history after signing in.";
    static constexpr auto accountChanged = "Your account changed. Reopen this history tab.";
    static constexpr auto futureBookmark = "This bookmark is in the future. Choose an earlier time.";

    explicit HistoryBookmarkFlow(QObject* parent = nullptr);
    ~HistoryBookmarkFlow() override;

    bool available() const;
    bool busy() const { return m_busy; }
    bool listOpen() const { return m_listOpen; }
    QVariantList entries() const;
    /// The replay has a current time or a record is selected.
    bool addEnabled() const;
    HistoryBookmarkEditorState* editor() const { return m_editor.get(); }
    const QList<HistoryBookmark>& bookmarks() const { return m_bookmarks; }
    const std::optional<QString>& pinnedAccount() const { return m_pinned; }

    /// Checks the account, loads the asset's bookmarks and opens the list.
    Q_INVOKABLE void showBookmarks();
    /// The list's "Close".
    Q_INVOKABLE void closeList();
    /// The list's "Bookmark current time": closes it and opens the editor.
    Q_INVOKABLE void bookmarkCurrentTime();
    /// An entry tapped: closes the list and jumps to the bookmark, loading its day first when it
    /// lies outside the window shown.
    Q_INVOKABLE void openBookmark(const QString& id);
    /// Edits or deletes one entry while the list stays open; delete asks nothing.
    Q_INVOKABLE void editBookmark(const QString& id);
    Q_INVOKABLE void deleteBookmark(const QString& id);
    /// Opens the editor at `time`, else at the replay's current time, else at the selected
    /// record's; nothing without any.
    Q_INVOKABLE void saveBookmark() { saveBookmarkAt(std::nullopt); }
    void saveBookmarkAt(std::optional<HistoryTimeUs> time);

    /// The account namespace for bookmarks; throws HistoryBookmarksStorageException with the
    /// sentence to show.
    QCoro::Task<QString> verifiedAccount();

protected:
    void linkedChanged() override;

private:
    enum class EditorPurpose { add, edit };
    struct PendingJump
    {
        HistoryBookmark bookmark;
        quint64 generation = 0;
    };

    bool screenMounted() const;
    std::optional<HistoryTimeUs> currentTime() const;
    std::optional<HistoryBookmark> find(const QString& id) const;
    void setBusy(bool busy);
    void fail(const std::exception_ptr& failure);
    /// A flow's end: its failure shown, and the flow no longer busy, unless the flow is gone.
    static void end(const QPointer<HistoryBookmarkFlow>& self, const std::exception_ptr& failure);
    void openEditor(std::optional<HistoryBookmark> bookmark, HistoryTimeUs time, EditorPurpose purpose,
                    QString account);
    void closeEditor();
    /// The list closes with the bookmark chosen, the add asked for, or neither.
    void endList(std::optional<HistoryBookmark> chosen, bool add);
    void jump(const HistoryBookmark& bookmark);

    QCoro::Task<> runList();
    QCoro::Task<> afterList(std::optional<HistoryBookmark> chosen, bool add);
    QCoro::Task<> runSave(HistoryTimeUs time);
    QCoro::Task<> afterEditor(EditorPurpose purpose, QString account, std::optional<HistoryBookmark> result);
    QCoro::Task<> changeFromList(std::optional<HistoryBookmark> edited, QString removedId);
    QCoro::Task<QList<HistoryBookmark>> load(const QString& account);

    bool m_busy = false;
    bool m_listOpen = false;
    QString m_listAccount;
    QList<HistoryBookmark> m_bookmarks;
    std::optional<QString> m_pinned;
    std::unique_ptr<HistoryBookmarkEditorState> m_editor;
    std::optional<PendingJump> m_pendingJump;
};

} // namespace vantorel
