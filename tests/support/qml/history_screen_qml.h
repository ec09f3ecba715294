#pragma once

// The QML modules of the history screen's view, registered as the app's entry registers them.

void qml_register_types_Vantorel_Navigation();
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_Desktop();
void qml_register_types_Vantorel_LiveMapCanvas();
void qml_register_types_Vantorel_LiveMapHistory();
void qml_register_types_Vantorel_LiveMapHistoryReplay();
void qml_register_types_Vantorel_LiveMapHistoryTrips();
void qml_register_types_Vantorel_LiveMapHistoryGraph();

namespace vantorel::testing {

inline void registerHistoryScreenQml()
{
    qml_register_types_Vantorel_Navigation();
    qml_register_types_Vantorel_Theme();
    qml_register_types_Vantorel_Desktop();
    qml_register_types_Vantorel_LiveMapCanvas();
    qml_register_types_Vantorel_LiveMapHistory();
    qml_register_types_Vantorel_LiveMapHistoryReplay();
    qml_register_types_Vantorel_LiveMapHistoryTrips();
    qml_register_types_Vantorel_LiveMapHistoryGraph();
}

} // namespace vantorel::testing
