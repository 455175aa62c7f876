// rlegrab as a whole program: a script as COMSPEC draws on the shared model screen with
// cga_draw and asks for captures; the test reads the messages, the status and the file.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "bios/video.hpp"
#include "capture/capture.hpp"
#include "format/picture_stream.hpp"
#include "tests/host/files.hpp"
#include "tests/host/screen.hpp"

namespace {

const std::string draw = CGA_DRAW_PROGRAM;
const std::string blank_row = hex_bytes("7E 20 7E 20 64 20");
// One set pixel at picture row 0, column 0 (screen row 5, column 32).
const std::string corner_body = hex_bytes("20 21 7E 20 7E 20 63 20") + repeated(blank_row, 191);

std::string stream(const std::string& body) { return opening_sequence + body + closing_sequence; }

struct outcome {
    std::string output;
    int status;
};

// Runs rlegrab in dir with the arguments, COMSPEC (none when empty) and standard input.
outcome run_rlegrab(const temp_dir& dir, const std::vector<std::string>& arguments,
                    const std::string& comspec, const std::string& input = "") {
    write_file(dir / "input", input);
    std::string command = "cd " + quoted(dir.path()) +
                          " && env -u COMSPEC -u comspec CGA_SCREEN=" + quoted(dir / "screen") +
                          " RECORD=" + quoted(dir / "record");
    if (!comspec.empty()) command += " COMSPEC=" + quoted(comspec);
    command += " " + quoted(RLEGRAB_PROGRAM);
    for (const std::string& argument : arguments) command += " " + quoted(argument);
    command += " <input >output";
    int status = system(command.c_str());
    return {read_file(dir / "output"), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// The nested shell: records its arguments and whether the output file exists and is intact
// while it runs, then does what the case asks.
std::string shell_script(const std::string& actions) {
    return "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$RECORD\"\n"
           "if [ -e pic.rle ]; then if cmp -s pic.rle original; then echo intact; else echo changed; fi;"
           " else echo absent; fi >> \"$RECORD\"\n" +
           actions + "\n";
}

// The body that the capture routine makes of a checkerboard screen, which is too detailed for
// the buffer, and the rows that it keeps.
std::string checkerboard_body(int* rows_kept) {
    cga_use_process_memory();
    set_video_mode(4);
    for (int row = 0; row < 200; ++row)
        for (int column = row & 1; column < 320; column += 2) plot_pixel(int16_t(row), int16_t(column), 3);
    column_scale = 1, x_offset = 32, y_offset = 5, pair_rule = 0;
    capture_picture();
    *rows_kept = capture_rows_kept;
    return std::string(capture_buffer, capture_cursor);
}

}  // namespace

TEST(Rlegrab, WritesTheLastCaptureOfTheNestedShell) {
    int rows_kept = 0;
    const std::string detailed = checkerboard_body(&rows_kept);
    ASSERT_LT(rows_kept, 192);
    const std::string cut_line =
        "Picture too detailed, only the top " + std::to_string(rows_kept) + " of 192 rows kept!\n";
    const std::string written = "Writing file now....end rle generation\n";
    const std::string request = " request $PPID";

    struct {
        const char* name;
        std::vector<std::string> arguments;
        std::string actions;                  // what the nested shell does
        std::optional<std::string> original;  // pic.rle before the program starts
        std::string output;
        std::string file;
        std::string record;  // the shell's arguments, then whether pic.rle was there and intact
    } cases[] = {
        {"no capture", {"pic.rle"}, "", {}, written, stream(""), "/C\ncommand\nabsent\n"},
        {"one capture",
         {"pic.rle"},
         draw + " mode 4 pixel 5 32 3" + request,
         {},
         written,
         stream(corner_body),
         "/C\ncommand\nabsent\n"},
        {"a blank screen",
         {"pic.rle"},
         draw + " mode 6" + request,
         {},
         written,
         stream(repeated(blank_row, 192)),
         "/C\ncommand\nabsent\n"},
        {"the window moved by the options",
         {"-x", "0", "-y", "0", "pic.rle"},
         draw + " mode 4 pixel 0 0 1" + request,
         {},
         written,
         stream(corner_body),
         "/C\ncommand\nabsent\n"},
        {"two captures: the second alone, shorter and not cut",
         {"pic.rle"},
         draw + " mode 4 checkerboard" + request + " mode 4 pixel 5 32 2" + request,
         {},
         written,
         stream(corner_body),
         "/C\ncommand\nabsent\n"},
        {"a cut capture",
         {"pic.rle"},
         draw + " mode 4 checkerboard" + request,
         {},
         cut_line + written,
         stream(detailed),
         "/C\ncommand\nabsent\n"},
        {"an existing file, kept until the shell ends, then written anew",
         {"pic.rle"},
         "",
         std::string(5000, 'x'),
         written,
         stream(""),
         "/C\ncommand\nintact\n"},
        {"a name that turns bad in the shell",
         {"pic.rle"},
         draw + " mode 4" + request + "\nmkdir pic.rle",
         {},
         "Writing file now....Bad file name!\n",
         "<no file>",
         "/C\ncommand\nabsent\n"},
    };
    for (auto& c : cases) {
        temp_dir dir;
        if (c.original) {
            write_file(dir / "pic.rle", *c.original);
            write_file(dir / "original", *c.original);
        }
        write_script(dir / "shell", shell_script(c.actions));
        outcome result = run_rlegrab(dir, c.arguments, dir / "shell");
        bool written_whole = c.output.find("end rle generation") != std::string::npos;
        EXPECT_EQ(result.output, c.output) << c.name;
        EXPECT_EQ(result.status, written_whole ? 0 : 1) << c.name;
        EXPECT_EQ(read_file(dir / "pic.rle"), c.file) << c.name;
        EXPECT_EQ(read_file(dir / "record"), c.record) << c.name;
    }
}

TEST(Rlegrab, BadNamesAreRefusedBeforeTheShell) {
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {}, {"-x"}, {"no-such-folder/pic.rle"}, {"."}, {"-x", "3", "-y", "4", ""}}) {
        temp_dir dir;
        write_script(dir / "shell", shell_script(""));
        outcome result = run_rlegrab(dir, arguments, dir / "shell");
        std::string line;
        for (auto& a : arguments) line += " '" + a + "'";
        EXPECT_EQ(result.output, "Bad file name!\n") << line;
        EXPECT_EQ(result.status, 1) << line;
        EXPECT_FALSE(exists(dir / "record")) << "the shell ran for" << line;
    }
}

