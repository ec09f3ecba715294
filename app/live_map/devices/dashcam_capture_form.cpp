/*
 * Holds the capture form's typed text and turns it into a checked draft. open() starts a form with
 * a fresh token, each edit renews the token, and prepare() validates the text and puts the token
 * into the draft. The answer to the submission then goes to succeeded(), which closes the form, or
 * to failed(), which closes it or keeps it open for a resend.
 */
#include "live_map/devices/dashcam_capture_form.h"

#include <QUuid>

namespace vantorel {

void DashcamCaptureForm::renewToken()
{
    m_token = QUuid::createUuid().toString(QUuid::WithoutBraces);
}

void DashcamCaptureForm::open(DashcamMediaType type, const DashcamLibrary& library,
                              std::optional<DashcamSource> filter, DashcamTime now)
{
    m_type = type;
    // A library without any source falls back to front, which requestCapture() then refuses
    // because the library does not list it.
    m_source = filter && library.sources.contains(*filter) ? *filter
        : library.sources.isEmpty()                        ? DashcamSource::front
                                                           : library.sources.first();
    renewToken();
    m_error.reset();
    m_notice.reset();
    // The ISO text cut before its fraction of a second.
    m_start = dashcamTimeText(std::chrono::floor<std::chrono::seconds>(now)).left(19);
    m_duration = QString::number(library.defaultDuration);
}

void DashcamCaptureForm::chooseSource(DashcamSource source)
{
    m_source = source;
    renewToken();
    m_error.reset();
}

// The old form error stays until prepare() runs again; chooseSource() clears it at once.
void DashcamCaptureForm::editStart(const QString& text)
{
    m_start = text;
    renewToken();
}

void DashcamCaptureForm::editDuration(const QString& text)
{
    m_duration = text;
    renewToken();
}

// The notice is left alone, as are the typed start and duration, which open() overwrites.
void DashcamCaptureForm::cancel()
{
    m_type.reset();
    m_token.reset();
    m_error.reset();
}

std::optional<DashcamCaptureDraft> DashcamCaptureForm::prepare(const DashcamLibrary& library, DashcamTime now)
{
    // A closed form, or a library that takes no requests, gives no draft and leaves the form error
    // as it was.
    if (!m_type || !library.capabilities.canRequest)
        return std::nullopt;
    DashcamCaptureDraft draft{*m_type, m_source, QString(), std::nullopt, std::nullopt};
    if (*m_type == DashcamMediaType::video) {
        QString start = m_start.trimmed();
        // Text without a zone is read as UTC: "T10:00:00" at the end becomes "T10:00:00Z".
        if (!start.endsWith(u'Z'))
            start += u'Z';
        const std::optional<DashcamTime> at = dashcamTimestamp(start);
        if (!at) {
            m_error = capture_text::badStart.toString();
            return std::nullopt;
        }
        bool number = false;
        // Empty text, "abc" and "5.5" all leave `number` false and get the same message as a
        // length out of range.
        const int duration = m_duration.trimmed().toInt(&number);
        if (!number || duration < library.minimumDuration || duration > library.maximumDuration) {
            m_error = QStringLiteral("Choose a duration from %1 to %2 seconds.")
                          .arg(library.minimumDuration)
                          .arg(library.maximumDuration);
            return std::nullopt;
        }
        // Without an earliest time no clip can be requested. A start exactly at either end of the
        // range is accepted.
        if (!library.earliestRequestAt || *at < *library.earliestRequestAt || *at > now) {
            m_error = capture_text::outOfRange.toString();
            return std::nullopt;
        }
        draft.start = at;
        draft.durationSeconds = duration;
    }
    if (!m_token)
        renewToken();
    draft.requestToken = *m_token;
    m_error.reset();
    return draft;
}

void DashcamCaptureForm::succeeded(const DashcamCaptureResult& result)
{
    cancel();
    m_notice = (result.duplicate ? capture_text::waiting : capture_text::queued).toString();
}

// `failure` must hold an exception, since rethrowing a null pointer is undefined.
DashcamCaptureForm::Failure DashcamCaptureForm::failed(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const LiveMapException& error) {
        const std::optional<int> status = error.statusCode();
        // Sending the same form again would not help in these cases, so it closes, and the next
        // open() makes a new token. Another status, such as 429, keeps the form and its token.
        if (error.needsSignIn() || status == 403 || status == 404 || status == 409) {
            cancel();
            return {true, error.message()};
        }
        m_error = error.message();
    } catch (...) {
        m_error = capture_text::unconfirmed.toString();
    }
    // Open with the same token, so a resend is known as the same request.
    return {false, *m_error};
}

} // namespace vantorel
