#pragma once

#include "core/json.h"

#include <QByteArray>

namespace vantorel::testing {

/// `base` with the members of the JSON object `members` set over it; a member set to the text
/// "absent" is left out, so one table row can drop a member the others have.
inline Json withMembers(Json base, const QByteArray& members)
{
    base.update(decodeJson(members));
    for (auto it = base.begin(); it != base.end();) {
        if (it->is_string() && it->get<std::string>() == "absent")
            it = base.erase(it);
        else
            ++it;
    }
    return base;
}

} // namespace vantorel::testing
