/*
 * Turns rleconv's arguments into an options record and words whatever is wrong with them. The work
 * has two steps, because some rules depend on what IN holds. parse_command_line goes through argv
 * once, checks each option by itself and then has choose_output_format settle OUT's format;
 * options_fit_in, called with the filled record once IN's kind is known, refuses combinations that
 * do not suit the conversion. Both stop at the first mistake and leave its message in `problem`.
 */
#include "convert/options.hpp"

#include <string.h>

#include <string>

extern const char usage[] =
    "usage: rleconv [options] IN OUT\n"
    "\n"
    "Converts a picture stream to an image, or an image to a picture stream. Which way is\n"
    "told by IN's contents and OUT's name: OUT ending in .png, .pbm, .pgm or .ppm is an\n"
    "image, any other OUT a picture stream; rleconv writes no other kind of image. IN - reads\n"
    "standard input, OUT - writes standard output. OUT is replaced only once the new file is\n"
    "complete (a device or FIFO is written in place, and a symbolic link stays, its file\n"
    "replaced); IN is never changed.\n"
    "  --to FORMAT      OUT is png, pbm, pgm, ppm or stream, whatever its name says\n"
    "\n"
    "Picture stream to image: the 256 x 192 picture. PNG, PGM and PPM show the foreground\n"
    "white on black, as rleshow does; PBM holds the foreground as 1 (ink).\n"
    "  --frame          the whole 320 x 200 screen that rleshow draws on, not just the picture\n"
    "  --square         a PNG says nothing of the pixel's shape; without it, it says that its\n"
    "                   pixels are 5 wide to 6 high, as a 4:3 screen shows mode 5's\n"
    "\n"
    "Image to picture stream: PNG of any kind, PBM, PGM or PPM (P1 to P6). The image is fitted\n"
    "into the picture as it is seen, whose pixels are 5 wide to 6 high: enlarged or reduced\n"
    "until it fills the picture's width or height, keeping its shape, and centred, the rest\n"
    "background. Its pixels are square, or the shape that a PNG's pHYs chunk gives them; an\n"
    "image of 256 x 192 is the picture, pixel for pixel, and a screenshot (the raster of a\n"
    "graphics mode, or one enlarged in uniform blocks) shows at 4:3, as its screen did. A\n"
    "whole scale copies pixels; a fractional one is smooth. Light pixels are foreground, and\n"
    "in PBM the 1s; transparent pixels are background.\n"
    "  --square         the image's pixels are the screen's, 5 wide to 6 high\n"
    "  --invert         dark pixels (in PBM the 0s) are foreground instead\n"
    "  --threshold P    a pixel is foreground from P percent of the way towards it (0 to 100,\n"
    "                   50 if not given)\n"
    "  --dither[=KIND]  dithering instead of a threshold, for photographs: floyd-steinberg\n"
    "                   (the default), atkinson (starker, the darkest and lightest shades\n"
    "                   lost) or ordered (an 8 x 8 Bayer matrix, a fixed cross-hatch)\n"
    "  -h, -hw, -hb, -x N, -y N\n"
    "                   take an image larger than 256 x 192 as a screen, unscaled, and sample\n"
    "                   it as rlegrab would: a pixel is set when it is not black (--threshold\n"
    "                   and --dither go by lightness instead); -h every second column, -hw a\n"
    "                   pixel where both it and its right neighbour are set, -hb where either\n"
    "                   is, -x and -y the screen column and row the window starts at (32 and 5\n"
    "                   if not given; columns before the -h scaling). A screen is at most\n"
    "                   640 x 480; a screenshot enlarged by whole factors, each screen pixel a\n"
    "                   block of one colour (640 x 400 of 640 x 200, as DOSBox saves mode 6,\n"
    "                   or 1600 x 1200 of 320 x 200), is taken at the screen's size.\n"
    "\n"
    "Picture stream to picture stream: the stream as rlegrab writes it, of the same picture.\n"
    "\n"
    "Errors are one line on standard error and exit status 1.\n";

namespace {

// A whole number from `lowest` to `highest`, with an optional sign and nothing else.
bool parse_number(const char* text, long lowest, long highest, long* value) {
    const char* p = text;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    // Empty text and a lone sign are refused here; the loop would let them through as 0.
    if (!*p) return false;
    long number = 0;
    for (; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        number = number * 10 + (*p - '0');
        // Checked after every digit, so number is at most 1000000 before it is multiplied and
        // cannot overflow even a 32-bit long.
        if (number > 1000000) return false;
    }
    *value = negative ? -number : number;
    // *value is written even when out of range: "101" against 0 to 100 stores 101 and returns
    // false, so a caller goes by the result first.
    return *value >= lowest && *value <= highest;
}

// The ditherings by the names that --dither= gives them.
bool find_dithering(const std::string& name, dithering* kind) {
    static const struct {
        const char* name;
        dithering kind;
    } names[] = {
        {"floyd-steinberg", dithering::floyd_steinberg},
        {"atkinson", dithering::atkinson},
        {"ordered", dithering::ordered},
    };
    for (const auto& n : names)
        if (name == n.name) {
            *kind = n.kind;
            return true;
        }
    return false;
}

}  // namespace

