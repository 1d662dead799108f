import QtQuick
import Moxen.Ui
import QtQuick.Controls.Basic

// A push button: bordered (the default), prominent (filled with the tint) or link (tinted words only).
Button {
    id: control

    property string look: "bordered"
    property real size: 13

    font.pixelSize: size
    leftPadding: look === "link" ? 0 : 12
    rightPadding: look === "link" ? 0 : 12
    topPadding: look === "link" ? 0 : 4
    bottomPadding: look === "link" ? 0 : 4
    hoverEnabled: true

    contentItem: Words {
        text: control.text
        size: control.font.pixelSize
        font.weight: control.font.weight
        font.family: control.font.family
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: control.look === "prominent" ? "white" : control.look === "link" ? SettingsStyle.tint
                                                                                 : SettingsStyle.primary
        opacity: control.enabled ? 1 : 0.4
    }

    background: Rectangle {
        visible: control.look !== "link"
        implicitHeight: 24
        radius: 6
        color: control.look === "prominent" ? (control.down ? Qt.darker(SettingsStyle.tint, 1.15)
                                                            : SettingsStyle.tint)
                                            : (control.down ? "#e4e4e4" : SettingsStyle.fill)
        border.color: control.look === "prominent" ? "transparent" : SettingsStyle.controlBorder
        opacity: control.enabled ? 1 : 0.6
    }
}
