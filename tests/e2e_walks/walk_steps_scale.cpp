// The fleet at scale, as bench_app_at_scale walks it: All assets on the live map, the fleet
// streaming for a few minutes, then a 92-day history. The steps measure the program from inside
// (its memory, its UI thread's processor time, its frames and how soon its event loop answers)
// and print each figure as "[walk] figure <name> <value> <unit>" for the benchmark to collect.
#include "e2e_walks/walk_app.h"

#include <QCoreApplication>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <malloc.h>
#include <unistd.h>

namespace vantorel::walks {
namespace {

using Clock = std::chrono::steady_clock;

void figure(const char* name, double value, const char* unit)
{
    WalkDriver::say(QStringLiteral("figure %1 %2 %3").arg(QLatin1String(name)).arg(value, 0, 'f', 2).arg(QLatin1String(unit)));
}

// Resident memory, from the kernel's own count.
double residentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : -1;
}

// Resident memory of one kind (RssAnon, RssFile or RssShmem), from the process's status.
double residentMbOf(QByteArrayView kind)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(kind) && line.size() > kind.size() && line.at(kind.size()) == ':')
            return line.mid(kind.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// The processor time the UI thread (the process's first thread) has had, in seconds.
double uiThreadSeconds()
{
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(getpid()));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The name in parentheses may hold spaces: the fields are counted from after it.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return (fields.at(11).toDouble() + fields.at(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// What the allocator hands out now, apart from what it keeps of freed memory.
double heapInUseMb()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// What the allocator keeps of freed memory in its arenas.
double heapFreeMb()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.fordblks) / (1024.0 * 1024.0);
}

double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values.at(std::min(values.size() - 1, std::size_t(std::ceil(share * double(values.size())) - 1)));
}

QObject* liveMapScreen(WalkDriver& d)
{
    for (QQuickItem* at = d.waitShown(QStringLiteral("liveMapPanelLayer")); at; at = at->parentItem())
        if (QObject* screen = WalkDriver::objectProperty(at, "screen"))
            return screen;
    d.fail(QStringLiteral("the live map has no screen state"));
}

QObject* fleetPanel(WalkDriver& d)
{
    QQuickWindow* main = d.window();
    QObject* panel = WalkDriver::findByClass(main ? main->contentItem() : nullptr, "vantorel::FleetPanelState");
    if (!panel)
        d.fail(QStringLiteral("the live map has no fleet panel"));
    return panel;
}

// How soon the UI thread takes up what another thread posts to it: what a window manager's ping
// waits for, since the window answers a ping from the same event loop.
class EventLoopPing
{
public:
    EventLoopPing()
        : m_thread([this] { run(); })
    { }

    ~EventLoopPing()
    {
        {
            const std::lock_guard lock(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
        // The last ping's answer may still be queued here, on the UI thread: it must find this
        // object alive.
        for (;;) {
            {
                const std::lock_guard lock(m_lock);
                if (!m_waiting)
                    break;
            }
            QCoreApplication::processEvents();
        }
    }

    std::vector<double> takeRoundTrips()
    {
        const std::lock_guard lock(m_lock);
        return std::exchange(m_roundTrips, {});
    }

private:
    void run()
    {
        std::unique_lock lock(m_lock);
        while (!m_stop) {
            if (!m_waiting) {
                m_waiting = true;
                const Clock::time_point sent = Clock::now();
                QMetaObject::invokeMethod(QCoreApplication::instance(), [this, sent] {
                    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
                    const std::lock_guard answered(m_lock);
                    m_roundTrips.push_back(ms);
                    m_waiting = false;
                }, Qt::QueuedConnection);
            }
            m_wake.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_stop; });
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;
    bool m_waiting = false;
    std::vector<double> m_roundTrips;
    std::thread m_thread;
};

// Each frame's time from the start of its sync to its swap, on the thread that renders.
class FrameTimes
{
public:
    explicit FrameTimes(QQuickWindow* window)
    {
        m_started = QObject::connect(window, &QQuickWindow::beforeSynchronizing, window, [this] {
            const std::lock_guard lock(m_lock);
            m_start = Clock::now();
        }, Qt::DirectConnection);
        m_swapped = QObject::connect(window, &QQuickWindow::frameSwapped, window, [this] {
            const std::lock_guard lock(m_lock);
            if (m_start)
                m_times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - *m_start).count());
            m_start.reset();
        }, Qt::DirectConnection);
    }

    ~FrameTimes()
    {
        QObject::disconnect(m_started);
        QObject::disconnect(m_swapped);
    }

    std::vector<double> take()
    {
        const std::lock_guard lock(m_lock);
        return std::exchange(m_times, {});
    }

private:
    std::mutex m_lock;
    std::optional<Clock::time_point> m_start;
    std::vector<double> m_times;
    QMetaObject::Connection m_started;
    QMetaObject::Connection m_swapped;
};

int streamingMinutes()
{
    bool ok = false;
    const int minutes = qEnvironmentVariableIntValue("VANTOREL_SCALE_MINUTES", &ok);
    return ok && minutes >= 0 ? minutes : 10;
}

