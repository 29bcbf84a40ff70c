// GDK key values and modifier states become the virtual keys, shift bits and characters the forms
// test (F3 is 114, Ctrl+C types 3, Alt chords type nothing).
#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include "platform/window/keymap.h"

using window::MapKey;

TEST(KeyMap, KeysShiftsAndCharactersAsTheFormsExpectThem) {
    struct Case {
        unsigned keyval, state;
        ui::Key key;
        unsigned shift;
        char32_t ch;
    };
    // A zero in key or ch is what MapKey must return when a stroke has no virtual key or types
    // nothing. Ctrl+V expects 'V', ssCtrl and chCtrlV, but Alt+V gives 'V', ssAlt and no
    // character. Keypad keys keep codes of their own: KP_1 is 97 and KP_Subtract 109, while plain
    // minus is 189. ç has no virtual key but still types its character.
    const Case cases[] = {
        {GDK_KEY_F3, 0, 114, 0, 0},
        {GDK_KEY_Return, 0, ui::vk::Return, 0, ui::chReturn},
        {GDK_KEY_KP_Enter, 0, ui::vk::Return, 0, ui::chReturn},
        {GDK_KEY_Escape, 0, ui::vk::Escape, 0, ui::chEscape},
        {GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK, ui::vk::Tab, ui::ssShift, ui::chTab},
        {GDK_KEY_a, 0, 'A', 0, U'a'},
        {GDK_KEY_A, GDK_SHIFT_MASK, 'A', ui::ssShift, U'A'},
        {GDK_KEY_c, GDK_CONTROL_MASK, 'C', ui::ssCtrl, ui::chCtrlC},
        {GDK_KEY_v, GDK_CONTROL_MASK, 'V', ui::ssCtrl, ui::chCtrlV},
        {GDK_KEY_v, GDK_MOD1_MASK, 'V', ui::ssAlt, 0},
        {GDK_KEY_Home, GDK_CONTROL_MASK, ui::vk::Home, ui::ssCtrl, 0},
        {GDK_KEY_End, GDK_SHIFT_MASK, ui::vk::End, ui::ssShift, 0},
        {GDK_KEY_Left, 0, ui::vk::Left, 0, 0},
        {GDK_KEY_KP_Page_Down, 0, ui::vk::Next, 0, 0},
        {GDK_KEY_KP_1, 0, 97, 0, U'1'},
        {GDK_KEY_5, 0, '5', 0, U'5'},
        {GDK_KEY_minus, 0, 189, 0, U'-'},
        {GDK_KEY_KP_Subtract, 0, 109, 0, U'-'},
        {GDK_KEY_comma, 0, 188, 0, U','},
        {GDK_KEY_period, 0, 190, 0, U'.'},
        {GDK_KEY_BackSpace, 0, ui::vk::Back, 0, ui::chBack},
        {GDK_KEY_Delete, 0, ui::vk::Delete, 0, 0},
        {GDK_KEY_space, 0, ui::vk::Space, 0, U' '},
        {GDK_KEY_ccedilla, 0, 0, 0, U'ç'},
        {GDK_KEY_F12, GDK_SHIFT_MASK, ui::vk::F12, ui::ssShift, 0},
    };
    for (const Case& c : cases) {
        // One call gives the key, the shift bits and the character together, and the three checks
        // below each compare one of them.
        window::KeyStroke k = MapKey(c.keyval, c.state);
        // gdk_keyval_name labels a failing check with the key's name, so the broken row is found
        // without counting rows.
        EXPECT_EQ(k.key, c.key) << gdk_keyval_name(c.keyval);
        EXPECT_EQ(k.shift, c.shift) << gdk_keyval_name(c.keyval);
        EXPECT_EQ(k.ch, c.ch) << gdk_keyval_name(c.keyval);
    }
}
