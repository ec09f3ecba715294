/*
 * Keeps the enrolled kiosk screens in one list, where enrol appends a screen with a random token
 * and screenOfToken finds it again by that token.
 */
#include "sim/kiosk_ledger.h"

#include <QRandomGenerator>

namespace vantorel::sim {

SimKioskScreen& KioskLedger::enrol(int assetId, int websiteUserId)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-";
    QString token;
    // The alphabet has 64 characters, so bounded(64) reaches each of them and never the
    // terminating zero.
    for (int i = 0; i < 48; ++i)
        token += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(64)]);
    SimKioskScreen screen;
    screen.screenId = ++m_lastScreenId;
    screen.token = token;
    screen.assetId = assetId;
    screen.enrolledBy = websiteUserId;
    screen.handsetId = QStringLiteral("kiosk-screen-%1").arg(screen.screenId);
    m_screens.append(screen);
    // The reference points into m_screens, so it must not be kept across another enrol.
    return m_screens.last();
}

SimKioskScreen* KioskLedger::screenOfToken(const QString& token)
{
    for (SimKioskScreen& s : m_screens) {
        if (s.token == token)
            return &s;
    }
    return nullptr;
}

} // namespace vantorel::sim
