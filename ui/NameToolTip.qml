import QtQuick
import Moxen.Ui
import QtQuick.Controls.Basic

// The whole of a text cut short with "…", shown while the pointer rests on it. Plain text, whatever it
// holds: the names come from other applications. Put it inside the text, with a hover handler beside it.
ToolTip {
    id: tip

    required property Text target
    required property bool hovered

    visible: hovered && target.truncated
    delay: 600
    text: target.text
    contentItem: Words {
        Accessible.ignored: true
        text: tip.text
        size: 11
        wrapMode: Text.Wrap
    }
    background: Rectangle {
        radius: 5
        color: SettingsStyle.fill
        border.color: SettingsStyle.controlBorder
    }
}
