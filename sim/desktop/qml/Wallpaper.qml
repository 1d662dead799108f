import QtQuick

// One screen's wallpaper: a dusk gradient with two soft hills.
Rectangle {
    id: wallpaper
    required property bool primary
    clip: true
    gradient: Gradient {
        GradientStop { position: 0.0; color: wallpaper.primary ? "#27305c" : "#20304a" }
        GradientStop { position: 0.55; color: wallpaper.primary ? "#6a4c8c" : "#3d5a78" }
        GradientStop { position: 1.0; color: wallpaper.primary ? "#e0906c" : "#7fa3a8" }
    }
    Rectangle {
        x: -wallpaper.width * 0.2
        y: wallpaper.height * 0.62
        width: wallpaper.width * 0.9
        height: wallpaper.height
        radius: width / 2
        color: "#3b2f5c"
        opacity: 0.55
    }
    Rectangle {
        x: wallpaper.width * 0.45
        y: wallpaper.height * 0.7
        width: wallpaper.width * 0.95
        height: wallpaper.height
        radius: width / 2
        color: "#2a2348"
        opacity: 0.6
    }
}
