import QtQuick
import Moxen.Ui

// One hidden item's picture in the bar. Dragged onto another picture it puts its item in front of that
// one. Dropped text counts only when it is an item's id; the bar's own drags stay inside the scene, where
// the toolkit hands over the dragged picture rather than data, so they name their item by their source.
Item {
    id: button

    required property BarSlots barSlots
    required property string itemId
    required property string name
    required property string accessibleName
    required property int picture
    required property real slotWidth
    required property real slotHeight
    required property real pictureWidth
    required property real pictureHeight
    required property var image

    // Set from the drag's start until its drop has been handed over: where the pointer took hold and
    // how far it has moved. The handler forgets both as the button is let go, before the drop.
    property bool held: false
    property point grabbedAt
    property point offset

    width: slotWidth
    height: slotHeight
    y: parent ? (parent.height - height) / 2 : 0
    enabled: !barSlots.busy
    opacity: enabled ? 1 : 0.4
    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    // A screen reader's press opens the item, as a click does.
    Accessible.onPressAction: {
        if (enabled)
            barSlots.open(itemId);
    }

    Item {
        id: face
        // Follows the pointer while held, so the drop lands where the pointer lets go.
        x: button.held ? button.offset.x : 0
        y: button.held ? button.offset.y : 0
        z: 1
        width: button.width
        height: button.height
        Drag.source: button
        Drag.keys: ["text/plain"]
        Drag.hotSpot.x: button.grabbedAt.x
        Drag.hotSpot.y: button.grabbedAt.y

        ItemPicture {
            visible: button.picture !== BarSlots.Placeholder
            anchors.centerIn: face
            width: button.pictureWidth
            height: button.pictureHeight
            image: button.image
            tinted: button.picture === BarSlots.Stored
        }

        Symbol {
            visible: button.picture === BarSlots.Placeholder
            anchors.centerIn: face
            width: button.pictureWidth
            height: button.pictureHeight
            name: "app.dashed"
            color: "white"
            pointSize: 15
        }
    }

    DragHandler {
        id: dragger
        target: null
        onTranslationChanged: {
            if (active)
                button.offset = Qt.point(translation.x, translation.y);
        }
        onActiveChanged: {
            if (active) {
                button.grabbedAt = dragger.centroid.pressPosition;
                button.offset = Qt.point(0, 0);
                button.held = true;
                face.Drag.start(Qt.MoveAction);
            } else {
                face.Drag.drop();
                button.held = false;
            }
        }
    }

    DropArea {
        anchors.fill: button
        keys: ["text/plain"]
        onDropped: drop => {
            const from = drop.source as PictureButton;
            const text = from ? from.itemId : drop.hasText ? drop.text : "";
            button.barSlots.drop(text, button.itemId);
        }
    }

    TapHandler {
        onTapped: button.barSlots.open(button.itemId)
    }

    HoverHandler {
        id: hover
    }

    BarToolTip {
        shown: hover.hovered && !button.held
        text: button.name
    }
}
