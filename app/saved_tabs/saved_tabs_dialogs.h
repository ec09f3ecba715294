#pragma once

#include "saved_tabs/saved_tabs_document.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace vantorel {

/// "Enter a name." for a name that is absent or blank once trimmed; empty otherwise.
QString savedTabsNameError(const QString& text);
/// "You" for the user's own session; the isolated user's name, or "User " and the id.
QString savedTabUserLabel(const std::optional<SavedTabEntry>& tab);
/// The tab's session colour as "#AARRGGBB", the default blue when it has none.
QString savedTabColour(const SavedTabEntry& tab);

/// The dialogs of the saved tab sets, each answering when it closes and none when it was
/// cancelled or dismissed. None of them stores anything.
class SavedTabsDialogs
{
public:
    virtual ~SavedTabsDialogs() = default;
    /// A new set of `tabs`, named by the user and with the tabs as the user corrected them.
    virtual QCoro::Task<std::optional<SavedTabSet>> saveTabs(std::optional<QString> selectedTabId, bool singleTab,
                                                             QList<SavedTabEntry> tabs) = 0;
    /// The trimmed name.
    virtual QCoro::Task<std::optional<QString>> name(QString title, QString initialName) = 0;
    /// A new tab on `origin` when `tab` is none, else the edited `tab`.
    virtual QCoro::Task<std::optional<SavedTabEntry>> editTab(std::optional<SavedTabEntry> tab, QUrl origin) = 0;
    /// True when the user confirmed the deletion of the set.
    virtual QCoro::Task<bool> confirmDeleteSet(QString setName) = 0;
};

/// The save-tabs dialog: a set name and the offered tabs, each of which can be corrected
/// before the set is made.
class SaveTabsDialogState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the saved tabs dialogs")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString setName READ setName WRITE setSetName NOTIFY setNameChanged)
    Q_PROPERTY(QString nameError READ nameError NOTIFY nameErrorChanged)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY rowsChanged)

public:
    /// Opens the tab editor for a tab of the dialog's list.
    using EditTab = std::function<QCoro::Task<std::optional<SavedTabEntry>>(SavedTabEntry tab)>;

    SaveTabsDialogState(std::optional<QString> selectedTabId, bool singleTab, QList<SavedTabEntry> tabs,
                        EditTab editTab, QObject* parent = nullptr);

    QString title() const;
    QString setName() const { return m_setName; }
    void setSetName(const QString& name);
    QString nameError() const { return m_nameError; }
    QVariantList rows() const;
    bool canSave() const { return !m_tabs.isEmpty(); }
    const QList<SavedTabEntry>& tabs() const { return m_tabs; }

    Q_INVOKABLE void editTab(int index);
    /// Closes with the new set when the name is valid and there are tabs.
    Q_INVOKABLE void save();
    Q_INVOKABLE void cancel();

    const std::optional<SavedTabSet>& result() const { return m_result; }

signals:
    void setNameChanged();
    void nameErrorChanged();
    void rowsChanged();
    /// The dialog is done; result() holds its answer.
    void closed();

private:
    QCoro::Task<> runEdit(int index);

    std::optional<QString> m_selectedTabId;
    bool m_singleTab;
    QList<SavedTabEntry> m_tabs;
    EditTab m_editTab;
    QString m_setName;
    QString m_nameError;
    std::optional<SavedTabSet> m_result;
    bool m_editing = false;
};

/// The name dialog of a new or renamed set.
class SavedTabsNameDialogState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the saved tabs dialogs")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString nameError READ nameError NOTIFY nameErrorChanged)

public:
    SavedTabsNameDialogState(QString title, QString initialName, QObject* parent = nullptr);

    QString title() const { return m_title; }
    QString name() const { return m_name; }
    void setName(const QString& name);
    QString nameError() const { return m_nameError; }

    Q_INVOKABLE void save();
    Q_INVOKABLE void cancel();

    const std::optional<QString>& result() const { return m_result; }

signals:
    void nameChanged();
    void nameErrorChanged();
    void closed();

private:
    QString m_title;
    QString m_name;
    QString m_nameError;
    std::optional<QString> m_result;
};

/// The tab editor: a tab's name and page address, which must be a reusable page of the
/// platform.
class SavedTabEditorState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the saved tabs dialogs")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY addressChanged)
    Q_PROPERTY(QString nameError READ nameError NOTIFY errorsChanged)
    Q_PROPERTY(QString addressError READ addressError NOTIFY errorsChanged)
    Q_PROPERTY(QString opensAs READ opensAs CONSTANT)

public:
    SavedTabEditorState(std::optional<SavedTabEntry> tab, QUrl origin, QObject* parent = nullptr);

    QString title() const;
    QString name() const { return m_name; }
    void setName(const QString& name);
    QString address() const { return m_address; }
    void setAddress(const QString& address);
    QString nameError() const { return m_nameError; }
    QString addressError() const { return m_addressError; }
    QString opensAs() const;

    Q_INVOKABLE void save();
    Q_INVOKABLE void cancel();

    const std::optional<SavedTabEntry>& result() const { return m_result; }

signals:
    void nameChanged();
    void addressChanged();
    void errorsChanged();
    void closed();

private:
    std::optional<SavedTabEntry> m_tab;
    QUrl m_origin;
    QString m_name;
    QString m_address;
    QString m_nameError;
    QString m_addressError;
    std::optional<SavedTabEntry> m_result;
};

} // namespace vantorel
