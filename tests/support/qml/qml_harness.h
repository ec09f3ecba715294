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

    /// Waits until the window has rendered a frame after everything pending.
    bool waitForFrame();
    /// Clicks the middle of the visible item named `name`; false when there is none.
    bool tap(const QString& name);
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

/// The item named `name` among the items drawn inside `root` (itself included), found through
/// the visual tree: the items of repeaters, views and popups have no object parent to search.
QQuickItem* drawnItem(QQuickItem* root, const QString& name);

} // namespace vantorel::testing
