// Virtual key codes, shift states and modal results as the forms test them (F3 is 114, Enter 13):
// the handlers compare against these numbers, so they keep the window system's values.
#pragma once

#include <cstdint>

namespace ui {

using Key = uint16_t;

namespace vk {
constexpr Key None = 0, Back = 8, Tab = 9, Return = 13, Shift = 16, Control = 17, Menu = 18,
              Escape = 27, Space = 32, Prior = 33, Next = 34, End = 35, Home = 36, Left = 37,
              Up = 38, Right = 39, Down = 40, Insert = 45, Delete = 46, F1 = 112, F2 = 113,
              F3 = 114, F4 = 115, F5 = 116, F6 = 117, F7 = 118, F8 = 119, F9 = 120, F10 = 121,
              F11 = 122, F12 = 123;
}  // namespace vk

// Shift state bits of key and mouse events.
enum ShiftBits : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssDouble = 8 };

// The mouse button of a press or a release.
enum class MouseButton { Left, Right, Middle };

// A shortcut packs a key with modifier bits, as menu items store it.
using ShortCut = uint32_t;
constexpr ShortCut MakeShortCut(Key key, unsigned shift = 0) { return (ShortCut(shift) << 16) | key; }

// Modal results.
enum : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6,
             mrNo = 7, mrAll = 8 };

// Characters of key presses that the controls treat as commands.
constexpr char32_t chCtrlA = 1, chCtrlC = 3, chBack = 8, chTab = 9, chReturn = 13, chCtrlV = 22,
                   chCtrlX = 24, chEscape = 27;

// Screen cursors the handlers set while they work.
enum : int { crDefault = 0, crHourGlass = -11, crHandPoint = -21 };

}  // namespace ui
