// GDK key events as the forms expect them: the window system's virtual key code, the shift bits
// and the character the key types (0 for none: a Ctrl or Alt chord, a moving key).
#pragma once

#include "platform/ui/keys.h"

namespace window {

struct KeyStroke {
    ui::Key key = 0;
    unsigned shift = 0;
    char32_t ch = 0;
};

// keyval and state as GDK reports them (GdkEventKey's keyval and state).
KeyStroke MapKey(unsigned keyval, unsigned state);

}  // namespace window
