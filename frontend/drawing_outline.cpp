// Xft text for the scaled panel. The libraries are opened only here and only when asked, so that a
// panel at scale 1 neither links nor loads them; their headers serve for the types alone.
#include "frontend/drawing_outline.h"

#include "engine/calc_state.h"
#include "frontend/icon_art.h"

#include <X11/Xft/Xft.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

// The two monospaced roles go by the core fonts' cell, 6 pixels wide: DejaVu Sans Mono's advance is
// 0.6 of its pixel size, so at 10 pixels a scale its text is exactly as wide as the core font's times
// the scale, and every line fits where it fitted at scale 1 (at "fixed"'s own 13, a 50-column help
// line ran a quarter past the panel's edge). The big font's labels are one or two characters. The
// number display alone is drawn at "fixed"'s own 13 pixels a scale, as tall as the core font times
// the scale: its longest texts, 35 characters of 7.8 pixels a scale, still end where the field ends
// and start right of the panel's edge.
//                                               family              bold   pixels a scale
const OutlineFace OUTLINE_FACES[] = {
    /* FONT_SMALL, "6x10" */                     {"DejaVu Sans Mono", false, 10},
    /* FONT_NORMAL, "fixed" */                   {"DejaVu Sans Mono", false, 10},
    /* FONT_BIG, "helvetica-bold-14" */          {"DejaVu Sans",      true,  14},
    /* FONT_DISPLAY, "fixed" */                  {"DejaVu Sans Mono", false, 13},
};
static_assert(std::size(OUTLINE_FACES) == FONT_COUNT, "one face per FontSel");

//                  name                                                      else
const char* const LARGE_CORE_FONTS[][2] = {
    /* FONT_SMALL */  {"-misc-fixed-medium-r-normal--24-*-*-*-c-120-iso8859-1", "12x24"},
    /* FONT_NORMAL */ {"-misc-fixed-medium-r-normal--24-*-*-*-c-120-iso8859-1", "12x24"},
    /* FONT_BIG */    {"-*-helvetica-bold-r-normal--24-*-*-*-p-*-iso8859-1",
                       "-*-helvetica-bold-r-normal--25-*-*-*-p-*-iso8859-1"},
    /* FONT_DISPLAY */ {"-misc-fixed-medium-r-normal--24-*-*-*-c-120-iso8859-1", "12x24"},
};
static_assert(std::size(LARGE_CORE_FONTS) == FONT_COUNT, "one pair of names per FontSel");

