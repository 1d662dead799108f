import QtQuick

// An on/off switch that shows a value it does not own: a click asks for the other value through
// toggledTo, and the switch moves only when the value it is given changes.
Rectangle {
    id: toggle
    required property bool value
    signal toggledTo(bool on)
    implicitWidth: 40
    implicitHeight: 22
    radius: height / 2
    color: value ? "#34c759" : "#5b5f6e"
    border.color: Qt.rgba(0, 0, 0, 0.2)
    // A screen reader reads it as a check box, and its press and toggle ask as a click does.
    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: value
    Accessible.focusable: true
    Accessible.onPressAction: toggledTo(!value)
    Accessible.onToggleAction: toggledTo(!value)
    activeFocusOnTab: true
    Keys.onSpacePressed: toggledTo(!value)
    Keys.onReturnPressed: toggledTo(!value)
    Rectangle {
        visible: toggle.activeFocus
        anchors.fill: parent
        anchors.margins: -3
        radius: height / 2
        color: "transparent"
        border.width: 2
        border.color: "#7fb0ff"
    }
    Rectangle {
        width: parent.height - 4
        height: width
        radius: width / 2
        y: 2
        x: toggle.value ? parent.width - width - 2 : 2
        color: "white"
    }
    TapHandler {
        onTapped: toggle.toggledTo(!toggle.value)
    }
}
