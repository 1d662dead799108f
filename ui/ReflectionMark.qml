import QtQuick

// Moxen's mark: a chevron over a line over its fainter reflection, on a rounded square of side `size`.
Item {
    id: mark

    required property real size

    readonly property real cornerRadius: 0.24 * size
    readonly property real inset: 0.22 * size
    readonly property real lineWidth: 0.068 * size
    readonly property real reflectedLineWidth: 0.05 * size
    // The stack's spacing and the line between the chevrons leave the rest to the two chevrons.
    readonly property real chevronHeight: Math.max(0, (size - 2 * inset - 2 * 2 - 0.6) / 2)

    width: size
    height: size
    Accessible.role: Accessible.Graphic
    Accessible.name: "Moxen"

    SystemPalette {
        id: palette
        colorGroup: SystemPalette.Active
    }

    Rectangle {
        objectName: "markBackground"
        anchors.fill: parent
        radius: mark.cornerRadius
        color: palette.base
    }

    Column {
        x: mark.inset
        y: mark.inset
        width: mark.size - 2 * mark.inset
        spacing: 2

        Chevron {
            objectName: "markChevron"
            width: parent.width
            height: mark.chevronHeight
            strokeColor: palette.windowText
            lineWidth: mark.lineWidth
        }
        Rectangle {
            width: parent.width
            height: 0.6
            color: palette.windowText
            opacity: 0.3 * 0.6
        }
        Chevron {
            objectName: "markReflection"
            width: parent.width
            height: mark.chevronHeight
            rotation: 180
            strokeColor: palette.windowText
            opacity: 0.4 * 0.6
            lineWidth: mark.reflectedLineWidth
        }
    }
}
