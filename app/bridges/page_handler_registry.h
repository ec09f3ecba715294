#pragma once

#include "core/json.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

namespace vantorel {

/// Where a page host takes the named handlers that its pages call; each handler gets the page's
/// argument list and answers it asynchronously.
class PageHandlerRegistry
{
public:
    using Handler = std::function<QCoro::Task<Json>(Json arguments)>;

    virtual ~PageHandlerRegistry() = default;
    virtual void addHandler(const QString& name, Handler handler) = 0;
};

} // namespace vantorel
