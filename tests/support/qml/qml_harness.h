#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace vantorel::testing {

/// Loads one QML component into an offscreen window for a smoke test. Every warning or error
/// printed while the harness lives (QML, JavaScript or Qt's own) is collected, and a test that
/// saw any fails when the harness goes away, unless the test took them with takeProblems().
class QmlHarness
{
public:
    explicit QmlHarness(QSize windowSize = QSize(420, 760));
    ~QmlHarness();

    QmlHarness(const QmlHarness&) = delete;
    QmlHarness& operator=(const QmlHarness&) = delete;

    QQmlEngine& engine() { return *m_engine; }

    /// Loads the component at `url`; an Item root fills a window of the harness's size, a
    /// Window root is shown as it is. Waits until the first frame is on screen.
    bool load(const QUrl& url, const QVariantMap& initialProperties = {});
    /// Loads inline QML; relative imports and URLs resolve against `baseUrl`.
    bool loadInline(const QByteArray& qml, const QVariantMap& initialProperties = {},
                    const QUrl& baseUrl = QUrl(QStringLiteral("file:inline.qml")));

    QObject* root() const { return m_root; }
    QQuickWindow* window() const { return m_window; }
    /// The first object below the root whose objectName is `name`, or nullptr.
    QObject* find(const QString& name) const;
    /// The first item of the window's visual tree named `name`, popups and items placed by
    /// others included, or nullptr.
    QQuickItem* findInWindow(const QString& name) const;
    /// The first visible item in the window named `name`, or nullptr.
    QQuickItem* findVisibleInWindow(const QString& name) const;
    /// The first item below `item` in the visual tree named `name`, or nullptr.
    static QQuickItem* findBelow(QQuickItem* item, const QString& name);

    /// The popup named `name` (a Popup, Menu, Dialog or ToolTip of Qt Quick Controls, in the
    /// loaded component, a route's view or a delegate), once it is open and a frame shows it;
    /// nullptr when none is open within `timeoutMs`. A popup makes its view when it opens, so a
    /// missing module or a broken binding inside it shows up now, as a warning that fails the test.
    QObject* openedPopup(const QString& name, int timeoutMs = 5000);
    /// The popups of the window that are open now.
    QList<QObject*> openPopups() const;
    /// The texts shown in an open popup (its title, fields, buttons and rows), in tree order.
    static QStringList shownTexts(QObject* popup);
    /// The shown text item in an open popup that reads `text` (an entry to tap), or nullptr.
    static QQuickItem* shownTextItem(QObject* popup, const QString& text);
    /// Closes an open popup and waits until it is hidden; false when it stays.
    bool closePopup(QObject* popup, int timeoutMs = 5000);

    /// Resizes the window, and an item root with it, as a person resizing the window does.
    void resizeWindow(QSize size);
    /// Waits until the window has rendered a frame after everything pending.
    bool waitForFrame();
    /// Clicks the middle of the visible item named `name`; false when there is none.
    bool tap(const QString& name);
    /// Clicks the middle of `item`; false when it is none or hidden.
    bool tapItem(QQuickItem* item);
    /// Clicks the visible item named `name` once it stands still, as a person does: its place in
    /// the window the same across a drawn frame (a page sliding in or a list laying out moves it
    /// between press and release otherwise). False when none shows or it keeps moving.
    bool tapWhenStill(const QString& name, int timeoutMs = 5000);
    /// Grabs the window's current frame.
    QImage grab();
    /// Grabs the window and writes it to $VANTOREL_SCREENSHOT_DIR/<name>.png; returns the file
    /// path, or an empty string when the variable is not set. A null grab fails the test.
    QString saveScreenshot(const QString& name);

    /// Warnings and errors seen so far.
    QStringList problems() const;
    /// Hands the problems seen so far to the caller (for a test that expects one) and forgets them.
    QStringList takeProblems();

private:
    bool finishCreation(QQmlComponent& component, const QVariantMap& initialProperties);

    std::unique_ptr<QQmlEngine> m_engine;
    QSize m_windowSize;
    QPointer<QObject> m_root;
    QPointer<QQuickWindow> m_window;
    std::unique_ptr<QQuickWindow> m_ownedWindow;
    QtMessageHandler m_previousHandler = nullptr;
};

/// Hover effects on while it lives, as a desktop's mouse has them (the offscreen platform has
/// them off), so that controls made meanwhile report `hovered` and show their tooltips.
class HoverEffects
{
public:
    HoverEffects();
    ~HoverEffects();
    HoverEffects(const HoverEffects&) = delete;
    HoverEffects& operator=(const HoverEffects&) = delete;

private:
    bool m_before;
};

/// Moves the mouse onto the middle of `item`, as hovering it does.
void hover(QQuickWindow* window, QQuickItem* item);

/// The item named `name` among the items drawn inside `root` (itself included), found through
/// the visual tree: the items of repeaters, views and popups have no object parent to search.
QQuickItem* drawnItem(QQuickItem* root, const QString& name);

} // namespace vantorel::testing
