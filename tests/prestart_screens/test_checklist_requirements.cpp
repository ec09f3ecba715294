/*
 * Tests the rules that decide whether a checklist may be submitted and what its footer shows, and
 * the store that copies picked photos into its own folder. The rule tests build a
 * ChecklistRequirementInputs in memory and ask several rule functions about it, so that the
 * blocking reason and canSubmit are checked against each other. The photo tests work on real files
 * in a temporary folder, with a picker that each test can steer, and wait for the store's
 * coroutines with waitForTask. The two classes share no state, and the factories at the end are
 * the way to reach them from outside.
 */
#include "prestart_screens_tests.h"

#include "core/task_wait.h"
#include "prestart_screens/checklist/checklist_requirements.h"
#include "prestart_screens/checklist/prestart_photos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace vantorel;
namespace rules = vantorel::checklist_requirements;

namespace {

// Writes the answer field directly instead of calling setAnswer, so no other field changes with
// it. An empty optional stands for a question not yet answered.
PrestartQuestion requirementsQuestion(qint64 id, std::optional<bool> answer, const QString& description = {})
{
    PrestartQuestion question;
    question.id = id;
    question.title = QStringLiteral("Question %1").arg(id);
    question.answer = answer;
    question.description = description;
    return question;
}

// Pads n to twelve digits, so 1 gives an id ending in 000000000001 and the name photo1.jpg. No
// such file is created, which is enough for rules that look only at the question's photo list.
CapturedPhoto requirementsPhoto(int n)
{
    return CapturedPhoto{QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')),
                         QStringLiteral("photo%1.jpg").arg(n)};
}

// Everything asked and everything given: each row of a table then breaks one thing.
ChecklistRequirementInputs requirementsComplete()
{
    ChecklistRequirementInputs in;
    in.questions = {requirementsQuestion(1, true), requirementsQuestion(2, true)};
    in.guide.signatureRequired = true;
    in.guide.nominateObserver = true;
    in.guide.allowHoursUpdate = true;
    in.guide.requireHoursUpdate = true;
    // Document 41 is required and 42 is optional, so the signature on 41 alone meets the document
    // rule. 42 has no title either.
    in.guide.documents = {ChecklistDocument{41, QStringLiteral("Site rules"), true},
                          ChecklistDocument{42, std::nullopt, false}};
    // The entered 120 hours lie above the cached 100, so the base case holds a plausible reading
    // as well as a valid one.
    in.cachedHourMeter = 100.0;
    in.hoursText = QStringLiteral("120");
    in.observerId = 9;
    in.openedDocuments = {41};
    in.signedDocuments = {41};
    in.signatureEmpty = false;
    in.draftsLoading = false;
    return in;
}

} // namespace

