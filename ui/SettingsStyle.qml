pragma Singleton
import QtQuick

// The settings window's colours and type sizes, as a Mac draws them in light appearance.
QtObject {
    // The window's tint: the accent of controls.
    readonly property color tint: Qt.rgba(0.22, 0.39, 0.74, 1)
    readonly property color primary: Qt.rgba(0, 0, 0, 0.85)
    readonly property color secondary: Qt.rgba(0, 0, 0, 0.5)
    readonly property color tertiary: Qt.rgba(0, 0, 0, 0.28)
    readonly property color orange: "#f5a623"
    readonly property color green: "#34c759"
    readonly property color windowBackground: "#ececec"
    // The standard background fill of cards and fields.
    readonly property color fill: "#ffffff"
    // The sidebar's thin material over the desktop.
    readonly property color material: "#e3e3e6"
    readonly property color separator: Qt.rgba(0, 0, 0, 0.1)
    readonly property color controlBorder: Qt.rgba(0, 0, 0, 0.16)

    // Colour c at opacity a.
    function faded(c: color, a: real): color {
        return Qt.rgba(c.r, c.g, c.b, c.a * a);
    }
}
