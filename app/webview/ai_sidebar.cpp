#include "webview/ai_sidebar.h"

#include "platform/secure_store.h"

#include <algorithm>
#include <cmath>

namespace vantorel {
namespace {

QCoro::Task<> writePreferences(AiSidebarPreferencesStore::Write write, QString docked, QString width)
{
    try {
        QCoro::Task<> writingDocked = write(AiSidebarPreferencesStore::dockedKey, std::move(docked));
        co_await std::move(writingDocked);
        QCoro::Task<> writingWidth = write(AiSidebarPreferencesStore::widthKey, std::move(width));
        co_await std::move(writingWidth);
    } catch (...) {
        // The earlier values stay; the next change writes again.
    }
}

} // namespace

double AiSidebarPreferences::clampWidth(double value)
{
    if (!std::isfinite(value))
        return defaultWidth;
    return std::clamp(value, minWidth, maxWidth);
}

AiSidebarGeometry AiSidebarLayout::compute(bool compact, AiSidebarMode mode, bool open, bool reviewExpanded,
                                           double preferredWidth, double availableWidth)
{
    const double w = std::isfinite(availableWidth) && availableWidth > 0 ? availableWidth : 0;
    AiSidebarGeometry g;
    g.compact = compact;
    g.wide = !compact && w >= pushBreakpoint;
    if (!open || w == 0)
        return g;
    g.visible = true;
    if (compact) {
        g.width = w;
        return g;
    }
    g.push = mode == AiSidebarMode::Push && w >= pushBreakpoint;
    const double minWidth = AiSidebarPreferences::minWidth;
    const double p =
        reviewExpanded ? std::clamp(w - 16, minWidth, 1120.0) : AiSidebarPreferences::clampWidth(preferredWidth);
    const double largest = g.push
        ? std::clamp(w - workspaceReserve, minWidth, AiSidebarPreferences::maxWidth)
        : std::max(minWidth, std::min(reviewExpanded ? 1120.0 : AiSidebarPreferences::maxWidth, w - overlayMargin));
    g.width = w > minWidth ? std::clamp(p, minWidth, largest) : w;
    g.inset = g.push ? g.width : 0;
    return g;
}

double AiSidebarLayout::dragWidth(double surfaceWidth, double x, bool push)
{
    const double minWidth = AiSidebarPreferences::minWidth;
    const double largest =
        std::clamp(surfaceWidth - (push ? workspaceReserve : overlayMargin), minWidth, AiSidebarPreferences::maxWidth);
    return std::clamp(surfaceWidth - x, minWidth, largest);
}

const QString AiSidebarPreferencesStore::dockedKey = QStringLiteral("workspace-ai-sidebar-docked");
const QString AiSidebarPreferencesStore::widthKey = QStringLiteral("workspace-ai-sidebar-width");

AiSidebarPreferencesStore::AiSidebarPreferencesStore(SecureStore& store)
    : AiSidebarPreferencesStore(
        [&store](QString key) { return store.read(std::move(key)); },
        [&store](QString key, QString value) { return store.write(std::move(key), std::move(value)); })
{ }

AiSidebarPreferencesStore::AiSidebarPreferencesStore(Read read, Write write)
    : m_read(std::move(read))
    , m_write(std::move(write))
{ }

AiSidebarPreferencesStore::~AiSidebarPreferencesStore() = default;

QCoro::Task<AiSidebarPreferences> AiSidebarPreferencesStore::load()
{
    AiSidebarPreferences preferences;
    try {
        QCoro::Task<std::optional<QString>> readingDocked = m_read(dockedKey);
        const std::optional<QString> docked = co_await std::move(readingDocked);
        QCoro::Task<std::optional<QString>> readingWidth = m_read(widthKey);
        const std::optional<QString> width = co_await std::move(readingWidth);
        preferences.mode = docked && (*docked == QLatin1String("true") || *docked == QLatin1String("1"))
            ? AiSidebarMode::Push
            : AiSidebarMode::Overlay;
        bool number = false;
        const double value = width ? width->toDouble(&number) : 0;
        preferences.width = number ? AiSidebarPreferences::clampWidth(value) : AiSidebarPreferences::defaultWidth;
    } catch (...) {
        co_return AiSidebarPreferences{};
    }
    co_return preferences;
}

QCoro::Task<> AiSidebarPreferencesStore::save(AiSidebarPreferences preferences)
{
    const QString docked = preferences.mode == AiSidebarMode::Push ? QStringLiteral("true") : QStringLiteral("false");
    const QString width = QString::number(qRound64(AiSidebarPreferences::clampWidth(preferences.width)));
    const Write write = m_write;
    auto step = m_saves.run(dockedKey, [write, docked, width] { return writePreferences(write, docked, width); });
    co_await std::move(step);
}

} // namespace vantorel
