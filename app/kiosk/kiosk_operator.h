#pragma once

#include <QString>
#include <QtGlobal>

namespace vantorel {

/// The operator signed in on a kiosk screen. Two operators are one when their platform ids are;
/// the name only shows.
struct KioskOperator
{
    qint64 websiteUserId = 0;
    QString displayName;

    bool operator==(const KioskOperator& other) const { return websiteUserId == other.websiteUserId; }
    QString toString() const { return QStringLiteral("KioskOperator(%1)").arg(websiteUserId); }
};

} // namespace vantorel
