// The online pre-start histories the demo and the history tests read, and the named live
// statuses that the status tests play. The histories are made relative to the simulator's now:
// the same call gives the same rows, shifted in time.

#include "sim/online_prestart_data_sets.h"

#include "sim/online_prestart_board.h"
#include "sim/online_prestart_ledger.h"
#include "sim/platform_simulator.h"
#include "sim/route_values.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <string_view>

namespace vantorel::sim {
namespace {

using nlohmann::json;

// The handset API's asset that only pre-starts online (no offline copy): the demo releases it.
constexpr int liveHistoryNeedsRelease = 1021;

QByteArray liveHistoryEncoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 80);
    return bytes;
}

/// A defect photo: a tyre on a concrete floor with a cut marked in red, tinted per photo so that
/// two photos of one record never look alike.
QByteArray liveHistoryPhoto(int tint)
{
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((tint * 47) % 360, 30, 190));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(40, 40, 44));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(160, 120), 95, 95);
    painter.setBrush(QColor(150, 150, 156));
    painter.drawEllipse(QPointF(160, 120), 45, 45);
    painter.setPen(QPen(QColor(200, 30, 30), 6));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(QPointF(215, 70), QPointF(240, 110));
    painter.end();
    return liveHistoryEncoded(image, "JPEG");
}

struct LiveHistoryQuestion
{
    int id;
    const char* title;
};

// The questions of the checklists the handset API offers (routes_prestart.cpp).
const LiveHistoryQuestion liveHistoryDailyQuestions[] = {{9011, "Are the tyres and wheels free of damage?"},
                                                         {9012, "Are the fluid levels within range?"},
                                                         {9013, "Do the lights and horn work?"},
                                                         {9014, "Is the cabin clean and clear of loose items?"}};
const LiveHistoryQuestion liveHistoryOnHireQuestions[] = {{9041, "Is the paintwork free of new damage?"},
                                                          {9042, "Are the hire stickers and safety decals in place?"},
                                                          {9043, "Is the fuel tank full?"}};

/// One row of the seeded histories.
struct LiveHistoryRow
{
    int assetId = 0;
    int personId = 0;
    bool guest = false;
    /// "success", "success-no" (a defect the asset still operates with) or "failed".
    const char* outcome = "success";
    qint64 agoMs = 0;
    bool onHire = false;
    bool inUse = false;
    bool signature = true;
};

SimOnlinePrestart liveHistoryPrestart(const LiveHistoryRow& row, qint64 nowMs, int serial)
{
    SimOnlinePrestart prestart;
    prestart.assetId = row.assetId;
    prestart.websiteUserId = row.personId;
    prestart.operatorSource = row.guest ? QStringLiteral("guest") : QStringLiteral("user");
    prestart.outcome = QString::fromLatin1(row.outcome);
    prestart.onHire = row.onHire;
    prestart.templateId = row.onHire ? 904 : 901;
    prestart.templateTitle = row.onHire ? QStringLiteral("On-hire inspection") : QStringLiteral("Daily machine check");
    prestart.startMs = nowMs - row.agoMs;
    if (row.inUse) {
        prestart.clientUuid = QStringLiteral("7a1c0e52-0000-4000-8000-%1").arg(serial, 12, 10, QLatin1Char('0'));
    } else {
        prestart.endMs = prestart.startMs + (row.outcome == std::string_view("failed") ? 4 : 20 + serial % 7 * 15) * minuteMs;
        prestart.signedOut = true;
    }
    const bool defect = row.outcome != std::string_view("success");
    int index = 0;
    const auto add = [&](const LiveHistoryQuestion& question) {
        SimOnlinePrestartAnswer answer;
        answer.questionId = question.id;
        answer.answerIndex = index++;
        answer.questionTitle = QString::fromLatin1(question.title);
        // The first question carries the defect: a cut tyre, or new damage on a hire.
        if (defect && answer.answerIndex == 0) {
            answer.answer = false;
            answer.answerNoOperates = row.outcome == std::string_view("success-no");
            answer.description = row.onHire ? QStringLiteral("Scrape along the left door, photographed.")
                                 : answer.answerNoOperates ? QStringLiteral("Cut in the left rear tyre; still holds pressure.")
                                                           : QStringLiteral("Front right tyre flat. Tagged out.");
            answer.photos.append(SimOnlinePrestartImage{0, "image/jpeg", liveHistoryPhoto(serial * 2)});
            if (serial % 2 == 0)
                answer.photos.append(SimOnlinePrestartImage{0, "image/jpeg", liveHistoryPhoto(serial * 2 + 1)});
        }
        prestart.answers.append(answer);
    };
    if (row.onHire)
        std::for_each(std::begin(liveHistoryOnHireQuestions), std::end(liveHistoryOnHireQuestions), add);
    else
        std::for_each(std::begin(liveHistoryDailyQuestions), std::end(liveHistoryDailyQuestions), add);
    if (row.signature)
        prestart.signature = SimOnlinePrestartImage{0, "image/png", prestartSignaturePng()};
    return prestart;
}

