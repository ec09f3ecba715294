// The platform's AI assistant: the session list the app asks before it offers the assistant,
// and the assistant page made for embedding, with the chat panel the app's panel drives.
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

// The chat panel's own behaviour: the toggle opens and closes it, the dock button flips its
// docked state (kept in local storage), the close button and Escape close it; renaming the
// conversation asks for its new name and clearing it asks first, in the browser's own dialogs.
const char* panelScript = R"JS(
(function () {
  var panel = document.getElementById('ai-chat-panel');
  var dock = document.getElementById('ai-chat-dock');
  function store(key, value) { try { localStorage.setItem(key, value); } catch (e) {} }
  function stored(key) { try { return localStorage.getItem(key); } catch (e) { return null; } }
  if (stored('aichat:docked') === '1') dock.classList.add('active');
  document.getElementById('ai-chat-toggle').addEventListener('click', function () {
    panel.classList.toggle('open');
  });
  dock.addEventListener('click', function () {
    var docked = !dock.classList.contains('active');
    dock.classList.toggle('active', docked);
    store('aichat:docked', docked ? '1' : '');
  });
  document.getElementById('ai-chat-close').addEventListener('click', function () {
    panel.classList.remove('open');
  });
  document.addEventListener('keydown', function (event) {
    if (event.key === 'Escape') panel.classList.remove('open');
  });
  document.getElementById('ai-chat-rename').addEventListener('click', function () {
    var title = document.getElementById('ai-chat-title');
    var name = window.prompt('Rename conversation', title.textContent);
    if (name !== null && name.trim()) title.textContent = name.trim();
  });
  document.getElementById('ai-chat-clear').addEventListener('click', function () {
    if (window.confirm('Clear this conversation?'))
      document.getElementById('ai-chat-messages').textContent = '';
  });
  document.getElementById('ai-chat-form').addEventListener('submit', function (event) {
    event.preventDefault();
    var input = document.getElementById('ai-chat-input');
    if (!input.value) return;
    var line = document.createElement('p');
    line.className = 'ai-chat-question';
    line.textContent = input.value;
    document.getElementById('ai-chat-messages').appendChild(line);
    input.value = '';
  });
})();
)JS";

SimResponse panel(RequestContext& ctx)
{
    QString agent = ctx.request.query.queryItemValue(QStringLiteral("agent"));
    if (!knownAgent(agent))
        agent = QStringLiteral("fleet");
    PageContent content;
    content.title = QStringLiteral("Vantorel AI");
    content.currentApp = QStringLiteral("Vantorel AI");
    content.rootAttributes = QStringLiteral(" class=\"aichat-embed\"");
    content.mainHtml =
        QStringLiteral(
            "<button type=\"button\" id=\"ai-chat-toggle\" aria-label=\"Vantorel AI\">AI</button>"
            "<aside id=\"ai-chat-panel\" data-embed=\"1\" data-agent=\"%1\">"
            "<header><h2>Vantorel AI</h2>"
            "<button type=\"button\" id=\"ai-chat-dock\" title=\"Dock\">Dock</button>"
            "<button type=\"button\" id=\"ai-chat-close\" aria-label=\"Close\">Close</button></header>"
            "<div id=\"ai-chat-conversation\"><span id=\"ai-chat-title\">Vehicles due for service</span>"
            "<button type=\"button\" id=\"ai-chat-rename\">Rename</button>"
            "<button type=\"button\" id=\"ai-chat-clear\">Clear</button></div>"
            "<div id=\"ai-chat-resizer\"></div>"
            "<div id=\"ai-chat-messages\">"
            "<p>Three vehicles are due for service this week. See the <a href=\"/map/\">live map</a>, the "
            "<a href=\"/aichat/panel/?agent=%1&amp;ai_chat=41\">earlier conversation</a> or the "
            "<a href=\"https://help.vantorel.example/assistant/\">assistant guide</a>.</p></div>"
            "<form id=\"ai-chat-form\"><input id=\"ai-chat-input\" type=\"text\" aria-label=\"Ask Vantorel AI\">"
            "</form></aside><script>%2</script>")
            .arg(htmlEscape(agent), QString::fromUtf8(panelScript));
    return SimResponse::html(PageLayout::signedIn(ctx, content));
}

} // namespace

void addAiChatRoutes(Router& router)
{
    router.add(QStringLiteral("/aichat/sessions/"), {"GET"}, RouteKind::Json, sessions);
    router.add(QStringLiteral("/aichat/panel/"), {"GET"}, RouteKind::Page, panel);
}

} // namespace vantorel::sim
