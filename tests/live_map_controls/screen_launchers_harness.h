/*
 * Sets up a complete map screen with its controls for tests of the sheets opened from it. The
 * constructor installs canned answers, starts the screen, attaches the controls and draws a frame,
 * so a test begins with a laid-out map. From then on a test acts through the sheet helpers and
 * looks at the requests the client recorded.
 */
#pragma once

#include "live_map_screen/screen_harness.h"

#include "live_map/client/live_map_exception.h"
#include "live_map/controls/map_screen_controls.h"
#include "live_map/task_runner.h"
#include "live_map/tools/native_map_tools.h"

#include <stdexcept>

namespace vantorel::testing {

// Customer and hire count are fixed, so sites differ by name and position alone.
inline Json sheetSite(const char* name, double latitude, double longitude)
{
    return Json{{"site_name", name}, {"customer", "Acme"}, {"on_hire", 2}, {"lat", latitude}, {"lng", longitude}};
}

// The day becomes the trip name, which lets a test tell from the shown route which day was asked
// for.
inline Json sheetRoute(const std::string& day)
{
    return Json{{"driver", "Van 4"},
                {"trip_name", day},
                {"colour", "#FF7043"},
                {"stops", Json::array({Json{{"seq", 1}, {"label", "Depot"}, {"lat", -27.4}, {"lng", 153.0}}})}};
}

// A screen whose platform grants sites and deliveries, answers two sites and a route named after
// the day asked for, and whose map account a test can change or make fail.
struct SheetsHarness
{
    ScreenHarness h;
    // Declared after h and so destroyed before it, while the screen it was given still exists.
    MapScreenControls controls;
    // Read on each account lookup, so a change takes effect at the next one.
    bool accountFails = false;

    // The constructor already starts the screen, so a failure during that start has to be
    // requested here; setting the field afterwards would be too late.
    explicit SheetsHarness(std::optional<QStringList> assetIds = std::nullopt, bool accountFailsAtStart = false)
        : accountFails(accountFailsAtStart)
    {
        h.client.standingBootstrap = screenBootstrap();
        h.client.jsonReader = [](const QString& path, const LiveMapQueryItems& query) -> Json {
            if (path == QLatin1String(NativeMapTools::contextPath))
                return Json{{"capabilities", {{"customer_sites", true}, {"deliveries", true}}}};
            if (path == QLatin1String(NativeMapTools::sitesPath))
                return Json{{"sites", Json::array({sheetSite("North depot", -27.4, 153.0), sheetSite("Yard 2", -27.6, 153.2)})}};
            if (path == QLatin1String(NativeMapTools::deliveriesPath)) {
                // Stays empty when the query has no date, and the route then has an empty name.
                std::string day;
                for (const auto& [name, value] : query)
                    if (name == QLatin1String("date"))
                        day = value.toStdString();
                return Json{{"groups", Json::array({sheetRoute(day)})}};
            }
            // Other paths get an empty object and not an error.
            return Json::object();
        };
        h.inputs.assetIds = std::move(assetIds);
        // The lambda keeps a pointer to this harness, so the harness must stay where it was built.
        // The exception is thrown inside the coroutine and reaches whoever awaits the task.
        h.inputs.resolveAccount = [this]() -> QCoro::Task<MapViewScope> {
            if (accountFails)
                throw std::runtime_error("account service down");
            MapViewScope scope = h.account;
            co_return scope;
        };
        // The answers and inputs above are in place before the start, and the controls take the
        // screen pointer after it.
        h.start();
        controls.setScreen(h.screen.get());
        h.show();
        h.screen->mapLaidOut();
        h.frame();
    }

    MapClientSheetsState& sheets() { return *controls.clientSheets(); }

    int reads(const char* path) const { return int(h.client.jsonPaths.count(QString::fromLatin1(path))); }

    // Lists the days in the order they were requested, repeats included. Paths and queries are
    // parallel lists, so index i in both belongs to the same request.
    QStringList deliveryDays() const
    {
        QStringList days;
        for (qsizetype i = 0; i < h.client.jsonPaths.size(); ++i)
            if (h.client.jsonPaths.at(i) == QLatin1String(NativeMapTools::deliveriesPath))
                for (const auto& [name, value] : h.client.jsonQueries.at(i))
                    if (name == QLatin1String("date"))
                        days.append(value);
        return days;
    }

    // Gives nullptr if the sheet has not loaded within the wait, so callers check the result
    // first.
    MapSavedViewsSheetState* openSavedViews()
    {
        controls.state()->activate(QStringLiteral("savedViews"));
        if (!waitUntil([this] { return controls.savedViewsSheet() && controls.savedViewsSheet()->loaded(); }))
            return nullptr;
        return controls.savedViewsSheet();
    }

    // Returns the id of the last view listed after the save, or an empty string when the list is
    // empty.
    QString saveView(MapSavedViewsSheetState& sheet, const QString& name)
    {
        sheet.setName(name);
        run(sheet.saveTask());
        return sheet.views().isEmpty() ? QString() : sheet.views().last().toMap().value("id").toString();
    }
};


} // namespace vantorel::testing
