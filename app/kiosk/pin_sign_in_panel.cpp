/*
 * Drives a PIN keypad by stage: a load asks the PIN check for the lockout and the list of
 * operators, then picks the stage and the PIN length, and typed digits gather until a check sends
 * them as one PIN. Loads, checks and signal tests are coroutines that hold a generation token and
 * drop their result once a later load or a removal has made it stale. The keys are closed while a
 * check runs, during a cool-down, and after the one operator being verified is found locked. State
 * changes are announced through a single signal, from which the view reads everything again.
 */
#include "kiosk/pin_sign_in_panel.h"

#include "branding/brand.h"
#include "core/clock.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace vantorel {

// Also serves as a marker: the end of a cool-down removes the status only if it equals this
// sentence, so a different message stays.
const QString PinSignInPanel::coolDownSentence = QStringLiteral("Too many wrong PINs. Wait a minute and try again.");
const QString PinSignInPanel::connectionSentence =
    QStringLiteral("Couldn't check your PIN with Vantorel. Check the connection and try again.");
const QString PinSignInPanel::listChangedSentence =
    QStringLiteral("The list of people who can sign in here has changed. Enter your PIN again.");
const QString PinSignInPanel::lockedSentence = QStringLiteral("This PIN is locked. Ask your supervisor.");
const QString PinSignInPanel::notRecognisedSentence = QStringLiteral("That PIN was not recognised.");

