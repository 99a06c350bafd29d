#include "mainwindow/MenuImages.h"

#include "resources/PixtarnResources.h"

#include <array>

namespace {

constexpr std::array<const char*, kMenuImageCount> kImageNames = {
    "open-picture", "save-picture",    "open-text",       "save-text", "quit",    "random-picture", "greyscale",
    "gradient",     "text-to-picture", "picture-to-text", "encrypt",   "decrypt", "picture-size"};

} // namespace

QIcon MenuImageIcon(int index, bool large) {
    InitPixtarnResources();
    if (index < 0 || index >= kMenuImageCount)
        return {};
    const QString folder = large ? QStringLiteral(":/menu/37x36/") : QStringLiteral(":/menu/21x20/");
    return QIcon(folder + QLatin1String(kImageNames[static_cast<std::size_t>(index)]) + QStringLiteral(".png"));
}

QIcon WindowIcon() {
    InitPixtarnResources();
    QIcon icon;
    for (const int side : {16, 32, 48, 64})
        icon.addFile(QStringLiteral(":/window/%1.png").arg(side), QSize(side, side));
    return icon;
}
