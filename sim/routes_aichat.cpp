// The platform's AI assistant: the session list the app asks before it offers the assistant,
// and the assistant page made for embedding. Its chat panel is the one every signed-in page
// carries (page_layout.cpp).
#include "sim/page_layout.h"
#include "sim/platform_simulator.h"
#include "sim/request_context.h"
#include "sim/routes.h"

namespace vantorel::sim {
namespace {

bool knownAgent(const QString& agent)
{
    return agent == QLatin1String("fleet") || agent == QLatin1String("maintenance");
}

// The fleet assistant's sessions of the account; the platform answers an unknown agent with a
// 200 that carries no list.
SimResponse sessions(RequestContext& ctx)
{
    const QString agent = ctx.request.query.queryItemValue(QStringLiteral("agent"));
    if (!knownAgent(agent))
        return SimResponse::json({{"detail", "Unknown agent."}});
    return SimResponse::json(
        {{"sessions",
          nlohmann::json::array({{{"id", 41}, {"title", "Vehicles due for service"}, {"agent", agent.toStdString()}},
                                 {{"id", 42}, {"title", "Idle time this week"}, {"agent", agent.toStdString()}}})}});
}

SimResponse panel(RequestContext& ctx)
{
    QString agent = ctx.request.query.queryItemValue(QStringLiteral("agent"));
    if (!knownAgent(agent))
        agent = QStringLiteral("fleet");
    PageContent content;
    content.title = QStringLiteral("Vantorel AI");
    content.currentApp = QStringLiteral("Vantorel AI");
    content.rootAttributes = QStringLiteral(" class=\"aichat-embed\"");
    // The page made for embedding is the chat panel alone, open once its toggle is pressed.
    content.embedsChatPanel = true;
    content.chatAgent = agent;
    return SimResponse::html(PageLayout::signedIn(ctx, content));
}

} // namespace

void addAiChatRoutes(Router& router)
{
    router.add(QStringLiteral("/aichat/sessions/"), {"GET"}, RouteKind::Json, sessions);
    router.add(QStringLiteral("/aichat/panel/"), {"GET"}, RouteKind::Page, panel);
}

} // namespace vantorel::sim
