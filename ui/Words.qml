import QtQuick
import Moxen.Ui

// Words of the settings window: plain text only, in the system font at the given size. A screen reader
// reads them as they are shown; `heading` marks a title it can jump between.
Text {
    property real size: 13
    property bool heading: false

    font.pixelSize: size
    color: SettingsStyle.primary
    textFormat: Text.PlainText
    Accessible.role: heading ? Accessible.Heading : Accessible.StaticText
    Accessible.name: text
}
