// The platform's AI assistant: the session list the app asks before it offers the assistant,
// the assistant page made for embedding, and the questions its chat panel asks. The chat panel
// is the one every signed-in page carries (page_layout.cpp).
//
// The assistant answers from the fleet the account sees, after thinking for a moment
// (SimOptions::assistantDelayMs). It refuses a question that names a client the account does
// not see, and any question holding the word "restricted", so that a refusal is easy to ask for.
#include "sim/page_layout.h"
#include "sim/platform_simulator.h"
#include "sim/request_context.h"
#include "sim/route_values.h"
#include "sim/routes.h"

#include <QRegularExpression>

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

constexpr qsizetype maxQuestionLength = 2000;

QString listed(const QStringList& names)
{
    if (names.size() < 2)
        return names.value(0);
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last();
}

QString counted(int n, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

// Why the assistant will not answer, or none.
std::optional<QString> assistantRefusal(const RequestContext& ctx, const QString& question)
{
    static const QRegularExpression marker(QStringLiteral("\\brestricted\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (marker.match(question).hasMatch())
        return QStringLiteral("Vantorel AI can't help with that request.");
    const QList<int> visible = ctx.visibleClients();
    for (const FleetClient& client : ctx.sim.fleet().clients())
        if (!visible.contains(client.id) && question.contains(client.name, Qt::CaseInsensitive))
            return QStringLiteral("Vantorel AI can only answer about the clients you can see.");
    return std::nullopt;
}

// The clients a question is about: the one chosen on the platform, else every one the account sees.
QList<int> askedClients(const RequestContext& ctx)
{
    const QList<int> visible = ctx.visibleClients();
    if (const PlatformSession* session = ctx.session();
        session && session->selectedClientId && visible.contains(*session->selectedClientId))
        return {*session->selectedClientId};
    return visible;
}

QString answer(const RequestContext& ctx, const QString& question)
{
    const Fleet& fleet = ctx.sim.fleet();
    const QList<int> clients = askedClients(ctx);
    QStringList names;
    for (int id : clients)
        if (const FleetClient* client = fleet.client(id))
            names << client->name;
    if (names.isEmpty())
        return QStringLiteral("You see no client's fleet yet, so there is nothing to report.");
    int assets = 0, moving = 0, standing = 0, parked = 0, due = 0, overdue = 0;
    for (const FleetAsset& asset : fleet.assets()) {
        if (!clients.contains(asset.clientId))
            continue;
        ++assets;
        const Activity now = asset.reported();
        moving += asset.moving() ? 1 : 0;
        standing += now == Activity::Stopped ? 1 : 0;
        parked += now == Activity::Parked ? 1 : 0;
        const StatusCode status = fleet.statusOf(asset);
        due += status == StatusCode::ServiceDue ? 1 : 0;
        overdue += status == StatusCode::ServiceOverdue ? 1 : 0;
    }
    static const QRegularExpression aboutService(QStringLiteral("servic|maintenan"),
                                                 QRegularExpression::CaseInsensitiveOption);
    if (aboutService.match(question).hasMatch())
        return QStringLiteral("Of the %1 of %2, %3 due for service and %4 overdue.")
            .arg(counted(assets, "asset", "assets"), listed(names),
                 due == 1 ? QStringLiteral("1 is") : QStringLiteral("%1 are").arg(due),
                 overdue == 1 ? QStringLiteral("1 is") : QStringLiteral("%1 are").arg(overdue));
    return QStringLiteral("%1 %2 %3: %4 moving, %5 standing with the engine on and %6 parked.")
        .arg(listed(names), names.size() == 1 ? QStringLiteral("has") : QStringLiteral("have"),
             counted(assets, "asset", "assets"), QString::number(moving), QString::number(standing),
             QString::number(parked));
}

// One question of the chat panel: {"agent", "message"}; the reply, or the refusal, comes once the
// assistant has thought it over.
SimResponse ask(RequestContext& ctx)
{
    const std::optional<nlohmann::json> body = route_values::jsonBody(ctx);
    if (!body)
        return SimResponse::jsonError(400, QStringLiteral("The question must be a JSON object."));
    const auto agentField = body->find("agent");
    if (agentField == body->end() || !agentField->is_string()
        || !knownAgent(QString::fromStdString(agentField->get<std::string>())))
        return SimResponse::jsonError(400, QStringLiteral("Unknown agent."));
    const auto messageField = body->find("message");
    if (messageField == body->end() || !messageField->is_string())
        return SimResponse::jsonError(400, QStringLiteral("A question is required."));
    const QString question = QString::fromStdString(messageField->get<std::string>()).trimmed();
    if (question.isEmpty())
        return SimResponse::jsonError(400, QStringLiteral("A question is required."));
    if (question.size() > maxQuestionLength)
        return SimResponse::jsonError(400, QStringLiteral("The question is too long."));
    const std::optional<QString> refused = assistantRefusal(ctx, question);
    SimResponse reply = SimResponse::json({{"agent", agentField->get<std::string>()},
                                           {"reply", (refused ? *refused : answer(ctx, question)).toStdString()},
                                           {"refused", refused.has_value()}});
    reply.delayMs = ctx.sim.assistantDelayMs();
    return reply;
}

} // namespace

void addAiChatRoutes(Router& router)
{
    router.add(QStringLiteral("/aichat/sessions/"), {"GET"}, RouteKind::Json, sessions);
    router.add(QStringLiteral("/aichat/panel/"), {"GET"}, RouteKind::Page, panel);
    router.add(QStringLiteral("/aichat/messages/"), {"POST"}, RouteKind::Json, ask);
}

} // namespace vantorel::sim
