import QtQuick
import Moxen.Ui

// A divider line, horizontal unless told otherwise.
Rectangle {
    property bool vertical: false

    implicitWidth: vertical ? 1 : 0
    implicitHeight: vertical ? 0 : 1
    color: SettingsStyle.separator
}
