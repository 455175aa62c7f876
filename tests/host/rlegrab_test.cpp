// rlegrab as a whole program: a script as COMSPEC draws on the shared model screen with
// cga_draw and asks for captures; the test reads the messages, the status and the file.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bios/video.hpp"
#include "capture/capture.hpp"
#include "capture/command_line.hpp"
#include "format/picture_stream.hpp"
#include "tests/host/files.hpp"
#include "tests/host/screen.hpp"
#include "tests/host/stream_bytes.hpp"

namespace {

const std::string draw = CGA_DRAW_PROGRAM;
const std::string blank_row = hex_bytes("7E 20 7E 20 64 20");
// One set pixel at picture row 0, column 0 (screen row 5, column 32).
const std::string corner_body = hex_bytes("20 21 7E 20 7E 20 63 20") + repeated(blank_row, 191);

// What the nested shell adds to a cga_draw command to ask rlegrab for a capture.
const std::string request_to_parent = " request $PPID";

struct outcome {
    std::string output;
    int status;
};

// Runs rlegrab in dir with the arguments, COMSPEC (none when empty) and standard input, outside
// any rlegrab's nested shell (the tests may run inside one), and with a screen file in
// CGA_SCREEN unless the variables given name CGA_SCREEN themselves ("" for none). HOME names a
// folder that is not there, so that a picture that finds no place is not put in the user's home
// (tests/host/hard_use_test.cpp tries that). The variables are words for env: "-u NAME" first,
// then NAME=VALUE. Before is shell commands run ahead, such as a ulimit.
outcome run_rlegrab(const temp_dir& dir, const std::vector<std::string>& arguments,
                    const std::string& comspec, const std::string& input = "",
                    const std::string& variables = "", const std::string& before = "") {
    write_file(dir / "input", input);
    std::string command = "cd " + quoted(dir.path()) + " && " + before +
                          " env -u COMSPEC -u comspec -u RLEGRAB_PID " + variables + " HOME=" + quoted(dir / "home");
    if (variables.find("CGA_SCREEN=") == std::string::npos)
        command += " CGA_SCREEN=" + quoted(dir / "screen");
    command += " RECORD=" + quoted(dir / "record");
    if (!comspec.empty()) command += " COMSPEC=" + quoted(comspec);
    command += " " + quoted(RLEGRAB_PROGRAM);
    for (const std::string& argument : arguments) command += " " + quoted(argument);
    command += " <input >output 2>errors";
    int status = system(command.c_str());
    return {read_file(dir / "output"), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// The names in dir, other than those the test itself puts there.
std::vector<std::string> left_in(const temp_dir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        std::string name = entry.path().filename();
        if (name != "input" && name != "output" && name != "errors" && name != "record" && name != "shell" &&
            name != "original" && name != "screen")
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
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
    adapter_use_process_memory();
    set_video_mode(4);
    for (int row = 0; row < 200; ++row)
        for (int column = row & 1; column < 320; column += 2) plot_pixel(int16_t(row), int16_t(column), 3);
    static char text[capture_buffer_size];
    encoded_text encoded = encode_screen(default_sampling, text, text + sizeof text);
    *rows_kept = encoded.rows_kept;
    return std::string(text, encoded.end);
}

// The body that the capture routine makes of a screen in mode 4 with a checkerboard in its first
// rows: 60 rows come to nearly half the buffer.
std::string busy_body(int rows) {
    adapter_use_process_memory();
    set_video_mode(4);
    for (int row = 0; row < rows; ++row)
        for (int column = row & 1; column < 320; column += 2) plot_pixel(int16_t(row), int16_t(column), 3);
    static char text[capture_buffer_size];
    encoded_text encoded = encode_screen(default_sampling, text, text + sizeof text);
    EXPECT_FALSE(encoded.cut);
    return std::string(text, encoded.end);
}

}  // namespace

TEST(Rlegrab, WritesTheLastCaptureOfTheNestedShell) {
    int rows_kept = 0;
    const std::string detailed = checkerboard_body(&rows_kept);
    ASSERT_LT(rows_kept, 192);
    const std::string cut_line =
        "Picture too detailed, only the top " + std::to_string(rows_kept) + " of 192 rows kept!\n";
    const std::string written = "Writing file now....end rle generation\n";
    const std::string nothing_taken = "No capture was taken; an empty picture was written to pic.rle.\n";
    const std::string request = request_to_parent;

    struct {
        const char* name;
        std::vector<std::string> arguments;
        std::string actions;                  // what the nested shell does
        std::optional<std::string> original;  // pic.rle before the program starts
        std::string output;
        std::string file;
        std::string record;  // the shell's arguments, then whether pic.rle was there and intact
    } cases[] = {
        {"no capture",
         {"pic.rle"},
         "",
         {},
         nothing_taken,
         stream_of(""),
         "absent\n"},
        {"one capture",
         {"pic.rle"},
         draw + " mode 4 pixel 5 32 3" + request,
         {},
         written,
         stream_of(corner_body),
         "absent\n"},
        {"a blank screen",
         {"pic.rle"},
         draw + " mode 6" + request,
         {},
         written,
         stream_of(repeated(blank_row, 192)),
         "absent\n"},
        {"the window moved by the options",
         {"-x", "0", "-y", "0", "pic.rle"},
         draw + " mode 4 pixel 0 0 1" + request,
         {},
         written,
         stream_of(corner_body),
         "absent\n"},
        {"two captures: the second alone, shorter and not cut",
         {"pic.rle"},
         draw + " mode 4 checkerboard" + request + " mode 4 pixel 5 32 2" + request,
         {},
         written,
         stream_of(corner_body),
         "absent\n"},
        {"a press in a text mode keeps the capture before it",
         {"pic.rle"},
         draw + " mode 4 pixel 5 32 3" + request + " mode 3" + request,
         {},
         written,
         stream_of(corner_body),
         "absent\n"},
        {"a press in a text mode before any capture: no picture",
         {"pic.rle"},
         draw + " mode 2" + request,
         {},
         nothing_taken,
         stream_of(""),
         "absent\n"},
        {"a 480-row screen, the window on its lower rows",
         {"-y", "300", "pic.rle"},
         draw + " mode 18 pixel 300 32 15" + request,
         {},
         written,
         stream_of(corner_body),
         "absent\n"},
        {"a cut capture",
         {"pic.rle"},
         draw + " mode 4 checkerboard" + request,
         {},
         cut_line + written,
         stream_of(detailed),
         "absent\n"},
        {"an existing file, kept until the shell ends, then written anew",
         {"pic.rle"},
         draw + " mode 4 pixel 5 32 3" + request,
         std::string(5000, 'x'),
         written,
         stream_of(corner_body),
         "intact\n"},
        // Refused at once, nothing written; the first goes on. (Its shell, should it start one,
        // ends at once.)
        {"a second rlegrab in the nested shell",
         {"pic.rle"},
         draw + " mode 4 pixel 5 32 3" + request + "\nCOMSPEC=/bin/true " + RLEGRAB_PROGRAM +
             " inner.rle; echo inner $? >> \"$RECORD\"; ls inner.rle >> \"$RECORD\" 2>/dev/null",
         {},
         "rlegrab is already running in this shell!\n" + written,
         stream_of(corner_body),
         "absent\ninner 1\n"},
        {"a name that turns bad in the shell",
         {"pic.rle"},
         draw + " mode 4" + request + "\nmkdir pic.rle",
         {},
         "Writing file now....Bad file name!\n",
         "<no file>",
         "absent\n"},
    };
    for (auto& c : cases) {
        temp_dir dir;
        if (c.original) {
            write_file(dir / "pic.rle", *c.original);
            write_file(dir / "original", *c.original);
        }
        write_script(dir / "shell", shell_script(c.actions));
        outcome result = run_rlegrab(dir, c.arguments, dir / "shell");
        bool written_whole = c.output.find("end rle generation") != std::string::npos ||
                             c.output == nothing_taken;
        EXPECT_EQ(result.output, c.output) << c.name;
        EXPECT_EQ(result.status, written_whole ? 0 : 1) << c.name;
        EXPECT_EQ(read_file(dir / "pic.rle"), c.file) << c.name;
        EXPECT_EQ(read_file(dir / "record"), c.record) << c.name;
    }
}

TEST(Rlegrab, BadNamesAreRefusedBeforeTheShell) {
    // Without a name, the usage line follows.
    const std::string no_name = std::string("Bad file name!\n") + usage_line;
    struct {
        std::vector<std::string> arguments;
        std::string output;
    } cases[] = {
        {{}, no_name},
        {{"-x"}, no_name},
        {{"-x", "3", "-y", "4", ""}, no_name},
        {{"no-such-folder/pic.rle"}, "Bad file name!\n"},
        {{"."}, "Bad file name!\n"},
    };
    for (const auto& [arguments, output] : cases) {
        temp_dir dir;
        write_script(dir / "shell", shell_script(""));
        outcome result = run_rlegrab(dir, arguments, dir / "shell");
        std::string line;
        for (auto& a : arguments) line += " '" + a + "'";
        EXPECT_EQ(result.output, output) << line;
        EXPECT_EQ(result.status, 1) << line;
        EXPECT_FALSE(exists(dir / "record")) << "the shell ran for" << line;
    }
}

TEST(Rlegrab, WithoutComspecOrAScreenFileTheUsersShellDrawsOnAScreenOfItsOwn) {
    // The shell draws on the screen that CGA_SCREEN names and records where that was.
    const std::string drawing =
        "printf '%s\\n' \"$CGA_SCREEN\" > \"$RECORD\"\n" + draw + " mode 4 pixel 5 32 3" + request_to_parent;
    struct {
        const char* name;
        std::string variables;
        std::string comspec;
    } cases[] = {
        {"SHELL", "CGA_SCREEN= SHELL=/bin/sh", ""},
        {"neither COMSPEC nor SHELL: /bin/sh", "-u SHELL CGA_SCREEN=", ""},
        {"an empty SHELL: /bin/sh", "CGA_SCREEN= SHELL=", ""},
        // COMSPEC, when set, wins.
        {"COMSPEC over SHELL", "CGA_SCREEN= SHELL=/no/such/shell", "/bin/sh"},
    };
    for (auto& c : cases) {
        temp_dir dir;
        outcome result =
            run_rlegrab(dir, {"pic.rle"}, c.comspec, drawing, c.variables + " TMPDIR=" + quoted(dir.path()));
        EXPECT_EQ(result.output, "Writing file now....end rle generation\n") << c.name;
        EXPECT_EQ(result.status, 0) << c.name;
        EXPECT_EQ(read_file(dir / "pic.rle"), stream_of(corner_body)) << c.name;
        // Read from standard input, not a terminal: no interactive shell, which would complain.
        EXPECT_EQ(read_file(dir / "errors"), "") << c.name;
        std::string screen = read_file(dir / "record");
        EXPECT_EQ(screen.rfind(dir / "rlegrab-screen-", 0), 0u) << c.name << ": " << screen;
        EXPECT_EQ(left_in(dir), std::vector<std::string>{"pic.rle"}) << c.name << ": the screen file stayed";
    }
}

TEST(Rlegrab, WhenNoShellStartsTheFileStaysAsItWas) {
    struct {
        std::string comspec;
        std::string reason;
    } cases[] = {
        {"/no/such/shell", "/no/such/shell: No such file or directory"},
        {"sh", "sh: No such file or directory"},  // no search of PATH, as on DOS
        {"/tmp", "/tmp: Permission denied"},
        {"not-executable", "not-executable: Permission denied"},
    };
    for (auto& c : cases) {
        temp_dir dir;
        write_file(dir / "pic.rle", "an older picture");
        write_file(dir / "not-executable", "#!/bin/sh\n");
        outcome result = run_rlegrab(dir, {"pic.rle"}, c.comspec);
        EXPECT_EQ(result.output, "Cannot start the nested shell: " + c.reason + "!\n") << c.comspec;
        EXPECT_EQ(result.status, 1) << c.comspec;
        EXPECT_EQ(read_file(dir / "pic.rle"), "an older picture") << c.comspec;
        EXPECT_EQ(left_in(dir), (std::vector<std::string>{"not-executable", "pic.rle"})) << c.comspec;
    }
}

TEST(Rlegrab, APosixShellAsComspecReadsItsCommandsFromStandardInput) {
    temp_dir dir;
    outcome result = run_rlegrab(dir, {"pic.rle"}, "/bin/sh",
                                 draw + " mode 4 pixel 5 32 3 request $PPID\necho in the shell\nexit\n");
    EXPECT_EQ(result.output, "in the shell\nWriting file now....end rle generation\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(dir / "pic.rle"), stream_of(corner_body));
    // Not interactive without a terminal: no prompts, no complaint about job control.
    EXPECT_EQ(read_file(dir / "errors"), "");
}

TEST(Rlegrab, AFailedWriteLeavesTheOldFileAsItWas) {
    // The picture is larger than the 20,480 bytes that the shell lets a file grow to here; the
    // screen file, which is larger, is made before the limit.
    temp_dir dir;
    const std::string original(5000, 'x');
    write_file(dir / "pic.rle", original);
    write_file(dir / "original", original);
    write_script(dir / "shell", shell_script(draw + " mode 4 checkerboard" + request_to_parent));
    outcome result = run_rlegrab(dir, {"pic.rle"}, dir / "shell", "", "",
                                 "CGA_SCREEN=screen " + draw + " mode 4; trap '' XFSZ; ulimit -f 40;");
    EXPECT_EQ(result.output.substr(result.output.find("Writing")),
              "Writing file now....Error writing file!\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_file(dir / "pic.rle"), original);
    EXPECT_EQ(left_in(dir), std::vector<std::string>{"pic.rle"});
}

TEST(Rlegrab, WriteErrorsAreReported) {
    if (!exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    // An empty body fails only when the stream is closed; the long one fails while written. The
    // device is written in place, never replaced.
    struct {
        std::string actions;
        std::string output;
    } cases[] = {
        {"", "Error writing file!\n"},
        {draw + " mode 4 checkerboard request $PPID", "Writing file now....Error writing file!\n"},
    };
    for (const auto& [actions, expected] : cases) {
        temp_dir dir;
        write_script(dir / "shell", shell_script(actions));
        outcome result = run_rlegrab(dir, {"/dev/full"}, dir / "shell");
        std::string output = result.output;
        // What the drawing said comes first.
        if (output.size() > expected.size()) output.erase(0, output.size() - expected.size());
        EXPECT_EQ(output, expected) << actions;
        EXPECT_EQ(result.status, 1) << actions;
        struct stat information;
        EXPECT_TRUE(stat("/dev/full", &information) == 0 && S_ISCHR(information.st_mode));
    }
}

TEST(Rlegrab, AFifoGetsThePictureFromOneOpen) {
    // Its reader reads to the first end of the data: the check before the shell must not open it.
    temp_dir dir;
    ASSERT_EQ(mkfifo((dir / "pic.fifo").c_str(), 0600), 0);
    std::string reader = "cat " + quoted(dir / "pic.fifo") + " > " + quoted(dir / "read") + " &";
    write_script(dir / "shell",
                 shell_script(reader + "\n" + draw + " mode 4 pixel 5 32 3" + request_to_parent));
    outcome result = run_rlegrab(dir, {"pic.fifo"}, dir / "shell");
    EXPECT_EQ(result.output, "Writing file now....end rle generation\n");
    EXPECT_EQ(result.status, 0);
    for (int i = 0; i < 200 && read_file(dir / "read").size() < stream_of(corner_body).size(); ++i)
        usleep(10000);
    EXPECT_EQ(read_file(dir / "read"), stream_of(corner_body));
}

TEST(Rlegrab, FilesThatTheUserMayNotWriteAreRefusedBeforeTheShell) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    struct {
        const char* name;
        mode_t mode;
        std::string output;
        std::string file;  // pic.rle afterwards
    } cases[] = {
        {"read-only", 0444, "Bad file name!\n", "keep me"},
        // A file that may be written but not read is replaced whole, its permissions kept.
        {"write-only", 0200, "Writing file now....end rle generation\n", stream_of(corner_body)},
    };
    for (auto& c : cases) {
        temp_dir dir;
        write_file(dir / "pic.rle", "keep me");
        chmod((dir / "pic.rle").c_str(), c.mode);
        write_script(dir / "shell", shell_script(draw + " mode 4 pixel 5 32 3" + request_to_parent));
        outcome result = run_rlegrab(dir, {"pic.rle"}, dir / "shell");
        EXPECT_EQ(result.output, c.output) << c.name;
        struct stat information;
        stat((dir / "pic.rle").c_str(), &information);
        EXPECT_EQ(information.st_mode & 0777, c.mode) << c.name;
        chmod((dir / "pic.rle").c_str(), 0600);
        EXPECT_EQ(read_file(dir / "pic.rle"), c.file) << c.name;
    }
}

TEST(Rlegrab, AnEndBySignalRemovesTheScreenOfItsOwn) {
    struct {
        const char* signal_name;
        int signal_number;
    } cases[] = {{"TERM", SIGTERM}, {"HUP", SIGHUP}, {"ALRM", SIGALRM}, {"PIPE", SIGPIPE}, {"XCPU", SIGXCPU}};
    for (auto [signal_name, signal_number] : cases) {
        temp_dir dir;
        write_script(dir / "shell",
                     shell_script(std::string("printf '%s\\n' \"$CGA_SCREEN\" > \"$RECORD\"\nkill -") +
                                  signal_name + " $PPID\nsleep 1"));
        outcome result =
            run_rlegrab(dir, {"pic.rle"}, dir / "shell", "", "TMPDIR=" + quoted(dir.path()) + " CGA_SCREEN=");
        // The shell that ran rlegrab reports its end by the signal.
        EXPECT_EQ(result.status, 128 + signal_number) << signal_name;
        EXPECT_EQ(read_file(dir / "record").rfind(dir / "rlegrab-screen-", 0), 0u) << signal_name;
        EXPECT_EQ(left_in(dir), std::vector<std::string>{}) << signal_name;
    }
}

TEST(Rlegrab, NumberedFilesKeepEveryCapture) {
    int rows_kept = 0;
    const std::string detailed = checkerboard_body(&rows_kept);
    const std::string busy = busy_body(60);
    const std::string busier = busy_body(100);
    const std::string blank = repeated(blank_row, 192);
    ASSERT_LT(2 * (busy.size() + 1), size_t(capture_buffer_size));
    ASSERT_GT(3 * (busy.size() + 1), size_t(capture_buffer_size));
    const std::string request = request_to_parent;
    const std::string corner = draw + " mode 4 pixel 5 32 3" + request;
    const std::string empty = draw + " mode 4" + request;
    const std::string busy_screen = draw + " mode 4 checkerboard-rows 60" + request;
    using files = std::map<std::string, std::string>;

    struct {
        const char* name;
        std::vector<std::string> arguments;
        files before;  // besides pic.rle, which holds "keep me" and must keep it
        std::string actions;
        std::string output;
        files after;  // the numbered files afterwards, those before among them
        int status;
        std::string limit = "";  // shell commands run ahead, such as a ulimit
    } cases[] = {
        {"three captures, three files",
         {"-n", "pic.rle"},
         {},
         corner + "\n" + empty + "\n" + busy_screen,
         "Wrote pic001.rle\nWrote pic002.rle\nWrote pic003.rle\n",
         {{"pic001.rle", stream_of(corner_body)}, {"pic002.rle", stream_of(blank)}, {"pic003.rle", stream_of(busy)}},
         0},
        {"the numbers go on after the highest there, and nothing is replaced",
         {"-n", "-x", "0", "-y", "0", "pic.rle"},
         {{"pic002.rle", "older"}, {"pic0009.rle", "no number"}, {"pic01.rle", "no number"}, {"pic00x.rle", "no"},
          {"pic005.rlex", "another extension"}, {"PIC007.RLE", "another name"}},
         draw + " mode 4 pixel 0 0 1" + request + "\n" + empty,
         "Wrote pic003.rle\nWrote pic004.rle\n",
         {{"pic002.rle", "older"}, {"pic003.rle", stream_of(corner_body)}, {"pic004.rle", stream_of(blank)}},
         0},
        {"a long base name is kept whole, in its directory",
         {"-n", "shots/pictures.rle"},
         {{"shots/pictures.rle", "keep me too"}},
         corner,
         "Wrote shots/pictures001.rle\n",
         {{"shots/pictures.rle", "keep me too"}, {"shots/pictures001.rle", stream_of(corner_body)}},
         0},
        {"busy screens fill the buffer: the one that does not fit is not kept, a smaller one after it is",
         {"-n", "pic.rle"},
         {},
         busy_screen + "\n" + busy_screen + "\n" + busy_screen + "\n" + empty,
         "Wrote pic001.rle\nWrote pic002.rle\nWrote pic003.rle\n1 capture not kept: the capture buffer was full!\n",
         {{"pic001.rle", stream_of(busy)}, {"pic002.rle", stream_of(busy)}, {"pic003.rle", stream_of(blank)}},
         0},
        {"a first capture too detailed for the buffer is cut, and nothing fits after it",
         {"-n", "pic.rle"},
         {},
         draw + " mode 4 checkerboard" + request + "\n" + corner + "\n" + corner,
         "Picture too detailed, only the top " + std::to_string(rows_kept) +
             " of 192 rows kept!\nWrote pic001.rle\n2 captures not kept: the capture buffer was full!\n",
         {{"pic001.rle", stream_of(detailed)}},
         0},
        {"a read-only file that takes a number during the shell stays, and the others are written",
         {"-n", "pic.rle"},
         {},
         corner + "\necho mine > pic001.rle; chmod 444 pic001.rle\n" + empty,
         "Cannot write pic001.rle!\nWrote pic002.rle\n",
         {{"pic001.rle", "mine\n"}, {"pic002.rle", stream_of(blank)}},
         1},
        {"a write that fails: the others are written",
         {"-n", "pic.rle"},
         {},
         corner + "\n" + draw + " mode 4 checkerboard-rows 100" + request + "\n" + empty,
         "Wrote pic001.rle\nError writing pic002.rle!\nWrote pic003.rle\n",
         {{"pic001.rle", stream_of(corner_body)}, {"pic003.rle", stream_of(blank)}},
         1,
         // Room for the small pictures, not for the busier one; the screen file, which is larger,
         // is made before the limit.
         "CGA_SCREEN=screen " + draw + " mode 4; trap '' XFSZ; ulimit -f 40;"},
        {"the last numbers: 999 is written, and a capture after it is not kept",
         {"-n", "pic.rle"},
         {{"pic998.rle", "older"}},
         corner + "\n" + empty,
         "Wrote pic999.rle\n1 capture not kept: no number was left after 999!\n",
         {{"pic998.rle", "older"}, {"pic999.rle", stream_of(corner_body)}},
         0},
        {"no capture: no file",
         {"-n", "pic.rle"},
         {},
         "",
         "No capture was taken; no file was written.\n",
         {},
         0},
        // Refused before the shell, which then never runs.
        {"every number taken", {"-n", "pic.rle"}, {{"pic999.rle", "older"}}, corner,
         "Every number up to 999 is taken!\n", {{"pic999.rle", "older"}}, 1},
        {"no base name", {"-n", "shots/"}, {{"shots/pic.rle", "keep me too"}}, corner, "Bad file name!\n",
         {{"shots/pic.rle", "keep me too"}}, 1},
        {"no such directory", {"-n", "none/pic.rle"}, {}, corner, "Bad file name!\n", {}, 1},
    };
    ASSERT_GT(busier.size(), 20480u);
    for (auto& c : cases) {
        temp_dir dir;
        write_file(dir / "pic.rle", "keep me");
        write_file(dir / "original", "keep me");
        std::filesystem::create_directory(dir / "shots");
        for (auto& [name, bytes] : c.before) write_file(dir / name, bytes);
        write_script(dir / "shell", shell_script(c.actions));
        outcome result = run_rlegrab(dir, c.arguments, dir / "shell", "", "", c.limit);
        EXPECT_EQ(result.output, c.output) << c.name;
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_EQ(read_file(dir / "record"), c.output.find("Wrote") != std::string::npos ||
                                                     c.output.find("No capture") != std::string::npos
                                                 ? "intact\n"
                                                 : "<no file>")
            << c.name;
        EXPECT_EQ(read_file(dir / "pic.rle"), "keep me") << c.name;
        files seen;
        for (const std::string& folder : {std::string("."), std::string("shots")})
            for (const auto& entry : std::filesystem::directory_iterator(dir / folder)) {
                std::string name = entry.path().filename();
                if (name.rfind("pic", 0) == 0 || name.rfind("PIC", 0) == 0)
                    if (folder != "." || name != "pic.rle")
                        seen[folder == "." ? name : folder + "/" + name] = read_file(entry.path());
            }
        files expected = c.after;
        for (auto& [name, bytes] : c.before) expected[name] = bytes;
        for (auto& [name, bytes] : c.after) expected[name] = bytes;
        EXPECT_EQ(seen, expected) << c.name;
    }
}
