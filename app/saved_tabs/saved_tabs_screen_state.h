#pragma once

#include "core/isolated_text.h"
#include "saved_tabs/saved_tabs_account.h"
#include "saved_tabs/saved_tabs_document.h"
#include "saved_tabs/saved_tabs_page_rows.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <map>

namespace vantorel {

class SavedTabsDialogs;
class SavedTabsStore;

/// The saved tabs page of one verified account: loads its sets, opens a set or a tab, marks
/// the start-up set and creates, renames, reorders and deletes sets and tabs, saving every
/// change at once. A result that arrives after a newer load began, or after the page went, is
/// dropped.
class SavedTabsScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the boot screen")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString loadError READ loadError NOTIFY changed)
    Q_PROPERTY(QString accountLine READ accountLine CONSTANT)
    Q_PROPERTY(QVariantList sets READ sets NOTIFY changed)
    /// The sets as the page draws them: a card or a row stays while its set or tab stays.
    Q_PROPERTY(QAbstractItemModel* setRows READ setRows CONSTANT)
    /// The account sync indicator for the app bar; none without account sync.
    Q_PROPERTY(QObject* syncIndicator READ syncIndicator CONSTANT)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(bool canRefresh READ canRefresh NOTIFY changed)
    Q_PROPERTY(bool canCreate READ canCreate NOTIFY changed)

public:
    struct Inputs
    {
        SavedTabsAccount account;
        /// Not owned; outlives the page.
        SavedTabsStore* store = nullptr;
        SavedTabsDialogs* dialogs = nullptr;
        std::function<QCoro::Task<>(SavedTabEntry)> onOpenTab;
        std::function<QCoro::Task<>(SavedTabSet)> onOpenSet;
        /// Shows a transient message.
        std::function<void(const QString&)> showMessage;
        /// The account sync indicator's state; not owned, outlives the page.
        QObject* syncIndicator = nullptr;
    };

    explicit SavedTabsScreenState(Inputs inputs, QObject* parent = nullptr);
    ~SavedTabsScreenState() override;

    bool loading() const { return m_loading; }
    bool busy() const { return m_busy; }
    QString loadError() const { return m_loadError; }
    QString accountLine() const { return QStringLiteral("Saved for ") + isolatedText(m_inputs.account.name); }
    QVariantList sets() const;
    QAbstractItemModel* setRows() const { return m_setRows; }
    QObject* syncIndicator() const { return m_inputs.syncIndicator; }
    bool empty() const { return m_document.sets.isEmpty(); }
    bool canRefresh() const { return !m_loading && !m_busy; }
    bool canCreate() const { return !m_loading && !m_busy && m_loadError.isEmpty(); }
    const SavedTabsDocument& document() const { return m_document; }

    /// Loads again (first display, "Refresh saved tabs", "Retry").
    Q_INVOKABLE void reload();
    Q_INVOKABLE void newSet();
    Q_INVOKABLE void renameSet(const QString& setId);
    Q_INVOKABLE void moveSet(const QString& setId, int step);
    Q_INVOKABLE void deleteSet(const QString& setId);
    Q_INVOKABLE void toggleStartup(const QString& setId);
    Q_INVOKABLE void openSet(const QString& setId);
    Q_INVOKABLE void addTab(const QString& setId);
    Q_INVOKABLE void editTab(const QString& setId, const QString& tabId);
    Q_INVOKABLE void moveTab(const QString& setId, const QString& tabId, int step);
    Q_INVOKABLE void deleteTab(const QString& setId, const QString& tabId);
    Q_INVOKABLE void openTab(const QString& setId, const QString& tabId);

signals:
    void changed();

private:
    QCoro::Task<> load();
    QCoro::Task<> save(SavedTabsDocument document);
    QCoro::Task<> open(std::function<QCoro::Task<>()> action);
    QCoro::Task<> askName(std::optional<QString> setId);
    QCoro::Task<> askDelete(QString setId);
    QCoro::Task<> askTab(QString setId, std::optional<QString> tabId);
    /// The document with `set` in place of the set of its id; an emptied start-up set is no
    /// start-up set any more.
    SavedTabsDocument replacingSet(const SavedTabSet& set) const;
    bool current(quint64 generation) const;
    QVariantMap setEntry(qsizetype index) const;
    QVariantMap tabEntry(const SavedTabSet& set, qsizetype index) const;
    /// Brings the page's rows in line with the document, then tells the view.
    void publish();

    Inputs m_inputs;
    SavedTabsDocument m_document;
    bool m_loading = true;
    bool m_busy = false;
    QString m_loadError;
    quint64 m_generation = 0;
    bool m_gone = false;
    SavedTabsPageSetModel* m_setRows;
    std::map<QString, SavedTabsPageTabModel*> m_tabRows;
};

} // namespace vantorel
