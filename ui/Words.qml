import QtQuick
import Moxen.Ui

// Words of the settings window: plain text only, in the system font at the given size.
Text {
    property real size: 13

    font.pixelSize: size
    color: SettingsStyle.primary
    textFormat: Text.PlainText
}
