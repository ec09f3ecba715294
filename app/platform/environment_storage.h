#pragma once

#include <QString>

#include <QCoro/QCoroTask>

namespace vantorel {

/// The documents directory under which the local databases and pre-start folders live.
QCoro::Task<QString> environmentDocumentsDirectory();

/// The application-support directory under which every per-account document and the web-view
/// data live.
QCoro::Task<QString> environmentSupportDirectory();

} // namespace vantorel
