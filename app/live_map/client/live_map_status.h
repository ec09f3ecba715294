#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <string_view>

namespace vantorel {

/// The closed set of asset statuses, in legend order, each with its wire code, its label and
/// the marker colour key the map turns into a colour ("_flashing" marks a flashing marker).
class LiveMapStatus
{
public:
    enum Value {
        normal,
        active,
        transporting,
        immobilised,
        noComms24Hours,
        noComms72Hours,
        preStartedInUse,
        preStartedStd,
        preStartFailed,
        preStartImbActive,
        preStarted,
        preStartBreach,
        serviceDue,
        serviceOverdue,
        serviceNotRequired,
        unknown,
    };

    constexpr LiveMapStatus(Value value = unknown)
        : m_value(value)
    { }

    /// Every status in legend order.
    static const QList<LiveMapStatus>& all();
    /// The status whose code equals `code`, else unknown.
    static LiveMapStatus fromCode(QStringView code);
    static LiveMapStatus fromCode(std::string_view code);

    constexpr Value value() const { return m_value; }
    QString code() const;
    QString label() const;
    QString colourKey() const;

    constexpr bool operator==(const LiveMapStatus& other) const { return m_value == other.m_value; }
    constexpr bool operator!=(const LiveMapStatus& other) const { return m_value != other.m_value; }

private:
    Value m_value;
};

} // namespace vantorel
