/*
 * Checks the rules that decide whether an operator may start an asset: the outcome of the answered
 * questions, the keys of those questions, the qualification gate and the inductions that are due.
 * Apart from the key checks, each test is a pair. The slot ending in _data fills a table, and Qt
 * Test then runs its partner once per row, where QFETCH reads the columns back by name. The tests
 * flatten structured results into short strings, so one string column can hold the whole expected
 * answer. Times are fixed UTC values, so no result depends on the clock.
 */
#include "prestart_cache_tests.h"

#include "prestart/induction_check.h"
#include "prestart/prestart_rules.h"
#include "prestart/qualification_gate.h"

#include <QTest>

namespace vantorel {

namespace prestart_rules_testing {

/// One answer in a compact form: "y", "n" (a plain no), "n+" (no, the asset still operates).
struct AnswerSpec
{
    qint64 key;
    const char* given;
    // Both flags default to false, so a row spells them out only where they affect the outcome.
    bool requiredToBeYes = false;
    bool noStillOperates = false;
};

// Keeps the order and any duplicate keys of the specs, which the row about a later answer
// replacing an earlier one relies on.
QList<PrestartAnswer> answersOf(const QList<AnswerSpec>& specs)
{
    QList<PrestartAnswer> answers;
    for (const AnswerSpec& spec : specs) {
        // Wrapped in a QByteArray so that == compares the text; comparing two const char pointers
        // would compare addresses.
        const QByteArray given(spec.given);
        // The last two values are the yes and the operator's "still operates" choice. A plain "n"
        // sets neither, and so does any other text, so a typo in a row reads as a plain no.
        answers.append(PrestartAnswer{spec.key, spec.requiredToBeYes, spec.noStillOperates, given == "y",
                                      given == "n+"});
    }
    return answers;
}

// Shared by the rows and the test body, because expiry dates built from one moment must be judged
// at that same moment.
const QDateTime gateNow(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC);

} // namespace prestart_rules_testing

using namespace prestart_rules_testing;

// Q_OBJECT in a .cpp file needs the generated .moc included at the end of the file; without it the
// class would not link.
class TestPrestartRules : public QObject
{
    Q_OBJECT

private slots:
    void outcomes_data()
    {
        // Each row below must stream its values in this column order, and the QFETCH calls must
        // use the same names and types.
        QTest::addColumn<QList<qint64>>("keys");
        QTest::addColumn<QList<PrestartAnswer>>("answers");
        QTest::addColumn<QString>("outcome");
        const QList<qint64> two{10, 20};
        QTest::newRow("every answer yes") << two << answersOf({{10, "y"}, {20, "y"}}) << QStringLiteral("success");
        QTest::newRow("an allowed no while the asset still operates")
            << two << answersOf({{10, "y"}, {20, "n+", false, true}}) << QStringLiteral("success-no");
        // Differs from the row above only in "n" instead of "n+": the question permits the choice,
        // but the operator did not make it, so the outcome drops from success-no to failed.
        QTest::newRow("the same no without the operator's choice")
            << two << answersOf({{10, "y"}, {20, "n", false, true}}) << QStringLiteral("failed");
        // Question 10 has both flags set and the answer is "n+", so this pins that
        // required-to-be-yes outweighs the permission to keep operating.
        QTest::newRow("a no where only yes will do")
            << two << answersOf({{10, "n+", true, true}, {20, "y"}}) << QStringLiteral("failed");
        QTest::newRow("a no on a question without the choice")
            << two << answersOf({{10, "n+"}, {20, "y"}}) << QStringLiteral("failed");
        // Key 20 is listed but has no answer. Silence counts as a failure, not as a yes.
        QTest::newRow("a question with an id left unanswered")
            << two << answersOf({{10, "y"}}) << QStringLiteral("failed");
        // The two standard questions have no id: their keys are -1 and -2.
        const QList<qint64> standard{prestartQuestionKey(std::nullopt, 0), prestartQuestionKey(std::nullopt, 1)};
        QTest::newRow("the standard questions, both answered")
            << standard << answersOf({{-1, "y", true}, {-2, "n+", false, true}}) << QStringLiteral("success-no");
        QTest::newRow("the standard questions, one unanswered")
            << standard << answersOf({{-1, "y", true}}) << QStringLiteral("failed");
        // Key 10 is answered "n" and then "y"; the last one counts, so the early no leaves no
        // trace in the outcome.
        QTest::newRow("a later answer replaces an earlier one")
            << two << answersOf({{10, "n"}, {20, "y"}, {10, "y"}}) << QStringLiteral("success");
        // Key 30 is not in the list of keys, so its no is ignored; counted, it would have turned
        // the outcome into failed.
        QTest::newRow("an answer to no listed question does not count")
            << two << answersOf({{10, "y"}, {20, "y"}, {30, "n"}}) << QStringLiteral("success");
    }

