import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Stand-in content for one of Moxen's windows: one control of each kind, the switch bound to the model,
// a handle to drag, and words that are hidden or clipped away.
Item {
    id: root
    required property QtObject model

    ColumnLayout {
        x: 40
        y: 40
        spacing: 12

        Text {
            text: "通用设置"
            textFormat: Text.PlainText
        }
        Switch {
            text: "暂停管理"
            checked: root.model.paused
            onToggled: root.model.paused = checked
        }
        TextField {
            placeholderText: "搜索项目"
            Layout.preferredWidth: 240
        }
        ComboBox {
            Accessible.name: "分组"
            model: ["显示", "隐藏", "始终隐藏"]
        }
        Button {
            text: "不可用"
            enabled: false
        }
        Rectangle {
            Accessible.role: Accessible.Graphic
            Accessible.name: "标志"
            width: 20
            height: 20
            color: "teal"
        }
        Text {
            text: "隐藏的"
            visible: false
        }
        Item {
            width: 200
            height: 30
            clip: true
            Text {
                y: 60
                text: "剪掉的"
            }
        }
    }

    Text {
        x: 600
        y: 300
        text: "终点"
    }
    Rectangle {
        x: 600
        y: 400
        width: 80
        height: 30
        color: hover.hovered ? "gold" : "silver"
        HoverHandler {
            id: hover
        }
        Text {
            anchors.centerIn: parent
            text: hover.hovered ? "指针在上" : "指针不在"
        }
    }
    Rectangle {
        x: 600
        y: 200
        width: 80
        height: 30
        color: "lightblue"
        Accessible.role: Accessible.Button
        Accessible.name: doubled ? "已双击" : "双击我"
        property bool doubled: false
        MouseArea {
            anchors.fill: parent
            onDoubleClicked: parent.doubled = true
        }
    }
    Rectangle {
        x: 400
        y: 100
        width: 40
        height: 40
        color: "orange"
        Accessible.role: Accessible.Button
        Accessible.name: "把手"
        DragHandler {}
    }
}