namespace vantorel {

// Qt Test pairs each slot with the slot of the same name ending in _data and runs it once per row.
// The names and types in QFETCH must match the columns exactly, so a renamed column has to be
// changed in both slots.
class TestChecklistRequirements : public QObject
{
    Q_OBJECT

private slots:
    void meterReading_data()
    {
        QTest::addColumn<QString>("text");
        // The column can hold a std::optional<double> because the shared test header declares it
        // as a metatype. An empty optional means that the text gives no reading.
        QTest::addColumn<std::optional<double>>("reading");
        QTest::newRow("a whole number with a decimal") << "12.0" << std::optional<double>(12.0);
        QTest::newRow("trimmed") << "  7.5 \n" << std::optional<double>(7.5);
        QTest::newRow("zero") << "0" << std::optional<double>(0.0);
        QTest::newRow("blank") << "   " << std::optional<double>();
        QTest::newRow("negative") << "-3" << std::optional<double>();
        QTest::newRow("letters") << "12h" << std::optional<double>();
        // A reading must be finite. 1e999 lies beyond the range of a double, about 1.8e308, and
        // the words inf and nan are ones that Qt's own number parsing accepts, so they have to be
        // turned down separately.
        QTest::newRow("overflows to infinity") << "1e999" << std::optional<double>();
        QTest::newRow("infinity spelled") << "inf" << std::optional<double>();
        QTest::newRow("not a number") << "nan" << std::optional<double>();
        // The decimal sign is the point, whatever the locale. A comma makes the whole text
        // unreadable, so 12,5 is not cut to 12 and 1,234 is not taken for 1234.
        QTest::newRow("a decimal comma") << "12,5" << std::optional<double>();
        QTest::newRow("grouping") << "1,234" << std::optional<double>();
    }
    void meterReading()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<double>, reading);
        QCOMPARE(rules::meterReading(text), reading);
    }

    void formatMeter_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // Whole values lose their decimal part, and others are rounded to one decimal: 12.36
        // becomes 12.4, and 1234567 / 1000.0 = 1234.567 becomes 1234.6.
        QTest::newRow("12.0 shows whole") << 12.0 << "12";
        QTest::newRow("12.345 to one decimal") << 12.345 << "12.3";
        QTest::newRow("rounded up") << 12.36 << "12.4";
        QTest::newRow("1234567 m in km") << 1234567 / 1000.0 << "1234.6";
        // Guards against exponent notation as well as separators: QString::number with its default
        // six digits would turn this value into 1.23457e+06.
        QTest::newRow("no grouping") << 1234567.0 << "1234567";
        QTest::newRow("zero") << 0.0 << "0";
    }
    void formatMeter()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(rules::formatMeter(value), text);
    }

    void cachedKilometresAreMetresOver1000()
    {
        ChecklistRequirementInputs in;
        // Without a cached distance there is no kilometre value at all, rather than a zero that
        // would look like a real reading.
        QCOMPARE(rules::cachedKilometres(in), std::optional<double>());
        in.cachedMeters = 1234567;
        QCOMPARE(rules::formatMeter(*rules::cachedKilometres(in)), QStringLiteral("1234.6"));
    }

    void metersShown_data()
    {
        QTest::addColumn<bool>("allow");
        QTest::addColumn<bool>("requireHours");
        QTest::addColumn<bool>("requireKilometres");
        QTest::addColumn<bool>("hours");
        QTest::addColumn<bool>("kilometres");
        // Allowing the update shows both fields, while a requirement shows just its own field,
        // even when updates are not allowed.
        QTest::newRow("nothing asked") << false << false << false << false << false;
        QTest::newRow("allowed shows both") << true << false << false << true << true;
        QTest::newRow("hours required alone") << false << true << false << true << false;
        QTest::newRow("kilometres required alone") << false << false << true << false << true;
    }
    void metersShown()
    {
        QFETCH(bool, allow);
        QFETCH(bool, requireHours);
        QFETCH(bool, requireKilometres);
        QFETCH(bool, hours);
        QFETCH(bool, kilometres);
        ChecklistRequirementInputs in;
        in.guide.allowHoursUpdate = allow;
        in.guide.requireHoursUpdate = requireHours;
        in.guide.requireKilometersUpdate = requireKilometres;
        QCOMPARE(rules::showHours(in), hours);
        QCOMPARE(rules::showKilometres(in), kilometres);
        // The meter section as a whole is shown as soon as one of its two fields is.
        QCOMPARE(rules::showMeters(in), hours || kilometres);
    }

    void metersSatisfied_data()
    {
        QTest::addColumn<bool>("allow");
        QTest::addColumn<bool>("requireHours");
        QTest::addColumn<bool>("requireKilometres");
        QTest::addColumn<QString>("hours");
        QTest::addColumn<QString>("kilometres");
        QTest::addColumn<bool>("satisfied");
        // A shown but optional field may be left blank, and white space counts as blank. Once it
        // holds other text, that text must be a valid reading, so -1, abc and 1e999 fail although
        // nothing was required.
        QTest::newRow("both optional and blank") << true << false << false << "" << "  " << true;
        QTest::newRow("optional hours valid") << true << false << false << "12.5" << "" << true;
        QTest::newRow("optional hours negative") << true << false << false << "-1" << "" << false;
        QTest::newRow("optional hours letters") << true << false << false << "abc" << "" << false;
        QTest::newRow("optional hours overflow") << true << false << false << "1e999" << "" << false;
        QTest::newRow("optional kilometres letters") << true << false << false << "" << "ten" << false;
        QTest::newRow("required hours blank") << false << true << false << "" << "" << false;
        QTest::newRow("required hours given") << false << true << false << "3" << "" << true;
        QTest::newRow("required kilometres blank") << false << false << true << "" << "" << false;
        QTest::newRow("required kilometres given") << false << false << true << "" << "0" << true;
        // A hidden field's text is not the operator's to fix.
        QTest::newRow("hidden hours text ignored") << false << false << true << "abc" << "5" << true;
    }
    void metersSatisfied()
    {
        QFETCH(bool, allow);
        QFETCH(bool, requireHours);
        QFETCH(bool, requireKilometres);
        QFETCH(QString, hours);
        QFETCH(QString, kilometres);
        QFETCH(bool, satisfied);
        ChecklistRequirementInputs in;
        // One answered question is needed here: blockedReason stays empty while an answer is
        // missing, and canSubmit would refuse for that reason instead of for the meters.
        in.questions = {requirementsQuestion(1, true)};
        in.guide.allowHoursUpdate = allow;
        in.guide.requireHoursUpdate = requireHours;
        in.guide.requireKilometersUpdate = requireKilometres;
        in.hoursText = hours;
        in.kilometresText = kilometres;
        QCOMPARE(rules::metersSatisfied(in), satisfied);
        // The meters are the one thing that can be wrong in these inputs, so the reason and
        // canSubmit must both follow metersSatisfied.
        QCOMPARE(rules::blockedReason(in),
                 satisfied ? std::optional<QString>() : std::optional<QString>(QStringLiteral("Enter a valid meter reading")));
        QCOMPARE(rules::canSubmit(in), satisfied);
    }

    void metersLookBackwards_data()
    {
        QTest::addColumn<QString>("hours");
        QTest::addColumn<QString>("kilometres");
        QTest::addColumn<bool>("backwards");
        // The comparison is strict and uses the unrounded value. 1234567 m is 1234.567 km, so
        // entering 1234.567 is no step back, though it is below the 1234.6 that formatMeter shows;
        // 1234.5 is a step back.
        QTest::newRow("equal to the last") << "100" << "1234.567" << false;
        QTest::newRow("higher") << "100.5" << "1300" << false;
        QTest::newRow("hours lower") << "99.9" << "" << true;
        QTest::newRow("kilometres lower") << "" << "1234.5" << true;
        QTest::newRow("blank") << "" << "" << false;
        // Text that gives no reading has nothing to compare, so it raises no warning here;
        // metersSatisfied is what rejects it.
        QTest::newRow("unreadable") << "-5" << "x" << false;
    }
    void metersLookBackwards()
    {
        QFETCH(QString, hours);
        QFETCH(QString, kilometres);
        QFETCH(bool, backwards);
        ChecklistRequirementInputs in;
        in.questions = {requirementsQuestion(1, true)};
        in.guide.allowHoursUpdate = true;
        in.cachedHourMeter = 100.0;
        in.cachedMeters = 1234567;
        in.hoursText = hours;
        in.kilometresText = kilometres;
        QCOMPARE(rules::metersLookBackwards(in), backwards);
        // The unreadable row fails metersSatisfied and skips this check. In the other rows,
        // including both with a lower reading, submitting must stay possible.
        if (rules::metersSatisfied(in)) // a lower reading only warns
            QVERIFY(rules::canSubmit(in));
    }

    // Both fields are shown and hold a low reading, but no earlier value is cached for either, so
    // there is nothing to fall below.
    void metersLookBackwardsNeedsALastReading()
    {
        ChecklistRequirementInputs in;
        in.guide.allowHoursUpdate = true;
        in.hoursText = QStringLiteral("1");
        in.kilometresText = QStringLiteral("1");
        QVERIFY(!rules::metersLookBackwards(in));
    }

    void outstanding_data()
    {
        QTest::addColumn<QList<PrestartQuestion>>("questions");
        // The two lists hold zero-based positions in the question list, not question ids: the Nos
        // with ids 2 and 3 stand at positions 1 and 2 after the Yes.
        QTest::addColumn<QList<int>>("descriptions");
        QTest::addColumn<QList<int>>("photos");
        QTest::addColumn<QString>("reason");

        PrestartQuestion yes = requirementsQuestion(1, true);
        PrestartQuestion no = requirementsQuestion(2, false);
        PrestartQuestion otherNo = requirementsQuestion(3, false);
        // Both Nos also lack a photo, yet the reason speaks of descriptions, which come first.
        // With more than one outstanding the sentence carries the count, and with a single one it
        // has its own wording.
        QTest::newRow("two Nos undescribed") << QList<PrestartQuestion>{yes, no, otherNo} << QList<int>{1, 2}
                                             << QList<int>{1, 2} << "2 faults need a description";
        // The cases below are built by copying an earlier question and changing one or two fields,
        // so a change to a question near the top reaches the later rows too.
        PrestartQuestion blankNotes = no;
        blankNotes.description = QStringLiteral(" \n\t");
        QTest::newRow("blank notes do not describe")
            << QList<PrestartQuestion>{blankNotes} << QList<int>{0} << QList<int>{0} << "Describe the fault";
        // With the descriptions given, the photos come to light: a No asks for a photo by default,
        // without any flag being set on the question.
        PrestartQuestion described = no;
        described.description = QStringLiteral("Cracked mirror");
        PrestartQuestion otherDescribed = otherNo;
        otherDescribed.description = QStringLiteral("Worn tyre");
        QTest::newRow("two described, no photos") << QList<PrestartQuestion>{described, otherDescribed} << QList<int>{}
                                                  << QList<int>{0, 1} << "2 photos are required";
        PrestartQuestion withPhoto = described;
        withPhoto.photos = {requirementsPhoto(1)};
        QTest::newRow("one of two with a photo")
            << QList<PrestartQuestion>{withPhoto, otherDescribed} << QList<int>{} << QList<int>{1} << "A photo is required";
        // Setting photoUnavailable settles the demand without a file, so nothing is outstanding
        // and the reason is empty.
        PrestartQuestion withoutPhoto = otherDescribed;
        withoutPhoto.photoUnavailable = true;
        QTest::newRow("recorded without a photo")
            << QList<PrestartQuestion>{withPhoto, withoutPhoto} << QList<int>{} << QList<int>{} << "";
        // A Yes asks for a photo only when this flag is set, which is why the plain Yes in the
        // first row is not listed.
        PrestartQuestion needsPhotoForYes = yes;
        needsPhotoForYes.imageRequiredForYesResponse = true;
        QTest::newRow("a Yes that needs a photo")
            << QList<PrestartQuestion>{needsPhotoForYes} << QList<int>{} << QList<int>{0} << "A photo is required";
        PrestartQuestion unansweredNeedsPhoto = requirementsQuestion(4, std::nullopt);
        unansweredNeedsPhoto.imageRequiredForYesResponse = true;
        // Counted as outstanding before the answer, though nothing is shown as blocked yet.
        QTest::newRow("unanswered that needs a photo")
            << QList<PrestartQuestion>{unansweredNeedsPhoto} << QList<int>{} << QList<int>{0} << "";
        // The flag for a Yes is still set on this copy, but the answer is now No, described and
        // recorded as having no photo, so no demand is left.
        PrestartQuestion needsPhotoWithNoPhoto = needsPhotoForYes;
        needsPhotoWithNoPhoto.answer = false;
        needsPhotoWithNoPhoto.description = QStringLiteral("Bent");
        needsPhotoWithNoPhoto.photoUnavailable = true;
        QTest::newRow("a No without a photo lifts a photo demand")
            << QList<PrestartQuestion>{needsPhotoWithNoPhoto} << QList<int>{} << QList<int>{} << "";
    }
    void outstanding()
    {
        QFETCH(QList<PrestartQuestion>, questions);
        QFETCH(QList<int>, descriptions);
        QFETCH(QList<int>, photos);
        QFETCH(QString, reason);
        QCOMPARE(rules::descriptionsOutstanding(questions), descriptions);
        QCOMPARE(rules::photosOutstanding(questions), photos);
        ChecklistRequirementInputs in;
        in.questions = questions;
        // An absent reason is compared as an empty string, which lets the table write both as "".
        QCOMPARE(rules::blockedReason(in).value_or(QString()), reason);
        // An empty reason alone does not allow submitting. In the row with the unanswered question
        // the reason is empty while canSubmit must be false, hence the second condition.
        QCOMPARE(rules::canSubmit(in), reason.isEmpty() && rules::allAnswered(questions));
    }

    void blockedReasonInOrder_data()
    {
        QTest::addColumn<int>("broken");
        QTest::addColumn<QString>("reason");
        // Each row breaks the first n requirements; the earliest broken one is named.
        QTest::newRow("a fault undescribed first") << 6 << "Describe the fault";
        QTest::newRow("then a photo") << 5 << "A photo is required";
        QTest::newRow("then the meters") << 4 << "Enter a valid meter reading";
        QTest::newRow("then the observer") << 3 << "Observer required";
        QTest::newRow("then the documents") << 2 << "Documents outstanding";
        QTest::newRow("then the signature") << 1 << "Signature required";
        QTest::newRow("nothing left") << 0 << "";
    }
    void blockedReasonInOrder()
    {
        QFETCH(int, broken);
        QFETCH(QString, reason);
        ChecklistRequirementInputs in = requirementsComplete();
        // The steps add up instead of excluding each other. For 3 the signature is empty, no
        // document is signed and the observer is missing; the expected reason is the observer,
        // because it is checked before the other two.
        if (broken >= 1)
            in.signatureEmpty = true;
        if (broken >= 2)
            in.signedDocuments.clear();
        if (broken >= 3)
            in.observerId.reset();
        if (broken >= 4)
            in.hoursText = QStringLiteral("1e999");
        if (broken >= 5) {
            // The first question was answered Yes and has no photo, so setting the flag is enough
            // to make one outstanding.
            in.questions[0].imageRequiredForYesResponse = true;
        }
        if (broken >= 6)
            in.questions[1].answer = false;
        QCOMPARE(rules::blockedReason(in).value_or(QString()), reason);
        QCOMPARE(rules::canSubmit(in), reason.isEmpty());
    }

    void blockedReasonWaitsForTheLastAnswer()
    {
        // Two things are missing at the start: the signature and the second answer. No reason is
        // shown until the last answer is in, though submitting is refused all along; only then is
        // the signature named.
        ChecklistRequirementInputs in = requirementsComplete();
        in.signatureEmpty = true;
        in.questions[1].answer.reset();
        QCOMPARE(rules::blockedReason(in), std::optional<QString>());
        QVERIFY(!rules::canSubmit(in));
        in.questions[1].answer = true;
        QCOMPARE(rules::blockedReason(in), std::optional<QString>(QStringLiteral("Signature required")));
        in.signatureEmpty = false;
        QCOMPARE(rules::blockedReason(in), std::optional<QString>());
        QVERIFY(rules::canSubmit(in));
    }

    void documents_data()
    {
        QTest::addColumn<QSet<qint64>>("signedIds");
        QTest::addColumn<bool>("satisfied");
        QTest::newRow("required one signed") << QSet<qint64>{41} << true;
        QTest::newRow("only the optional one") << QSet<qint64>{42} << false;
        QTest::newRow("none signed") << QSet<qint64>{} << false;
        QTest::newRow("both") << QSet<qint64>{41, 42} << true;
    }
    void documents()
    {
        QFETCH(QSet<qint64>, signedIds);
        QFETCH(bool, satisfied);
        ChecklistRequirementInputs in = requirementsComplete();
        // Only the signed set changes, while the opened set stays at 41. The last row therefore
        // passes with 42 signed but not listed as opened.
        in.signedDocuments = signedIds;
        QCOMPARE(rules::documentsSatisfied(in), satisfied);
        QCOMPARE(rules::blockedReason(in).value_or(QString()), satisfied ? QString() : QStringLiteral("Documents outstanding"));
    }

    void documentLabels()
    {
        // The extra parentheses keep the commas of the braced initialiser from being read as
        // further macro arguments. A missing or blank title falls back to the document's id.
        QCOMPARE((ChecklistDocument{42, std::nullopt, false}.label()), QStringLiteral("Document 42"));
        QCOMPARE((ChecklistDocument{42, QStringLiteral("  "), false}.label()), QStringLiteral("Document 42"));
        // Markup in a title comes back unchanged as text. The label is neither stripped nor
        // escaped, so whoever displays it has to treat it as plain text.
        QCOMPARE((ChecklistDocument{42, QStringLiteral("Site <b>rules</b>"), false}.label()),
                 QStringLiteral("Site <b>rules</b>"));
    }

    void canSubmitSteps_data()
    {
        // Each flag is a key for the chain of comparisons in the test, which changes the complete
        // inputs accordingly. An unknown key would change nothing and be tested as the complete
        // case.
        QTest::addColumn<QString>("flag");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("all met") << "" << true;
        QTest::newRow("draft held elsewhere") << "draftHeldElsewhere" << false;
        QTest::newRow("drafts loading") << "draftsLoading" << false;
        QTest::newRow("a draft waiting") << "pendingDraft" << false;
        QTest::newRow("resuming") << "resuming" << false;
        QTest::newRow("must close") << "mustClose" << false;
        QTest::newRow("a question unanswered") << "unanswered" << false;
        QTest::newRow("a photo capture runs") << "capturingPhoto" << false;
        QTest::newRow("submitting") << "submitting" << false;
        QTest::newRow("offline needs no controller") << "offline" << true;
        QTest::newRow("online and sendable") << "onlineReady" << true;
        QTest::newRow("online after refreshing the capture") << "onlineAfterRefresh" << true;
        QTest::newRow("online and not sendable") << "onlineBlocked" << false;
        QTest::newRow("online, frozen, unconfirmed: may check") << "onlineUnconfirmed" << true;
        QTest::newRow("online, frozen, receipt held") << "onlineReceipt" << true;
        // An unconfirmed send can be checked only while its frozen payload is still held; here the
        // payload flag stays false, so there is nothing to check.
        QTest::newRow("unconfirmed without a frozen payload") << "unconfirmedNoPayload" << false;
        // A retry needs three things at once: canRetry, a payload and canPrepareAgain. The two
        // rows after this one each leave out one of them and must be refused.
        QTest::newRow("retry may prepare again") << "retryPrepare" << true;
        QTest::newRow("retry without a payload") << "retryNoPayload" << false;
        QTest::newRow("retry that cannot prepare") << "retryCannotPrepare" << false;
    }
    void canSubmitSteps()
    {
        QFETCH(QString, flag);
        QFETCH(bool, allowed);
        ChecklistRequirementInputs in = requirementsComplete();
        ChecklistOnlineReadiness online;
        // The empty flag, offline and onlineBlocked match no branch on purpose of the table: the
        // first two keep the complete inputs, and the last gets a readiness with its default
        // values.
        if (flag == u"draftHeldElsewhere")
            in.draftHeldElsewhere = true;
        else if (flag == u"draftsLoading")
            in.draftsLoading = true;
        else if (flag == u"pendingDraft")
            in.pendingDraft = true;
        else if (flag == u"resuming")
            in.resuming = true;
        else if (flag == u"mustClose")
            in.mustClose = true;
        else if (flag == u"unanswered")
            in.questions[0].answer.reset();
        else if (flag == u"capturingPhoto")
            in.capturingPhoto = true;
        else if (flag == u"submitting")
            in.submitting = true;
        else if (flag == u"onlineReady")
            online.canSubmit = true;
        else if (flag == u"onlineAfterRefresh")
            online.canSubmitAfterRefresh = true;
        else if (flag == u"onlineUnconfirmed")
            online.holdsUnconfirmed = in.onlinePayload = true;
        else if (flag == u"onlineReceipt")
            online.holdsReceipt = in.onlinePayload = true;
        else if (flag == u"unconfirmedNoPayload")
            online.holdsUnconfirmed = true;
        else if (flag == u"retryPrepare")
            in.canRetry = in.onlinePayload = online.canPrepareAgain = true;
        else if (flag == u"retryNoPayload")
            in.canRetry = online.canPrepareAgain = true;
        else if (flag == u"retryCannotPrepare")
            in.canRetry = in.onlinePayload = true;
        // The readiness is copied into the inputs, so this must come after the chain has filled
        // it. For all other flags in.online stays empty, which means offline.
        if (flag.startsWith(u"online") || flag.startsWith(u"retry") || flag.startsWith(u"unconfirmed"))
            in.online = online;
        QCOMPARE(rules::canSubmit(in), allowed);
    }

    void outcome_data()
    {
        QTest::addColumn<bool>("requiredToBeYes");
        QTest::addColumn<bool>("noStillOperates");
        QTest::addColumn<std::optional<bool>>("answer");
        QTest::addColumn<bool>("stillOperational");
        QTest::addColumn<QString>("label");
        QTest::newRow("yes") << false << false << std::optional<bool>(true) << false << "Pass";
        // A No passes with a defect only if the question allows it and the operator said the asset
        // still operates. With requiredToBeYes set, or without that statement, the same No fails.
        QTest::newRow("still operational") << false << true << std::optional<bool>(false) << true << "Pass with defect";
        QTest::newRow("still operational but critical") << true << true << std::optional<bool>(false) << true << "Fail";
        QTest::newRow("plain no where allowed") << false << true << std::optional<bool>(false) << false << "Fail";
        QTest::newRow("plain no") << false << false << std::optional<bool>(false) << false << "Fail";
        // A missing answer counts as a fail in the outcome, not as something neutral.
        QTest::newRow("unanswered") << false << false << std::optional<bool>() << false << "Fail";
    }
    void outcome()
    {
        QFETCH(bool, requiredToBeYes);
        QFETCH(bool, noStillOperates);
        QFETCH(std::optional<bool>, answer);
        QFETCH(bool, stillOperational);
        QFETCH(QString, label);
        PrestartQuestion question = requirementsQuestion(5, std::nullopt);
        question.requiredToBeYes = requiredToBeYes;
        question.noStillOperates = noStillOperates;
        question.setAnswer(answer, stillOperational);
        // The standard questions have no id; one of them answered Yes beside it changes nothing.
        PrestartQuestion standard = PrestartQuestion::standardQuestions().first();
        standard.setAnswer(true);
        const QList<PrestartQuestion> questions{question, standard};
        QCOMPARE(prestartOutcomeLabel(rules::outcome(questions)), label);
        ChecklistRequirementInputs in;
        in.questions = questions;
        // An arbitrary colour that differs from the three outcome colours, so a mix-up between
        // brand and outcome shows.
        const QColor brand(0x12, 0x34, 0x56);
        // The button keeps the brand colour while an answer is missing. In the unanswered row the
        // outcome is already Fail, yet the button must not take the colour of a fail.
        QCOMPARE(rules::footerButtonColour(in, brand),
                 answer ? prestartOutcomeColour(rules::outcome(questions)) : brand);
    }

    void outcomeCountsUnansweredStandardQuestions()
    {
        // With just the first question answered Yes, the unanswered rest makes the outcome a fail.
        // Answering the second No but still operational lifts it to successNo.
        QList<PrestartQuestion> questions = PrestartQuestion::standardQuestions();
        questions[0].setAnswer(true);
        QCOMPARE(rules::outcome(questions), PrestartOutcome::failed);
        questions[1].setAnswer(false, true);
        QCOMPARE(rules::outcome(questions), PrestartOutcome::successNo);
    }

    void outcomeColours()
    {
        // The colours are written out here instead of being read from the code under test, so
        // changing one there makes this test fail.
        QCOMPARE(prestartOutcomeColour(PrestartOutcome::success), QColor(QStringLiteral("#1E8449")));
        QCOMPARE(prestartOutcomeColour(PrestartOutcome::successNo), QColor(QStringLiteral("#B9770E")));
        QCOMPARE(prestartOutcomeColour(PrestartOutcome::failed), QColor(QStringLiteral("#C0392B")));
    }

    void footerButton_data()
    {
        QTest::addColumn<bool>("submitting");
        QTest::addColumn<bool>("submitWhenReady");
        QTest::addColumn<bool>("canRetry");
        QTest::addColumn<int>("online"); // 0 offline, 1 online, 2 online with an unconfirmed send
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("reconnect");
        QTest::newRow("offline") << false << false << false << 0 << "Complete pre-start" << false;
        QTest::newRow("saving") << true << false << false << 0 << "Saving\u2026" << false;
        // Reconnecting is offered during a submission only while it waits for the connection. Once
        // sending has begun, as in the next row, the offer is gone.
        QTest::newRow("waiting for the connection") << true << true << false << 1 << "Waiting for connection\u2026" << true;
        // Submitting takes precedence over canRetry, which is also set here, so the label is that
        // of saving.
        QTest::newRow("sending online") << true << false << true << 1 << "Saving\u2026" << false;
        // Both a retry and an unconfirmed send apply in this row, and the retry decides the label.
        QTest::newRow("retry") << false << false << true << 2 << "Try again" << true;
        QTest::newRow("unconfirmed") << false << false << false << 2 << "Check submission" << true;
        QTest::newRow("online") << false << false << false << 1 << "Complete pre-start" << true;
    }
    void footerButton()
    {
        QFETCH(bool, submitting);
        QFETCH(bool, submitWhenReady);
        QFETCH(bool, canRetry);
        QFETCH(int, online);
        QFETCH(QString, label);
        QFETCH(bool, reconnect);
        ChecklistRequirementInputs in = requirementsComplete();
        in.submitting = submitting;
        in.submitWhenReady = submitWhenReady;
        in.canRetry = canRetry;
        // For 0 the readiness is left out altogether, since its absence is what marks the
        // checklist as offline.
        if (online > 0) {
            ChecklistOnlineReadiness readiness;
            readiness.holdsUnconfirmed = online == 2;
            in.online = readiness;
        }
        QCOMPARE(rules::footerButtonLabel(in), label);
        QCOMPARE(rules::showReconnect(in), reconnect);
        if (in.online) {
            // The same inputs are asked again with a connection, which must hide the reconnect
            // offer whatever the row expected before.
            in.online->connected = true;
            QVERIFY(!rules::showReconnect(in));
        }
    }
};

