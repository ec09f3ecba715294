#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace vantorel {

class OnlinePrestartApi;

/// The sentences of the pre-start history readers.
namespace prestart_history_text {
inline constexpr QStringView invalidFilters = u"Invalid pre-start history filters.";
inline constexpr QStringView completedAccountChanged = u"Your account changed. Reopen completed pre-starts.";
inline constexpr QStringView completedIncomplete =
    u"The platform returned incomplete pre-start history. Please refresh.";
inline constexpr QStringView assetAccountChanged = u"Your account changed. Reopen this asset\u2019s pre-starts.";
inline constexpr QStringView assetIncomplete =
    u"The platform returned incomplete asset pre-start history. Please refresh.";
inline constexpr QStringView accountChangedCode = u"account_changed";
} // namespace prestart_history_text

/// The pre-starts the signed-in person completed, a page at a time, and one of them with its
/// answers, photos and signature, over the online pre-start client. Every reply is checked in
/// full and handed back unchanged; one for another account, or arriving after the owner moved
/// on, is refused. Failures are OnlinePrestartExceptions.
class CompletedPrestartsApi
{
public:
    /// Answers false once the owner (the completed list) is no longer current.
    using IsCurrent = std::function<bool()>;

    /// `api` is not owned and must outlive the reader.
    CompletedPrestartsApi(OnlinePrestartApi& api, qint64 websiteUserId, IsCurrent isCurrent);

    /// A page of at most `limit` (1 to 50) pre-starts that started at or after `start` and
    /// before `end`, newest first, after `cursor`.
    QCoro::Task<Json> list(std::optional<QString> cursor, std::optional<QDateTime> end, int limit,
                           std::optional<QDateTime> start);
    /// One pre-start with its answers.
    QCoro::Task<Json> detail(qint64 prestartId);
    /// A photo or signature of a pre-start.
    QCoro::Task<QByteArray> media(QString path);

    /// The checks of a list reply, which throw as list() does.
    static void checkPage(const Json& reply, qint64 websiteUserId, int limit, const std::optional<QString>& cursor,
                          const std::optional<QDateTime>& start, const std::optional<QDateTime>& end);
    /// The checks of a detail reply, which throw as detail() does.
    static void checkDetail(const Json& reply, qint64 websiteUserId, qint64 prestartId);

private:
    void checkActive() const;

    OnlinePrestartApi& m_api;
    qint64 m_websiteUserId;
    IsCurrent m_isCurrent;
};

} // namespace vantorel