    void outcomes()
    {
        QFETCH(QList<qint64>, keys);
        QFETCH(QList<PrestartAnswer>, answers);
        QFETCH(QString, outcome);
        QCOMPARE(prestartOutcomeText(prestart_rules::computePrestartOutcome(answers, keys)), outcome);
    }

    void questionKeys()
    {
        // An id is used as the key and the position is ignored. Without an id the key is minus the
        // position minus one, so position 2 gives -3, and even position 0 gives a negative key
        // that cannot equal a positive id.
        QCOMPARE(prestartQuestionKey(55, 3), 55);
        QCOMPARE(prestartQuestionKey(std::nullopt, 0), -1);
        QCOMPARE(prestartQuestionKey(std::nullopt, 2), -3);
    }

    void theQualificationGate_data()
    {
        QTest::addColumn<QList<qint64>>("required");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<bool>("heldKnown");
        QTest::addColumn<QList<HeldQualification>>("held");
        QTest::addColumn<QString>("refusal"); // "" none, "unknown", else "missing|expired"
        const QDateTime past = gateNow.addMSecs(-1);
        const QDateTime future = gateNow.addDays(30);
        // With nothing required, missing operator records are no reason to refuse; the next row
        // requires one ticket and the same lack of records gives "unknown".
        QTest::newRow("nothing required, nothing known") << QList<qint64>{} << false << false
                                                         << QList<HeldQualification>{} << QString();
        QTest::newRow("required, no records of the operator")
            << QList<qint64>{1} << false << false << QList<HeldQualification>{} << QStringLiteral("unknown");
        // The expiry moment itself is still valid. Together with the next row, one millisecond
        // earlier, this fixes the boundary exactly.
        QTest::newRow("expiring exactly now still counts")
            << QList<qint64>{1} << false << true << QList<HeldQualification>{{1, gateNow}} << QString();
        // An expired required ticket is expected in both lists, as missing and as expired, hence
        // the name on each side of the bar.
        QTest::newRow("a moment earlier is expired")
            << QList<qint64>{1} << false << true << QList<HeldQualification>{{1, past}}
            << QStringLiteral("Forklift|Forklift");
        QTest::newRow("a ticket without expiry is held")
            << QList<qint64>{1} << false << true << QList<HeldQualification>{{1, std::nullopt}} << QString();
        QTest::newRow("a ticket that includes the required one")
            << QList<qint64>{2} << false << true << QList<HeldQualification>{{1, future}} << QString();
        // Ticket 1 includes 2 and 2 includes 3, yet holding 1 does not satisfy a requirement for
        // 3.
        QTest::newRow("but not one level further")
            << QList<qint64>{3} << false << true << QList<HeldQualification>{{1, future}} << QStringLiteral("Ticket 3|");
        QTest::newRow("all are needed without linked tickets")
            << QList<qint64>{1, 4} << false << true << QList<HeldQualification>{{1, future}}
            << QStringLiteral("Ticket 4|");
        // Neither 1 nor 4 is held, but 2 is included in 1, and with linked tickets one match is
        // enough for the whole requirement.
        QTest::newRow("with linked tickets one sub-qualification will do")
            << QList<qint64>{1, 4} << true << true << QList<HeldQualification>{{2, future}} << QString();
        // Required 4 and 1 grow by 2, which 1 includes, but not by 3. The names come out sorted,
        // not in the required order, and the expired ticket 9 is listed although it was not
        // required.
        QTest::newRow("with linked tickets the whole set is missing")
            << QList<qint64>{4, 1} << true << true << QList<HeldQualification>{{9, past}}
            << QStringLiteral("Forklift,Ticket 2,Ticket 4|Ticket 9");
    }

