import QtQuick
import QtQuick.Shapes

// An open "V" from the top-left corner through the middle of the bottom edge to the top-right corner.
// Only ever stroked.
Shape {
    id: chevron

    property color strokeColor: "black"
    property real lineWidth: 1

    ShapePath {
        strokeColor: chevron.strokeColor
        strokeWidth: chevron.lineWidth
        fillColor: "transparent"
        capStyle: ShapePath.RoundCap
        joinStyle: ShapePath.RoundJoin
        miterLimit: 10
        startX: 0
        startY: 0
        PathLine {
            x: chevron.width / 2
            y: chevron.height
        }
        PathLine {
            x: chevron.width
            y: 0
        }
    }
}
