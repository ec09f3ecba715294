/*
 * Builds the simulated platform's HTML pages as strings. signedIn() fills the common frame from
 * the request's account and session: it puts the top bar together with appLinks() and
 * clientForm(), then sets the page's own markup and chatPanel() into the document. bare() and
 * signInForm() serve pages without that frame. Nothing is kept between calls. The markup and
 * chatPanelScript find each other by element id, so an id changed in one must be changed in the
 * other.
 */
#include "sim/page_layout.h"

#include "sim/platform_simulator.h"
#include "sim/request_context.h"

namespace vantorel::sim {
namespace {

const char* const DefaultWallpaper = "/static/background_images/vantorel/vantorel_default_background.jpg";

QString appLinks()
{
    struct App
    {
        const char* name;
        const char* path;
        const char* icon;
    };
    static const App apps[] = {
        {"Dashboard", "/", "fa-gauge"},
        {"Live Map", "/map/", "fa-map-location-dot"},
        {"Apps", "/apps/", "fa-table-cells"},
        {"Guides", "/guides/", "fa-book"},
        {"Inductions", "/inductions/", "fa-id-card"},
        {"Shipping logs", "/shipping-logs-2/", "fa-truck-ramp-box"},
    };
    QString out;
    // The three texts go in with one arg() call, which fills the markers in a single pass, so a
    // "%1" inside a value would not be taken for a marker. The arguments follow the markers (path,
    // icon, name), not the order of the struct's fields.
    for (const App& a : apps)
        out += QStringLiteral("<a class=\"dropdown-item\" href=\"%1\"><i class=\"fa-solid %2\"></i> %3</a>")
                   .arg(QLatin1String(a.path), QLatin1String(a.icon), QLatin1String(a.name));
    return out;
}

// The chat panel's own behaviour: the toggle opens and closes it, the dock button flips its
// docked state (kept in local storage), the close button and Escape close it; renaming the
// conversation asks for its new name and clearing it asks first, in the browser's own dialogs.
// A question goes to the assistant while the conversation says that it is thinking; its reply,
// its refusal or the reason it could not answer follows as a line of its own.
const char* chatPanelScript = R"JS(
(function () {
  var panel = document.getElementById('ai-chat-panel');
  var dock = document.getElementById('ai-chat-dock');
  if (!panel || !dock) return;
  var form = document.getElementById('ai-chat-form');
  var input = document.getElementById('ai-chat-input');
  var messages = document.getElementById('ai-chat-messages');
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
      messages.textContent = '';
  });
  function say(kind, text) {
    var line = document.createElement('p');
    line.className = 'ai-chat-' + kind;
    line.textContent = text;
    messages.appendChild(line);
    messages.scrollTop = messages.scrollHeight;
    return line;
  }
  form.addEventListener('submit', function (event) {
    event.preventDefault();
    var question = input.value.trim();
    if (!question || form.getAttribute('aria-busy') === 'true') return;
    say('question', question);
    input.value = '';
    var thinking = say('thinking', 'Vantorel AI is thinking\u2026');
    thinking.setAttribute('role', 'status');
    form.setAttribute('aria-busy', 'true');
    input.disabled = true;
    var stop = window.AbortController ? new AbortController() : null;
    var timer = setTimeout(function () { if (stop) stop.abort(); }, 30000);
    function done(kind, text) {
      clearTimeout(timer);
      thinking.remove();
      form.removeAttribute('aria-busy');
      input.disabled = false;
      var line = say(kind, text);
      if (kind === 'error') line.setAttribute('role', 'alert');
      input.focus();
    }
    fetch('/aichat/messages/', {
      method: 'POST', credentials: 'same-origin', signal: stop ? stop.signal : undefined,
      headers: {'Accept': 'application/json', 'Content-Type': 'application/json',
                'X-CSRFToken': form.elements.csrfmiddlewaretoken.value},
      body: JSON.stringify({agent: panel.getAttribute('data-agent') || 'fleet', message: question})
    }).then(function (response) {
      if (response.status === 401) throw 'signed-out';
      if (!response.ok) throw 'failed';
      return response.json();
    }).then(function (answer) {
      if (!answer || typeof answer.reply !== 'string' || !answer.reply) throw 'failed';
      done(answer.refused === true ? 'refusal' : 'reply', answer.reply);
    }).catch(function (reason) {
      done('error', reason === 'signed-out' ? 'Your session has ended. Sign in again to ask Vantorel AI.'
        : reason && reason.name === 'AbortError' ? 'Vantorel AI took too long to answer. Please try again.'
        : 'Vantorel AI could not answer. Please try again.');
    });
  });
})();
)JS";

