import QtQuick
import Moxen.Ui
import QtQuick.Controls.Basic

// A push button: bordered (the default), prominent (filled with the tint), link (tinted words only) or
// status (a green check mark and secondary words, no bezel: a state that can still be pressed).
Button {
    id: control

    property string look: "bordered"
    property real size: 13
    readonly property bool bare: look === "link" || look === "status"

    font.pixelSize: size
    leftPadding: look === "status" ? 17 : bare ? 0 : 12
    rightPadding: bare ? 0 : 12
    topPadding: bare ? 0 : 4
    bottomPadding: bare ? 0 : 4
    hoverEnabled: true

    // A screen reader's press is a click, and so is Return as well as Space.
    Accessible.onPressAction: clickByHand()
    Keys.onReturnPressed: clickByHand()
    Keys.onEnterPressed: clickByHand()

    function clickByHand() {
        if (enabled)
            clicked();
    }

    contentItem: Words {
        Accessible.ignored: true
        text: control.text
        size: control.font.pixelSize
        font.weight: control.font.weight
        font.family: control.font.family
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: control.look === "prominent" ? "white"
               : control.look === "link" ? SettingsStyle.tint
               : control.look === "status" ? SettingsStyle.secondary : SettingsStyle.primary
        opacity: control.enabled ? 1 : 0.4
    }

    Symbol {
        visible: control.look === "status"
        anchors.verticalCenter: parent.verticalCenter
        width: 12
        height: 12
        name: "checkmark"
        color: SettingsStyle.green
    }

    FocusRing {
        shown: control.visualFocus
        controlRadius: control.bare ? 3 : 6
    }

    background: Rectangle {
        visible: !control.bare
        implicitHeight: 24
        radius: 6
        color: control.look === "prominent" ? (control.down ? Qt.darker(SettingsStyle.tint, 1.15)
                                                            : SettingsStyle.tint)
                                            : (control.down ? "#e4e4e4" : SettingsStyle.fill)
        border.color: control.look === "prominent" ? "transparent" : SettingsStyle.controlBorder
        opacity: control.enabled ? 1 : 0.6
    }
}
