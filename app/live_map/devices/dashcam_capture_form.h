#pragma once

#include "live_map/devices/dashcam_api.h"

#include <QString>

#include <exception>
#include <optional>
#include <variant>

namespace vantorel {

namespace capture_text {
inline constexpr QStringView badStart = u"Enter a valid UTC start: YYYY-MM-DDTHH:MM:SS.";
inline constexpr QStringView outOfRange = u"Choose a time in the available range, at or before now.";
inline constexpr QStringView queued = u"Request queued. Captures will appear after the camera responds and uploads.";
inline constexpr QStringView waiting = u"An existing request is already waiting. Its progress is shown below.";
inline constexpr QStringView unconfirmed =
    u"The request could not be confirmed. Retry without changing the form to safely check the same request.";
} // namespace capture_text

/// The cameras panel's capture form: what is typed, the request token that stays the same for
/// every resend of an unchanged form (so the platform knows a retry as the same request) and is
/// new after any change, and what a submission's answer does to the form.
class DashcamCaptureForm
{
public:
    /// What a failed submission leaves: the panel's error (it lets go of its data and offers
    /// Try again) or the form kept open with its error and its token.
    struct Failure
    {
        bool refusal = false;
        QString message;
    };

    /// Opens the form for a snapshot or a clip: the filtered lens when the camera has it, else
    /// its first; the start now in UTC to the second; the library's default duration.
    void open(DashcamMediaType type, const DashcamLibrary& library, std::optional<DashcamSource> filter,
              DashcamTime now);
    void chooseSource(DashcamSource source);
    void editStart(const QString& text);
    void editDuration(const QString& text);
    void cancel();

    /// The draft to send, or none with the form error set.
    std::optional<DashcamCaptureDraft> prepare(const DashcamLibrary& library, DashcamTime now);
    /// The request was taken: the form closes and the notice says whether it was already waiting.
    void succeeded(const DashcamCaptureResult& result);
    Failure failed(const std::exception_ptr& failure);

    bool isOpen() const { return m_type.has_value(); }
    std::optional<DashcamMediaType> type() const { return m_type; }
    DashcamSource source() const { return m_source; }
    const std::optional<QString>& requestToken() const { return m_token; }
    const std::optional<QString>& formError() const { return m_error; }
    const std::optional<QString>& notice() const { return m_notice; }
    const QString& startText() const { return m_start; }
    const QString& durationText() const { return m_duration; }

private:
    void renewToken();

    std::optional<DashcamMediaType> m_type;
    DashcamSource m_source = DashcamSource::front;
    std::optional<QString> m_token;
    std::optional<QString> m_error;
    std::optional<QString> m_notice;
    QString m_start;
    QString m_duration = QStringLiteral("5");
};

} // namespace vantorel