namespace {

// The panel, the register window, the paper tape and the digit menu: every window the program draws
// text in can be open at once.
constexpr int OUTLINE_WINDOW_COUNT = 4;
constexpr int GONE_PICTURE_COUNT = 8;    // pictures of windows gone lately, the latest last
constexpr int OUTLINE_REASON_SIZE = 160;

struct OutlineText {
    bool ready;                               // every font is open: text goes through Xft
    XftFont* fonts[FONT_COUNT];               // by FontSel
    Window windows[OUTLINE_WINDOW_COUNT];     // the windows drawn on so far, each with its
    XftDraw* draws[OUTLINE_WINDOW_COUNT];     // drawing target, made at its first text, and the
    XID pictures[OUTLINE_WINDOW_COUNT];       // Render picture the target draws through (None without)
    XID gone_pictures[GONE_PICTURE_COUNT];    // the pictures of targets freed since their window went
    int gone_count;
    bool colours_known;                       // the palette's colours have been read
    unsigned short rgb[PALETTE_SIZE][3];      // the colour of each palette slot's pixel, 16 bits a component
    char reason[OUTLINE_REASON_SIZE];         // why outline text could not be had
};

OutlineText outline;

// The library calls used, resolved by name from the two libraries.
struct OutlineCalls {
    decltype(&XftFontOpenName) font_open_name;
    decltype(&XftFontClose) font_close;
    decltype(&XftDrawCreate) draw_create;
    decltype(&XftDrawDestroy) draw_destroy;
    decltype(&XftDrawPicture) draw_picture;
    decltype(&XftDrawString8) draw_string8;
    decltype(&XftTextExtents8) text_extents8;
    decltype(&FcPatternGetString) pattern_get_string;
    decltype(&FcPatternGetInteger) pattern_get_integer;
};

OutlineCalls calls;

// fontconfig's calls for a configuration of the program's own; any of them missing (a fontconfig
// older than 2.12) leaves the system's configuration in use.
struct ConfigurationCalls {
    decltype(&FcConfigCreate) create;
    decltype(&FcConfigParseAndLoadFromMemory) parse_and_load_from_memory;
    decltype(&FcConfigSetCurrent) set_current;
    decltype(&FcConfigDestroy) destroy;
    decltype(&FcInitLoadConfigAndFonts) init_load_config_and_fonts;
};

ConfigurationCalls configuration_calls;

// Fixed sonames only: no path from the environment or a resource decides what code is loaded.
constexpr const char* XFT_LIBRARY = "libXft.so.2";
constexpr const char* FONTCONFIG_LIBRARY = "libfontconfig.so.1";

template <typename Call>
bool resolve(void* library, const char* name, const char* symbol, Call* call) {
    void* address = dlsym(library, symbol);
    if (address == nullptr) {
        std::snprintf(outline.reason, sizeof outline.reason, "%s has no %s", name, symbol);
        return false;
    }
    *call = reinterpret_cast<Call>(address);
    return true;
}

bool resolve_calls(void* xft, void* fc) {
    const char* x = XFT_LIBRARY;
    const char* f = FONTCONFIG_LIBRARY;
    return resolve(xft, x, "XftFontOpenName", &calls.font_open_name) &&
           resolve(xft, x, "XftFontClose", &calls.font_close) && resolve(xft, x, "XftDrawCreate", &calls.draw_create) &&
           resolve(xft, x, "XftDrawDestroy", &calls.draw_destroy) &&
           resolve(xft, x, "XftDrawPicture", &calls.draw_picture) &&
           resolve(xft, x, "XftDrawString8", &calls.draw_string8) &&
           resolve(xft, x, "XftTextExtents8", &calls.text_extents8) &&
           resolve(fc, f, "FcPatternGetString", &calls.pattern_get_string) &&
           resolve(fc, f, "FcPatternGetInteger", &calls.pattern_get_integer);
}

bool libraries_open() {
    static bool tried = false, opened = false;
    static char first_reason[OUTLINE_REASON_SIZE];
    if (tried) {
        if (!opened) copy_text(outline.reason, first_reason);
        return opened;
    }
    tried = true;
    // Kept open for the whole run, like every other resource of the program.
    void* xft = dlopen(XFT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    void* fontconfig = xft != nullptr ? dlopen(FONTCONFIG_LIBRARY, RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (xft == nullptr || fontconfig == nullptr)
        std::snprintf(outline.reason, sizeof outline.reason, "cannot load %s",
                      xft == nullptr ? XFT_LIBRARY : FONTCONFIG_LIBRARY);
    else
        opened = resolve_calls(xft, fontconfig);
    if (opened) {
        ConfigurationCalls& c = configuration_calls;
        c.create = reinterpret_cast<decltype(c.create)>(dlsym(fontconfig, "FcConfigCreate"));
        c.parse_and_load_from_memory =
            reinterpret_cast<decltype(c.parse_and_load_from_memory)>(dlsym(fontconfig, "FcConfigParseAndLoadFromMemory"));
        c.set_current = reinterpret_cast<decltype(c.set_current)>(dlsym(fontconfig, "FcConfigSetCurrent"));
        c.destroy = reinterpret_cast<decltype(c.destroy)>(dlsym(fontconfig, "FcConfigDestroy"));
        c.init_load_config_and_fonts =
            reinterpret_cast<decltype(c.init_load_config_and_fonts)>(dlsym(fontconfig, "FcInitLoadConfigAndFonts"));
    }
    copy_text(first_reason, outline.reason);
    return opened;
}

// The directories that hold the DejaVu faces, by the packages of the systems known: Debian's and
// Ubuntu's fonts-dejavu-core, Fedora's two dejavu packages, Arch's and openSUSE's directories (none
// above another: fontconfig scans a directory with all below it). Those that exist are all the
// program's own configuration names.
const char* const DEJAVU_DIRECTORIES[] = {
    "/usr/share/fonts/truetype/dejavu",
    "/usr/share/fonts/dejavu-sans-fonts",
    "/usr/share/fonts/dejavu-sans-mono-fonts",
    "/usr/share/fonts/dejavu",
    "/usr/share/fonts/TTF",
};
// fontconfig's cache of the system's fonts; the user's own is under XDG_CACHE_HOME, else ~/.cache.
constexpr const char* SYSTEM_FONT_CACHE = "/var/cache/fontconfig";
constexpr int CONFIGURATION_SIZE = 2048;

// A configuration text being written: what is appended beyond its size makes it unusable.
struct ConfigurationText {
    char text[CONFIGURATION_SIZE];
    int length;
    bool whole;
};

void append(ConfigurationText& c, const char* piece) {
    for (const char* p = piece; *p != '\0' && c.whole; p++) {
        if (c.length + 1 >= CONFIGURATION_SIZE) c.whole = false;
        else c.text[c.length++] = *p;
    }
    c.text[c.length] = '\0';
}

// A path inside an element, with XML's three special characters escaped.
void append_element(ConfigurationText& c, const char* element, const char* first, const char* rest) {
    char tag[32];
    std::snprintf(tag, sizeof tag, "<%s>", element);
    append(c, tag);
    for (const char* part : {first, rest})
        for (const char* p = part; *p != '\0'; p++) {
            char one[2] = {*p, '\0'};
            append(c, *p == '<' ? "&lt;" : *p == '>' ? "&gt;" : *p == '&' ? "&amp;" : one);
        }
    std::snprintf(tag, sizeof tag, "</%s>", element);
    append(c, tag);
}

bool is_directory(const char* path) {
    struct stat status {};
    return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

bool given(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && value[0] != '\0';
}

// Makes current a fontconfig configuration that names only the DejaVu directories and the caches, so
// that the system's XML configuration is never parsed (most of what fontconfig costs at start-up).
// Not when the user named a configuration (FONTCONFIG_FILE, FONTCONFIG_PATH): that one is honoured.
bool use_own_configuration() {
    const ConfigurationCalls& c = configuration_calls;
    if (c.create == nullptr || c.parse_and_load_from_memory == nullptr || c.set_current == nullptr ||
        c.destroy == nullptr || given("FONTCONFIG_FILE") || given("FONTCONFIG_PATH"))
        return false;
    static ConfigurationText xml;
    xml = ConfigurationText{{}, 0, true};
    append(xml, "<fontconfig>");
    bool any = false;
    for (const char* directory : DEJAVU_DIRECTORIES)
        if (is_directory(directory)) {
            append_element(xml, "dir", directory, "");
            any = true;
        }
    append_element(xml, "cachedir", SYSTEM_FONT_CACHE, "");
    if (given("XDG_CACHE_HOME"))
        append_element(xml, "cachedir", std::getenv("XDG_CACHE_HOME"), "/fontconfig");
    else if (given("HOME"))
        append_element(xml, "cachedir", std::getenv("HOME"), "/.cache/fontconfig");
    append(xml, "</fontconfig>");
    if (!any || !xml.whole) return false;
    FcConfig* config = c.create();
    if (config == nullptr) return false;
    bool made = c.parse_and_load_from_memory(config, reinterpret_cast<const FcChar8*>(xml.text), FcFalse) == FcTrue &&
                c.set_current(config) == FcTrue;
    c.destroy(config);  // the current configuration holds its own reference
    return made;
}

// Back to the system's configuration, as fontconfig makes it by itself.
void use_system_configuration() {
    const ConfigurationCalls& c = configuration_calls;
    if (c.init_load_config_and_fonts == nullptr || c.set_current == nullptr || c.destroy == nullptr) return;
    FcConfig* config = c.init_load_config_and_fonts();
    if (config == nullptr) return;
    c.set_current(config);
    c.destroy(config);
}

// Is the font fontconfig gave for a face that face? Another family, or a lighter weight for the
// bold face, means the face itself is missing.
bool is_face(XftFont* font, const OutlineFace& face) {
    FcChar8* family = nullptr;
    if (calls.pattern_get_string(font->pattern, FC_FAMILY, 0, &family) != FcResultMatch || family == nullptr ||
        std::strcmp(reinterpret_cast<const char*>(family), face.family) != 0)
        return false;
    int weight = 0;
    return !face.bold ||
           (calls.pattern_get_integer(font->pattern, FC_WEIGHT, 0, &weight) == FcResultMatch && weight >= FC_WEIGHT_BOLD);
}

// fontconfig reads its configuration file whatever it is: a FIFO would hold start-up for ever and
// /dev/zero would be read without end. The file it would take is found as it finds it (a name with
// a path as it is, one with "~" under HOME, else the first of FONTCONFIG_PATH's directories and then
// its own directory that has it), and it must be a regular file. Only stat and access: nothing is
// opened. False, with the reason, when it is not.
constexpr const char* FONTCONFIG_OWN_DIRECTORY = "/etc/fonts";
constexpr int CONFIG_PATH_SIZE = 1024;

bool config_file_is_regular() {
    const char* given = std::getenv("FONTCONFIG_FILE");
    const char* name = given != nullptr && given[0] != '\0' ? given : "fonts.conf";
    char found[CONFIG_PATH_SIZE] = "";
    if (name[0] == '/') {
        copy_text(found, name);
    } else if (name[0] == '~') {
        const char* home = std::getenv("HOME");
        if (home != nullptr) std::snprintf(found, sizeof found, "%s%s", home, name + 1);
    } else {
        const char* path = std::getenv("FONTCONFIG_PATH");
        const char* rest = path != nullptr ? path : "";
        for (;;) {
            const char* end = std::strchr(rest, ':');
            int length = end != nullptr ? static_cast<int>(end - rest) : static_cast<int>(std::strlen(rest));
            if (length > 0) {
                std::snprintf(found, sizeof found, "%.*s/%s", length, rest, name);
                if (access(found, R_OK) == 0) break;
            }
            found[0] = '\0';
            if (end == nullptr) break;
            rest = end + 1;
        }
        if (found[0] == '\0') std::snprintf(found, sizeof found, "%s/%s", FONTCONFIG_OWN_DIRECTORY, name);
    }
    struct stat status {};
    // A file that is not there is fontconfig's to report, as before.
    if (found[0] == '\0' || access(found, R_OK) != 0 || stat(found, &status) != 0 || S_ISREG(status.st_mode))
        return true;
    std::snprintf(outline.reason, sizeof outline.reason, "the font configuration %.100s is not a regular file",
                  found);
    return false;
}

Display* outline_display;  // the connection the fonts were opened on

bool valid_font(int font) { return outline.ready && font >= 0 && font < FONT_COUNT; }

const FcChar8* bytes(const char* text) { return reinterpret_cast<const FcChar8*>(text); }

// The drawing target of a window, made at its first text; null when the table is full.
XftDraw* draw_of(Window window) {
    for (int w = 0; w < OUTLINE_WINDOW_COUNT; w++) {
        if (outline.windows[w] == window && outline.draws[w] != nullptr) return outline.draws[w];
        if (outline.draws[w] != nullptr) continue;
        int screen = DefaultScreen(outline_display);
        outline.draws[w] = calls.draw_create(outline_display, window, DefaultVisual(outline_display, screen),
                                             DefaultColormap(outline_display, screen));
        outline.windows[w] = window;
        // The picture is made now rather than at the first glyphs, so that its id is known before
        // any error about it can come.
        outline.pictures[w] = outline.draws[w] != nullptr ? calls.draw_picture(outline.draws[w]) : None;
        return outline.draws[w];
    }
    return nullptr;
}

// Xft blends anti-aliased edges from the colour, not the pixel: the colours the palette's pixels show
// are read once, in one request, the first time text is drawn.
void learn_colours() {
    XColor colours[PALETTE_SIZE];
    for (int slot = 0; slot < PALETTE_SIZE; slot++) colours[slot].pixel = slot_pixel(slot);
    int screen = DefaultScreen(outline_display);
    XQueryColors(outline_display, DefaultColormap(outline_display, screen), colours, PALETTE_SIZE);
    for (int slot = 0; slot < PALETTE_SIZE; slot++) {
        outline.rgb[slot][0] = colours[slot].red;
        outline.rgb[slot][1] = colours[slot].green;
        outline.rgb[slot][2] = colours[slot].blue;
    }
    outline.colours_known = true;
}

}  // namespace

namespace {

// The faces, all of them or none. `slight_hinting` asks for fontconfig's own default hint style,
// which the system's configuration would have given, when the user's Xft.hintstyle says nothing.
bool open_faces(Display* dpy, int screen, int scale, bool monochrome, bool slight_hinting) {
    for (int f = 0; f < FONT_COUNT; f++) {
        const OutlineFace& face = OUTLINE_FACES[f];
        // A fontconfig name of fixed words and numbers only.
        char name[128];
        std::snprintf(name, sizeof name, "%s:pixelsize=%d%s%s%s", face.family, face.core_pixel_size * scale,
                      face.bold ? ":bold" : "", monochrome ? ":antialias=false" : "",
                      slight_hinting ? ":hintstyle=1" : "");
        outline.fonts[f] = calls.font_open_name(dpy, screen, name);
        if (outline.fonts[f] == nullptr || !is_face(outline.fonts[f], face)) {
            std::snprintf(outline.reason, sizeof outline.reason, "no font %s%s", face.family,
                          face.bold ? " Bold" : "");
            for (int g = 0; g <= f; g++)
                if (outline.fonts[g] != nullptr) calls.font_close(dpy, outline.fonts[g]);
            for (XftFont*& opened : outline.fonts) opened = nullptr;
            return false;
        }
    }
    return true;
}

enum Configuration { CONFIGURATION_UNSET, CONFIGURATION_OWN, CONFIGURATION_SYSTEM };
Configuration configuration = CONFIGURATION_UNSET;  // which one is current, decided once

}  // namespace

bool open_outline_fonts(Display* dpy, int screen, int scale, bool monochrome) {
    close_outline_fonts();
    outline.reason[0] = '\0';
    if (!config_file_is_regular() || !libraries_open()) return false;
    outline_display = dpy;
    if (configuration == CONFIGURATION_UNSET)
        configuration = use_own_configuration() ? CONFIGURATION_OWN : CONFIGURATION_SYSTEM;
    // The program's own configuration has none of the system's rules, among them the default hint
    // style, slight; Xft's own default would be full.
    const bool slight = XGetDefault(dpy, "Xft", "hintstyle") == nullptr;
    bool opened = open_faces(dpy, screen, scale, monochrome, configuration == CONFIGURATION_OWN && slight);
    if (!opened && configuration == CONFIGURATION_OWN) {
        // The faces are elsewhere: the system's configuration knows where.
        configuration = CONFIGURATION_SYSTEM;
        use_system_configuration();
        outline.reason[0] = '\0';
        opened = open_faces(dpy, screen, scale, monochrome, false);
    }
    outline.ready = opened;
    return opened;
}

const char* outline_failure() { return outline.reason; }

void draw_outline_text(Window window, int x, int y, int font, int slot, const char* text, int length) {
    if (!valid_font(font) || length <= 0) return;
    XftDraw* draw = draw_of(window);
    if (draw == nullptr) return;
    if (!outline.colours_known) learn_colours();
    // The palette's own pixel, with its colour: nothing is allocated.
    XftColor colour{};
    colour.pixel = slot_pixel(slot);
    if (slot >= 0 && slot < PALETTE_SIZE) {
        colour.color.red = outline.rgb[slot][0];
        colour.color.green = outline.rgb[slot][1];
        colour.color.blue = outline.rgb[slot][2];
    }
    colour.color.alpha = 0xffff;
    calls.draw_string8(draw, &colour, outline.fonts[font], x, y, bytes(text), length);
}

void erase_outline_text(Window window, int x, int y, int font, int background, const char* text, int length) {
    if (!valid_font(font) || length <= 0) return;
    XGlyphInfo extents{};
    calls.text_extents8(outline_display, outline.fonts[font], bytes(text), length, &extents);
    fill_rect(window, x - extents.x - 1, y - extents.y - 1, extents.width + 2, extents.height + 2, background);
}

int outline_text_width(int font, const char* text, int length) {
    if (!valid_font(font) || length <= 0) return 0;
    XGlyphInfo extents{};
    calls.text_extents8(outline_display, outline.fonts[font], bytes(text), length, &extents);
    return extents.xOff;
}

FontExtents outline_font_extents(int font) {
    if (!valid_font(font)) return {0, 0};
    return {outline.fonts[font]->ascent, outline.fonts[font]->descent};
}

void forget_outline_window(Window window) {
    for (int w = 0; w < OUTLINE_WINDOW_COUNT; w++) {
        if (outline.draws[w] == nullptr || outline.windows[w] != window) continue;
        // The server freed the picture with its window: freeing it again earns an error, which
        // outline_picture() lets the error handler pass over.
        if (outline.pictures[w] != None)
            outline.gone_pictures[outline.gone_count++ % GONE_PICTURE_COUNT] = outline.pictures[w];
        calls.draw_destroy(outline.draws[w]);
        outline.draws[w] = nullptr;
        outline.windows[w] = None;
        outline.pictures[w] = None;
    }
}

bool outline_picture(unsigned long id) {
    if (id == None) return false;
    for (XID picture : outline.pictures)
        if (picture == id) return true;
    for (XID picture : outline.gone_pictures)
        if (picture == id) return true;
    return false;
}

void close_outline_fonts() {
    for (int w = 0; w < OUTLINE_WINDOW_COUNT; w++) {
        if (outline.draws[w] != nullptr) calls.draw_destroy(outline.draws[w]);
        outline.draws[w] = nullptr;
        outline.windows[w] = None;
        outline.pictures[w] = None;
    }
    for (XftFont*& font : outline.fonts) {
        if (font != nullptr) calls.font_close(outline_display, font);
        font = nullptr;
    }
    outline.ready = false;
    outline.colours_known = false;
}
