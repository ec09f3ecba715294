import QtQuick
import Vantorel.Navigation
import Vantorel.LiveMapDevices

// The enrolment screen of a receiver's ticked tags, as a page over the map; Back leaves it.
BeaconEnrollmentScreen {
    id: route
    onBack: route.Navigation.stack.requestPop()
}
