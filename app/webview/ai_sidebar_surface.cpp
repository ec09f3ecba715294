#include "webview/ai_sidebar_surface.h"

namespace vantorel {
namespace {

QString pixels(double width)
{
    return QString::number(qRound64(width)) + QStringLiteral(" pixels");
}

} // namespace

AiSidebarSurfaceState::AiSidebarSurfaceState(QObject* parent)
    : WorkspaceViewState(parent)
{ }

void AiSidebarSurfaceState::setWindowId(int windowId)
{
    setInput(m_windowId, windowId);
}

void AiSidebarSurfaceState::setAvailableWidth(double width)
{
    setInput(m_availableWidth, width);
}

QObject* AiSidebarSurfaceState::panel() const
{
    const WebviewShellState* shell = workspace();
    return shell && m_retained ? shell->assistantPanel() : nullptr;
}

QString AiSidebarSurfaceState::widthText() const
{
    return pixels(m_liveWidth);
}

QString AiSidebarSurfaceState::widerText() const
{
    return pixels(AiSidebarPreferences::clampWidth(m_liveWidth + nudgeStep));
}

QString AiSidebarSurfaceState::narrowerText() const
{
    return pixels(AiSidebarPreferences::clampWidth(m_liveWidth - nudgeStep));
}

void AiSidebarSurfaceState::refresh()
{
    const WebviewShellState* shell = workspace();
    const bool open = shell && shell->aiSidebarShownIn(m_windowId);
    const AiSidebarMode mode = shell && shell->aiSidebarDocked() ? AiSidebarMode::Push : AiSidebarMode::Overlay;
    const AiSidebarGeometry geometry = AiSidebarLayout::compute(
        false, mode, open, shell && shell->aiSidebarReviewExpanded(),
        shell ? shell->aiSidebarWidth() : AiSidebarPreferences::defaultWidth, m_availableWidth);
    const bool retained = shell && shell->aiSidebarRetainedIn(m_windowId);
    const QString theme = shell ? shell->themeName() : QStringLiteral("light");
    const double liveWidth = geometry.visible && geometry.width > 0 ? geometry.width : m_liveWidth;
    if (geometry == m_geometry && retained == m_retained && theme == m_theme && liveWidth == m_liveWidth)
        return;
    m_geometry = geometry;
    m_retained = retained;
    m_theme = theme;
    m_liveWidth = liveWidth;
    emit surfaceChanged();
}

void AiSidebarSurfaceState::dragStarted()
{
    m_dragging = true;
    emit surfaceChanged();
}

void AiSidebarSurfaceState::dragMoved(double x)
{
    WebviewShellState* shell = workspace();
    if (!shell || m_availableWidth <= 0)
        return;
    m_liveWidth = AiSidebarLayout::dragWidth(m_availableWidth, x, m_geometry.push);
    shell->setAiSidebarWidth(m_liveWidth);
}

void AiSidebarSurfaceState::dragEnded()
{
    if (m_dragging) {
        m_dragging = false;
        emit surfaceChanged();
    }
    if (WebviewShellState* shell = workspace())
        shell->commitAiSidebarWidth(m_liveWidth);
}

void AiSidebarSurfaceState::nudge(double step)
{
    const double width = AiSidebarPreferences::clampWidth(m_liveWidth + step);
    m_liveWidth = width;
    if (WebviewShellState* shell = workspace()) {
        shell->setAiSidebarWidth(width);
        shell->commitAiSidebarWidth(width);
    }
}

void AiSidebarSurfaceState::resetWidth()
{
    m_liveWidth = AiSidebarPreferences::defaultWidth;
    if (WebviewShellState* shell = workspace())
        shell->resetAiSidebarWidth();
}

} // namespace vantorel
