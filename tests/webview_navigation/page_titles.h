#pragma once

#include <QList>
#include <QStringList>

namespace vantorel::testing {

/// The titles of a list of menu pages, in order.
template <typename PageType>
QStringList titlesOf(const QList<PageType>& pages)
{
    QStringList titles;
    for (const PageType& page : pages)
        titles << page.title;
    return titles;
}

} // namespace vantorel::testing
