// The menus' pictures, one per command in both sizes, and the window icon, bundled from resources/.
#pragma once

#include <QIcon>

// The image lists' order of commands.
enum class MenuImage {
    OpenPicture,
    SavePicture,
    OpenText,
    SaveText,
    Quit,
    RandomPicture,
    GreyScale,
    Gradient,
    TextToPicture,
    PictureToText,
    Encrypt,
    Decrypt,
    PictureSize,
};
inline constexpr int kMenuImageCount = 13;

// 37 x 36 for the main menu, 21 x 20 for the pop-up menus.
QIcon MenuImageIcon(int index, bool large);
QIcon WindowIcon();
