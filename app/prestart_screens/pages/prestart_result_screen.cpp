/*
 * Turns the outcome of a pre-start into the wording, colour and icon of its result page, then
 * packs them into the map of properties the page starts with. Both steps work on plain values, so
 * nothing has to outlive the call once the map is handed over.
 */
#include "prestart_screens/pages/prestart_result_screen.h"

namespace vantorel {

PrestartResultScreen PrestartResultScreen::of(const CachedAsset& asset, PrestartOutcome outcome)
{
    PrestartResultScreen screen;
    screen.assetLine = asset.name + QStringLiteral("  ·  ") + asset.reference;
    const QString defectUpload =
        QStringLiteral("Saved on this device. The defect will be reported as soon as you have signal.");
    // A new outcome needs its own case: without one, only the asset line would be set. Both
    // outcomes with a defect share one upload line, and only a pass leaves the explanation empty.
    switch (outcome) {
    case PrestartOutcome::success:
        // fromRgba() takes the top byte as alpha, so 0xFF1E8449 is opaque with red 1E, green 84
        // and blue 49.
        screen.colour = QColor::fromRgba(0xFF1E8449);
        screen.icon = QStringLiteral("check_circle");
        screen.title = QStringLiteral("Pre-start complete");
        screen.uploadLine = QStringLiteral("Saved on this device. It will upload as soon as you have signal.");
        break;
    case PrestartOutcome::successNo:
        screen.colour = QColor::fromRgba(0xFFB9770E);
        screen.icon = QStringLiteral("warning");
        screen.title = QStringLiteral("Defect recorded");
        screen.explanation = QStringLiteral(
            "You reported a fault and that the asset can still be operated, so it may be used. The defect is on "
            "the record and maintenance will be notified. Stop and report it again if it gets worse.");
        screen.uploadLine = defectUpload;
        break;
    case PrestartOutcome::failed:
        screen.colour = QColor::fromRgba(0xFFC0392B);
        screen.icon = QStringLiteral("dangerous");
        screen.title = QStringLiteral("Faulty — do not operate");
        screen.explanation = QStringLiteral(
            "This asset failed its pre-start. Do not operate it. Tag it out and tell your supervisor.");
        screen.uploadLine = defectUpload;
        break;
    }
    return screen;
}

// The keys are the names the page's QML knows the values by, so renaming one here means renaming
// it there as well.
QVariantMap PrestartResultScreen::properties() const
{
    return {{QStringLiteral("pageColour"), colour},
            {QStringLiteral("iconName"), icon},
            {QStringLiteral("title"), title},
            {QStringLiteral("assetLine"), assetLine},
            {QStringLiteral("explanation"), explanation},
            {QStringLiteral("uploadLine"), uploadLine}};
}

} // namespace vantorel
