#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace vantorel::sim::trips_export {

/// Why a report body is not a trips export (none when it is one): exactly its members with
/// their types, day and activity rows, the stop summary, format, action and recipients.
std::optional<QString> bodyProblem(const nlohmann::json& body);
/// The trips-and-stops report as a one-page PDF of its rows.
QByteArray pdf(const nlohmann::json& body, const QString& assetLabel);
/// The same report as an Excel workbook, one row per report row.
QByteArray workbook(const nlohmann::json& body, const QString& assetLabel);

} // namespace vantorel::sim::trips_export
