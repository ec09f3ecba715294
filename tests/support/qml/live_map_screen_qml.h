#pragma once

// The QML modules that the live map screen's view draws (the details panel by its address).
// Areas have no plug-ins, so a test binary that loads the screen registers each of them itself.
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_Navigation();
void qml_register_types_Vantorel_LiveMapCanvas();
void qml_register_types_Vantorel_LiveMapDevices();
void qml_register_types_Vantorel_LiveMapSync();
void qml_register_types_Vantorel_LiveMapControls();
void qml_register_types_Vantorel_LiveMapFleet();
void qml_register_types_Vantorel_LiveMapTools();
void qml_register_types_Vantorel_LiveMapFleetPanel();
void qml_register_types_Vantorel_LiveMapScreen();
void qml_register_types_Vantorel_LiveMapDetails();
void qml_register_types_Vantorel_LiveMapGauges();
void qml_register_types_Vantorel_LiveMapShare();
void qml_register_types_Vantorel_LiveMapActivity();

namespace vantorel::testing {

inline void registerLiveMapScreenQml()
{
    qml_register_types_Vantorel_Theme();
    qml_register_types_Vantorel_Navigation();
    qml_register_types_Vantorel_LiveMapCanvas();
    qml_register_types_Vantorel_LiveMapDevices();
    qml_register_types_Vantorel_LiveMapSync();
    qml_register_types_Vantorel_LiveMapControls();
    qml_register_types_Vantorel_LiveMapFleet();
    qml_register_types_Vantorel_LiveMapTools();
    qml_register_types_Vantorel_LiveMapFleetPanel();
    qml_register_types_Vantorel_LiveMapScreen();
    qml_register_types_Vantorel_LiveMapDetails();
    qml_register_types_Vantorel_LiveMapGauges();
    qml_register_types_Vantorel_LiveMapShare();
    qml_register_types_Vantorel_LiveMapActivity();
}

} // namespace vantorel::testing
