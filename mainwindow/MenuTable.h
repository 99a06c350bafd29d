// MenuTable: every command of the window once, with its caption, shortcut, picture and handler, and the menus
// and pop-up menus as lists of commands.
#pragma once

#include "mainwindow/MenuImages.h"

#include <QKeySequence>

#include <functional>
#include <optional>
#include <span>

class TFmStegano;

enum class CommandId {
    OpenPicture,
    SavePicture,
    OpenText,
    SaveText,
    Quit,
    ProgressOn,
    ProgressOff,
    PictureToText,
    TextToPicture,
    Seal,
    Unseal,
    StealthHide,
    StealthReveal,
    RandomPicture,
    GreyScale,
    Gradient,
    ResizePicture,
    CheckPicture,
    Encrypt,
    Decrypt,
    Info,
    ClearPicture,
    Cut,
    Copy,
    Paste,
    Delete,
    SelectAll,
};

struct MenuTable {
    // One command. Its item is named MainName in the menu bar's menus and PopupName in a pop-up menu, where
    // PopupCaption, if given, replaces the caption.
    struct Command {
        CommandId Id;
        const char* MainName;
        const char* PopupName;
        const char* Caption;
        const char* PopupCaption;
        QKeySequence Shortcut;
        std::optional<MenuImage> Image;
        std::function<void(TFmStegano&)> Handler;
    };
    // A place in a menu: a command, or a separator line of the given name.
    struct Slot {
        Slot(CommandId command) : Command(command) {} // NOLINT(google-explicit-constructor): lists read as ids
        static Slot Line(const char* name) {
            Slot line;
            line.LineName = name;
            return line;
        }
        std::optional<CommandId> Command;
        const char* LineName = nullptr;

    private:
        Slot() = default;
    };
    struct Menu {
        const char* Name;
        const char* Caption;
        std::span<const Slot> Slots;
    };

    static std::span<const Command> Commands();
    static const Command& Of(CommandId id);
    // The menu bar's menus in their order; "Info" is an item of the bar itself and the progress menu a
    // submenu of the hidden menu "Eigenschaften", so neither is listed here.
    static std::span<const Menu> MainMenus();
    // PopMenBild (over the picture) and PopMenText (over the pane).
    static std::span<const Menu> PopupMenus();
};
