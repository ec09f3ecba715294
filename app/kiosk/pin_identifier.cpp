/*
 * Puts PIN entries into keypad order and renders a check's outcome as short text.
 */
#include "kiosk/pin_identifier.h"

#include "core/iso_date_time.h"

#include <algorithm>

namespace vantorel {

void sortPinEntriesForDisplay(QList<PinEntry>& entries)
{
    // "Anna" with id 9 and "anna" with id 4 tie on the name, so 4 comes first. Entries equal in
    // both keep their incoming order, because the sort is stable.
    std::stable_sort(entries.begin(), entries.end(), [](const PinEntry& a, const PinEntry& b) {
        const QString left = a.displayName().toLower();
        const QString right = b.displayName().toLower();
        if (left != right)
            return left < right;
        return a.websiteUserId < b.websiteUserId;
    });
}

QString PinOutcome::toString() const
{
    switch (m_kind) {
    case Kind::accepted:
        // The operator appears by id, as in PinAccepted(KioskOperator(7)); the display name stays
        // out of the text.
        return QStringLiteral("PinAccepted(%1)").arg(m_operator ? m_operator->toString() : QString());
    case Kind::notRecognised:
        return QStringLiteral("PinNotRecognised");
    case Kind::locked:
        return QStringLiteral("PinLocked");
    case Kind::entryGone:
        return QStringLiteral("PinEntryGone");
    case Kind::screenStopped:
        return QStringLiteral("PinScreenStopped");
    case Kind::tooManyRecently:
        return QStringLiteral("PinTooManyRecently(%1)").arg(m_until ? isoUtcText(*m_until) : QString());
    case Kind::checkUnavailable:
        return QStringLiteral("PinCheckUnavailable(%1)").arg(m_message.value_or(QString()));
    }
    return {};
}

} // namespace vantorel