const WalkStepRegistration steps{
    {"scale/sign-in",
     [](WalkDriver& d) {
         app::signIn(d, QStringLiteral("admin"), app::demoPassword(QStringLiteral("admin")));
         // The admin's map opens on their favourites of every client, which may list none.
         app::pressHomeCard(d, QStringLiteral("launcher-option-live-map"));
         d.waitFor([&] { return d.shown(QStringLiteral("map-fleet-all-assets")) || d.shown(QStringLiteral("map-scope-all-assets")); },
                   QStringLiteral("the live map offers no All assets"), 15000);
         figure("rss_before_fleet", residentMb(), "MB");
         figure("rss_anon_before_fleet", residentMbOf("RssAnon"), "MB");
         figure("rss_file_before_fleet", residentMbOf("RssFile"), "MB");
     }},
    {"scale/all-assets",
     [](WalkDriver& d) {
         QObject* screen = liveMapScreen(d);
         QObject* panel = fleetPanel(d);
         auto* map = qobject_cast<QQuickItem*>(d.waitShown(QStringLiteral("mapView")));
         const int before = panel->property("visibleCount").toInt();
         const QString allClients = QStringLiteral("All assets · All clients");
         d.click(d.item(QStringLiteral("map-fleet-all-assets")) ? QStringLiteral("map-fleet-all-assets")
                                                                 : QStringLiteral("map-scope-all-assets"));
         const Clock::time_point pressed = Clock::now();
         const auto since = [&] { return std::chrono::duration<double>(Clock::now() - pressed).count(); };
         const auto allListed = [&] {
             return screen->property("mapScopeLabel").toString() == allClients
                 && !screen->property("clientSwitching").toBool() && panel->property("visibleCount").toInt() > before;
         };
         // The whole fleet arrives as one large reply, which the step's limit does not hold.
         d.waitForTransfer([&] { return allListed() && map->property("markerCount").toInt() > 0; },
                           QStringLiteral("the whole fleet's markers did not show"), 600000);
         figure("first_markers", since(), "s");
         figure("rss_first_markers", residentMb(), "MB");
         d.waitForTransfer([&] { return allListed() && !screen->property("assetsLoading").toBool(); },
                           QStringLiteral("the whole fleet did not finish loading"), 600000);
         figure("loaded", since(), "s");
         figure("rss_after_load", residentMb(), "MB");
         figure("heap_after_load", heapInUseMb(), "MB");
         figure("heap_free_after_load", heapFreeMb(), "MB");
         figure("rss_anon_after_load", residentMbOf("RssAnon"), "MB");
         figure("rss_file_after_load", residentMbOf("RssFile"), "MB");
         figure("rss_shmem_after_load", residentMbOf("RssShmem"), "MB");
         figure("assets_listed", panel->property("visibleCount").toInt(), "assets");
         d.memo()[QStringLiteral("rssAfterLoad")] = residentMb();
     }},
    {"scale/streaming",
     [](WalkDriver& d) {
         const int minutes = streamingMinutes();
         EventLoopPing ping;
         FrameTimes frames(d.window());
         const double cpuStart = uiThreadSeconds();
         const Clock::time_point start = Clock::now();
         const double loaded = d.memo().value(QStringLiteral("rssAfterLoad")).toDouble();
         double rss = residentMb();
         for (int second = 1; second <= minutes * 60; ++second) {
             while (Clock::now() - start < std::chrono::seconds(second))
                 d.pause(50);
             if (second == 60)
                 figure("rss_after_1_minute", residentMb(), "MB");
         }
         const double wall = std::chrono::duration<double>(Clock::now() - start).count();
         rss = residentMb();
         figure("rss_after_streaming", rss, "MB");
         figure("heap_after_streaming", heapInUseMb(), "MB");
         figure("heap_free_after_streaming", heapFreeMb(), "MB");
         figure("rss_anon_after_streaming", residentMbOf("RssAnon"), "MB");
         figure("rss_file_after_streaming", residentMbOf("RssFile"), "MB");
         figure("rss_growth", loaded > 0 ? 100.0 * (rss - loaded) / loaded : -1, "%");
         figure("ui_thread_share", wall > 0 ? 100.0 * (uiThreadSeconds() - cpuStart) / wall : -1, "%");
         const std::vector<double> frameTimes = frames.take();
         figure("frame_p99", percentile(frameTimes, 0.99), "ms");
         figure("frames", double(frameTimes.size()), "frames");
         const std::vector<double> roundTrips = ping.takeRoundTrips();
         figure("ping_median", percentile(roundTrips, 0.5), "ms");
         figure("ping_p99", percentile(roundTrips, 0.99), "ms");
     }},
    {"scale/history",
     [](WalkDriver& d) {
         app::openHistoryOf(d, QStringLiteral("HC-0001"), QStringLiteral("1001"));
         app::historyReady(d, 60000);
         QObject* history = app::historyScreen(d);
         const QString dayOnly = history->property("historySummary").toString();
         app::loadHistoryFrom(d, QDate::currentDate().addDays(-91));
         const Clock::time_point pressed = Clock::now();
         d.waitForTransfer([&] {
             return history->property("loaded").toBool() && history->property("viewsReady").toBool()
                 && history->property("historySummary").toString() != dayOnly;
         }, QStringLiteral("the 92 days' views did not get ready"), 600000);
         figure("history_92d_ready", std::chrono::duration<double>(Clock::now() - pressed).count(), "s");
         figure("history_records", history->property("recordCount").toInt(), "records");
         figure("rss_after_history", residentMb(), "MB");
     }},
};

} // namespace
} // namespace vantorel::walks