    void theQualificationGate()
    {
        QFETCH(QList<qint64>, required);
        QFETCH(bool, linked);
        QFETCH(bool, heldKnown);
        QFETCH(QList<HeldQualification>, held);
        QFETCH(QString, refusal);
        // 1 includes 2, which includes 3; 4 stands alone; 9 has a name of blanks.
        const SubQualificationMap subs{{1, {2}}, {2, {3}}};
        const SubQualificationMap direct{{1, {2}}};
        // The blanks are deliberate: the rows expect "Forklift" trimmed, and "Ticket 9" in place
        // of a name that is only blanks. Tickets 2, 3 and 4 have no entry and also fall back to
        // their number.
        const QualificationNames names{{1, QStringLiteral(" Forklift ")}, {9, QStringLiteral("  ")}};
        // No records at all (nullopt) and an empty list of tickets are different inputs; when
        // heldKnown is false the held column is not passed on.
        const std::optional<QualificationRefusal> answer = qualification_gate::qualificationRefusal(
            direct, heldKnown ? std::optional(held) : std::nullopt, linked, names, gateNow, required, subs);
        // Stays empty when there is no refusal. A refusal for missing tickets contains the bar
        // even if both lists are empty, so the two cannot be confused.
        QString text;
        if (answer && std::holds_alternative<OperatorUnknown>(*answer)) {
            text = QStringLiteral("unknown");
        } else if (answer) {
            const QualificationsMissing& missing = std::get<QualificationsMissing>(*answer);
            QCOMPARE(missing.includeLinkedQualifications, linked);
            text = missing.missing.join(QLatin1Char(',')) + QLatin1Char('|') + missing.expired.join(QLatin1Char(','));
        }
        QCOMPARE(text, refusal);
    }

    void inductions_data()
    {
        QTest::addColumn<MachinePlace>("place");
        QTest::addColumn<QList<InductionRequirement>>("requirements");
        QTest::addColumn<QString>("due"); // name:expired, joined by ","
        const QDateTime now(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC);
        const QDateTime overdue = now.addDays(-1);
        const QDateTime later = now.addDays(10);
        // Asset 1, site 20, customer 30 and client 40. The numbers differ so that a requirement
        // matched against the wrong level would not pass by chance.
        const MachinePlace placed{1, 20, 30, 40};
        // The requirement names this very asset and was never done, so only the absent site keeps
        // the result empty.
        QTest::newRow("an asset without a site has none")
            << MachinePlace{1, std::nullopt, 30, 40}
            << QList<InductionRequirement>{{5, InductionLevel::asset, 1, std::nullopt}} << QString();
        QTest::newRow("a client-level requirement at the asset's client")
            << placed << QList<InductionRequirement>{{5, InductionLevel::client, 40, std::nullopt}}
            << QStringLiteral("Induction 5:0");
        QTest::newRow("another client") << placed
                                        << QList<InductionRequirement>{{5, InductionLevel::client, 41, std::nullopt}}
                                        << QString();
        // Two requirements for induction 5 merge into one entry, and the overdue one decides it
        // even though the later one is not due yet. The next row puts the overdue requirement
        // second, so the order must not matter.
        QTest::newRow("overdue, then not due yet, is expired once")
            << placed
            << QList<InductionRequirement>{{5, InductionLevel::asset, 1, overdue}, {5, InductionLevel::site, 20, later}}
            << QStringLiteral("Induction 5:1");
        QTest::newRow("never done, then overdue, is expired")
            << placed
            << QList<InductionRequirement>{{5, InductionLevel::asset, 1, std::nullopt},
                                           {5, InductionLevel::customer, 30, overdue}}
            << QStringLiteral("Induction 5:1");
        // The expected order ignores case: by character code "alpha" would come last, after
        // "Zulu". Sorting also uses the cleaned names, since induction 7 is stored with a leading
        // blank and 5 with blanks only.
        QTest::newRow("sorted by name")
            << placed
            << QList<InductionRequirement>{{5, InductionLevel::asset, 1, std::nullopt},
                                           {6, InductionLevel::site, 20, std::nullopt},
                                           {7, InductionLevel::site, 20, std::nullopt}}
            << QStringLiteral("alpha:0,Induction 5:0,Zulu:0");
    }

    void inductions()
    {
        QFETCH(MachinePlace, place);
        QFETCH(QList<InductionRequirement>, requirements);
        QFETCH(QString, due);
        // Must equal the moment used in inductions_data, as the overdue and later dates are
        // counted from it.
        const QDateTime now(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC);
        const QHash<qint64, std::optional<QString>> names{
            {5, QStringLiteral("   ")}, {6, QStringLiteral("Zulu")}, {7, QStringLiteral(" alpha")}};
        QStringList texts;
        // The entries are joined in the order returned, without sorting here, so the comparison
        // checks the order as well as the content.
        for (const InductionDue& each : induction_check::inductionsDue(place, names, now, requirements))
            texts.append(each.name + QLatin1Char(':') + QString::number(each.expired ? 1 : 0));
        QCOMPARE(texts.join(QLatin1Char(',')), due);
    }
};

// The class is defined only in this file, so callers create it here and own it through the QObject
// base, whose virtual destructor makes deletion through that pointer correct.
std::unique_ptr<QObject> makePrestartRulesTest()
{
    return std::make_unique<TestPrestartRules>();
}

} // namespace vantorel

#include "test_prestart_rules.moc"