// The assistant's chat panel, closed until its toggle opens it.
QString chatPanel(const PageContent& content, const QString& formToken)
{
    // Used twice below: as data-agent, which the script sends along with each question, and in the
    // link to the earlier conversation. The script falls back to "fleet" if the attribute is
    // empty.
    const QString agent = e(content.chatAgent);
    // The script stands after the aside because it looks up its elements as soon as it is parsed:
    // placed before them, it would find no panel and return without attaching a handler. It reads
    // its X-CSRFToken header from the hidden csrfmiddlewaretoken field. Markers are numbered by
    // argument, not by place, so the token is %4 although it comes before the script, %3.
    return QStringLiteral(
               "<aside id=\"ai-chat-panel\"%1 data-agent=\"%2\">"
               "<header><h2>Vantorel AI</h2>"
               "<button type=\"button\" id=\"ai-chat-dock\" title=\"Dock\">Dock</button>"
               "<button type=\"button\" id=\"ai-chat-close\" aria-label=\"Close\">Close</button></header>"
               "<div id=\"ai-chat-conversation\"><span id=\"ai-chat-title\">Vehicles due for service</span>"
               "<button type=\"button\" id=\"ai-chat-rename\">Rename</button>"
               "<button type=\"button\" id=\"ai-chat-clear\">Clear</button></div>"
               "<div id=\"ai-chat-resizer\"></div>"
               "<div id=\"ai-chat-messages\" aria-live=\"polite\">"
               "<p>Three vehicles are due for service this week. See the <a href=\"/map/\">live map</a>, the "
               "<a href=\"/aichat/panel/?agent=%2&amp;ai_chat=41\">earlier conversation</a> or the "
               "<a href=\"https://help.vantorel.example/assistant/\">assistant guide</a>.</p></div>"
               "<form id=\"ai-chat-form\"><input type=\"hidden\" name=\"csrfmiddlewaretoken\" value=\"%4\">"
               "<input id=\"ai-chat-input\" type=\"text\" aria-label=\"Ask Vantorel AI\""
               " placeholder=\"Ask Vantorel AI\">"
               "</form></aside><script>%3</script>")
        .arg(content.embedsChatPanel ? QStringLiteral(" data-embed=\"1\"") : QString(), agent,
             QString::fromUtf8(chatPanelScript), e(formToken));
}

} // namespace

// Returns an empty string when there is nothing to choose, so signedIn() can insert the result
// untested. That is so without an account and for an ordinary account that sees fewer than two
// clients; a superuser gets the form even with one client or none.
QString PageLayout::clientForm(RequestContext& ctx)
{
    const Account* account = ctx.account();
    if (!account)
        return {};
    const QList<int> clients = ctx.visibleClients();
    if (!account->isSuperuser && clients.size() < 2)
        return {};
    // Read in place: an optional copied through a conditional is one GCC cannot follow.
    const PlatformSession* session = ctx.session();
    // Also false without a session. The optional id is read further down only after this has been
    // tested.
    const bool chosen = session && session->selectedClientId;
    // The prompt is disabled and hidden, so it can be shown but not picked. It is preselected only
    // while no client is chosen; otherwise the loop marks the chosen client's entry.
    QString options = QStringLiteral("<option value=\"\" disabled hidden%1>Choose a client…</option>")
                          .arg(chosen ? QString() : QStringLiteral(" selected"));
    for (int id : clients) {
        // An id the fleet does not know gives null, and the entry then shows the bare number
        // instead of a name.
        const FleetClient* c = ctx.sim.fleet().client(id);
        // These arg() calls are chained, each working on the result of the one before. The name
        // goes in last, so that a "%" with a digit in it cannot be taken for a marker by a later
        // call.
        options += QStringLiteral("<option value=\"%1\"%2>%3</option>")
                       .arg(id)
                       .arg(chosen && *session->selectedClientId == id ? QStringLiteral(" selected") : QString())
                       .arg(e(c ? c->name : QString::number(id)));
    }
    // The form has no button of its own, so a script has to submit it when the selection changes.
    return QStringLiteral("<form class=\"client-form\" method=\"post\" action=\"/telematics/set-client/\">"
                          "<input type=\"hidden\" name=\"csrfmiddlewaretoken\" value=\"%1\">"
                          "<select id=\"client-selector-dropdown\" name=\"client\" class=\"form-select\""
                          " aria-label=\"Client\">%2</select></form>")
        .arg(ctx.formToken(), options);
}

