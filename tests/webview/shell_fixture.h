/*
 * Builds a webview workspace for a test from fakes it owns, with short ways to reach its pages,
 * frames and session file. Constructing the fixture sets the host override and makes the store;
 * start() then creates the shell, so pageOf() needs start() first. The shell is given raw pointers
 * to the fixture's fakes but shares ownership of the store.
 */
#pragma once

#include "desktop/task_wait.h"
#include "fake_page_host.h"

#include "config.h"
#include "desktop/native_areas.h"
#include "navigation/frame_source.h"
#include "navigation/message_bar_host.h"
#include "support/core/fake_clock.h"
#include "webview/webview_shell_state.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

namespace vantorel::testing {

inline const QString testOrigin = QStringLiteral("https://fleet.example.test");
inline const WorkspaceAccount testAccount{QUrl(QStringLiteral("https://fleet.example.test")), 42};

inline QUrl page(const QString& path)
{
    // The origin has no trailing slash, so the path must bring its own leading one, as in
    // "/trips".
    return QUrl(testOrigin + path);
}

/// A workspace on a fake clock, fake pages and hand-driven frames, saving into a temporary folder.
struct ShellFixture
{
    FakeClock clock;
    FakePageHostFactory pages;
    ManualFrameSource frames;
    MessageBarHost messages;
    QTemporaryDir dir;
    std::shared_ptr<WorkspaceSessionStore> store;
    std::unique_ptr<WebviewShellState> shell;
    const NativeAreas* areas;

    /// `areas` (the app's unless given) must outlive the fixture.
    explicit ShellFixture(const NativeAreas& areas = standardNativeAreas())
        : areas(&areas)
    {
        VantorelConfig::overrideForTesting(QStringLiteral("fleet.example.test"));
        store = std::make_shared<WorkspaceSessionStore>(areas, [path = dir.path()] { return path; });
    }
    ~ShellFixture()
    {
        // The shell goes first, while the override is still in force and the fakes it points to
        // are alive.
        shell.reset();
        VantorelConfig::overrideForTesting(std::nullopt);
    }

    WebviewShellState& start(WebviewShellConfig config = {})
    {
        // On a second call the new shell is built before the old one is destroyed, so for a moment
        // both use the same fakes.
        shell = std::make_unique<WebviewShellState>(std::move(config), services());
        return *shell;
    }

    /// The workspace's services over this fixture's fakes, with the app's native areas.
    WebviewShellServices services()
    {
        WebviewShellServices s{&clock, &pages, &frames, &messages, store};
        s.nativeAreas = areas;
        return s;
    }

    /// The page host the workspace made for a tab.
    FakePageHost* pageOf(const QString& tabId)
    {
        const auto tab = shell->tab(tabId);
        // The cast holds because the shell's pages come from FakePageHostFactory. An unknown tab
        // gives null.
        return tab ? static_cast<FakePageHost*>(tab->page.get()) : nullptr;
    }

    void frame() { frames.deliverFrame(); }

    QString filePath() const { return store->filePath(testAccount); }
    bool fileExists() const { return QFile::exists(filePath()); }
    void writeFile(const QByteArray& bytes) const
    {
        // Opening a file for writing does not create its folder, so the folder is made first.
        QDir().mkpath(QFileInfo(filePath()).absolutePath());
        QFile file(filePath());
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
    }
    QByteArray readFile() const
    {
        QFile file(filePath());
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }
};

} // namespace vantorel::testing