// `o` must come in with its defaults, since a repeated option is recognised by the field that the
// first one changed. *help is only ever set to true, so the caller clears it beforehand. After
// --help the result is true although in and out may still be null, so *help has to be looked at
// before they are used.
bool parse_command_line(int argc, char** argv, options& o, std::string& problem, bool* help) {
    int positional = 0;
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A lone "-" is a name, the standard stream, and after "--" so is anything, which lets a
        // file name start with a dash.
        if (options_end || arg.empty() || arg[0] != '-' || arg == "-") {
            // The pointers kept are argv's own, since arg is gone at the end of each turn. A third
            // name is counted but not stored; the count is judged after the loop, so mistakes in
            // options are reported first.
            if (positional == 0)
                o.in = argv[i];
            else if (positional == 1)
                o.out = argv[i];
            ++positional;
            continue;
        }
        auto once = [&](bool given) {
            if (given) problem = arg + " is given twice";
            return !given;
        };
        // Only asks whether another argument follows, whatever it looks like, so that -x -8 reads
        // -8 as the value.
        auto needs_value = [&]() {
            if (i + 1 < argc) return true;
            problem = arg + " needs a value";
            return false;
        };
        auto value = [&](long lowest, long highest, long* number) {
            if (!needs_value()) return false;
            if (!parse_number(argv[i + 1], lowest, highest, number)) {
                problem = arg + " takes a whole number from " + std::to_string(lowest) + " to " +
                          std::to_string(highest) + ", not " + argv[i + 1];
                return false;
            }
            // Steps onto the value, and the loop's own ++i then goes past it; otherwise the value
            // would be read again as a name or an option.
            ++i;
            return true;
        };
        long number = 0;
        // Only the long form asks for help, since -h is a column option. Mistakes in earlier
        // arguments have already ended the parse.
        if (arg == "--help") {
            *help = true;
            return true;
        } else if (arg == "--") {
            options_end = true;
        } else if (arg == "--frame") {
            if (!once(o.frame)) return false;
            o.frame = true;
        } else if (arg == "--invert") {
            if (!once(o.invert)) return false;
            o.invert = true;
        } else if (arg == "--dither" || arg.rfind("--dither=", 0) == 0) {
            // --dither and --dither=ordered share one flag, so giving both is a repetition. Plain
            // --dither leaves dither_kind at its default.
            if (!once(o.dither)) return false;
            o.dither = true;
            if (arg != "--dither" && !find_dithering(arg.substr(strlen("--dither=")), &o.dither_kind)) {
                problem = "--dither= takes floyd-steinberg, atkinson or ordered, not " +
                          arg.substr(strlen("--dither="));
                return false;
            }
        } else if (arg == "--square") {
            if (!once(o.square)) return false;
            o.square = true;
        } else if (arg == "--threshold") {
            // The default -1 lies outside 0 to 100, so any value from 0 up means that the option
            // was given, --threshold 0 included.
            if (!once(o.threshold >= 0) || !value(0, 100, &number)) return false;
            o.threshold = int(number);
        } else if (arg == "--to") {
            if (!once(o.to != nullptr) || !needs_value()) return false;
            o.to = argv[++i];
        } else if (const column_option* column = find_column_option(argv[i])) {
            if (o.scaling) {
                problem =
                    std::string("choose one of -h, -hw and -hb, not ") + o.scaling->name + " and " + arg;
                return false;
            }
            o.scaling = column;
        } else if (arg == "-x" || arg == "-y") {
            // 0 is a valid coordinate as well as the default, so a separate flag records that one
            // was given. The range is that of int16_t, so the cast below loses nothing.
            bool& given = arg == "-x" ? o.x_given : o.y_given;
            if (!once(given) || !value(-32768, 32767, &number)) return false;
            given = true;
            (arg == "-x" ? o.x : o.y) = int16_t(number);
        } else {
            problem = "unknown option " + arg + "; rleconv --help lists the options";
            return false;
        }
    }
    if (positional != 2) {
        problem = positional < 2 ? "expected IN and OUT; rleconv --help explains"
                                 : "expected only IN and OUT; rleconv --help explains";
        return false;
    }
    // Has to wait for the whole command line: --to may stand after OUT, and it overrides the
    // extension.
    return choose_output_format(o.to, o.out, o.out_format, problem);
}

bool options_fit_in(const options& o, bool in_is_stream, std::string& problem) {
    const bool image_to_stream = !in_is_stream, out_is_image = o.out_format != out_kind::stream;
    if (image_to_stream && out_is_image) {
        problem = "IN and OUT are both images (OUT by its name or --to); one of them must be a picture stream";
        return false;
    }
    // Each option with the conversions that it is for, and the words that say so.
    const struct {
        // A row is a mistake when its option is given but does not fit this conversion. --square
        // on a stream going to PNG fits; on one going to PGM it does not.
        bool given, fits;
        const char* words;
    } uses[] = {
        {o.invert || o.dither || o.threshold >= 0 || o.sampling(), image_to_stream,
         "--invert, --threshold, --dither and the sampling options are for turning an image into a picture "
         "stream"},
        {o.frame, in_is_stream && out_is_image, "--frame is for turning a picture stream into an image"},
        {o.square, image_to_stream || o.out_format == out_kind::png,
         "--square is for reading an image or writing a PNG image; PBM, PGM, PPM and picture streams say "
         "nothing of the pixel's shape"},
        {o.dither && o.threshold >= 0, false, "--dither and --threshold exclude each other"},
    };
    // The first offending row wins. The last row never fits, so being given is enough; it matters
    // for an image IN, because with a stream IN the first row already refuses --dither.
    for (const auto& use : uses)
        if (use.given && !use.fits) {
            problem = use.words;
            return false;
        }
    return true;
}
