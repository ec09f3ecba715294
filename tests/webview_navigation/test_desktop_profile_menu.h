#pragma once

#include <QObject>

namespace vantorel {

/// The profile button's form, the card's rows and the card's placement.
class DesktopProfileMenuTest : public QObject
{
    Q_OBJECT

private slots:
    void buttonForm();
    void cardRows_data();
    void cardRows();
    void placement_data();
    void placement();
};

} // namespace vantorel
