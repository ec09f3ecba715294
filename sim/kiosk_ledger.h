#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace vantorel::sim {

/// A shared screen enrolled as a kiosk: the token its start page carries, the asset it shows
/// and the handset credential it syncs under.
struct SimKioskScreen
{
    int screenId = 0;
    QString token;
    int assetId = 0;
    int enrolledBy = 0;
    QString handsetId;
    bool retired = false;
};

/// The platform's kiosk screens and the switches that play odd provisioning answers.
class KioskLedger
{
public:
    /// A new screen for the asset with a fresh token of 48 URL-safe characters.
    SimKioskScreen& enrol(int assetId, int websiteUserId);
    /// The screen of a token, retired ones included; none for an unknown one.
    SimKioskScreen* screenOfToken(const QString& token);
    const QList<SimKioskScreen>& screens() const { return m_screens; }

    /// The bundle leaves "handset" out, as for a screen that does not work offline.
    bool bundleWithoutHandset = false;
    /// The bundle carries "screen_id" as text.
    bool screenIdAsText = false;

private:
    QList<SimKioskScreen> m_screens;
    int m_lastScreenId = 300;
};

} // namespace vantorel::sim
