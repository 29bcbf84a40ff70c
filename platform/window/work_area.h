// The part of the screen a window may take (the screen less the desktop's panels), and keeping a
// window inside it with its frame and title bar, so that no button of ours ends below the screen.
#pragma once

#include <gtk/gtk.h>

namespace window {

GdkRectangle WorkArea();
// What a window manager's frame adds around a window before it is mapped and says so itself.
inline constexpr int kFrameGuessWidth = 16, kFrameGuessHeight = 48;
// Keeps the window inside the work area each time it is placed or sized: one too large is made
// smaller (when it may be), then its frame is moved inside.
void KeepInsideWorkArea(GtkWindow* window);

}  // namespace window
