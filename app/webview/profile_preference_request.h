#pragma once

#include "webview/web_page_host.h"

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace vantorel {

/// One change of the platform theme or the selected client, as the workspace hands it over:
/// the session's pages that may be read, in order, and what the workspace learns back.
struct ProfilePreferenceRequest
{
    /// "theme" or "client".
    QString kind;
    WebSessionProfile profile = WebSessionProfile::primary();
    /// Ids of the session's open tabs whose pages are ready, the starting tab first.
    QStringList sources;
    /// "light", "dark" or "glass": the theme the dialogs are drawn in.
    QString theme;
    /// How a page of the session loaded out of sight is built, when no tab can serve.
    WebPageHostOptions hiddenPage;
    /// The tab the request started from is still selected, open, and its session live.
    std::function<bool()> sourceCheck;
    /// The page host of a source tab while that tab is open and in the workspace, else null.
    std::function<WebPageHost*(const QString& tabId)> pageOf;
    std::function<void(const QString& theme)> onThemeChanged;
    std::function<void()> onClientChanged;
    /// Primary session only.
    std::function<void(const QString& label)> onClientSelected;
    /// Primary session only.
    std::function<void(bool hasClients, const std::optional<QString>& selectedLabel)> onClientsLoaded;
};

/// Runs a preference request: the loading dialog, the reading of a page, the picker and the
/// change in the page; completes when the dialog has closed.
class ProfilePreferencePresenter
{
public:
    virtual ~ProfilePreferencePresenter() = default;
    virtual QCoro::Task<> show(ProfilePreferenceRequest request) = 0;
};

} // namespace vantorel