// Works without an account too: the theme is then light, the name empty, the unread count 0, and
// the admin links and client form are left out. mainHtml, headHtml, menuHtml and rootAttributes go
// in just as the caller built them, so they must be finished markup.
QString PageLayout::signedIn(RequestContext& ctx, const PageContent& content)
{
    const Account* account = ctx.account();
    const QString theme = account ? account->theme : QStringLiteral("light");
    QString themeOptions;
    // The label is the value with its first letter in upper case: "glass" shows as "Glass". If the
    // account's theme is none of the three, no entry is marked, though the root element still
    // carries that theme.
    for (const char* t : {"light", "dark", "glass"}) {
        const QString value = QLatin1String(t);
        themeOptions += QStringLiteral("<option value=\"%1\"%2>%3</option>")
                            .arg(value, value == theme ? QStringLiteral(" selected") : QString(),
                                 value.left(1).toUpper() + value.mid(1));
    }
    QString adminLinks;
    if (account && account->isSuperuser)
        adminLinks = QStringLiteral("<a class=\"dropdown-item\" href=\"/users-2/\">Users &amp; permissions</a>"
                                    "<a class=\"dropdown-item\" href=\"/settings/\">System settings</a>");
    const QString name = account ? account->name : QString();
    // Drives the badge twice: %7 hides it at 0, and %8 is its text. A count of 99 shows as "99",
    // one of 100 as "99+".
    const int unread = account ? account->unreadNotifications : 0;
    // The bar must contain the ai-chat-toggle button: chatPanelScript attaches to it without
    // testing that it exists, and would otherwise stop there, leaving the close button, Escape and
    // the question form without handlers. The Feedback entry opens feedbackModal by its id, which
    // the document below supplies.
    const QString topBar =
        QStringLiteral(
            "<nav class=\"navbar\">"
            "<a class=\"navbar-brand\" href=\"/\">Vantorel</a>"
            "<div class=\"dropdown app-switcher\"><a id=\"appSwitcherDropdown\" class=\"dropdown-toggle\" href=\"#\""
            " role=\"button\" aria-expanded=\"false\" title=\"%1\"><i class=\"fa-solid fa-table-cells\"></i></a>"
            "<div class=\"dropdown-menu\" aria-labelledby=\"appSwitcherDropdown\"><div class=\"app-switcher-group\">"
            "%2</div></div></div>"
            "<ul id=\"navbarNav\" class=\"navbar-nav\">"
            "<li class=\"nav-item\"><a class=\"nav-link\" href=\"/\">Dashboard</a></li>"
            "<li class=\"nav-item\"><a class=\"nav-link\" href=\"/map/\">Live Map</a></li>"
            "<li class=\"nav-item\"><a class=\"nav-link\" href=\"/apps/\">Apps</a></li>"
            "<li class=\"nav-item\"><a class=\"nav-link\" href=\"/guides/\">Guides</a></li></ul>"
            "<button type=\"button\" id=\"ai-chat-toggle\" class=\"nav-ai-toggle\" aria-label=\"Vantorel AI\""
            " title=\"Vantorel AI\">AI</button>"
            "<div class=\"dropdown\"><a id=\"bellNotificationsDropdown\" class=\"dropdown-toggle\" href=\"#\""
            " role=\"button\" aria-expanded=\"false\" aria-label=\"Notifications\"><i class=\"fa-solid fa-bell\"></i>"
            "<span id=\"nav-notifications-badge\" class=\"badge\"%7>%8</span></a>"
            "<div class=\"dropdown-menu nav-notifications-menu\" aria-labelledby=\"bellNotificationsDropdown\">"
            "<a class=\"dropdown-item\" href=\"/native-hub/notifications/\">All notifications</a></div></div>"
            "<div class=\"dropdown\"><a id=\"userDropdown\" class=\"dropdown-toggle\" href=\"#\" role=\"button\""
            " aria-expanded=\"false\"><span>%3</span></a>"
            "<div class=\"dropdown-menu dropdown-menu-end\" aria-labelledby=\"userDropdown\">"
            "<a class=\"dropdown-item\" href=\"/profile/\">My profile</a>%4"
            "<label class=\"dropdown-item theme-row\">Theme <select class=\"theme-selector\" name=\"theme\">%5</select>"
            "</label>%6"
            "<a class=\"dropdown-item\" href=\"#\" data-bs-toggle=\"modal\" "
            "data-bs-target=\"#feedbackModal\">Feedback</a>"
            "<a class=\"dropdown-item\" href=\"/app-logout/\">Sign out</a></div></div>"
            "</nav>")
            .arg(e(content.currentApp), appLinks(), e(name), adminLinks, themeOptions, clientForm(ctx),
                 unread > 0 ? QString() : QStringLiteral(" hidden"),
                 unread > 99 ? QStringLiteral("99+") : QString::number(unread));
    // The order in the body matters: the top bar precedes the chat panel, so the toggle already
    // exists when the panel's script runs. All ten values go in with one arg() call, where "%10"
    // is read as marker ten, not as marker one followed by a 0. Chained single calls would also
    // look for markers in content inserted earlier, so a percent sign in a page's markup could
    // swallow a later value.
    return QStringLiteral(
               "<!DOCTYPE html>\n<html lang=\"en-AU\" data-theme=\"%1\" data-nav=\"top\" data-superuser=\"%2\"%3"
               " style=\"--app-bg-image: url('%4')\">"
               "<head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
               "<title>%5 | Vantorel</title><link rel=\"stylesheet\" href=\"/static/css/platform.css\">"
               "<script src=\"/static/js/jquery.min.js\"></script>%6</head>"
               "<body>%7<main class=\"%8\">%9</main>"
               "<div class=\"modal\" id=\"feedbackModal\" hidden><div class=\"modal-dialog\"><h2>Feedback</h2>"
               "<textarea aria-label=\"Feedback\"></textarea><button type=\"button\" "
               "data-dismiss=\"modal\">Close</button>"
               "</div></div>%10<script src=\"/static/js/platform.js\"></script></body></html>")
        .arg(e(theme), account && account->isSuperuser ? QStringLiteral("true") : QStringLiteral("false"),
             content.rootAttributes, QLatin1String(DefaultWallpaper), e(content.title), content.headHtml,
             topBar + content.menuHtml, e(content.mainClass), content.mainHtml, chatPanel(content, ctx.formToken()));
}