// Runs the store against real files below m_home. The folder belongs to the object and serves all
// tests, so init empties it and builds a new store before each test and each table row.
class TestPrestartPhotosStore : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    // The path the picker returns. Left empty, it stands for a cancelled pick.
    std::optional<QString> m_picked;
    int m_ids = 0;
    std::unique_ptr<PrestartPhotos> m_photos;
    // When set, it replaces m_picked as the source of the pick, which lets a test throw from
    // inside the picker.
    std::function<QCoro::Task<std::optional<QString>>()> m_picker;

    QString documents() const { return m_home.filePath(QStringLiteral("documents")); }
    // Repeats the folder name the store uses below the documents folder. If the two differ, the
    // listings come back empty and the path checks fail.
    QString photoFolder() const { return QDir(documents()).filePath(QStringLiteral("prestart_photos")); }
    QStringList storedPhotos() const
    {
        // Hidden files are listed too, so a leftover partial copy with a leading dot would be
        // noticed. A folder that does not exist yet gives an empty list, not an error.
        return QDir(photoFolder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    QString writeSource(const QString& name, const QByteArray& bytes)
    {
        // The name may contain folders, which are created on the way, and may even climb out of
        // picked with "..", as the discard test does.
        const QString path = m_home.filePath(QStringLiteral("picked/") + name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("The source photo could not be written.");
        return path;
    }
    // A sparse file of `size` bytes: quick to make, read like any other.
    QString sparseSource(const QString& name, qint64 size)
    {
        const QString path = writeSource(name, {});
        QFile file(path);
        if (!file.resize(size))
            qFatal("The source photo could not be sized.");
        return path;
    }

private slots:
    void init()
    {
        QVERIFY(m_home.isValid());
        // This removes the temporary folder itself along with its contents; creating the documents
        // folder next brings it back.
        QDir(m_home.path()).removeRecursively();
        QVERIFY(QDir().mkpath(documents()));
        m_picked.reset();
        m_ids = 0;
        m_picker = {};
        PrestartScreenServices services;
        const QString folder = documents();
        // The path is captured by value because init has returned, and its locals are gone, by the
        // time a test makes the store ask for the folder.
        services.documentsDirectory = [folder]() -> QCoro::Task<QString> { co_return folder; };
        services.pickImage = [this]() -> QCoro::Task<std::optional<QString>> {
            // Looked up at each pick, not when the store is built, so a test can still set
            // m_picker or m_picked after init.
            if (m_picker) {
                auto picking = m_picker();
                std::optional<QString> picked = co_await picking;
                co_return picked;
            }
            // A copy: co_return of a member moves it out.
            std::optional<QString> picked = m_picked;
            co_return picked;
        };
        m_photos = std::make_unique<PrestartPhotos>(services, [this] {
            // The ids count up from the counter that init resets, so the first photo of every test
            // has an id ending in 1 and can be written into the expectations.
            return QStringLiteral("00000000-0000-4000-8000-%1").arg(++m_ids, 12, 10, QLatin1Char('0'));
        });
    }
    // Ends the store before the next init clears the folder under it; its callbacks also point
    // back at this object.
    void cleanup() { m_photos.reset(); }

    void storedCopyIsNamedByIdAndExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        QTest::newRow("png kept") << "mirror.png" << ".png";
        QTest::newRow("upper case lowered") << "MIRROR.JPEG" << ".jpeg";
        QTest::newRow("no extension gets jpg") << "mirror" << ".jpg";
        // The dot belongs to the folder, so the file counts as having no extension and gets .jpg.
        QTest::newRow("dots in the folder only") << "my.photos/mirror" << ".jpg";
    }
    void storedCopyIsNamedByIdAndExtension()
    {
        QFETCH(QString, name);
        QFETCH(QString, extension);
        // The explicit length of 8 covers the signature, and the total is 3145753 bytes. That is
        // no multiple of a usual block size, so a copy that loses a short last block would be
        // caught. The bytes are the same in every row, which shows that the extension follows the
        // name and not the content.
        const QByteArray bytes = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(3 * 1024 * 1024 + 17, 'p');
        const QString source = writeSource(name, bytes);
        const CapturedPhoto photo = waitForTask(m_photos->store(source));
        QCOMPARE(photo.id, QStringLiteral("00000000-0000-4000-8000-000000000001"));
        QCOMPARE(photo.file, QDir(photoFolder()).filePath(photo.id + extension));
        QFile copy(photo.file);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), bytes);
        QCOMPARE(storedPhotos(), QStringList{photo.id + extension});
        // The store copies and does not move: the picked file must still be there.
        QVERIFY(QFile::exists(source));
    }

    void sizeLimit_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("kept");
        // The cast matters because a table value must have exactly the type of its column, here
        // qint64.
        QTest::newRow("65 MiB refused") << qint64(65) * 1024 * 1024 << false;
        QTest::newRow("one byte over refused") << PrestartPhotos::maxPhotoBytes + 1 << false;
        // The limit is inclusive: 67108864 bytes are kept, and one more is refused.
        QTest::newRow("exactly 64 MiB kept") << PrestartPhotos::maxPhotoBytes << true;
    }
    void sizeLimit()
    {
        QFETCH(qint64, size);
        QFETCH(bool, kept);
        m_picked = sparseSource(QStringLiteral("huge.jpg"), size);
        const PrestartCaptureResult result = waitForTask(m_photos->captureForScreen());
        QCOMPARE(result.photo.has_value(), kept);
        if (kept) {
            QVERIFY(result.message.isEmpty());
            QCOMPARE(QFileInfo(result.photo->file).size(), size);
            QCOMPARE(storedPhotos().size(), 1);
        } else {
            // captureForScreen reports the refusal as a message with a display time instead of
            // throwing, and no part of the file may stay behind.
            QCOMPARE(result.message, PrestartPhotos::tooLargeSentence());
            QVERIFY(result.messageMilliseconds > 0);
            QCOMPARE(storedPhotos(), QStringList());
        }
    }

    void tooLargeStoreThrowsBeforeCopying()
    {
        const QString source = sparseSource(QStringLiteral("huge"), qint64(65) * 1024 * 1024);
        try {
            // Called directly, store throws for a file that is too large, whereas captureForScreen
            // turns the same case into a message. waitForTask passes the exception on to this
            // catch.
            waitForTask(m_photos->store(source));
            QFAIL("a 65 MiB photo was stored");
        } catch (const PrestartPhotoError& error) {
            QCOMPARE(error.kind(), PrestartPhotoError::Kind::tooLarge);
        }
        QCOMPARE(storedPhotos(), QStringList());
    }

    void cancelledPickKeepsNothing()
    {
        // init left m_picked empty, so the picker returns nothing. A cancelled pick is no failure
        // and therefore brings no message.
        const PrestartCaptureResult result = waitForTask(m_photos->captureForScreen());
        QVERIFY(!result.photo);
        QVERIFY(result.message.isEmpty());
        QCOMPARE(storedPhotos(), QStringList());
    }

    void failures_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("milliseconds");
        // The text after the colon becomes the sentence of the thrown error. If it is empty, the
        // store's general sentence takes its place.
        QTest::newRow("picker with its own sentence") << "picker:The camera is busy." << "The camera is busy." << 0;
        QTest::newRow("picker without one") << "picker:" << PrestartPhotos::notCapturedSentence() << 0;
        QTest::newRow("picked file gone") << "missing" << PrestartPhotos::notSavedSentence() << 4000;
        QTest::newRow("a folder picked") << "folder" << PrestartPhotos::notSavedSentence() << 4000;
    }
    void failures()
    {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        QFETCH(int, milliseconds);
        if (failure.startsWith(u"picker:")) {
            // Skips the seven characters of "picker:", so "picker:The camera is busy." leaves the
            // sentence alone.
            const QString own = failure.mid(7);
            m_picker = [own]() -> QCoro::Task<std::optional<QString>> {
                throw PrestartPhotoError(PrestartPhotoError::Kind::picker, own);
                // Never reached, but it makes the lambda a coroutine. The exception is then held
                // in the task and comes out when the task is awaited, as with a real asynchronous
                // picker.
                co_return std::nullopt;
            };
        } else if (failure == u"missing") {
            m_picked = m_home.filePath(QStringLiteral("nowhere.jpg"));
        } else {
            m_picked = m_home.filePath(QStringLiteral("picked.jpg"));
            // Creates a folder with the name of a photo: the path exists, but there is no file to
            // copy.
            QVERIFY(QDir().mkpath(*m_picked));
        }
        const PrestartCaptureResult result = waitForTask(m_photos->captureForScreen());
        QVERIFY(!result.photo);
        QCOMPARE(result.message, message);
        QCOMPARE(result.messageMilliseconds, milliseconds);
        QCOMPARE(storedPhotos(), QStringList());
    }

    void otherFailuresPropagate()
    {
        m_picker = []() -> QCoro::Task<std::optional<QString>> {
            throw std::runtime_error("broken picker");
            co_return std::nullopt;
        };
        // An error that is not a PrestartPhotoError reaches the caller unchanged, so an unexpected
        // fault is not hidden behind a friendly message.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, waitForTask(m_photos->captureForScreen()));
    }

    void discardDeletesOnlyItsOwnCopies()
    {
        m_picked = writeSource(QStringLiteral("a.png"), "png bytes");
        const PrestartCaptureResult first = waitForTask(m_photos->captureForScreen());
        // Picks the same source again. The new id gives the second copy its own file, so two
        // photos are stored and one can be discarded without the other.
        const PrestartCaptureResult second = waitForTask(m_photos->captureForScreen());
        QVERIFY2(first.photo && second.photo, qPrintable(first.message + u' ' + second.message));
        QCOMPARE(storedPhotos().size(), 2);
        waitForTask(m_photos->discard(*first.photo));
        QVERIFY(!QFile::exists(first.photo->file));
        QVERIFY(QFile::exists(second.photo->file));
        // A photo naming a file outside the store's folder never deletes it.
        waitForTask(m_photos->discard(CapturedPhoto{QStringLiteral("x"), *m_picked}));
        QVERIFY(QFile::exists(*m_picked));
        // This path begins with the store's folder but resolves to a file in the documents folder
        // above it. Comparing only the start of the path would delete that file.
        const QString escaping = photoFolder() + QStringLiteral("/../a-file");
        // The name leads out of picked into the documents folder, so this writes the very file
        // that the escaping path refers to.
        writeSource(QStringLiteral("../documents/a-file"), "keep");
        waitForTask(m_photos->discard(CapturedPhoto{QStringLiteral("y"), escaping}));
        QVERIFY(QFile::exists(escaping));
        // Discarding twice, or a photo never stored, does not fail.
        waitForTask(m_photos->discard(*first.photo));
        waitForTask(m_photos->discard(CapturedPhoto{}));
        // After all these calls just the second copy is left, so neither the foreign paths nor the
        // empty photo removed anything from the store.
        QCOMPARE(storedPhotos(), QStringList{QFileInfo(second.photo->file).fileName()});
    }
};

} // namespace vantorel

// The class is visible only in this source file, so callers get it as a plain QObject and own it
// through the returned pointer.
std::unique_ptr<QObject> vantorel::makeChecklistRequirementsTest()
{
    return std::make_unique<TestChecklistRequirements>();
}

std::unique_ptr<QObject> vantorel::makePrestartPhotosStoreTest()
{
    return std::make_unique<TestPrestartPhotosStore>();
}

#include "test_checklist_requirements.moc"
