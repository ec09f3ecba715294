#pragma once

#include "webview/navigation/desktop_native_profile_menu.h"
#include "webview/workspace_view_state.h"

#include <QRectF>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

/// The state of the profile button beside a native tab in a window's title bar and of the menu
/// card it opens: the button's form for the window's width, the card's rows and place, and the
/// open flag. A chosen row goes to the workspace's profile actions; dismissing chooses nothing.
class DesktopNativeProfileButton : public WorkspaceViewState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int windowId READ windowId WRITE setWindowId NOTIFY inputsChanged)
    Q_PROPERTY(double windowWidth READ windowWidth WRITE setWindowWidth NOTIFY inputsChanged)
    Q_PROPERTY(double windowHeight READ windowHeight WRITE setWindowHeight NOTIFY inputsChanged)
    Q_PROPERTY(bool onScreen READ onScreen WRITE setOnScreen NOTIFY inputsChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY buttonChanged)
    Q_PROPERTY(QString name READ name NOTIFY buttonChanged)
    Q_PROPERTY(bool compact READ compact NOTIFY buttonChanged)
    Q_PROPERTY(bool menuOpen READ menuOpen NOTIFY buttonChanged)
    Q_PROPERTY(QVariantList rows READ rowsForView NOTIFY buttonChanged)
    Q_PROPERTY(double cardWidth READ cardWidth NOTIFY buttonChanged)
    Q_PROPERTY(double cardTop READ cardTop NOTIFY buttonChanged)
    Q_PROPERTY(double cardRightInset READ cardRightInset NOTIFY buttonChanged)
    Q_PROPERTY(double cardMaxHeight READ cardMaxHeight NOTIFY buttonChanged)

public:
    explicit DesktopNativeProfileButton(QObject* parent = nullptr);

    int windowId() const { return m_windowId; }
    void setWindowId(int windowId);
    double windowWidth() const { return m_windowWidth; }
    void setWindowWidth(double width);
    double windowHeight() const { return m_windowHeight; }
    void setWindowHeight(double height);
    /// Whether the button's screen is the one showing: the card sits over the whole window, so
    /// it closes when the home or the sign-in takes the window from the workspace.
    bool onScreen() const { return m_onScreen; }
    void setOnScreen(bool onScreen);

    bool shown() const { return m_shown; }
    QString name() const { return m_name; }
    bool compact() const { return desktop_profile_menu::isCompact(m_windowWidth); }
    bool menuOpen() const { return m_menuOpen; }
    const QList<desktop_profile_menu::Row>& rows() const { return m_rows; }
    QVariantList rowsForView() const;
    double cardWidth() const { return m_placement.width; }
    double cardTop() const { return m_placement.top; }
    double cardRightInset() const { return m_placement.rightInset; }
    double cardMaxHeight() const { return m_placement.maxHeight; }

    /// Opens the card under the button at `anchor` (window coordinates; an empty rectangle when it
    /// cannot be measured); ignored while open or when the button is not shown or off screen.
    Q_INVOKABLE void open(const QRectF& anchor);
    /// The row with `key`: the card closes, then its action runs.
    Q_INVOKABLE void choose(const QString& key);
    Q_INVOKABLE void dismiss();

    /// The workspace's name of a profile action.
    static QString actionName(DesktopNativeProfileAction action);

signals:
    void buttonChanged();

private:
    void refresh() override;

    int m_windowId = 0;
    double m_windowWidth = 0;
    double m_windowHeight = 0;
    bool m_onScreen = true;
    bool m_shown = false;
    bool m_menuOpen = false;
    QString m_name;
    QList<desktop_profile_menu::Row> m_rows;
    desktop_profile_menu::Placement m_placement;
};

} // namespace vantorel
