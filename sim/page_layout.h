#pragma once

#include <QString>

namespace vantorel::sim {

class RequestContext;

/// What one platform page shows inside the common frame.
struct PageContent
{
    QString title;
    QString mainHtml;
    QString mainClass = QStringLiteral("page");
    QString currentApp = QStringLiteral("Dashboard");
    QString rootAttributes; // extra attributes of <html>
    QString headHtml;
    /// The app menu beside the page (the mobile drawer), outside its main content.
    QString menuHtml;
    /// The assistant's chat panel as the page made for embedding shows it; every other
    /// signed-in page carries it as a closed drawer behind the top bar's toggle.
    bool embedsChatPanel = false;
    QString chatAgent = QStringLiteral("fleet");
};

/// The platform's page frame: the signed-in top bar (account menu, notification bell, app
/// switcher, assistant toggle, theme selector, client form), the assistant's chat panel, the
/// wallpaper variable and the page scripts.
class PageLayout
{
public:
    static QString signedIn(RequestContext& ctx, const PageContent& content);
    /// A page without the signed-in bar: sign-in, signed out, account deleted.
    static QString bare(const QString& title, const QString& mainHtml);
    /// The sign-in form, posting to `action`.
    static QString signInForm(RequestContext& ctx, const QString& action, const QString& error, const QString& username,
                              const QString& next);
    /// The client selector of the account menu: a form that posts to "/telematics/set-client/".
    static QString clientForm(RequestContext& ctx);
};

} // namespace vantorel::sim
