// The font libraries keep process-wide caches (fontconfig's configuration, pango's font map)
// that live until exit; the leak checker of the sanitizer build is told to leave them alone.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libpango\nleak:libpangoft2\nleak:libpangocairo\nleak:libharfbuzz\nleak:libglib\n"
           "leak:libgobject\nleak:libcairo\nleak:libfreetype\n";
}
