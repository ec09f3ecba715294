#pragma once

#include "prestart_screens/current/current_prestart_banner.h"

namespace vantorel::testing {

/// Facts a test sets by hand in place of the app's session.
class CurrentPrestartTestFeed final : public CurrentPrestartFeed
{
public:
    using CurrentPrestartFeed::CurrentPrestartFeed;
    CurrentPrestartFacts facts() const override { return value; }
    void set(CurrentPrestartFacts facts)
    {
        value = std::move(facts);
        emit changed();
    }
    CurrentPrestartFacts value;
};

} // namespace vantorel::testing
