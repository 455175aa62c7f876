#include "convert/output_naming.hpp"

#include <string.h>
#include <strings.h>

namespace {

struct format_name {
    const char* name;
    out_kind kind;
};
// The formats that rleconv writes, as --to names them and as the extensions of OUT.
constexpr format_name formats[] = {
    {"png", out_kind::png}, {"pbm", out_kind::pbm},       {"pgm", out_kind::pgm},
    {"ppm", out_kind::ppm}, {"stream", out_kind::stream},
};
// Extensions of images that rleconv does not write: a name with one of them is refused rather
// than given a picture stream that no image viewer opens.
constexpr const char* other_image_extensions[] = {
    "jpg",  "jpeg", "jpe", "jfif", "gif", "bmp", "dib", "tif", "tiff", "webp",
    "ico",  "cur",  "tga", "pcx",  "xbm", "xpm", "xwd", "svg", "psd",  "heic",
    "heif", "avif", "jxl", "jp2",  "j2k", "pnm", "pam", "qoi", "exr",
};

}  // namespace

bool is_standard_stream(const char* name) { return strcmp(name, "-") == 0; }

std::string extension_of(const char* name) {
    const char* base = strrchr(name, '/');
    base = base ? base + 1 : name;
    const char* dot = strrchr(base, '.');
    return dot && dot != base ? std::string(dot + 1) : std::string();
}

bool choose_output_format(const char* to, const char* out, out_kind& kind, std::string& problem) {
    if (to) {
        for (const format_name& f : formats)
            if (strcmp(to, f.name) == 0) {
                kind = f.kind;
                return true;
            }
        problem = std::string("--to takes png, pbm, pgm, ppm or stream, not ") + to;
        return false;
    }
    const std::string extension = extension_of(out);
    kind = out_kind::stream;
    for (const format_name& f : formats)
        if (f.kind != out_kind::stream && strcasecmp(extension.c_str(), f.name) == 0) kind = f.kind;
    for (const char* other : other_image_extensions)
        if (strcasecmp(extension.c_str(), other) == 0) {
            problem =
                std::string(out) + ": rleconv cannot write ." + extension +
                " images; it writes .png, .pbm, .pgm and .ppm images, and a picture stream under any other "
                "name (--to png|pbm|pgm|ppm|stream chooses whatever the name)";
            return false;
        }
    return true;
}

