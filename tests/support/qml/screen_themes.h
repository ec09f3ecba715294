#pragma once

#include "prestart/ui/prestart_theme.h"
#include "support/qml/qml_harness.h"
#include "support/qml/screen_check.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

namespace vantorel::testing {

/// The account's themes for a screen that follows them: host() puts the screen into a theme
/// host, as a themed tab holds it, and apply() sets the process-wide theme that host follows.
/// Glass draws only over a known wallpaper, so one is written for it. The values are cleared
/// again when this goes.
class ScreenThemes
{
public:
    ScreenThemes()
    {
        QImage image(600, 400, QImage::Format_RGB32);
        QPainter painter(&image);
        painter.fillRect(image.rect(), QColor(40, 90, 70));
        painter.fillRect(0, 200, 600, 200, QColor(90, 60, 120));
        painter.end();
        m_wallpaper = m_dir.filePath(QStringLiteral("wallpaper.png"));
        m_written = m_dir.isValid() && image.save(m_wallpaper, "PNG");
    }
    ~ScreenThemes()
    {
        platformTheme().set(std::nullopt);
        platformWallpaper().set(std::nullopt);
    }
    ScreenThemes(const ScreenThemes&) = delete;
    ScreenThemes& operator=(const ScreenThemes&) = delete;

    static QStringList all() { return {QStringLiteral("light"), QStringLiteral("dark"), QStringLiteral("glass")}; }

    /// Whether the wallpaper glass needs could be written.
    bool ready() const { return m_written; }

    void apply(const QString& theme) const
    {
        platformTheme().set(theme == QLatin1String("light")  ? VNTheme::light
                            : theme == QLatin1String("dark") ? VNTheme::dark
                                                             : VNTheme::glass);
        platformWallpaper().set(theme == QLatin1String("glass") ? std::optional<QString>(m_wallpaper) : std::nullopt);
    }

    /// Puts the harness's screen into a theme host that fills the window; false when the host
    /// could not be made. The host goes with the window.
    bool host(QmlHarness& harness) const
    {
        auto* screen = qobject_cast<QQuickItem*>(harness.root());
        QQuickWindow* window = harness.window();
        if (!screen || !window)
            return false;
        QQmlComponent component(&harness.engine());
        component.setData("import Vantorel.Theme\nVNThemeHost {}", QUrl());
        auto* host = qobject_cast<QQuickItem*>(component.create());
        auto* content = host ? host->findChild<QQuickItem*>(QStringLiteral("vn-themed-content")) : nullptr;
        if (!content) {
            delete host;
            return false;
        }
        host->setParent(window->contentItem());
        host->setParentItem(window->contentItem());
        host->setSize(window->size());
        QObject::connect(window, &QWindow::widthChanged, host, [host](int width) { host->setWidth(width); });
        QObject::connect(window, &QWindow::heightChanged, host, [host](int height) { host->setHeight(height); });
        screen->setParentItem(content);
        return true;
    }

    /// Screenshots of the window in each theme at each of the check's widths, named
    /// "<name>-<theme>-<width>", for a person to look at; the first size is restored.
    void saveScreenshots(QmlHarness& harness, const QString& name, int height = 900) const
    {
        const QSize first = harness.window()->size();
        for (const QString& theme : all()) {
            apply(theme);
            for (const int width : ScreenCheck::widths) {
                harness.resizeWindow(QSize(width, height));
                if (harness.waitForFrame())
                    harness.saveScreenshot(QStringLiteral("%1-%2-%3").arg(name, theme).arg(width));
            }
        }
        harness.resizeWindow(first);
        harness.waitForFrame();
    }

    /// Screenshots as saveScreenshots() gives them, then the check's findings at every width in
    /// all three themes.
    QStringList sweep(QmlHarness& harness, const ScreenCheckRules& rules, const QString& screenshots) const
    {
        saveScreenshots(harness, screenshots);
        return ScreenCheck::sweep(harness, rules, all(), [this](const QString& theme) { apply(theme); });
    }

private:
    QTemporaryDir m_dir;
    QString m_wallpaper;
    bool m_written = false;
};

} // namespace vantorel::testing
