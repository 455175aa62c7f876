// rleshow run whole, as a separate process on a shared screen file, and its read_line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bios/host/adapter_model.hpp"
#include "bios/video.hpp"
#include "display/decode.hpp"
#include "display/read_line.hpp"
#include "tests/host/files.hpp"

namespace {

const std::string example = std::string(EXAMPLES_DIRECTORY) + "/testcard.rle";

// A screen file in mode 4 with one pixel set: a state that any change would show.
std::string make_screen(const temp_dir& dir) {
    std::string path = dir / "screen";
    char message[256];
    EXPECT_TRUE(adapter_attach_file(path.c_str(), message, sizeof message)) << message;
    set_video_mode(4);
    plot_pixel(3, 3, 1);
    adapter_use_process_memory();
    return path;
}

// Starts rleshow with the arguments on the screen file; input, output and errors are the
// descriptors given (input -1: closed). Every other descriptor of the test is close-on-exec, so
// that the program sees the end of a pipe when the test closes its end.
pid_t start_rleshow(const std::vector<std::string>& arguments, const std::string& screen, int input,
                    int output, int errors) {
    pid_t child = fork();
    if (child != 0) return child;
    if (input < 0)
        close(0);
    else
        dup2(input, 0);
    dup2(output, 1);
    dup2(errors, 2);
    setenv("CGA_SCREEN", screen.c_str(), 1);
    std::vector<char*> argv = {const_cast<char*>(RLESHOW_PROGRAM)};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(RLESHOW_PROGRAM, argv.data());
    _exit(127);
}

// Reads from fd until the text read so far ends with until (or, when until is empty, until the
// end); false if nothing comes for ten seconds.
bool read_output(int fd, std::string* text, const std::string& until = "") {
    for (;;) {
        if (!until.empty() && text->size() >= until.size() &&
            text->compare(text->size() - until.size(), until.size(), until) == 0)
            return true;
        pollfd ready = {fd, POLLIN, 0};
        if (poll(&ready, 1, 10000) != 1) return false;
        char chunk[4096];
        ssize_t got = read(fd, chunk, sizeof chunk);
        if (got <= 0) return until.empty();
        text->append(chunk, size_t(got));
    }
}

// The exit status, or -1 when the program has not ended within ten seconds (it is then killed).
int exit_status(pid_t child) {
    int status = 0;
    for (int waited = 0; waitpid(child, &status, WNOHANG) == 0; ++waited) {
        if (waited == 1000) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        usleep(10000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool screen_is_text_mode_and_blank(const std::string& path) {
    std::string state = read_file(path);
    if (state.size() != adapter_file_size) return false;
    const adapter_state* screen = reinterpret_cast<const adapter_state*>(state.data());
    for (uint8_t byte : screen->memory)
        if (byte != 0) return false;
    return screen->mode == 2;
}

// Standard input from a file in dir holding the text, read as a stream by read_line.
void input_from(const temp_dir& dir, const std::string& text) {
    write_file(dir / "input", text);
    ASSERT_NE(freopen((dir / "input").c_str(), "rb", stdin), nullptr);
}

}  // namespace

TEST(Rleshow, MessagesStatusesAndTheScreenAtTheEnd) {
    temp_dir dir;
    std::string missing = dir / "missing.rle";
    std::string format_like = dir / "%s%n%d.rle";
    std::string empty = dir / "empty.rle";
    std::string no_stream = dir / "text.rle";
    write_file(empty, "");
    write_file(no_stream, "a picture stream this is not\n");
    std::string input = dir / "input";
    write_file(input, "");
    enum { untouched, text_mode };
    struct {
        const char* what;
        std::vector<std::string> arguments;
        bool input_closed;
        std::string output;
        int status;
        int screen;
    } cases[] = {
        {"no argument", {}, false, "usage: rleshow <file>\n", 1, untouched},
        {"two arguments", {example, example}, false, "usage: rleshow <file>\n", 1, untouched},
        {"a name that does not exist", {missing}, false, "Unable to open " + missing + "\n", 1, untouched},
        {"a name like a format", {format_like}, false, "Unable to open " + format_like + "\n", 1, untouched},
        {"a picture, standard input at its end", {example}, false, "Press return: ", 0, text_mode},
        {"a picture, standard input closed", {example}, true, "Press return: ", 0, text_mode},
        {"an empty file", {empty}, false, "Press return: ", 0, text_mode},
        {"a file with no stream in it", {no_stream}, false, "Press return: ", 0, text_mode},
        // A directory opens on Linux, and a device never holds a picture: /dev/zero never
        // ends, /dev/null is empty. Only reading them, nothing is changed.
        {"a directory", {dir.path()}, false, "Unable to open " + dir.path() + "\n", 1, untouched},
        {"a device without end", {"/dev/zero"}, false, "Unable to open /dev/zero\n", 1, untouched},
        {"an empty device", {"/dev/null"}, false, "Unable to open /dev/null\n", 1, untouched},
    };
    for (auto& c : cases) {
        std::string screen = make_screen(dir);
        std::string before = read_file(screen);
        std::string output_path = dir / "output", errors_path = dir / "errors";
        int output = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        int errors = open(errors_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        int in = c.input_closed ? -1 : open(input.c_str(), O_RDONLY | O_CLOEXEC);
        pid_t child = start_rleshow(c.arguments, screen, in, output, errors);
        close(output);
        close(errors);
        if (in >= 0) close(in);
        EXPECT_EQ(exit_status(child), c.status) << c.what;
        EXPECT_EQ(read_file(output_path), c.output) << c.what;
        EXPECT_EQ(read_file(errors_path), "") << c.what;
        if (c.screen == untouched)
            EXPECT_EQ(read_file(screen), before) << c.what << ": the screen must not be touched";
        else
            EXPECT_TRUE(screen_is_text_mode_and_blank(screen)) << c.what;
    }
}

TEST(Rleshow, ReadsAPictureFromAPipe) {
    temp_dir dir;
    std::string fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string screen = make_screen(dir);
    std::string output_path = dir / "output";
    int output = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    pid_t child = start_rleshow({fifo}, screen, in, output, output);
    close(output);
    close(in);
    // The picture comes down the pipe from a process of its own, which a refusal could end
    // with SIGPIPE; the writer's end is the end of the file.
    std::string picture = read_file(example);
    pid_t writer = fork();
    if (writer == 0) {
        int fd = open(fifo.c_str(), O_WRONLY);
        _exit(fd >= 0 && write(fd, picture.data(), picture.size()) == ssize_t(picture.size()) ? 0 : 1);
    }
    EXPECT_EQ(exit_status(child), 0);
    EXPECT_EQ(read_file(output_path), "Press return: ");
    EXPECT_TRUE(screen_is_text_mode_and_blank(screen));
    EXPECT_EQ(exit_status(writer), 0);
}

TEST(Rleshow, DrawsThenPromptsOnRow24ThenWaitsForALineThenSetsTextMode) {
    adapter_use_process_memory();
    set_video_mode(5);
    FILE* file = fopen(example.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    decode_picture(file);
    fclose(file);
    std::vector<uint8_t> picture(adapter_screen()->memory, adapter_screen()->memory + adapter_memory_size);

    temp_dir dir;
    std::string screen = make_screen(dir);
    int to_child[2], from_child[2];
    ASSERT_EQ(pipe2(to_child, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(from_child, O_CLOEXEC), 0);
    int errors = open((dir / "errors").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    pid_t child = start_rleshow({example}, screen, to_child[0], from_child[1], errors);
    close(to_child[0]);
    close(from_child[1]);
    close(errors);

    std::string output;
    bool prompted = read_output(from_child[0], &output, "Press return: ");
    EXPECT_TRUE(prompted) << "no prompt within ten seconds; got \"" << output << "\"";
    char message[256];
    ASSERT_TRUE(adapter_attach_file(screen.c_str(), message, sizeof message)) << message;
    const adapter_state* state = adapter_screen();
    EXPECT_EQ(output, "Press return: ");
    EXPECT_EQ(state->mode, 5);
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), state->memory)) << "the picture, drawn in mode 5";
    EXPECT_EQ(state->cursor_row[0], 24);
    EXPECT_EQ(state->cursor_column[0], 0);

    // Waiting: nothing more comes out, and the screen stays as it is until a line arrives.
    pollfd more = {from_child[0], POLLIN, 0};
    EXPECT_EQ(poll(&more, 1, 200), 0) << "the program went on without a line";
    EXPECT_EQ(waitpid(child, nullptr, WNOHANG), 0);
    EXPECT_EQ(state->mode, 5);

    // A program that has already ended must fail this test, not end it.
    signal(SIGPIPE, SIG_IGN);
    EXPECT_EQ(write(to_child[1], "ok\n", 3), 3);
    signal(SIGPIPE, SIG_DFL);
    close(to_child[1]);
    output.clear();
    EXPECT_TRUE(read_output(from_child[0], &output));
    close(from_child[0]);
    EXPECT_EQ(output, "");
    EXPECT_EQ(exit_status(child), 0);
    EXPECT_EQ(state->mode, 2);
    EXPECT_TRUE(
        std::all_of(state->memory, state->memory + adapter_memory_size, [](uint8_t b) { return b == 0; }));
    adapter_use_process_memory();
    EXPECT_EQ(read_file(dir / "errors"), "");
}

TEST(ReadLine, StopsAtTheLimitAfterANewlineOrAtEndOfInput) {
    const std::string first_131 = std::string(131, 'a');
    struct {
        const char* what;
        std::string input;
        int16_t size;
        const char* text;  // null: the null result
        int next;          // the next character on standard input afterwards
    } cases[] = {
        {"a line, kept with its newline", "ok\nnext", 132, "ok\n", 'n'},
        {"a reply longer than 131 characters", first_131 + "b\n", 132, first_131.c_str(), 'b'},
        {"input that ends before a newline", "no line end", 132, "no line end", EOF},
        {"an empty line", "\n", 132, "\n", EOF},
        {"input already at its end", "", 132, nullptr, EOF},
        {"room for the NUL only", "abc", 1, "", 'a'},
        {"no room at all", "abc", 0, nullptr, 'a'},
    };
    temp_dir dir;
    for (auto& c : cases) {
        input_from(dir, c.input);
        char area[200];
        memset(area, 0x55, sizeof area);
        char* result = read_line(area, c.size);
        if (c.text) {
            EXPECT_EQ(result, area) << c.what;
            EXPECT_STREQ(area, c.text) << c.what;
        } else {
            EXPECT_EQ(result, nullptr) << c.what;
        }
        for (size_t i = size_t(c.size); i < sizeof area; ++i)
            ASSERT_EQ(area[i], 0x55) << c.what << ": byte " << i;
        EXPECT_EQ(getchar(), c.next) << c.what;
    }
    ASSERT_NE(freopen("/dev/null", "rb", stdin), nullptr);
}