// The entry is copied from m_config, not from the parameter, which has been moved from by then;
// m_config has to stay declared before m_entry for this to work.
PinSignInPanel::PinSignInPanel(Clock& clock, PinSignInConfig config, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_config(std::move(config))
    , m_entry(m_config.entry)
{
    if (!m_config.identifier)
        throw std::invalid_argument("A PIN keypad needs a PIN check");
}

PinSignInPanel::~PinSignInPanel() = default;

// Trims before testing for empty, so a reference of " EX-14 " with a blank name gives "EX-14"
// without a separator.
QString PinSignInPanel::assetLine(const CachedAsset& asset)
{
    QStringList parts;
    for (const QString& part : {asset.reference.trimmed(), asset.name.trimmed()}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    return parts.join(QStringLiteral(" \u00B7 "));
}

void PinSignInPanel::show()
{
    // A repeated show must not load again, since a finished load clears the digits typed so far.
    if (m_shown)
        return;
    m_shown = true;
    // The task starts running at once and carries on after its handle is dropped, so nothing here
    // waits for it.
    auto run = load();
    Q_UNUSED(run)
}

void PinSignInPanel::remove()
{
    if (!m_shown)
        return;
    m_shown = false;
    // Makes the token of any running load, check or signal test stale, so none of them changes the
    // panel after the view has gone.
    m_generation.invalidate();
    if (m_coolTimer)
        m_coolTimer->stop();
    m_digits.clear();
    emit changed();
}

void PinSignInPanel::setConfiguration(PinSignInConfig config)
{
    // Compared before the move below overwrites the old configuration. A change of callbacks or
    // lead text alone does not reload, so digits and a running check survive it.
    const bool reload = config.asset.id != m_config.asset.id || config.identifier != m_config.identifier
                        || config.entry != m_config.entry;
    // Thrown before anything is assigned, so a refused configuration leaves the previous one in
    // force.
    if (!config.identifier)
        throw std::invalid_argument("A PIN keypad needs a PIN check");
    m_config = std::move(config);
    emit changed();
    if (reload && m_shown) {
        auto run = load();
        Q_UNUSED(run)
    }
}

QCoro::Task<> PinSignInPanel::load(std::optional<QString> message)
{
    // Starting a new generation also drops an earlier load and any check in flight: the newest
    // load wins.
    const Generation::Token token = m_generation.next();
    // The check and the configuration are those of this load, whatever changes meanwhile.
    const std::shared_ptr<PinIdentifier> identifier = m_config.identifier;
    const std::optional<PinEntry> entry = m_config.entry;
    const qint64 assetId = m_config.asset.id;

    PinLockout lockout;
    QList<PinEntry> operators;
    bool failed = false;
    try {
        lockout = co_await identifier->lockout();
        if (!token.isCurrent())
            co_return;
        // With a given operator the list is just that entry, so the stage cannot become nobody.
        if (entry)
            operators = {*entry};
        else
            operators = co_await identifier->operatorsFor(assetId);
    } catch (...) {
        failed = true;
    }
    // Needed after the catch as well: a stale load may have ended by throwing, and its failure
    // must not show either.
    if (!token.isCurrent())
        co_return;

    std::set<qint64> lengths;
    for (const PinEntry& person : std::as_const(operators)) {
        if (person.pinLength > 0)
            lengths.insert(person.pinLength);
    }
    // Taken over only now, so the operator's name changes together with the PIN length and stage
    // of the same load.
    m_entry = entry;
    // A length of zero or less counts as unknown. Operators with 4, 4 and 0 leave the set {4}, so
    // the keypad asks for 4 digits; 4 and 6 leave two lengths, so none is fixed and the operator
    // submits by button. With no known length it falls back to 6.
    if (entry)
        m_pinLength = entry->pinLength > 0 ? static_cast<int>(entry->pinLength) : 6;
    else if (lengths.size() == 1)
        m_pinLength = static_cast<int>(*lengths.begin());
    else if (lengths.empty())
        m_pinLength = 6;
    else
        m_pinLength = std::nullopt;
    // Without a fixed length the set holds at least two values, so its last one exists and is the
    // longest: {4, 6} allows up to 6 digits.
    m_maximumLength = m_pinLength ? *m_pinLength : static_cast<int>(*lengths.rbegin());

    m_digits.clear();
    // A check made stale by this load returns without touching the busy flag, so the load has to
    // clear it or the keys would stay closed.
    m_busy = false;
    m_lockedOut = false;
    // Set before the defaults below, which fill in only an empty status; a reason passed by the
    // caller wins over them.
    m_status = std::move(message);

    if (failed) {
        // Without the list or the lockout nothing tells who may sign in; a keypad that says the
        // check failed beats a spinner that never ends, and the next PIN asks the check again.
        m_stage = Stage::pin;
        if (!m_status)
            m_status = connectionSentence;
        emit changed();
        co_return;
    }

    // Stopped comes first, whoever is on the list. An empty list still gets a keypad if the check
    // can identify people who are not listed.
    if (lockout.kind == PinLockout::Kind::stopped)
        m_stage = Stage::stopped;
    else if (!operators.isEmpty() || identifier->identifiesUnlisted())
        m_stage = Stage::pin;
    else
        m_stage = Stage::nobody;

    if (lockout.kind == PinLockout::Kind::coolingDown && lockout.until) {
        coolUntil(*lockout.until);
        if (!m_status)
            m_status = coolDownSentence;
    }

    if (m_stage == Stage::nobody) {
        if (m_config.onLockScreen && m_config.signalTest) {
            // No value means the test is still running, which the view shows until testSignal
            // answers.
            m_signal = std::nullopt;
            emit changed();
            // Shares the token of this load, so a later load or a removal drops the test's answer
            // too.
            auto run = testSignal(token);
            Q_UNUSED(run)
            co_return;
        }
        m_signal = Signal::no;
    }
    emit changed();
}

QCoro::Task<> PinSignInPanel::testSignal(Generation::Token token)
{
    // A copy, so that the callable and what it captured live through the wait even if the
    // configuration is replaced. A test that throws counts as no signal.
    const auto test = m_config.signalTest;
    bool hasSignal = false;
    try {
        hasSignal = co_await test();
    } catch (...) {
        hasSignal = false;
    }
    if (!token.isCurrent())
        co_return;
    m_signal = hasSignal ? Signal::yes : Signal::no;
    emit changed();
}

// Closes the keys until the given time. The wait is measured on the PIN check's own clock: an end
// 30 s ahead starts a 30000 ms timer, and an end already past gives 0, so the timer reopens the
// keys almost at once.
void PinSignInPanel::coolUntil(const QDateTime& until)
{
    m_coolUntil = until;
    if (!m_coolTimer) {
        m_coolTimer = m_clock.createTimer(this);
        m_coolTimer->setSingleShot(true);
        connect(m_coolTimer, &Timer::timeout, this, &PinSignInPanel::coolDownEnded);
    }
    m_coolTimer->stop();
    const qint64 wait = std::max<qint64>(0, m_config.identifier->now().msecsTo(until));
    m_coolTimer->start(std::chrono::milliseconds(wait));
}

void PinSignInPanel::coolDownEnded()
{
    m_coolUntil = std::nullopt;
    if (m_status == coolDownSentence)
        m_status = std::nullopt;
    emit changed();
}

void PinSignInPanel::press(int digit)
{
    // Only the keypad's own view takes digits: a stopped screen takes no PIN at all.
    if (digit < 0 || digit > 9 || m_stage != Stage::pin || !keypadOpen() || m_digits.size() >= m_maximumLength)
        return;
    // The answer to the last PIN stays readable until the first digit of the next one.
    if (m_digits.isEmpty())
        m_status = std::nullopt;
    m_digits.append(digit);
    emit changed();
    // With a fixed length of 4 the fourth digit starts the check by itself; with a varying length
    // only submit does.
    if (m_pinLength && m_digits.size() == *m_pinLength) {
        auto run = check();
        Q_UNUSED(run)
    }
}

void PinSignInPanel::deleteDigit()
{
    if (!keypadOpen() || m_digits.isEmpty())
        return;
    m_digits.removeLast();
    emit changed();
}

void PinSignInPanel::clear()
{
    if (!keypadOpen() || m_digits.isEmpty())
        return;
    m_digits.clear();
    emit changed();
}

void PinSignInPanel::submit()
{
    auto run = check();
    Q_UNUSED(run)
}

// Sends the typed digits to the PIN check and turns its answer into a status, a stage or a
// sign-in. Returns without effect if the keys are closed or nothing is typed, so callers need not
// test first.
QCoro::Task<> PinSignInPanel::check()
{
    if (!keypadOpen() || m_digits.isEmpty())
        co_return;
    const Generation::Token token = m_generation.current();
    // Set before the first wait, so further key presses are refused and a second check cannot
    // start.
    m_busy = true;
    m_status = std::nullopt;
    emit changed();

    const QString pin = digits();
    const std::shared_ptr<PinIdentifier> identifier = m_config.identifier;
    const std::optional<PinEntry> entry = m_config.entry;
    const qint64 assetId = m_config.asset.id;
    std::optional<PinOutcome> answer;
    try {
        if (entry)
            answer = co_await identifier->verify(*entry, pin);
        else
            answer = co_await identifier->identify(assetId, pin);
    } catch (...) {
        if (!token.isCurrent())
            co_return;
        m_digits.clear();
        m_busy = false;
        m_status = connectionSentence;
        emit changed();
        co_return;
    }
    if (!token.isCurrent())
        co_return;
    // The digits go whatever the answer was, so every new attempt starts from an empty keypad.
    m_digits.clear();
    m_busy = false;
    if (!m_pageActive) {
        // Another page is over this one: nobody saw the PIN answered, so nothing is done with
        // it, but the keys work again when the page is back.
        emit changed();
        co_return;
    }

    const PinOutcome outcome = *answer;
    switch (outcome.kind()) {
    case PinOutcome::Kind::accepted:
        emit changed();
        // Comes last, after the panel is idle again, because the callback may close the page. It
        // is read from the configuration as it is now, not as it was when the check began.
        if (m_config.onSignIn && outcome.acceptedOperator())
            m_config.onSignIn(*outcome.acceptedOperator());
        co_return;
    case PinOutcome::Kind::screenStopped:
        m_stage = Stage::stopped;
        break;
    case PinOutcome::Kind::entryGone: {
        emit changed();
        // Reloads to pick up the new list and passes the reason along, as the load would otherwise
        // reset the status.
        auto run = load(listChangedSentence);
        Q_UNUSED(run)
        co_return;
    }
    case PinOutcome::Kind::tooManyRecently:
        m_status = coolDownSentence;
        // Without an end time the present moment is used, which gives a wait of zero.
        coolUntil(outcome.until().value_or(identifier->now()));
        break;
    case PinOutcome::Kind::locked:
        m_status = lockedSentence;
        // Closes the keys only when verifying one operator. While identifying, the lock concerns
        // one PIN and other people may still sign in.
        if (entry)
            m_lockedOut = true;
        break;
    case PinOutcome::Kind::notRecognised:
        m_status = notRecognisedSentence;
        break;
    case PinOutcome::Kind::checkUnavailable:
        m_status = outcome.message().value_or(connectionSentence);
        break;
    }
    emit changed();
}

void PinSignInPanel::openLockScreen()
{
    // Tested again at the tap, since the offer may have lapsed after the view drew the button.
    if (lockScreenOffered())
        m_config.onLockScreen();
}

void PinSignInPanel::setPageActive(bool active)
{
    if (m_pageActive == active)
        return;
    m_pageActive = active;
    emit changed();
}

QString PinSignInPanel::stageName() const
{
    switch (m_stage) {
    case Stage::loading:
        return QStringLiteral("loading");
    case Stage::pin:
        return QStringLiteral("pin");
    case Stage::nobody:
        return QStringLiteral("nobody");
    case Stage::stopped:
        return QStringLiteral("stopped");
    }
    // Reached only by a value outside the enum; the switch has no default, so a compiler can warn
    // about a stage left out.
    return QStringLiteral("loading");
}

QString PinSignInPanel::operatorName() const
{
    return m_entry ? m_entry->displayName() : QString();
}

QString PinSignInPanel::instruction() const
{
    if (!m_pinLength)
        return QStringLiteral("Enter your PIN, then tap Sign in.");
    return QStringLiteral("Enter your %1-digit PIN to start a pre-start.").arg(*m_pinLength);
}

QString PinSignInPanel::digits() const
{
    // Each digit is an offset from the character 0, so 0, 4, 7 becomes "047" and leading zeros are
    // kept.
    QString pin;
    for (int digit : m_digits)
        pin.append(QChar(u'0' + digit));
    return pin;
}

QString PinSignInPanel::digitsDescription() const
{
    if (!m_pinLength)
        return QStringLiteral("%1 digits entered").arg(m_digits.size());
    return QStringLiteral("%1 of %2 digits entered").arg(m_digits.size()).arg(*m_pinLength);
}

QString PinSignInPanel::busyText() const
{
    return QStringLiteral("Checking your PIN\u2026");
}

QString PinSignInPanel::signalName() const
{
    if (!m_signal)
        return QStringLiteral("testing");
    return *m_signal == Signal::yes ? QStringLiteral("yes") : QStringLiteral("no");
}

QString PinSignInPanel::nobodyTitle() const
{
    return QStringLiteral("Nobody can sign in by PIN for this asset on this screen.");
}

QString PinSignInPanel::nobodyAdvice() const
{
    return QStringLiteral("Ask your supervisor for a PIN, or to let this screen sync with %1.")
        .arg(Brand::current().displayName());
}

QString PinSignInPanel::signalText() const
{
    if (!m_signal)
        return QStringLiteral("Checking for signal\u2026");
    if (lockScreenOffered())
        return QStringLiteral("There is signal, so the screen's own lock screen can sign you in: its keypad takes "
                              "anyone who holds a PIN for this asset.");
    return QStringLiteral("Without signal there is no other way to sign in on this screen.");
}

bool PinSignInPanel::lockScreenOffered() const
{
    // An unfinished test has no value and so does not equal yes: nothing is offered until signal
    // is confirmed.
    return m_signal == Signal::yes && static_cast<bool>(m_config.onLockScreen);
}

QString PinSignInPanel::stoppedTitle() const
{
    return QStringLiteral("Too many wrong PINs. This screen has stopped taking PINs. Ask your supervisor.");
}

QString PinSignInPanel::stoppedAdvice() const
{
    return QStringLiteral("It takes PINs again once it has synced with %1 and an hour has passed since the first of "
                          "those wrong PINs.")
        .arg(Brand::current().displayName());
}

} // namespace vantorel