// Takes no request context and so knows no account: the theme is fixed to light, and there is no
// top bar, chat panel or page script. mainHtml is inserted as it is.
QString PageLayout::bare(const QString& title, const QString& mainHtml)
{
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"en-AU\" data-theme=\"light\"><head><meta charset=\"utf-8\">"
                          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                          "<title>%1 | Vantorel</title><link rel=\"stylesheet\" href=\"/static/css/platform.css\">"
                          "</head><body class=\"bare\"><main class=\"page bare-page\">%2</main></body></html>")
        .arg(e(title), mainHtml);
}

// Serves a first visit and a repeat after a failed try alike: the caller passes the error to show
// and the username to put back, while the password field starts empty.
QString PageLayout::signInForm(RequestContext& ctx, const QString& action, const QString& error,
                               const QString& username, const QString& next)
{
    // Without an error the whole box is left out, role="alert" included, so a screen reader has
    // nothing to announce.
    const QString errorHtml = error.isEmpty()
        ? QString()
        : QStringLiteral("<div class=\"alert alert-danger errornote\" role=\"alert\">%1</div>").arg(e(error));
    // Carries the page to return to through the post. The simulator's respond() puts it into the
    // query of its redirect to the sign-in page; if there is none, the field is left out rather
    // than sent empty.
    const QString nextHtml =
        next.isEmpty() ? QString() : QStringLiteral("<input type=\"hidden\" name=\"next\" value=\"%1\">").arg(e(next));
    return QStringLiteral(
               "<div class=\"sign-in-card\"><h1>Sign in to Vantorel</h1>%1"
               "<form id=\"login-form\" method=\"post\" action=\"%2\">"
               "<input type=\"hidden\" name=\"csrfmiddlewaretoken\" value=\"%3\">%4"
               "<label for=\"id_username\">Username</label>"
               "<input type=\"text\" name=\"username\" id=\"id_username\" autocomplete=\"username\" required"
               " autofocus value=\"%5\">"
               "<label for=\"id_password\">Password</label>"
               "<input type=\"password\" name=\"password\" id=\"id_password\" autocomplete=\"current-password\""
               " required>"
               "<button type=\"submit\" id=\"sign-in-button\">Sign in</button></form></div>")
        .arg(errorHtml, e(action), ctx.formToken(), nextHtml, e(username));
}

} // namespace vantorel::sim