/// The live status of an asset in use under `prestart`, as the platform shows it to others.
json liveHistoryInUseState(const SimOnlinePrestart& prestart, const QString& operatorName)
{
    return {{"status", "READY_TO_USE"},
            {"history_id", prestart.id},
            {"client_uuid", prestart.clientUuid.toStdString()},
            {"pre_start_status", "2"},
            {"signed_out", false},
            {"ignition_on", true},
            {"telemetry_fresh", true},
            {"immobilisation_confirmed_at", nullptr},
            {"can_sign_out", false},
            {"can_abandon", false},
            {"can_resend_start", false},
            {"can_take_over", false},
            {"operator_name", operatorName.toStdString()}};
}

} // namespace

QByteArray prestartSignaturePng()
{
    QImage image(360, 120, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(20, 30, 80), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath stroke(QPointF(20, 80));
    stroke.cubicTo(QPointF(60, 10), QPointF(90, 110), QPointF(130, 50));
    stroke.cubicTo(QPointF(160, 15), QPointF(190, 100), QPointF(230, 60));
    stroke.cubicTo(QPointF(260, 35), QPointF(300, 90), QPointF(340, 40));
    painter.drawPath(stroke);
    painter.end();
    return liveHistoryEncoded(image, "PNG");
}

LivePrestartHistorySet seedLivePrestartHistory(PlatformSimulator& sim)
{
    LivePrestartHistorySet set;
    set.personId = 2;    // dispatch
    set.colleagueId = 4; // workshop, on the same client
    set.guestId = 1;     // the administrator, at a kiosk screen
    set.onlineOnlyAsset = liveHistoryNeedsRelease;
    QList<int> assets;
    for (const FleetAsset& a : sim.fleet().assets()) {
        if (a.clientId == 1)
            assets.append(a.id);
    }
    std::sort(assets.begin(), assets.end());
    if (assets.size() < 8)
        return set; // a fleet too small for the handset's assets holds no histories
    const int oneIssue = assets.at(0);
    const int shared = assets.at(1);
    const int threeIssues = assets.at(2);
    const int inUse = assets.at(3);
    const int inUseByGuest = assets.at(4);
    const int quiet = assets.at(7);
    set.assetWithOneIssue = oneIssue;
    set.assetWithThreeIssues = threeIssues;
    set.assetInUse = inUse;
    set.assetInUseByGuest = inUseByGuest;

    const int me = set.personId;
    const int colleague = set.colleagueId;
    const int guest = set.guestId;
    QList<LiveHistoryRow> rows = {
        // The week of the asset with one reported issue: dispatch's defect and clean checks.
        {oneIssue, colleague, false, "success", 1 * dayMs + 3 * hourMs},
        {oneIssue, me, false, "success-no", 2 * dayMs + 1 * hourMs},
        {oneIssue, guest, true, "success", 4 * dayMs + 5 * hourMs},
        {oneIssue, colleague, false, "success", 6 * dayMs + 2 * hourMs},
        // The asset with three: a failure, a defect and a guest's defect, under a clean newest row.
        {threeIssues, me, false, "success", 12 * hourMs},
        {threeIssues, me, false, "failed", 1 * dayMs + 4 * hourMs},
        {threeIssues, colleague, false, "success-no", 3 * dayMs + 2 * hourMs},
        {threeIssues, guest, true, "success-no", 5 * dayMs + 6 * hourMs, false, false, false},
        // In use now under someone else: workshop as a user, the administrator as a guest.
        {inUse, colleague, false, "success", 40 * minuteMs, false, true},
        {inUse, me, false, "success", 2 * dayMs + 7 * hourMs},
        {inUseByGuest, guest, true, "success-no", 25 * minuteMs, false, true},
        // The needs-release asset: others' clean checks only, so the demo starts it from free.
        {liveHistoryNeedsRelease, colleague, false, "success", 3 * dayMs + 1 * hourMs},
        {liveHistoryNeedsRelease, colleague, false, "success", 9 * dayMs + 2 * hourMs},
        // A hire's first check and dispatch's checks at a kiosk screen.
        {shared, me, false, "success-no", 20 * dayMs + 3 * hourMs, true},
        {shared, me, true, "success", 5 * dayMs + 8 * hourMs},
        {quiet, me, true, "success", 16 * dayMs + 9 * hourMs},
    };
    // Dispatch's daily round over eight weeks: the last week only on assets whose counts are not
    // under test, older defects on any of them (they fall outside the week the counts read).
    const int recentAssets[] = {shared, quiet};
    const int olderAssets[] = {oneIssue, shared, threeIssues, quiet};
    for (int day = 1; day <= 7; ++day)
        rows.append({recentAssets[day % 2], me, false, "success", day * dayMs + (day % 3) * hourMs + 30 * minuteMs});
    for (int day = 8; day <= 51; ++day) {
        const char* outcome = day % 9 == 0 ? "failed" : day % 5 == 0 ? "success-no" : "success";
        rows.append({olderAssets[day % 4], me, false, outcome, day * dayMs + (day % 4) * hourMs + 15 * minuteMs, false,
                     false, day % 11 != 0});
    }

    const qint64 now = sim.clock().nowMs();
    OnlinePrestartLedger& ledger = sim.onlinePrestarts();
    int serial = 0;
    for (const LiveHistoryRow& row : std::as_const(rows)) {
        if (!sim.fleet().asset(row.assetId))
            continue;
        const SimOnlinePrestart& stored = ledger.add(liveHistoryPrestart(row, now, ++serial));
        set.ids.append(stored.id);
        if (row.personId == me)
            ++set.personRows;
        if (row.inUse) {
            const Account* person = sim.accounts().byId(row.personId);
            sim.onlinePrestartBoard().update(row.assetId,
                                             liveHistoryInUseState(stored, person ? person->name : QString()));
            (row.assetId == inUse ? set.prestartInUse : set.prestartInUseByGuest) = stored.id;
        }
    }
    // Other clients' people keep histories of their own, which dispatch never sees.
    for (const FleetAsset& a : sim.fleet().assets()) {
        if (a.clientId != 2)
            continue;
        for (int k = 0; k < 3; ++k) {
            const LiveHistoryRow row{a.id, 3, false, k == 1 ? "success-no" : "success", (k + 1) * dayMs};
            set.ids.append(ledger.add(liveHistoryPrestart(row, now, ++serial)).id);
        }
        break;
    }
    return set;
}

QStringList livePrestartStatusNames()
{
    return {QStringLiteral("enabled-ignition-off"),
            QStringLiteral("ignition-on"),
            QStringLiteral("ready-to-use"),
            QStringLiteral("ignition-off-will-immobilise"),
            QStringLiteral("ignition-off-sign-out-immobilise"),
            QStringLiteral("immobilisation-in-progress"),
            QStringLiteral("immobilised"),
            QStringLiteral("immobilised-last-confirmed"),
            QStringLiteral("immobilised-unconfirmed"),
            QStringLiteral("immobilised-confirmed-later"),
            QStringLiteral("command-failed-sign-out-again"),
            QStringLiteral("command-failed-after-sign-out"),
            QStringLiteral("command-failed-send-again"),
            QStringLiteral("command-failed-send-elsewhere"),
            QStringLiteral("command-failed"),
            QStringLiteral("error"),
            QStringLiteral("error-without-reason"),
            QStringLiteral("not-required"),
            QStringLiteral("finish-signing-out"),
            QStringLiteral("abandoned"),
            QStringLiteral("unknown-status")};
}

std::optional<nlohmann::json> livePrestartStatusPatch(const QString& name, qint64 nowMs)
{
    using route_values::isoMs;
    // The asset in use: signed in, the ignition as the status says, the sign-out offered.
    const auto inUse = [](const char* status, bool ignition) {
        return json{{"status", status},      {"pre_start_status", "2"}, {"signed_out", false},
                    {"ignition_on", ignition}, {"telemetry_fresh", true}, {"can_sign_out", true},
                    {"can_abandon", false},    {"can_resend_start", false}, {"resend_start_elsewhere", false},
                    {"requires_live_confirmation", true}, {"block_reason", nullptr}, {"block_code", nullptr}};
    };
    // Signed out: nothing more to send but what the status says.
    const auto signedOut = [](const char* status, const char* preStartStatus) {
        return json{{"status", status},         {"pre_start_status", preStartStatus}, {"signed_out", true},
                    {"ignition_on", false},     {"can_sign_out", false},              {"can_abandon", false},
                    {"can_resend_start", false}, {"resend_start_elsewhere", false},   {"current_session", nullptr}};
    };
    const auto immobilised = [&](bool fresh, std::optional<qint64> confirmedAt) {
        json patch = signedOut("IMMOBILISED_PRE_START_DONE", "3");
        patch["telemetry_fresh"] = fresh;
        patch["immobilisation_confirmed_at"] = confirmedAt ? json(isoMs(*confirmedAt)) : json(nullptr);
        return patch;
    };
    const auto failed = [&](bool afterSignOut, bool canSignOut, bool resend, bool elsewhere) {
        json patch = afterSignOut ? signedOut("COMMAND_FAILED", "2") : inUse("COMMAND_FAILED", false);
        patch["can_sign_out"] = canSignOut;
        patch["can_resend_start"] = resend;
        patch["resend_start_elsewhere"] = elsewhere;
        return patch;
    };

    if (name == QLatin1String("enabled-ignition-off"))
        return inUse("ENABLED_IGNITION_OFF", false);
    if (name == QLatin1String("ignition-on"))
        return inUse("IGNITION_ON", true);
    if (name == QLatin1String("ready-to-use"))
        return inUse("READY_TO_USE", true);
    if (name == QLatin1String("ignition-off-will-immobilise"))
        return inUse("IGNITION_OFF_WILL_IMMOBILISE", false);
    if (name == QLatin1String("ignition-off-sign-out-immobilise"))
        return inUse("IGNITION_OFF_SIGN_OUT_IMMOBILISE", false);
    if (name == QLatin1String("immobilisation-in-progress"))
        return signedOut("IMMOBILISATION_IN_PROGRESS", "2");
    if (name == QLatin1String("immobilised"))
        return immobilised(true, nowMs);
    if (name == QLatin1String("immobilised-last-confirmed"))
        return immobilised(false, nowMs - 20 * minuteMs);
    if (name == QLatin1String("immobilised-unconfirmed"))
        return immobilised(false, std::nullopt);
    if (name == QLatin1String("immobilised-confirmed-later"))
        return immobilised(false, nowMs + 10 * minuteMs);
    if (name == QLatin1String("command-failed-sign-out-again"))
        return failed(true, true, false, false);
    if (name == QLatin1String("command-failed-after-sign-out"))
        return failed(true, false, false, false);
    if (name == QLatin1String("command-failed-send-again"))
        return failed(false, false, true, false);
    if (name == QLatin1String("command-failed-send-elsewhere"))
        return failed(false, false, false, true);
    if (name == QLatin1String("command-failed"))
        return failed(false, false, false, false);
    if (name == QLatin1String("error")) {
        json patch = inUse("ERROR", false);
        patch["block_reason"] = "The tracker did not answer the release. Keep the asset stopped and call the workshop.";
        return patch;
    }
    if (name == QLatin1String("error-without-reason"))
        return inUse("ERROR", false);
    if (name == QLatin1String("not-required")) {
        json patch = inUse("NOT_REQUIRED", false);
        patch["requires_live_confirmation"] = false;
        return patch;
    }
    if (name == QLatin1String("finish-signing-out")) {
        json patch = signedOut("IGNITION_OFF_SIGN_OUT_IMMOBILISE", "2");
        patch["can_abandon"] = true;
        return patch;
    }
    if (name == QLatin1String("abandoned"))
        return signedOut("PRESTART_ABANDONED", "3");
    if (name == QLatin1String("unknown-status"))
        return inUse("MAINTENANCE_HOLD", false);
    return std::nullopt;
}

} // namespace vantorel::sim
