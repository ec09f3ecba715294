#include "live_map/client/live_map_status.h"

#include <algorithm>
#include <array>
#include <string>

namespace vantorel {

namespace {

struct StatusRow
{
    LiveMapStatus::Value value;
    const char16_t* code;
    const char16_t* label;
    const char16_t* colourKey;
};

// Indexed by LiveMapStatus::Value.
constexpr std::array<StatusRow, 16> rows{{
    {LiveMapStatus::normal, u"normal", u"Normal", u"green"},
    {LiveMapStatus::active, u"active", u"Ignition trip", u"green_flashing"},
    {LiveMapStatus::transporting, u"transporting", u"Movement trip", u"blue_flashing"},
    {LiveMapStatus::immobilised, u"immobilised", u"Immobilised", u"red_flashing"},
    {LiveMapStatus::noComms24Hours, u"no_comms_24_hours", u"No comms (>1 day)", u"yellow"},
    {LiveMapStatus::noComms72Hours, u"no_comms_72_hours", u"No comms (>3 days)", u"yellow_flashing"},
    {LiveMapStatus::preStartedInUse, u"pre_started_in_use", u"Pre-started (in use)", u"pink_flashing"},
    {LiveMapStatus::preStartedStd, u"pre_started_std", u"Pre-started (today)", u"pink"},
    {LiveMapStatus::preStartFailed, u"pre_start_failed", u"Pre-start failed", u"red"},
    {LiveMapStatus::preStartImbActive, u"pre_start_imb_active", u"Ready (immobilised)", u"purple"},
    {LiveMapStatus::preStarted, u"pre_started", u"Pre-started (& mobilised)", u"purple_flashing"},
    {LiveMapStatus::preStartBreach, u"pre_start_breach", u"Pre-start breach", u"red_flashing"},
    {LiveMapStatus::serviceDue, u"service_due", u"Reminder due", u"black"},
    {LiveMapStatus::serviceOverdue, u"service_overdue", u"Reminder overdue", u"black"},
    {LiveMapStatus::serviceNotRequired, u"service_not_required", u"Reminder not required", u"black"},
    {LiveMapStatus::unknown, u"unknown", u"Unknown", u"grey"},
}};

// The table's texts live as long as the program: handed out without a copy, as a stream
// message writes a label and a colour for every asset it moved.
QString fixedText(const char16_t* text)
{
    return QString::fromRawData(reinterpret_cast<const QChar*>(text),
                                qsizetype(std::char_traits<char16_t>::length(text)));
}

const StatusRow& rowOf(LiveMapStatus::Value value)
{
    return rows[static_cast<size_t>(value)];
}

} // namespace

const QList<LiveMapStatus>& LiveMapStatus::all()
{
    static const QList<LiveMapStatus> statuses = [] {
        QList<LiveMapStatus> list;
        for (const StatusRow& row : rows)
            list.append(LiveMapStatus(row.value));
        return list;
    }();
    return statuses;
}

LiveMapStatus LiveMapStatus::fromCode(QStringView code)
{
    for (const StatusRow& row : rows) {
        if (code == QStringView(row.code))
            return LiveMapStatus(row.value);
    }
    return LiveMapStatus(unknown);
}

LiveMapStatus LiveMapStatus::fromCode(std::string_view code)
{
    // Codes are ASCII, so the bytes compare one for one with the table's characters; each row
    // is compared only as far as it agrees (a frame reads ten thousand codes), without first
    // counting its characters.
    for (const StatusRow& row : rows) {
        std::size_t at = 0;
        while (at < code.size() && row.code[at] != 0 && row.code[at] == char16_t(static_cast<unsigned char>(code[at])))
            ++at;
        if (at == code.size() && row.code[at] == 0)
            return LiveMapStatus(row.value);
    }
    return LiveMapStatus(unknown);
}

QString LiveMapStatus::code() const
{
    return fixedText(rowOf(m_value).code);
}

QString LiveMapStatus::label() const
{
    return fixedText(rowOf(m_value).label);
}

QString LiveMapStatus::colourKey() const
{
    return fixedText(rowOf(m_value).colourKey);
}

} // namespace vantorel
