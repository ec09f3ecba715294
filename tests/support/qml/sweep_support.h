#pragma once

#include "prestart/ui/prestart_theme.h"
#include "support/qml/qml_harness.h"
#include "support/qml/screen_check.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

namespace vantorel::testing {

/// The three themes an account can choose, for a screen under a theme host: sets the platform's
/// theme and, for glass, a wallpaper as the platform hands one. Both go back to unset with it.
class AccountThemes
{
public:
    AccountThemes()
    {
        // A dark wallpaper in two bands, as the platform's own are darkened under glass.
        QImage image(600, 400, QImage::Format_RGB32);
        QPainter painter(&image);
        painter.fillRect(image.rect(), QColor(40, 90, 70));
        painter.fillRect(0, 200, 600, 200, QColor(90, 60, 120));
        painter.end();
        m_wallpaper = m_dir.filePath(QStringLiteral("wallpaper.png"));
        m_saved = image.save(m_wallpaper, "PNG");
    }
    ~AccountThemes()
    {
        platformTheme().set(std::nullopt);
        platformWallpaper().set(std::nullopt);
    }
    AccountThemes(const AccountThemes&) = delete;
    AccountThemes& operator=(const AccountThemes&) = delete;

    static QStringList names() { return {QStringLiteral("light"), QStringLiteral("dark"), QStringLiteral("glass")}; }

    /// Whether the wallpaper was written.
    bool ready() const { return m_saved; }

    void apply(const QString& theme)
    {
        const bool glass = theme == QLatin1String("glass");
        platformTheme().set(glass                                 ? VNTheme::glass
                                : theme == QLatin1String("dark") ? VNTheme::dark
                                                                 : VNTheme::light);
        if (glass)
            platformWallpaper().set(m_wallpaper);
        else
            platformWallpaper().set(std::nullopt);
    }

    std::function<void(const QString&)> applier()
    {
        return [this](const QString& theme) { apply(theme); };
    }

    /// Screenshots "<screenshots>-<width>" in the light theme, then the check's findings at every
    /// width in all three themes.
    QStringList sweep(QmlHarness& harness, const ScreenCheckRules& rules, const QString& screenshots);

private:
    QTemporaryDir m_dir;
    QString m_wallpaper;
    bool m_saved = false;
};

/// Screenshots of what the harness shows at each of the check's widths, "<name>-<width>", for a
/// person to look at beside the check's findings; the window's size is restored afterwards.
inline void saveAtEveryWidth(QmlHarness& harness, const QString& name, int height = 900)
{
    const QSize before = harness.window()->size();
    for (const int width : ScreenCheck::widths) {
        harness.resizeWindow(QSize(width, height));
        harness.waitForFrame();
        harness.saveScreenshot(name + u'-' + QString::number(width));
    }
    harness.resizeWindow(before);
    harness.waitForFrame();
}

inline QStringList AccountThemes::sweep(QmlHarness& harness, const ScreenCheckRules& rules, const QString& screenshots)
{
    apply(QStringLiteral("light"));
    saveAtEveryWidth(harness, screenshots);
    return ScreenCheck::sweep(harness, rules, names(), applier());
}

} // namespace vantorel::testing
