import QtQuick
import Moxen.Ui
import QtQuick.Controls.Basic

// A labelled switch across the full width: the words on the left, the switch on the right. It shows
// `isOn` and reports a flip through `flipped`; afterwards it shows `isOn` again, whatever the flip
// achieved.
Switch {
    id: control

    required property bool isOn
    signal flipped(bool value)

    checked: isOn
    onToggled: {
        flipped(checked);
        checked = Qt.binding(() => control.isOn);
    }

    padding: 0
    spacing: 12
    font.pixelSize: 13
    hoverEnabled: true

    indicator: Rectangle {
        x: control.width - width
        y: (control.height - height) / 2
        implicitWidth: 32
        implicitHeight: 18
        radius: height / 2
        color: control.checked ? SettingsStyle.tint : Qt.rgba(0, 0, 0, 0.12)
        opacity: control.enabled ? 1 : 0.5

        FocusRing {
            shown: control.visualFocus
            controlRadius: parent.radius
        }
        Rectangle {
            x: control.checked ? parent.width - width - 1.5 : 1.5
            anchors.verticalCenter: parent.verticalCenter
            width: 15
            height: 15
            radius: height / 2
            color: "white"
            border.color: Qt.rgba(0, 0, 0, 0.12)
        }
    }

    // A screen reader's press or toggle flips it as a click does.
    Accessible.onPressAction: flipByHand()
    Accessible.onToggleAction: flipByHand()
    Keys.onReturnPressed: flipByHand()
    Keys.onEnterPressed: flipByHand()

    function flipByHand() {
        if (!enabled)
            return;
        toggle();
        toggled();
    }

    contentItem: Words {
        Accessible.ignored: true
        rightPadding: 32 + control.spacing
        text: control.text
        size: control.font.pixelSize
        opacity: control.enabled ? 1 : 0.5
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
    }
}
