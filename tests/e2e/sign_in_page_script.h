#pragma once

#include <QString>

namespace vantorel::testing {

/// A script for the simulator's sign-in page that fills it in and sends it as a person would,
/// once: it does nothing on a page without the form or after it was sent.
inline QString signInPageScript(const QString& username, const QString& password)
{
    return QStringLiteral("(function () {"
                          "  var user = document.getElementById('id_username');"
                          "  var form = document.getElementById('login-form');"
                          "  if (!user || !form || form.dataset.sent) return false;"
                          "  user.value = %1;"
                          "  document.getElementById('id_password').value = %2;"
                          "  form.dataset.sent = '1';"
                          "  form.submit();"
                          "  return true;"
                          "})()")
        .arg(QLatin1Char('\'') + username + QLatin1Char('\''), QLatin1Char('\'') + password + QLatin1Char('\''));
}

} // namespace vantorel::testing
