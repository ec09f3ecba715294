#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

struct NativeWorkspaceTabScope;
class NativeTabScopeItem;

/// How the back button of a native screen looks: its tooltip, its icon and whether it can be
/// pressed.
struct NativeBackButtonLook
{
    QString tooltip;
    QString icon;
    bool enabled = true;

    friend bool operator==(const NativeBackButtonLook&, const NativeBackButtonLook&) = default;
};

/// Outside a tab (`scope` none) the button's own tooltip with the back arrow, always enabled;
/// inside one, at the root of the tab's own pages the host's back step (its label, the home
/// icon when it goes home, enabled only when there is one) and above the root "Back".
NativeBackButtonLook nativeBackButtonLook(const NativeWorkspaceTabScope* scope, bool atRoot, const QString& ownTooltip);

/// The state of `NativeWorkspaceBackButton`: finds the workspace tab scope around its item and
/// gives the look for it. Pressing stays the screen's own: the view calls the screen's handler.
class NativeWorkspaceBackButtonState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QQuickItem* item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(bool atRoot READ atRoot WRITE setAtRoot NOTIFY lookChanged)
    Q_PROPERTY(QString tooltip READ tooltip WRITE setTooltip NOTIFY lookChanged)
    Q_PROPERTY(bool inTab READ inTab NOTIFY lookChanged)
    Q_PROPERTY(QString shownTooltip READ shownTooltip NOTIFY lookChanged)
    Q_PROPERTY(QString iconName READ iconName NOTIFY lookChanged)
    Q_PROPERTY(bool enabled READ enabled NOTIFY lookChanged)

public:
    explicit NativeWorkspaceBackButtonState(QObject* parent = nullptr);

    QQuickItem* item() const { return m_item; }
    void setItem(QQuickItem* item);
    /// Whether the button's page is the first page of the tab's own page stack (or has none).
    bool atRoot() const { return m_atRoot; }
    void setAtRoot(bool atRoot);
    /// The tooltip outside a tab.
    QString tooltip() const { return m_tooltip; }
    void setTooltip(const QString& tooltip);

    bool inTab() const;
    QString shownTooltip() const { return look().tooltip; }
    QString iconName() const { return look().icon; }
    bool enabled() const { return look().enabled; }
    NativeBackButtonLook look() const;

    /// Looks for the scope again (the item moved in the tree).
    Q_INVOKABLE void refresh();

    void classBegin() override { }
    void componentComplete() override;

signals:
    void itemChanged();
    void lookChanged();

private:
    QPointer<QQuickItem> m_item;
    /// The scope items around the button, each of which can start or stop carrying the scope.
    QList<QMetaObject::Connection> m_hostConnections;
    bool m_atRoot = true;
    QString m_tooltip = QStringLiteral("Back");
};

} // namespace vantorel
