// The host program as a user runs it, with a driver that acts as that user: sign in through the
// platform's page, open the live map and a web page, then close the window. It reaches the app
// only through its objects' properties and invokables, as the views do; the app's code is the
// library the host loads, never linked in here.
#include "e2e/sign_in_page_script.h"
#include "host/host_run.h"

#include <QAbstractItemModel>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <functional>

namespace {

const QString signInScript =
    vantorel::testing::signInPageScript(QStringLiteral("dispatch"), QStringLiteral("demo-dispatch-pass"));

void say(const char* step)
{
    std::fprintf(stdout, "[quit-driver] %s\n", step);
    std::fflush(stdout);
}

// Views made by repeaters and loaders hang in the item tree, not always under a QObject parent.
QObject* findByClass(QObject* root, const char* className)
{
    if (!root)
        return nullptr;
    if (qstrcmp(root->metaObject()->className(), className) == 0)
        return root;
    for (QObject* child : root->children()) {
        if (QObject* found = findByClass(child, className))
            return found;
    }
    if (auto* item = qobject_cast<QQuickItem*>(root)) {
        for (QQuickItem* child : item->childItems()) {
            if (child->parent() != root) {
                if (QObject* found = findByClass(child, className))
                    return found;
            }
        }
    }
    return nullptr;
}

QObject* objectProperty(QObject* object, const char* name)
{
    return object ? object->property(name).value<QObject*>() : nullptr;
}

// A row's value of the role a view names `role`, as a delegate reads it.
QVariant roleValue(const QAbstractItemModel& model, int row, const QByteArray& role)
{
    return model.data(model.index(row, 0), model.roleNames().key(role, -1));
}

/// One step after another, each waiting on its condition; a step that never comes fails the run.
class QuitDriver : public QObject
{
public:
    explicit QuitDriver(QQmlApplicationEngine& engine)
        : QObject(&engine)
        , m_engine(engine)
    {
        m_steps = {
            {"boot screen shown", [this] { return findBootState(); }},
            {"the root reaches the boot screen", [this] { return rootReachesTheBootScreen(); }},
            {"sign-in offered", [this] { return offerSignIn(); }},
            {"signed in on the home", [this] { return signedInOnTheHome(); }},
            {"live map opened", [this] { return openLiveMap(); }},
            {"web tab opened", [this] { return openWebTab(); }},
            {"web and native tabs open", [this] { return bothTabsOpen(); }},
            {"window closed", [this] { return closeWindow(); }},
        };
        connect(&m_tick, &QTimer::timeout, this, [this] { advance(); });
        m_tick.start(100);
        // Well inside the test's own limit, so a stuck step says which one it was.
        QTimer::singleShot(150000, this, [this] {
            if (m_next < m_steps.size()) {
                std::fprintf(stdout, "[quit-driver] stuck at: %s\n", m_steps[m_next].first);
                std::fflush(stdout);
                QCoreApplication::exit(3);
            }
        });
    }

private:
    void advance()
    {
        fillSignIn();
        while (m_next < m_steps.size() && m_steps[m_next].second()) {
            say(m_steps[m_next].first);
            ++m_next;
        }
        if (m_next == m_steps.size())
            m_tick.stop();
    }

    QQuickWindow* mainWindow() const
    {
        const QList<QObject*> roots = m_engine.rootObjects();
        return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
    }

    bool findBootState()
    {
        QQuickWindow* window = mainWindow();
        if (!window)
            return false;
        QObject* host = findByClass(window->contentItem(), "vantorel::BootScreenHost");
        m_boot = objectProperty(host, "bootState");
        return m_boot != nullptr;
    }

    // The root's callbacks (the tracker banner's tap) go through the state the home made.
    bool rootReachesTheBootScreen()
    {
        QQuickWindow* window = mainWindow();
        QObject* appState = window ? objectProperty(window, "appState") : nullptr;
        return appState && objectProperty(appState, "bootScreen") == m_boot;
    }

    bool offerSignIn()
    {
        if (!m_boot->property("showsCard").toBool() || m_boot->property("cardButton").toString().isEmpty())
            return false;
        QMetaObject::invokeMethod(m_boot, "activateCard");
        return true;
    }

    // The sign-in window's page is filled in and sent as a person would; the script does it once.
    void fillSignIn()
    {
        QQuickWindow* main = mainWindow();
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window == main)
                continue;
            if (QObject* view = objectProperty(window, "view"))
                QMetaObject::invokeMethod(view, "runJavaScript", Q_ARG(QString, signInScript));
        }
    }

    bool signedInOnTheHome() const
    {
        return m_boot->property("signedIn").toBool() && m_boot->property("homeShowing").toBool();
    }

    bool openLiveMap()
    {
        QObject* launcher = objectProperty(m_boot, "launcher");
        bool opened = false;
        if (launcher && launcher->property("active").toBool())
            QMetaObject::invokeMethod(launcher, "activateOption", Q_RETURN_ARG(bool, opened),
                                      Q_ARG(QString, QStringLiteral("launcher-option-live-map")));
        return opened;
    }

    QObject* shell() const { return objectProperty(objectProperty(m_boot, "workspaceView"), "shell"); }

    bool openWebTab()
    {
        QObject* workspace = shell();
        const auto* tabs = qobject_cast<QAbstractItemModel*>(objectProperty(workspace, "tabs"));
        if (!tabs || tabs->rowCount() == 0)
            return false;
        const QUrl apps(QStringLiteral("https://%1/apps/").arg(qEnvironmentVariable("VANTOREL_PLATFORM_HOST")));
        QMetaObject::invokeMethod(workspace, "openTab", Q_ARG(QUrl, apps), Q_ARG(bool, false));
        return true;
    }

    bool bothTabsOpen() const
    {
        bool web = false;
        bool native = false;
        const auto* tabs = qobject_cast<QAbstractItemModel*>(objectProperty(shell(), "tabs"));
        for (int row = 0; tabs && row < tabs->rowCount(); ++row) {
            if (!roleValue(*tabs, row, "isWebTab").toBool())
                native = true;
            else if (!roleValue(*tabs, row, "loading").toBool())
                web = true;
        }
        return web && native;
    }

    // What the window manager does when the user closes the window.
    bool closeWindow()
    {
        mainWindow()->close();
        return true;
    }

    QQmlApplicationEngine& m_engine;
    QPointer<QObject> m_boot;
    QList<std::pair<const char*, std::function<bool()>>> m_steps;
    qsizetype m_next = 0;
    QTimer m_tick;
};

} // namespace

int main(int argc, char** argv)
{
    // The driver goes with the engine, as the app's own objects do.
    const int code = vantorel::host::runHost(argc, argv, QStringLiteral(VANTOREL_APP_LIBRARY),
                                             [](QQmlApplicationEngine& engine) { new QuitDriver(engine); });
    say("host returned");
    return code;
}
