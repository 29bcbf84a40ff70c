// PNG files of image surfaces through libpng, written beside their target and renamed into place.
#pragma once

#include <cairo.h>

#include <string>

namespace report {

// Writes the surface as a PNG file (through a temporary name) and destroys it, also on failure.
void WriteSurfacePng(cairo_surface_t* s, const std::string& path);

}  // namespace report