TEST(Rlegrab, WithoutComspecWritesAnEmptyPicture) {
    temp_dir dir;
    outcome result = run_rlegrab(dir, {"pic.rle"}, "");
    EXPECT_EQ(result.output, "Writing file now....end rle generation\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(dir / "pic.rle"), stream(""));
}

TEST(Rlegrab, APosixShellAsComspecIsAnInteractiveNestedShell) {
    temp_dir dir;
    outcome result = run_rlegrab(dir, {"pic.rle"}, "/bin/sh",
                                 draw + " mode 4 pixel 5 32 3 request $PPID\necho in the shell\nexit\n");
    EXPECT_EQ(result.output, "in the shell\nWriting file now....end rle generation\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(dir / "pic.rle"), stream(corner_body));
}

TEST(Rlegrab, WriteErrorsAreReported) {
    if (!exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    // An empty body fails only when the stream is closed; the long one fails while written.
    for (const std::string& actions : {std::string(), draw + " mode 4 checkerboard request $PPID"}) {
        temp_dir dir;
        write_script(dir / "shell", shell_script(actions));
        outcome result = run_rlegrab(dir, {"/dev/full"}, dir / "shell");
        std::string output = result.output.substr(result.output.find("Writing"));
        EXPECT_EQ(output, "Writing file now....Error writing file!\n") << actions;
        EXPECT_EQ(result.status, 1) << actions;
    }
}

TEST(Rlegrab, AnExistingFileThatCannotBeUpdatedIsNeverCutByTheCheck) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    temp_dir dir;
    write_file(dir / "pic.rle", "keep me");
    chmod((dir / "pic.rle").c_str(), 0200);  // write-only: no update, but a plain create would cut it
    write_script(dir / "shell", shell_script(""));
    outcome result = run_rlegrab(dir, {"pic.rle"}, dir / "shell");
    EXPECT_EQ(result.output, "Bad file name!\n");
    EXPECT_EQ(result.status, 1);
    chmod((dir / "pic.rle").c_str(), 0600);
    EXPECT_EQ(read_file(dir / "pic.rle"), "keep me");
}
