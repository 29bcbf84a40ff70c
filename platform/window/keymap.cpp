// The translation of GDK key values to virtual key codes and typed characters.
#include "platform/window/keymap.h"

#include <gdk/gdk.h>

namespace window {

// The modifier bits are gathered before the switch, so every result carries them, including the
// early returns for modifier keys.
KeyStroke MapKey(unsigned keyval, unsigned state) {
    KeyStroke k;
    if (state & GDK_SHIFT_MASK) k.shift |= ui::ssShift;
    if (state & GDK_CONTROL_MASK) k.shift |= ui::ssCtrl;
    if (state & GDK_MOD1_MASK) k.shift |= ui::ssAlt;
    using namespace ui;
    switch (keyval) {
    case GDK_KEY_Return: case GDK_KEY_KP_Enter: case GDK_KEY_ISO_Enter: k.key = vk::Return; k.ch = chReturn; break;
    case GDK_KEY_Escape: k.key = vk::Escape; k.ch = chEscape; break;
    case GDK_KEY_Tab: k.key = vk::Tab; k.ch = chTab; break;
    // Shift+Tab arrives as ISO_Left_Tab; it becomes Tab with Shift forced on, so the form sees one
    // stroke however the layout reports it.
    case GDK_KEY_ISO_Left_Tab: k.key = vk::Tab; k.shift |= ssShift; k.ch = chTab; break;
    case GDK_KEY_BackSpace: k.key = vk::Back; k.ch = chBack; break;
    case GDK_KEY_Delete: case GDK_KEY_KP_Delete: k.key = vk::Delete; break;
    case GDK_KEY_Insert: case GDK_KEY_KP_Insert: k.key = vk::Insert; break;
    case GDK_KEY_Home: case GDK_KEY_KP_Home: k.key = vk::Home; break;
    case GDK_KEY_End: case GDK_KEY_KP_End: k.key = vk::End; break;
    case GDK_KEY_Page_Up: case GDK_KEY_KP_Page_Up: k.key = vk::Prior; break;
    case GDK_KEY_Page_Down: case GDK_KEY_KP_Page_Down: k.key = vk::Next; break;
    case GDK_KEY_Left: case GDK_KEY_KP_Left: k.key = vk::Left; break;
    case GDK_KEY_Right: case GDK_KEY_KP_Right: k.key = vk::Right; break;
    case GDK_KEY_Up: case GDK_KEY_KP_Up: k.key = vk::Up; break;
    case GDK_KEY_Down: case GDK_KEY_KP_Down: k.key = vk::Down; break;
    // Modifier keys return at once with no character; OnKey drops these strokes.
    case GDK_KEY_Shift_L: case GDK_KEY_Shift_R: k.key = vk::Shift; return k;
    case GDK_KEY_Control_L: case GDK_KEY_Control_R: k.key = vk::Control; return k;
    case GDK_KEY_Alt_L: case GDK_KEY_Alt_R: case GDK_KEY_Meta_L: case GDK_KEY_Meta_R: k.key = vk::Menu; return k;
    case GDK_KEY_space: case GDK_KEY_KP_Space: k.key = vk::Space; k.ch = U' '; break;
    // The sign and separator keys, main block and keypad, as the window system numbers them.
    case GDK_KEY_minus: k.key = 189; break;
    case GDK_KEY_plus: case GDK_KEY_equal: k.key = 187; break;
    case GDK_KEY_KP_Subtract: k.key = 109; break;
    case GDK_KEY_comma: k.key = 188; break;
    case GDK_KEY_period: k.key = 190; break;
    case GDK_KEY_KP_Decimal: case GDK_KEY_KP_Separator: k.key = 110; break;
    case GDK_KEY_KP_Add: k.key = 107; break;
    case GDK_KEY_KP_Multiply: k.key = 106; break;
    case GDK_KEY_KP_Divide: k.key = 111; break;
    default:
        // F1 to F12 run on from vk::F1 (F3 gives vk::F1 + 2), and keypad digits count up from 96
        // (KP_5 gives 101). Keys outside every range keep key 0.
        if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F12) k.key = static_cast<Key>(vk::F1 + (keyval - GDK_KEY_F1));
        else if (keyval >= GDK_KEY_KP_0 && keyval <= GDK_KEY_KP_9) k.key = static_cast<Key>(96 + (keyval - GDK_KEY_KP_0));
        else if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) k.key = static_cast<Key>('0' + (keyval - GDK_KEY_0));
        else {
            // Letters give their upper-case code whichever case was typed: 'a' and 'A' both give
            // 'A'. The character itself, with its case, is still taken from keyval further down.
            unsigned upper = gdk_keyval_to_upper(keyval);
            if (upper >= GDK_KEY_A && upper <= GDK_KEY_Z) k.key = static_cast<Key>('A' + (upper - GDK_KEY_A));
        }
    }
    // An Alt chord types nothing, even for keys that set a character in the switch, such as Return
    // or Tab.
    if (k.shift & ssAlt) { k.ch = 0; return k; }
    if (k.shift & ssCtrl) {
        // Ctrl with a letter types its control character (Ctrl+C is 3), as the edits expect.
        k.ch = k.key >= 'A' && k.key <= 'Z' ? static_cast<char32_t>(k.key - 'A' + 1) : 0;
        if (k.key == vk::Return || k.key == vk::Escape || k.key == vk::Back) k.ch = 0;
        return k;
    }
    if (!k.ch) {
        // Printable characters only: Delete's DEL and the like are commands, not text.
        const char32_t u = gdk_keyval_to_unicode(keyval);
        // gdk_keyval_to_unicode gives 0 for keys with no character, so they keep ch 0; keys given
        // a character in the switch, such as Return or Tab, never reach this lookup.
        if (u >= 32 && u != 0x7F) k.ch = u;
    }
    return k;
}

}  // namespace window
